// The choice of the filter's width, and the way on line by line that keeps a
// crafted needle linear.
#include "text/filter/line_filter.h"

#include "platform/process.h"
#include "text/filter/line_filter_widths.h"

#include <cstdlib>
#include <cstring>

namespace orvdex {

namespace {

// Sends each search, copy and line look through a table of four functions, one table for each
// vector width. The shared table starts at the widest width supported here, and
// select_filter_width may replace it; the at_width functions build their own and leave it alone. A
// candidate search begins in the kernel and, after a dense stop, goes on line by line. The shared
// table has no lock, so the width must be chosen before other threads search.
struct Kernels {
    FilterStop (*find_event)(const char*, std::size_t, std::size_t, const LineFilter&);
    std::size_t (*find_last_prefixed)(const char*, std::size_t, std::size_t, char, char);
    std::size_t (*copy_to_newline)(char*, const char*, std::size_t);
    LineLook (*look_at_line)(const char*, std::size_t, const LineFilter&);
};

// Asks nothing of the processor: whoever passes a width must know from filter_width_supported that
// it runs here. A width not built in gets the portable functions.
Kernels kernels_of(FilterWidth width) {
    switch (width) {
#if defined(ORVDEX_X86_WIDTHS)
    case FilterWidth::avx2:
        return {find_event_avx2, find_last_prefixed_avx2, copy_to_newline_avx2, look_at_line_avx2};
    case FilterWidth::sse2:
        return {find_event_sse2, find_last_prefixed_sse2, copy_to_newline_sse2, look_at_line_sse2};
#endif
#if defined(ORVDEX_NEON_WIDTH)
    case FilterWidth::neon:
        return {find_event_neon, find_last_prefixed_neon, copy_to_newline_neon, look_at_line_neon};
#endif
    default:
        return {find_event_portable, find_last_prefixed_portable, copy_to_newline_portable,
                look_at_line_portable};
    }
}

FilterWidth widest() {
    FilterWidth best = FilterWidth::portable;
    // The array goes from least to most preferred, so the last supported width wins: with
    // portable, sse2 and avx2 supported and neon not, best ends as avx2.
    for (FilterWidth w : kFilterWidths)
        if (filter_width_supported(w)) best = w;
    return best;
}

// ORVDEX_FORCE_WIDTH, for tests and fuzzing: false when it names no width here.
bool width_from_environment(FilterWidth& width) {
    width = widest();
    const char* forced = environment_value("ORVDEX_FORCE_WIDTH");
    if (forced == nullptr || *forced == '\0') return true;
    for (FilterWidth w : kFilterWidths) {
        if (std::strcmp(forced, filter_width_name(w)) != 0) continue;
        // A known name that this machine cannot run ends in false, rather than quietly running
        // another width.
        if (!filter_width_supported(w)) break;
        width = w;
        return true;
    }
    return false;
}

// The run's kernels, as select_filter_width chose them.
Kernels g_kernels = kernels_of(widest());

const Kernels& active_kernels() {
    return g_kernels;
}

// After a dense stop: each line whole, the needle with a linear search and the
// other events with the kernel.
std::size_t line_by_line(const Kernels& k, const char* s, std::size_t q, std::size_t end,
                         const LineFilter& f) {
    // Without a needle too_dense is false everywhere, so only the place of each stop is used
    // below.
    LineFilter others = f;
    others.needle = {};
    while (q < end) {
        const void* nl = std::memchr(s + q, '\n', end - q);
        const std::size_t eol =
            nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - s) : end;
        const std::size_t next = nl != nullptr ? eol + 1 : end;
        // The range takes in the newline: ended at eol, it would make the carriage return of an
        // ordinary line end look like a lone one. For "ab", CR, LF, eol is 3 and next is 4, and
        // the pair is passed over.
        const std::size_t other = k.find_event(s, q, next, others).at;
        // A needle may stand earlier in this line; the caller is promised a place in the line, not
        // the first one.
        if (other < next) return other;
        const std::size_t at = find_word_linear(std::string_view(s + q, eol - q), f.word);
        if (at != std::string_view::npos) return q + at;
        q = next;
    }
    return end;
}

std::size_t candidate_with(const Kernels& k, const char* s, std::size_t from, std::size_t end,
                           const LineFilter& f, bool by_lines) {
    if (by_lines) return line_by_line(k, s, from, end, f);
    const FilterStop stop = k.find_event(s, from, end, f);
    // A dense stop says where to go on from, not where something was found, so its place is not
    // itself the answer.
    return stop.dense ? line_by_line(k, s, stop.at, end, f) : stop.at;
}

} // namespace

