/*
 * Applies the carriage-return and Ctrl-Z rules to raw bytes in place, and finds where a line
 * starts. Both cleaners cut at the first Ctrl-Z before stripping, so the bytes behind it are never
 * moved; they differ in whether a last carriage return may stay. No state is kept between calls.
 */
#include "text/text_rules.h"

#include "platform/memory.h"

#include <cstring>

namespace orvdex {

std::size_t ctrl_z_cut(const char* s, std::size_t n) {
    const void* z = std::memchr(s, kCtrlZ, n);
    return z == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(z) - s);
}

std::size_t strip_carriage_returns(char* s, std::size_t n) {
    char* w = static_cast<char*>(std::memchr(s, '\r', n));
    if (w == nullptr) return n;
    char* r = w + 1;
    char* e = s + n;
    // For "a\rb\rc", w starts at 1 and r at 2: 'b' moves to 1, 'c' to 2, and 3 is returned.
    while (r < e) {
        char* cr = static_cast<char*>(std::memchr(r, '\r', static_cast<std::size_t>(e - r)));
        char* stop = cr != nullptr ? cr : e;
        std::size_t len = static_cast<std::size_t>(stop - r);
        std::memmove(w, r, len);
        w += len;
        r = stop + 1;
    }
    return static_cast<std::size_t>(w - s);
}

std::size_t clean_line(char* s, std::size_t n, bool& ctrl_z) {
    const std::size_t cut = ctrl_z_cut(s, n);
    ctrl_z = cut < n;
    n = cut;
    // A lone return at the end only shortens the length; no byte moves.
    if (n > 0 && s[n - 1] == '\r' && std::memchr(s, '\r', n - 1) == nullptr) return n - 1;
    return strip_carriage_returns(s, n);
}

std::size_t clean_unfinished(char* s, std::size_t n, bool& ctrl_z) {
    const std::size_t cut = ctrl_z_cut(s, n);
    ctrl_z = cut < n;
    n = cut;
    // After a Ctrl-Z no newline can follow, so the last return goes too.
    const bool keep_cr = !ctrl_z && n > 0 && s[n - 1] == '\r';
    std::size_t len = strip_carriage_returns(s, keep_cr ? n - 1 : n);
    if (keep_cr) s[len++] = '\r';
    return len;
}

bool has_stray_cr(const char* s, std::size_t n) {
    return n > 1 && std::memchr(s, '\r', n - 1) != nullptr;
}

std::size_t line_start(const char* s, std::size_t from, std::size_t at) {
    const char* before = find_last_byte(s + from, '\n', at - from);
    return before == nullptr ? from : static_cast<std::size_t>(before - s) + 1;
}

} // namespace orvdex
