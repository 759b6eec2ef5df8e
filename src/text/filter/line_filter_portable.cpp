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

} // namespace orvdex
