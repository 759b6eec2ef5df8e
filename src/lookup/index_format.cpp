/*
 * Splits INDEX lines by position alone and returns views into the caller's text, so a result lives
 * only as long as that text.
 */
#include "lookup/index_format.h"

namespace orvdex {

namespace {

std::string_view from_description_column(std::string_view text) {
    return text.size() > kDescriptionColumn ? text.substr(kDescriptionColumn) : std::string_view();
}

bool is_blank_or_tab(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

bool is_line_of(std::string_view text, std::string_view name) {
    if (!text.starts_with(name)) return false;
    if (text.size() == name.size()) return true;
    return is_blank_or_tab(text[name.size()]);
}

// name_len must not exceed text.size(), or substr throws; a match by is_line_of guarantees this.
std::string_view description_of(std::string_view text, std::size_t name_len) {
    if (name_len < kDescriptionColumn) {
        // For a 10-byte name, columns 10 to 15 must be blanks; a tab there leads to the scan
        // below.
        const std::string_view gap = text.substr(name_len, kDescriptionColumn - name_len);
        if (gap.find_first_not_of(' ') == std::string_view::npos)
            return from_description_column(text);
    }
    std::size_t at = name_len;
    while (at < text.size() && is_blank_or_tab(text[at]))
        ++at;
    return text.substr(at);
}

bool is_date_line(std::string_view text) {
    const std::size_t first = text.find(':');
    // A lone ':' is found at the same place from both ends.
    return first != std::string_view::npos && text.rfind(':') != first;
}

std::string_view index_date(std::string_view text) {
    return from_description_column(text);
}

} // namespace orvdex
