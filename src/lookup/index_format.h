// The INDEX: one line a file, which begins with the file's name and gives its
// description; one of the first four lines holds the INDEX's date. Every rule
// of the format is here.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvdex {

inline constexpr std::size_t kDescriptionColumn = 16;
inline constexpr std::size_t kDateLines = 4; // the date line is among these

// Whether `text` is the INDEX line of the file `name`: the name, then a
// blank, a tab or the end of the line.
bool is_line_of(std::string_view text, std::string_view name);

// The description on the line of a file whose name has name_len bytes. In
// the aligned layout a name shorter than the column is followed by blanks up
// to it, and the description starts there, its own leading blanks kept. Any
// other line (a long name, a tab, a shorter gap) has it after the name and
// the blanks and tabs that follow.
std::string_view description_of(std::string_view text, std::size_t name_len);

// A date line holds two colons or more; its date runs from column 16.
bool is_date_line(std::string_view text);
std::string_view index_date(std::string_view text);

} // namespace orvdex
