// What a line filter asks for: data its user sets, prepared once. The filter
// (line_filter.h) and its kernels, one for each vector width, read it.
#pragma once

#include "text/filter/substring_search.h"
#include "text/text_item.h"

#include <string_view>

namespace orvdex {

struct LineFilter {
    std::string_view needle;      // empty: every line is wanted
    std::string_view literal;     // also lines that hold it (2 bytes or more; empty: none)
    std::string_view keep_prefix; // lines passed over that start with it are reported (2 bytes)
    char keep_stop = 0;           // and where the first of these stands in them (0: not asked)
    SearchWord word;              // the needle, prepared
    SearchWord literal_word;      // the literal, prepared
};

LineFilter make_line_filter(std::string_view needle, std::string_view literal = {},
                            std::string_view keep_prefix = {}, char keep_stop = 0);

// Where the filter's keep stop first stands in a kept line (KeptLine::stop_at).
LinePlace keep_stop_in(const LineFilter& f, std::string_view kept);

} // namespace orvdex
