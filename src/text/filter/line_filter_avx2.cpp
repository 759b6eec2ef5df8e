// The line filter at 32 bytes a vector; this file alone is built with -mavx2,
// and it runs only where the processor says it has AVX2.
#include "text/filter/line_filter_kernel.h"

#if defined(ORVDEX_X86_WIDTHS)
#include <immintrin.h>

namespace orvdex {

namespace {

// Gives the shared templates their 32-byte operations and exports the four resulting functions for
// the table of widths. A round of two vectors yields 64 event bits.
struct Avx2 {
    using Vec = __m256i;
    static constexpr std::size_t width = 32;
    static Vec load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p)); }
    static void store(char* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<Vec*>(p), v); }
    static Vec splat(char c) { return _mm256_set1_epi8(c); }
    static Vec eq(Vec a, Vec b) { return _mm256_cmpeq_epi8(a, b); }
    static Vec and_(Vec a, Vec b) { return _mm256_and_si256(a, b); }
    static Vec or_(Vec a, Vec b) { return _mm256_or_si256(a, b); }
    // The intrinsic inverts its first operand, so the arguments are swapped.
    static Vec andnot(Vec a, Vec b) { return _mm256_andnot_si256(b, a); } // a and not b
    static bool none(Vec v) { return _mm256_testz_si256(v, v) != 0; }
    // Through uint32_t, because a match in lane 31 makes the int negative; widened directly, it
    // would set bits 32 to 63, which round_bits gives to the second vector.
    static std::uint64_t mask(Vec v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
    static constexpr bool cheap_mask = true;
    static constexpr bool has_lookup = true;
    static Vec xor_(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
    static Vec table(const std::uint8_t* t) {
        // The shuffle looks up within each 16-byte half, so both halves need the table. The load
        // needs the 16-byte alignment PairTables declares.
        return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
    }
    // 'e' (0x65) takes entry 5. A byte of 0x80 or more gives 0, which never equals it, so it
    // cannot pass as a pair's first byte.
    static Vec lookup(Vec table, Vec v) { return _mm256_shuffle_epi8(table, v); }
};

} // namespace

FilterStop find_event_avx2(const char* s, std::size_t from, std::size_t end, const LineFilter& f) {
    return find_event_any<Avx2>(s, from, end, f);
}

std::size_t find_last_prefixed_avx2(const char* s, std::size_t from, std::size_t to, char c0,
                                    char c1) {
    return find_last_prefixed<Avx2>(s, from, to, c0, c1);
}

std::size_t copy_to_newline_avx2(char* to, const char* s, std::size_t n) {
    return copy_to_newline<Avx2>(to, s, n);
}

LineLook look_at_line_avx2(const char* s, std::size_t n, const LineFilter& f) {
    return look_at_line<Avx2>(s, n, f);
}

} // namespace orvdex
#endif
