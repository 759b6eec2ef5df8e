// What the reader, the line filter and the listing scan agree on: the byte
// that ends a DOS text, and the name the listing gives its own entry.
#pragma once

#include <string_view>

namespace orvdex {

inline constexpr char kCtrlZ = 0x1A;
inline constexpr std::string_view kListingName = "_dir.lst";

} // namespace orvdex
