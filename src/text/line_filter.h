// Finds, in a block of raw lines, the places a scan must look at, so that the
// lines between them are passed over without being looked at one by one.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvdex {

struct LineFilter {
    std::string_view needle;   // not empty: where its first and last bytes stand in place
    bool slashes = false;      // every '/': a header line starts "./"
    bool listing_name = false; // "_dir.lst", by its '_', 'd' and 't'
};

// The first position in s[from, end) where the needle starts, or that holds one of
// the other bytes asked for, a carriage return not followed by a newline, or a
// Ctrl-Z; `end` when there is none. Never reads at or beyond s + end.
std::size_t find_candidate(const char* s, std::size_t from, std::size_t end, const LineFilter& f);

// The same, one byte at a time: for machines without SSE2, and to check the fast one.
std::size_t find_candidate_portable(const char* s, std::size_t from, std::size_t end,
                                    const LineFilter& f);

// The vector widths find_candidate may use; it takes the widest this machine has.
enum class FilterWidth { portable, sse2, avx2, avx512 };
bool filter_width_supported(FilterWidth width);
std::size_t find_candidate_at_width(FilterWidth width, const char* s, std::size_t from,
                                    std::size_t end, const LineFilter& f);

} // namespace orvdex
