// -o: every INDEX line that contains the string, in its name or its description.
#pragma once

#include "text/line_source.h"

#include <cstdint>

namespace orvdex {

struct RunState;

// How the INDEX is read for -o.
LineSourceSetup index_line_setup(RunState& state, const ReaderTuning& tuning);

// The number of lines written; -1 when none was, or the INDEX cannot be read.
// The INDEX is open.
std::int64_t search_index_lines(RunState& state);

} // namespace orvdex
