#include "text/filter/filter_spec.h"

namespace orvdex {

LineFilter make_line_filter(std::string_view needle, std::string_view literal,
                            std::string_view keep_prefix, char keep_stop) {
    LineFilter f;
    f.needle = needle;
    f.literal = literal.size() >= 2 ? literal : std::string_view();
    f.keep_prefix = keep_prefix;
    f.keep_stop = keep_stop;
    f.word = prepare_word(needle);
    f.literal_word = prepare_word(f.literal);
    return f;
}

LinePlace keep_stop_in(const LineFilter& f, std::string_view kept) {
    return f.keep_stop == '\0' ? kNoPlace : place_of(kept.find(f.keep_stop));
}

} // namespace orvdex
