// What a line filter asks for: data its user sets, prepared once. The filter
// (line_filter.h) and its kernels, one for each vector width, read it.
#pragma once

#include "text/filter/substring_search.h"
#include "text/text_item.h"

#include <cstdint>
#include <string_view>

namespace orvdex {

// For the widths that look up 16 bytes by a byte's low four bits: every
// event's first byte tested at once, and the byte after it. Each event is a
// pair of bytes side by side: a carriage return and the byte after it (a
// newline there cancels it), a Ctrl-Z and the byte after it (another Ctrl-Z
// cancels it, and the last of a run is found instead, in the same line), and
// a pair of the needle's and of the literal's bytes, chosen rare in listings.
// `first` holds each pair's first byte at its low four bits (and, elsewhere,
// a byte no byte with those bits is); `second` the byte wanted after it;
// `flip` 0xFF where that byte cancels the event rather than makes it.
struct PairTables {
    bool usable = false; // false: the bytes' low four bits collide; the other kernel
    std::uint8_t needle_at = 0, literal_at = 0; // where each pair stands in its word
    alignas(16) std::uint8_t first[16] = {};
    alignas(16) std::uint8_t second[16] = {};
    alignas(16) std::uint8_t flip[16] = {};
};

struct LineFilter {
    std::string_view needle;      // empty: every line is wanted
    std::string_view literal;     // also lines that hold it (2 bytes or more; empty: none)
    std::string_view keep_prefix; // lines passed over that start with it are reported (2 bytes)
    char keep_stop = 0;           // and where the first of these stands in them (0: not asked)
    SearchWord word;              // the needle, prepared
    SearchWord literal_word;      // the literal, prepared
    PairTables pairs;
};

LineFilter make_line_filter(std::string_view needle, std::string_view literal = {},
                            std::string_view keep_prefix = {}, char keep_stop = 0);

// Where the filter's keep stop first stands in a kept line (KeptLine::stop_at).
LinePlace keep_stop_in(const LineFilter& f, std::string_view kept);

} // namespace orvdex
