// The file search: the listing read once, top to bottom, each match written
// as a result (and with -d, one directory's section copied instead).
#pragma once

#include "text/line_source.h"

#include <cstdint>

namespace orvdex {

struct RunState;

// How the listing is read for the run's mode, and (under -x) the INDEX.
LineSourceSetup listing_setup(RunState& state, const ReaderTuning& tuning);
LineSourceSetup description_setup(const RunState& state, const ReaderTuning& tuning);

// Reads the whole listing; the run's result.
std::int64_t scan_listing(RunState& state);

} // namespace orvdex
