// The INDEX: a file's line begins with its name, its description runs from
// column 16; one of the first four lines holds the INDEX date.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvdex {

struct RunState;

inline constexpr std::size_t kDescriptionColumn = 16;
inline constexpr long kDateLines = 4; // the date line is among these

// Whether `text` is the INDEX line of the file `name`: the name, then a blank,
// a tab or the end of the line.
bool is_line_of(std::string_view text, std::string_view name);

enum class Lookup {
    found,   // `description` is a view valid until the next INDEX read
    missing, // not in the INDEX, after the message
    failed,  // the INDEX could not be read, after the message
};
// Reads the INDEX forward to the line of `name`.
Lookup find_description(RunState& state, std::string_view name, std::string_view& description);

} // namespace orvdex