bool filter_width_supported(FilterWidth width) {
    switch (width) {
#if defined(ORVDEX_X86_WIDTHS)
    // The shared table is filled during static initialisation, when the processor data may not be
    // ready yet, hence the init call.
    case FilterWidth::avx2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2");
#if defined(__x86_64__)
    // Has no statement of its own here and falls through to the next return, so a case put in
    // between would change its answer.
    case FilterWidth::sse2: // part of the architecture
#else
    case FilterWidth::sse2: __builtin_cpu_init(); return __builtin_cpu_supports("sse2");
#endif
#endif
#if defined(ORVDEX_NEON_WIDTH)
    case FilterWidth::neon: return processor_has_neon();
#endif
    case FilterWidth::portable: return true;
    default: return false;
    }
}

const char* filter_width_name(FilterWidth width) {
    switch (width) {
    case FilterWidth::sse2: return "sse2";
    case FilterWidth::avx2: return "avx2";
    case FilterWidth::neon: return "neon";
    default: return "portable";
    }
}

bool select_filter_width() {
    FilterWidth width;
    if (!width_from_environment(width)) return false;
    g_kernels = kernels_of(width);
    return true;
}

std::size_t find_candidate(const char* s, std::size_t from, std::size_t end, const LineFilter& f,
                           bool line_by_line) {
    return candidate_with(active_kernels(), s, from, end, f, line_by_line);
}

std::size_t find_last_prefixed_line(const char* s, std::size_t from, std::size_t to,
                                    std::string_view prefix) {
    return active_kernels().find_last_prefixed(s, from, to, prefix[0], prefix[1]);
}

std::size_t copy_to_newline(char* to, const char* s, std::size_t n) {
    return active_kernels().copy_to_newline(to, s, n);
}

std::size_t copy_to_newline_at_width(FilterWidth width, char* to, const char* s, std::size_t n) {
    return kernels_of(width).copy_to_newline(to, s, n);
}

LineLook look_at_line(const char* s, std::size_t n, const LineFilter& f) {
    return active_kernels().look_at_line(s, n, f);
}

LineLook look_at_line_at_width(FilterWidth width, const char* s, std::size_t n,
                               const LineFilter& f) {
    return kernels_of(width).look_at_line(s, n, f);
}

bool last_prefixed_line(const char* s, std::size_t from, std::size_t to, std::string_view prefix,
                        std::size_t& at, std::size_t& len) {
    // Tested first because the kernels read two prefix bytes unchecked and subtract from from to
    // without a sign.
    if (prefix.size() != 2 || from >= to) return false;
    at = find_last_prefixed_line(s, from, to, prefix);
    if (at == std::string_view::npos) return false;
    const void* nl = std::memchr(s + at, '\n', to - at);
    if (nl == nullptr) return false;
    len = static_cast<std::size_t>(static_cast<const char*>(nl) - (s + at));
    // Drops one carriage return at most: "ab x", CR, LF gives a length of 5, then 4.
    if (len > 0 && s[at + len - 1] == '\r') --len;
    return true;
}

std::size_t find_candidate_at_width(FilterWidth width, const char* s, std::size_t from,
                                    std::size_t end, const LineFilter& f, bool line_by_line) {
    return candidate_with(kernels_of(width), s, from, end, f, line_by_line);
}

std::size_t find_last_prefixed_line_at_width(FilterWidth width, const char* s, std::size_t from,
                                             std::size_t to, std::string_view prefix) {
    return kernels_of(width).find_last_prefixed(s, from, to, prefix[0], prefix[1]);
}

} // namespace orvdex
