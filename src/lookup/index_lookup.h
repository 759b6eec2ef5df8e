// -x: each match's description, read forward through the INDEX in step with
// the listing, which must list the files in the same order.
#pragma once

#include <string_view>

namespace orvdex {

struct RunState;

enum class Lookup {
    found,   // `description` is a view valid until the next INDEX read
    missing, // not in the INDEX, which the run's text notice says
    failed,  // the INDEX could not be read
};
// Reads the INDEX forward to the line of `name`.
Lookup find_description(RunState& state, std::string_view name, std::string_view& description);

} // namespace orvdex
