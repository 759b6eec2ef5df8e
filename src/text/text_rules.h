// The DOS text rules, and how lines are found in raw bytes. A carriage return
// is dropped wherever it stands, and a Ctrl-Z byte ends the text.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvdex {

inline constexpr char kCtrlZ = 0x1A;
// Longest line accepted, after the rules; a longer one ends the reading
// instead of being split.
inline constexpr std::size_t kMaxLine = std::size_t{4} << 20;

// Where the first Ctrl-Z stands in s[0, n), or n: the text ends there.
std::size_t ctrl_z_cut(const char* s, std::size_t n);

// Removes every '\r' from s[0, n) in place; returns the new length.
std::size_t strip_carriage_returns(char* s, std::size_t n);

// What the rules leave of a raw line s[0, n) (without its newline), in place:
// its new length; ctrl_z tells that a Ctrl-Z cut it, and the text ends.
std::size_t clean_line(char* s, std::size_t n, bool& ctrl_z);

// The same for a line whose newline may still come: a carriage return at its
// end stays, as it may stand before that newline.
std::size_t clean_unfinished(char* s, std::size_t n, bool& ctrl_z);

// Copies the line s[0, n), found in bytes that another program may change
// meanwhile (a mapped file), to `to`; false when the copy holds a newline and
// so is no line.
bool copy_line(char* to, const char* s, std::size_t n);

// Whether the raw line s[0, n) (no Ctrl-Z in it) has a carriage return
// anywhere but at its end, where it stands before the newline.
bool has_stray_cr(const char* s, std::size_t n);

// The last line in s[from, to) that starts with the 2-byte `prefix`, as its
// offset and length without its newline or a carriage return before it; false
// when there is none (or the prefix is not 2 bytes). `to` ends a line.
bool last_prefixed_line(const char* s, std::size_t from, std::size_t to, std::string_view prefix,
                        std::size_t& at, std::size_t& len);

// Where the line that holds s[at] starts, looking back no further than from.
std::size_t line_start(const char* s, std::size_t from, std::size_t at);

} // namespace orvdex
