#include "lookup/listing_format.h"

namespace orvdex {

namespace {

// What the line has of the field at a fixed column.
std::string_view field(std::string_view text, std::size_t from, std::size_t width) {
    return from < text.size() ? text.substr(from, width) : std::string_view();
}

} // namespace

LineClass classify_line(std::string_view text, bool has_newline) {
    if (!text.empty() && text[0] == 't') return LineClass::total;
    if (text.empty() && has_newline) return LineClass::blank;
    if (text.starts_with(kHeaderPrefix)) return LineClass::header;
    return LineClass::entry;
}

std::string_view header_path(std::string_view text, std::size_t stop_at) {
    if (stop_at == kNowhere) stop_at = text.find(kHeaderStop, kHeaderPrefix.size());
    // The prefix comes before any stop: the path is what lies between.
    return text.substr(kHeaderPrefix.size(),
                       stop_at == kNowhere ? stop_at : stop_at - kHeaderPrefix.size());
}

bool read_entry(std::string_view text, bool top, Entry& entry) {
    const std::size_t column = top ? kTopNameColumn : kNameColumn;
    if (text.size() <= column) return false;
    entry.name = text.substr(column);
    entry.size_date = field(text, kSizeDateColumn, kSizeDateWidth);
    return true;
}

std::string_view listing_date(std::string_view text) {
    return field(text, kDateColumn, kDateWidth);
}

LineFilter listing_filter(std::string_view word) {
    return make_line_filter(word, kListingName, kHeaderPrefix, kHeaderStop);
}

} // namespace orvdex
