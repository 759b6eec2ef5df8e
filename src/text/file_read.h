// The reads every source of text makes: read(2), or pread(2) at an offset on a
// file that allows it, retried when a signal interrupts them.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <unistd.h>

namespace orvdex {

// One read of up to n bytes: how many, 0 at the end, -1 with errno set.
inline ssize_t read_once(int fd, char* to, std::size_t n, bool positioned, std::uint64_t off) {
    ssize_t got;
    do {
        got = positioned ? ::pread(fd, to, n, static_cast<off_t>(off)) : ::read(fd, to, n);
    } while (got < 0 && errno == EINTR);
    return got;
}

// Reads until n bytes or the end, into `got`; false on a read error (errno set).
inline bool read_full(int fd, char* to, std::size_t n, bool positioned, std::uint64_t off,
                      std::size_t& got) {
    got = 0;
    while (got < n) {
        const ssize_t r = read_once(fd, to + got, n - got, positioned, off + got);
        if (r <= 0) return r == 0;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

} // namespace orvdex
