// A copy that must be read at offsets (a zip, from its directory) but comes
// through a pipe is taken whole first into a file of the run's own, up to a
// bound, and read there: judged whole before a byte of it is used, with one
// writer of its input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvdex {

// Copies `head`, already read from `from`, then the rest of `from`, into a
// file of the run's own (platform/files.h: private_file): its descriptor in
// `fd`, the caller's to close when not -1 whatever the answer, and its size
// in `size`. False, with `why` on one line, when the copy cannot be made, or
// `from` holds more than `most` bytes; `what` names the format ("zip").
bool copy_whole(int from, std::string_view head, std::uint64_t most, const char* what, int& fd,
                std::uint64_t& size, std::string& why);

} // namespace orvdex
