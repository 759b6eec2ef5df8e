// -l: every directory of the listing, "." first, in rows of five.
#pragma once

#include <cstdint>

namespace orvdex {

struct RunState;

inline constexpr int kDirectoriesPerRow = 5;

// The number of names written, or -1; the listing is open.
std::int64_t list_directories(RunState& state);

} // namespace orvdex
