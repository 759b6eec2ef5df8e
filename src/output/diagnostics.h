// Standard error: notices, usage, help and errors, written at once.
#pragma once

#include <string>
#include <string_view>

namespace orvdex {

// Bytes may include NUL: names read from the files are written whole.
void err_bytes(std::string_view text);

// A library's or the system's text made fit for a one-line message: each
// control character (a newline would start another line) becomes a blank.
std::string one_line(std::string_view text);

// For fixed texts; a %s argument must not come from the data files.
[[gnu::format(printf, 1, 2)]] void err_printf(const char* format, ...);

} // namespace orvdex
