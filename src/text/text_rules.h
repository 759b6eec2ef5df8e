// The DOS text rules, and what the readers, the line filter and the listing
// scan agree on: the byte that ends a DOS text, the name the listing gives
// its own entry, and how a line is found and cleaned in raw bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvdex {

inline constexpr char kCtrlZ = 0x1A;
inline constexpr std::string_view kListingName = "_dir.lst";

// Removes every '\r' from s[0, n) in place; returns the new length.
std::size_t strip_carriage_returns(char* s, std::size_t n);

// What the text rules leave of a raw line s[0, n) (without its newline), in
// place: its new length; ctrl_z tells that a Ctrl-Z cut it, and the text ends.
std::size_t clean_line(char* s, std::size_t n, bool& ctrl_z);

// The last line in s[from, to) that starts with the 2-byte `prefix`, as its
// offset and length without its newline or a carriage return before it; false
// when there is none (or the prefix is not 2 bytes). `to` ends a line.
bool last_prefixed_line(const char* s, std::size_t from, std::size_t to, std::string_view prefix,
                        std::size_t& at, std::size_t& len);

// Where the line that holds s[at] starts, looking back no further than from.
std::size_t line_start(const char* s, std::size_t from, std::size_t at);

} // namespace orvdex
