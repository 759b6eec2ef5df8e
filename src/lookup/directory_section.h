// -d: one directory's section of the listing, copied exactly as the listing holds it.
#pragma once

#include "lookup/listing_scan.h"

#include <string_view>

namespace orvdex {

struct RunState;
struct TextLine;

// "/pc/", "/pc" and "." all name the top directory.
bool names_top_directory(std::string_view name);

// Handles one listing line (not a total line) under -d, after a header has set
// current_dir; false when the wanted section has ended at its blank line.
bool copy_section_line(RunState& state, const TextLine& line, LineClass cls);

} // namespace orvdex
