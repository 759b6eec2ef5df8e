// The line filter at 16 bytes a vector with NEON, which every 64-bit ARM
// processor has.
#include "text/filter/line_filter_kernel.h"

#if defined(__aarch64__)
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
    static bool none(Vec v) { return vmaxvq_u8(v) == 0; }
    // A bit a byte, lane i at bit i: each lane is 0 or 0xFF, and keeps its
    // own bit of a byte's eight, summed over each half.
    static std::uint64_t mask(Vec v) {
        static const std::uint8_t kBits[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                               1, 2, 4, 8, 16, 32, 64, 128};
        const uint8x16_t b = vandq_u8(v, vld1q_u8(kBits));
        return vaddv_u8(vget_low_u8(b)) | std::uint64_t{vaddv_u8(vget_high_u8(b))} << 8;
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

} // namespace orvdex
#endif
