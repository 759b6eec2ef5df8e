// Standard error: notices, usage, help and errors, written at once.
#pragma once

#include <string_view>

namespace orvdex {

// Bytes may include NUL: names read from the files are written whole.
void err_bytes(std::string_view text);

// "orvdex: PATH: WHY", for a file that could not be read.
void report_read_failure(std::string_view path, std::string_view why);

// For fixed texts; a %s argument must not come from the data files.
[[gnu::format(printf, 1, 2)]] void err_printf(const char* format, ...);

} // namespace orvdex
