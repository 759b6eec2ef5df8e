// -d: one directory's section of the listing, copied exactly as the listing holds it.
#pragma once

#include "lookup/listing_format.h"

#include <string_view>

namespace orvdex {

struct RunState;
struct TextLine;

// The section a -d word names, written as a header has it or as results show
// it: "/pc/NAME", "./NAME" and "NAME/" all name NAME. `top` is set for the top
// directory ("/pc", "/pc/", "." and "./"), and the result is then empty.
std::string_view wanted_section(std::string_view word, bool& top);

// The form a -d word names a directory in, as the word's own first bytes: the
// root as results write paths under it ("/pc/"), a header's "./", or none.
std::string_view directory_word_form(std::string_view word);

// Handles one listing line (not a total line) under -d, after a header has set
// current_dir; false when the wanted section has ended at its blank line.
bool copy_section_line(RunState& state, const TextLine& line, LineClass cls);

} // namespace orvdex
