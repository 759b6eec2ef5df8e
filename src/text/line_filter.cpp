/*
 * Searches raw text for the next byte a line scan must look at, many positions a round where the
 * machine has vectors. Each vector round proposes places by cheap byte tests, and candidate_at
 * then confirms them in rising order, so the first one confirmed is the answer. What is too close
 * to the end for a full round goes to the byte-by-byte search. find_candidate picks the widest
 * finders once and, at each call, the one that fits the filter's optional tests.
 */
#include "text/line_filter.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
// Defined only here; elsewhere the preprocessor takes the unknown name as 0, which leaves the
// vector code out.
#define ORVDEX_X86 1
#endif

namespace orvdex {

namespace {

constexpr char kCtrlZ = 0x1A;

// The wide versions' test of the needle: its first and last bytes in place. An
// empty needle asks for a newline that is also a carriage return, which never stands.
struct NeedleBytes {
    std::size_t last = 0; // offset of the last byte
    char first = '\n', last_c = '\r';
};

NeedleBytes needle_bytes(std::string_view needle) {
    NeedleBytes b;
    if (needle.empty()) return b;
    b.last = needle.size() - 1;
    b.first = needle.front();
    b.last_c = needle.back();
    return b;
}

// The one definition of a candidate, for the portable search and for confirming vector hits. The
// vector tests may propose too much but never too little: a kind of candidate added here must be
// added to every width as well, or the wide loops pass over it.
bool candidate_at(const char* s, std::size_t q, std::size_t end, const LineFilter& f) {
    const char c = s[q];
    if (!f.needle.empty() && c == f.needle.front() && q + f.needle.size() <= end &&
        std::memcmp(s + q, f.needle.data(), f.needle.size()) == 0)
        return true;
    // A carriage return in the last byte counts, since the byte after it may not be read.
    if (c == '\r' && (q + 1 >= end || s[q + 1] != '\n')) return true;
    if (c == kCtrlZ) return true;
    if (f.slashes && c == '/') return true;
    return f.listing_name && c == '_' && q + 7 < end && std::memcmp(s + q, "_dir.lst", 8) == 0;
}

// The wide versions test only the first and last bytes of the needle and of
// "_dir.lst"; each place they propose is confirmed here, so that a near miss
// costs no look at its line.
template <typename Mask>
bool first_confirmed(const char* s, std::size_t q, std::size_t end, const LineFilter& f, Mask mask,
                     std::size_t& at) {
    // Bit i stands for position q + i, and the lowest set bit is cleared after each near miss.
    // With q = 64 and mask 0b101000, 67 is tried first, then 69. The loop's condition also keeps
    // zero from the count of trailing zeros, which is undefined for it.
    while (mask != 0) {
        at = q + static_cast<std::size_t>(__builtin_ctzll(static_cast<unsigned long long>(mask)));
        if (candidate_at(s, at, end, f)) return true;
        mask &= mask - 1;
    }
    return false;
}

// Each wide version tests `width` positions a round, with loads at p, p + 1,
// p + 7 and p + last, which must all end before `end`.
std::size_t round_reach(const NeedleBytes& n, std::size_t width) {
    // The farthest load starts at p + 7 or p + last and is as long as the round. A 3-byte needle
    // at width 32 needs 39 bytes, a 12-byte one 43. The 7 is counted even without the listing
    // name, and it covers the load at p + 1 too.
    return width + (n.last > 7 ? n.last : 7);
}

#if ORVDEX_X86

// SSE2: every x86-64 has it. Two 16-byte vectors a round.
template <bool Slashes, bool ListingName> __m128i events_sse2(const char* p, const NeedleBytes& n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n.last));
    __m128i m = _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(n.first)),
                              _mm_cmpeq_epi8(tail, _mm_set1_epi8(n.last_c)));
    // andnot inverts its first operand, so this keeps the carriage returns whose next byte is not
    // a newline. Swapping the two would keep the newlines that follow something else.
    m = _mm_or_si128(m, _mm_andnot_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8('\n')),
                                         _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(kCtrlZ)));
    if constexpr (Slashes) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('/')));
    if constexpr (ListingName) {
        // The 't' of "_dir.lst" stands 7 bytes after its '_'. Other text with the same two bytes
        // in place is sorted out by candidate_at.
        const __m128i seventh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 7));
        m = _mm_or_si128(m, _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')),
                                          _mm_cmpeq_epi8(seventh, _mm_set1_epi8('t'))));
    }
    return m;
}

