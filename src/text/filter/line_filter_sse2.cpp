// The line filter at 16 bytes a vector: every x86-64 has SSE2; on 32-bit x86
// this file alone is built with -msse2 and runs only where the processor has it.
#include "text/filter/line_filter_kernel.h"

#if defined(ORVDEX_X86_WIDTHS)
#include <emmintrin.h>

namespace orvdex {

namespace {

struct Sse2 {
    using Vec = __m128i;
    static constexpr std::size_t width = 16;
    static Vec load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const Vec*>(p)); }
    static void store(char* p, Vec v) { _mm_storeu_si128(reinterpret_cast<Vec*>(p), v); }
    static Vec splat(char c) { return _mm_set1_epi8(c); }
    static Vec eq(Vec a, Vec b) { return _mm_cmpeq_epi8(a, b); }
    static Vec and_(Vec a, Vec b) { return _mm_and_si128(a, b); }
    static Vec or_(Vec a, Vec b) { return _mm_or_si128(a, b); }
    static Vec andnot(Vec a, Vec b) { return _mm_andnot_si128(b, a); } // a and not b
    static bool none(Vec v) { return _mm_movemask_epi8(v) == 0; }
    static std::uint64_t mask(Vec v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
    static constexpr bool cheap_mask = true;
    static constexpr bool has_lookup = false; // a byte lookup is SSSE3's
};

} // namespace

FilterStop find_event_sse2(const char* s, std::size_t from, std::size_t end, const LineFilter& f) {
    return find_event_any<Sse2>(s, from, end, f);
}

std::size_t find_last_prefixed_sse2(const char* s, std::size_t from, std::size_t to, char c0,
                                    char c1) {
    return find_last_prefixed<Sse2>(s, from, to, c0, c1);
}

std::size_t copy_to_newline_sse2(char* to, const char* s, std::size_t n) {
    return copy_to_newline<Sse2>(to, s, n);
}

LineLook look_at_line_sse2(const char* s, std::size_t n, const LineFilter& f) {
    return look_at_line<Sse2>(s, n, f);
}

} // namespace orvdex
#endif
