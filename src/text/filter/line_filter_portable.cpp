// The line filter a byte at a time, for any processor.
#include "text/filter/line_filter_kernel.h"

namespace orvdex {

FilterStop find_event_portable(const char* s, std::size_t from, std::size_t end,
                               const LineFilter& f) {
    return find_event_bytewise(s, from, from, end, f, 0);
}

std::size_t find_last_prefixed_portable(const char* s, std::size_t from, std::size_t to, char c0,
                                        char c1) {
    return find_last_prefixed_bytewise(s, from, to, c0, c1);
}

std::size_t copy_to_newline_portable(char* to, const char* s, std::size_t n) {
    return copy_to_newline_bytewise(to, s, 0, n);
}

// By searches of the line: a byte at a time for the text rules' bytes, and
// the words' own search.
LineLook look_at_line_portable(const char* s, std::size_t n, const LineFilter& f) {
    LineLook l;
    l.dos = n != 0 && (std::memchr(s, '\r', n) != nullptr || std::memchr(s, kCtrlZ, n) != nullptr);
    if (l.dos) return l;
    const std::string_view text(s, n);
    l.hint.looked = true;
    l.hint.needle_at = place_of(find_word(text, f.word));
    l.hint.has_literal =
        !f.literal.empty() && find_word(text, f.literal_word) != std::string_view::npos;
    return l;
}

} // namespace orvdex
