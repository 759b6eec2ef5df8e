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

// Whether the raw line s[0, n) (no Ctrl-Z in it) has a carriage return
// anywhere but at its end, where it stands before the newline.
bool has_stray_cr(const char* s, std::size_t n);

// Where the line that holds s[at] starts, looking back no further than from.
std::size_t line_start(const char* s, std::size_t from, std::size_t at);

} // namespace orvdex