template <bool Slashes, bool ListingName>
std::size_t find_sse2(const char* s, std::size_t q, std::size_t end, const LineFilter& f) {
    const NeedleBytes n = needle_bytes(f.needle);
    const std::size_t reach = round_reach(n, 32);
    for (; q + reach <= end; q += 32) {
        const __m128i a = events_sse2<Slashes, ListingName>(s + q, n);
        const __m128i b = events_sse2<Slashes, ListingName>(s + q + 16, n);
        // Most rounds should end at this one test of both halves; the 32-bit mask, with b's
        // positions in its upper half, is built only after a hit.
        if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0) {
            const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(a)) |
                                  static_cast<unsigned>(_mm_movemask_epi8(b)) << 16;
            std::size_t at;
            if (first_confirmed(s, q, end, f, mask, at)) return at;
        }
    }
    // Fewer than `reach` bytes are left, too few for another round without reading past `end`. q
    // is the first position not yet tested, so none is skipped or tested twice.
    return find_candidate_portable(s, q, end, f);
}

// The attribute lets this one function use AVX2 while the rest of the program keeps its baseline,
// so it may run only where filter_width_supported has said yes.
template <bool Slashes, bool ListingName>
__attribute__((target("avx2"))) std::size_t find_avx2(const char* s, std::size_t q, std::size_t end,
                                                      const LineFilter& f) {
    const NeedleBytes n = needle_bytes(f.needle);
    const std::size_t last = n.last, reach = round_reach(n, 32);
    const __m256i first_b = _mm256_set1_epi8(n.first), last_b = _mm256_set1_epi8(n.last_c);
    const __m256i cr = _mm256_set1_epi8('\r'), nl = _mm256_set1_epi8('\n');
    const __m256i ctrl_z = _mm256_set1_epi8(kCtrlZ), slash = _mm256_set1_epi8('/');
    const __m256i under = _mm256_set1_epi8('_'), t = _mm256_set1_epi8('t');
    for (; q + reach <= end; q += 32) {
        const char* p = s + q;
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + last));
        __m256i m =
            _mm256_and_si256(_mm256_cmpeq_epi8(v, first_b), _mm256_cmpeq_epi8(tail, last_b));
        m = _mm256_or_si256(
            m, _mm256_andnot_si256(_mm256_cmpeq_epi8(next, nl), _mm256_cmpeq_epi8(v, cr)));
        m = _mm256_or_si256(m, _mm256_cmpeq_epi8(v, ctrl_z));
        if constexpr (Slashes) m = _mm256_or_si256(m, _mm256_cmpeq_epi8(v, slash));
        if constexpr (ListingName) {
            const __m256i seventh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 7));
            m = _mm256_or_si256(
                m, _mm256_and_si256(_mm256_cmpeq_epi8(v, under), _mm256_cmpeq_epi8(seventh, t)));
        }
        // The cast matters: movemask gives an int that is negative when position 31 hits, and
        // widening that to 64 bits would set bits for positions outside the round.
        const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(m));
        std::size_t at;
        if (mask != 0 && first_confirmed(s, q, end, f, mask, at)) return at;
    }
    return find_candidate_portable(s, q, end, f);
}

template <bool Slashes, bool ListingName>
__attribute__((target("avx512f,avx512bw"))) std::size_t
find_avx512(const char* s, std::size_t q, std::size_t end, const LineFilter& f) {
    const NeedleBytes n = needle_bytes(f.needle);
    const std::size_t last = n.last, reach = round_reach(n, 64);
    const __m512i first_b = _mm512_set1_epi8(n.first), last_b = _mm512_set1_epi8(n.last_c);
    const __m512i cr = _mm512_set1_epi8('\r'), nl = _mm512_set1_epi8('\n');
    const __m512i ctrl_z = _mm512_set1_epi8(kCtrlZ), slash = _mm512_set1_epi8('/');
    const __m512i under = _mm512_set1_epi8('_'), t = _mm512_set1_epi8('t');
    for (; q + reach <= end; q += 64) {
        const char* p = s + q;
        const __m512i v = _mm512_loadu_si512(p);
        const __m512i tail = _mm512_loadu_si512(p + last);
        // The compares give one bit a byte directly, so the tests are joined as 64-bit integers
        // and no movemask is needed.
        __mmask64 m = _mm512_cmpeq_epi8_mask(v, first_b) & _mm512_cmpeq_epi8_mask(tail, last_b);
        // A carriage return whose next byte is no newline; the last one's next
        // byte lies in the next round.
        const __mmask64 newlines =
            _mm512_cmpeq_epi8_mask(v, nl) >> 1 | static_cast<__mmask64>(p[64] == '\n') << 63;
        // A newline at offset 11 was shifted to bit 10, so it clears a carriage return at 10. For
        // one at 63 the bit comes from p[64], which the reach of at least 71 keeps inside the
        // text.
        m |= _mm512_cmpeq_epi8_mask(v, cr) & ~newlines;
        m |= _mm512_cmpeq_epi8_mask(v, ctrl_z);
        if constexpr (Slashes) m |= _mm512_cmpeq_epi8_mask(v, slash);
        if constexpr (ListingName)
            m |= _mm512_cmpeq_epi8_mask(v, under) &
                 _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + 7), t);
        std::size_t at;
        if (m != 0 && first_confirmed(s, q, end, f, m, at)) return at;
    }
    return find_candidate_portable(s, q, end, f);
}

