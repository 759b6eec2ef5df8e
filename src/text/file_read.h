// Reading a source of text to the end of what is asked, on the system's one read.
#pragma once

#include "platform/system.h"

#include <cstddef>
#include <cstdint>

namespace orvdex {

// Reads until n bytes or the end, into `got`; false on a read error (errno set).
inline bool read_full(int fd, char* to, std::size_t n, bool positioned, std::uint64_t off,
                      std::size_t& got) {
    got = 0;
    while (got < n) {
        const long r = read_once(fd, to + got, n - got, positioned, off + got);
        if (r <= 0) return r == 0;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

} // namespace orvdex
