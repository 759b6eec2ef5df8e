// The line filter at 16 bytes a vector with NEON, which every 64-bit ARM
// processor has and most ARMv7 ones (this file alone is built with
// -mfpu=neon there, and runs only where the kernel says the processor has it).
#include "text/filter/line_filter_kernel.h"

#if defined(ORVDEX_NEON_WIDTH)
#include <arm_neon.h>

namespace orvdex {

namespace {

struct Neon {
    using Vec = uint8x16_t;
    static constexpr std::size_t width = 16;
    static Vec load(const char* p) { return vld1q_u8(reinterpret_cast<const std::uint8_t*>(p)); }
    static void store(char* p, Vec v) { vst1q_u8(reinterpret_cast<std::uint8_t*>(p), v); }
    static Vec splat(char c) { return vdupq_n_u8(static_cast<std::uint8_t>(c)); }
    static Vec eq(Vec a, Vec b) { return vceqq_u8(a, b); }
    static Vec and_(Vec a, Vec b) { return vandq_u8(a, b); }
    static Vec or_(Vec a, Vec b) { return vorrq_u8(a, b); }
    static Vec andnot(Vec a, Vec b) { return vbicq_u8(a, b); } // a and not b
#if defined(__aarch64__)
    static bool none(Vec v) {
        return vmaxvq_u8(v) == 0;
    }
#else // ARMv7 has no across-vector fold: the two halves as 64-bit words
    static bool none(Vec v) {
        const uint64x2_t w = vreinterpretq_u64_u8(v);
        return (vgetq_lane_u64(w, 0) | vgetq_lane_u64(w, 1)) == 0;
    }
#endif
    // A bit a byte, lane i at bit i: each lane is 0 or 0xFF, and keeps its
    // own bit of a byte's eight, summed over each half.
    static std::uint64_t mask(Vec v) {
        static const std::uint8_t kBits[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                               1, 2, 4, 8, 16, 32, 64, 128};
        const uint8x16_t b = vandq_u8(v, vld1q_u8(kBits));
#if defined(__aarch64__)
        return vaddv_u8(vget_low_u8(b)) | std::uint64_t{vaddv_u8(vget_high_u8(b))} << 8;
#else // three pairwise sums leave the low half's byte, then the high half's
        uint8x8_t sum = vpadd_u8(vget_low_u8(b), vget_high_u8(b));
        sum = vpadd_u8(sum, sum);
        sum = vpadd_u8(sum, sum);
        return vget_lane_u16(vreinterpret_u16_u8(sum), 0);
#endif
    }
    static constexpr bool cheap_mask = false;
    static constexpr bool has_lookup = true;
    static Vec xor_(Vec a, Vec b) {
        return veorq_u8(a, b);
    }
    static Vec table(const std::uint8_t* t) {
        return vld1q_u8(t);
    }
    // By the four low bits alone: a byte with its high bit set looks up a
    // byte under 0x80, which is never itself.
    static Vec lookup(Vec table, Vec v) {
        const uint8x16_t k = vandq_u8(v, vdupq_n_u8(15));
#if defined(__aarch64__)
        return vqtbl1q_u8(table, k);
#else
        const uint8x8x2_t t{{vget_low_u8(table), vget_high_u8(table)}};
        return vcombine_u8(vtbl2_u8(t, vget_low_u8(k)), vtbl2_u8(t, vget_high_u8(k)));
#endif
    }
};

} // namespace

FilterStop find_event_neon(const char* s, std::size_t from, std::size_t end, const LineFilter& f) {
    return find_event_any<Neon>(s, from, end, f);
}

std::size_t find_last_prefixed_neon(const char* s, std::size_t from, std::size_t to, char c0,
                                    char c1) {
    return find_last_prefixed<Neon>(s, from, to, c0, c1);
}

std::size_t copy_to_newline_neon(char* to, const char* s, std::size_t n) {
    return copy_to_newline<Neon>(to, s, n);
}

LineLook look_at_line_neon(const char* s, std::size_t n, const LineFilter& f) {
    return look_at_line<Neon>(s, n, f);
}

} // namespace orvdex
#endif