using Finder = std::size_t (*)(const char*, std::size_t, std::size_t, const LineFilter&);

// One finder for each combination of the optional tests, so that none is tested
// inside the loop.
struct FinderSet {
    Finder both, slashes, listing_name, needle_only;
};

template <bool S, bool L>
std::size_t call_sse2(const char* s, std::size_t q, std::size_t e, const LineFilter& f) {
    return find_sse2<S, L>(s, q, e, f);
}
template <bool S, bool L>
std::size_t call_avx2(const char* s, std::size_t q, std::size_t e, const LineFilter& f) {
    return find_avx2<S, L>(s, q, e, f);
}
template <bool S, bool L>
std::size_t call_avx512(const char* s, std::size_t q, std::size_t e, const LineFilter& f) {
    return find_avx512<S, L>(s, q, e, f);
}

// The values are given in the order of FinderSet's members; template arguments are slashes first,
// then listing name. Any width without a case gets SSE2, so portable must be turned aside before
// this call.
FinderSet finders_of(FilterWidth width) {
    switch (width) {
    case FilterWidth::avx512:
        return {call_avx512<true, true>, call_avx512<true, false>, call_avx512<false, true>,
                call_avx512<false, false>};
    case FilterWidth::avx2:
        return {call_avx2<true, true>, call_avx2<true, false>, call_avx2<false, true>,
                call_avx2<false, false>};
    default:
        return {call_sse2<true, true>, call_sse2<true, false>, call_sse2<false, true>,
                call_sse2<false, false>};
    }
}

// Asked from wide to narrow, as the first supported width is taken. SSE2 needs no question on
// x86-64.
FilterWidth widest() {
    if (filter_width_supported(FilterWidth::avx512)) return FilterWidth::avx512;
    if (filter_width_supported(FilterWidth::avx2)) return FilterWidth::avx2;
    return FilterWidth::sse2;
}

std::size_t find_with(const FinderSet& finders, const char* s, std::size_t from, std::size_t end,
                      const LineFilter& f) {
    const Finder find = f.slashes ? (f.listing_name ? finders.both : finders.slashes)
                                  : (f.listing_name ? finders.listing_name : finders.needle_only);
    return find(s, from, end, f);
}

#endif

} // namespace

// Returns `end` for an empty range, so the vector loops can hand over whatever is left, even
// nothing.
std::size_t find_candidate_portable(const char* s, std::size_t from, std::size_t end,
                                    const LineFilter& f) {
    for (std::size_t q = from; q < end; ++q)
        if (candidate_at(s, q, end, f)) return q;
    return end;
}

bool filter_width_supported(FilterWidth width) {
#if ORVDEX_X86
    // Fills in the processor data that the support checks below read; calling it again does no
    // harm.
    __builtin_cpu_init();
    switch (width) {
    case FilterWidth::avx512: return __builtin_cpu_supports("avx512bw");
    case FilterWidth::avx2: return __builtin_cpu_supports("avx2");
    default: return true;
    }
#else
    return width == FilterWidth::portable;
#endif
}

// On x86-64 the width is used as given, so ask filter_width_supported first: an instruction the
// processor lacks ends the process. Elsewhere every width gives the portable search.
std::size_t find_candidate_at_width(FilterWidth width, const char* s, std::size_t from,
                                    std::size_t end, const LineFilter& f) {
#if ORVDEX_X86
    if (width != FilterWidth::portable) return find_with(finders_of(width), s, from, end, f);
#endif
    (void)width;
    return find_candidate_portable(s, from, end, f);
}

std::size_t find_candidate(const char* s, std::size_t from, std::size_t end, const LineFilter& f) {
#if ORVDEX_X86
    // Set up by the first call, even when several threads make it at once; later calls do not ask
    // the processor again.
    static const FinderSet finders = finders_of(widest());
    return find_with(finders, s, from, end, f);
#else
    return find_candidate_portable(s, from, end, f);
#endif
}

} // namespace orvdex
