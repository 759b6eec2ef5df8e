#include "lookup/listing_format.h"

namespace orvdex {

namespace {

// What the line has of the field at a fixed column.
std::string_view field(std::string_view text, std::size_t from, std::size_t width) {
    return from < text.size() ? text.substr(from, width) : std::string_view();
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The three letters of an English month's name.
bool is_month(const char* m) {
    switch (m[0]) {
    case 'J': return (m[1] == 'a' && m[2] == 'n') || (m[1] == 'u' && (m[2] == 'n' || m[2] == 'l'));
    case 'F': return m[1] == 'e' && m[2] == 'b';
    case 'M': return m[1] == 'a' && (m[2] == 'r' || m[2] == 'y');
    case 'A': return (m[1] == 'p' && m[2] == 'r') || (m[1] == 'u' && m[2] == 'g');
    case 'S': return m[1] == 'e' && m[2] == 'p';
    case 'O': return m[1] == 'c' && m[2] == 't';
    case 'N': return m[1] == 'o' && m[2] == 'v';
    case 'D': return m[1] == 'e' && m[2] == 'c';
    default: return false;
    }
}

// "Mmm dd  yyyy" or "Mmm dd hh:mm" at d[0, 12), the day's first column
// blank when it has one digit.
bool is_date(const char* d) {
    if (d[3] != ' ' || d[6] != ' ' || !is_digit(d[5]) || (d[4] != ' ' && !is_digit(d[4])))
        return false;
    const bool year =
        d[7] == ' ' && is_digit(d[8]) && is_digit(d[9]) && is_digit(d[10]) && is_digit(d[11]);
    const bool time =
        is_digit(d[7]) && is_digit(d[8]) && d[9] == ':' && is_digit(d[10]) && is_digit(d[11]);
    return (year || time) && is_month(d);
}

// Columns 24 to 30 + push hold blanks, then digits, then a blank.
bool size_ran_on(std::string_view text, std::size_t push) {
    const std::size_t end = kDateColumn - 1 + push; // the blank after the size
    std::size_t i = kSizeDateColumn;
    while (i < end && text[i] == ' ')
        ++i;
    if (i == end) return false;
    while (i < end && is_digit(text[i]))
        ++i;
    return i == end && text[end] == ' ';
}

} // namespace

std::size_t push_of(std::string_view text) {
    // A line that fits has its date's month, a letter, at column 32; a pushed
    // one has its size there, or the blanks before a short one.
    if (text.size() <= kDateColumn + kDateWidth) return 0;
    if (const char c = text[kDateColumn]; c != ' ' && !is_digit(c)) return 0;
    for (std::size_t push = 1; push <= kMostPush; ++push) {
        const std::size_t at = kDateColumn + push, after = at + kDateWidth;
        if (text.size() < after) break;
        if (is_date(text.data() + at) && (after == text.size() || text[after] == ' ') &&
            size_ran_on(text, push))
            return push;
    }
    return 0;
}

LineClass classify_line(std::string_view text, bool has_newline) {
    if (!text.empty() && text[0] == 't') return LineClass::total;
    if (text.empty() && has_newline) return LineClass::blank;
    if (text.starts_with(kHeaderPrefix)) return LineClass::header;
    return LineClass::entry;
}

Header header_of(std::string_view text) {
    const std::size_t stop = text.find(kHeaderStop, kHeaderPrefix.size());
    // The prefix comes before any stop: the path is what lies between.
    return {text.substr(kHeaderPrefix.size(), stop == std::string_view::npos
                                                  ? std::string_view::npos
                                                  : stop - kHeaderPrefix.size()),
            stop != std::string_view::npos};
}

Header header_of(const KeptLine& kept) {
    // A kept header starts with the prefix, which holds no stop.
    const bool has_stop = kept.stop_at != kNoPlace;
    return {kept.text.substr(kHeaderPrefix.size(), has_stop ? kept.stop_at - kHeaderPrefix.size()
                                                            : std::string_view::npos),
            has_stop};
}

bool read_entry(std::string_view text, bool top, Entry& entry) {
    const std::size_t push = push_of(text);
    const std::size_t column = (top ? kTopNameColumn : kNameColumn) + push;
    if (text.size() <= column) return false;
    entry.name = text.substr(column);
    entry.size_date = field(text, kSizeDateColumn, kSizeDateWidth + push);
    return true;
}

std::string_view listing_date(std::string_view text, LineClass cls) {
    return field(text, kDateColumn + (cls == LineClass::entry ? push_of(text) : 0), kDateWidth);
}

LineFilter listing_filter(std::string_view word) {
    return make_line_filter(word, kListingName, kHeaderPrefix, kHeaderStop);
}

} // namespace orvdex
