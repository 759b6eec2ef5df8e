// The line filter's per-width entry points, one file of each instruction set.
#pragma once

#include "text/filter/filter_spec.h"

#include <cstddef>

// The vector files each processor's build has: SSE2 and AVX2 on x86 (on
// 32-bit x86 both are chosen at run time), NEON on ARM (on ARMv7 by the
// kernel's word for it).
#if defined(__x86_64__) || defined(__i386__)
#define ORVDEX_X86_WIDTHS 1
#endif
#if defined(__aarch64__) || defined(__arm__)
#define ORVDEX_NEON_WIDTH 1
#endif

namespace orvdex {

// Where a filter's search stopped: at a place, at the end, or (dense) where a
// crafted needle's first and last bytes stood too often without the needle,
// from where it goes on line by line.
struct FilterStop {
    std::size_t at;
    bool dense;
};

// What a copied line holds of what the filter asks for: `dos` when a carriage
// return or a Ctrl-Z stands anywhere in it (the text rules change it, and
// nothing else was looked for); else where the needle first stands and
// whether the literal does, as a search of the line would say.
struct LineLook {
    bool dos = false;
    LineHint hint;
};

FilterStop find_event_portable(const char* s, std::size_t from, std::size_t end,
                               const LineFilter& f);
std::size_t find_last_prefixed_portable(const char* s, std::size_t from, std::size_t to, char c0,
                                        char c1);
std::size_t copy_to_newline_portable(char* to, const char* s, std::size_t n);
LineLook look_at_line_portable(const char* s, std::size_t n, const LineFilter& f);
#if defined(ORVDEX_X86_WIDTHS)
FilterStop find_event_sse2(const char* s, std::size_t from, std::size_t end, const LineFilter& f);
std::size_t find_last_prefixed_sse2(const char* s, std::size_t from, std::size_t to, char c0,
                                    char c1);
std::size_t copy_to_newline_sse2(char* to, const char* s, std::size_t n);
LineLook look_at_line_sse2(const char* s, std::size_t n, const LineFilter& f);
FilterStop find_event_avx2(const char* s, std::size_t from, std::size_t end, const LineFilter& f);
std::size_t find_last_prefixed_avx2(const char* s, std::size_t from, std::size_t to, char c0,
                                    char c1);
std::size_t copy_to_newline_avx2(char* to, const char* s, std::size_t n);
LineLook look_at_line_avx2(const char* s, std::size_t n, const LineFilter& f);
#endif
#if defined(ORVDEX_NEON_WIDTH)
FilterStop find_event_neon(const char* s, std::size_t from, std::size_t end, const LineFilter& f);
std::size_t find_last_prefixed_neon(const char* s, std::size_t from, std::size_t to, char c0,
                                    char c1);
std::size_t copy_to_newline_neon(char* to, const char* s, std::size_t n);
LineLook look_at_line_neon(const char* s, std::size_t n, const LineFilter& f);
#endif

} // namespace orvdex
