// Files: opening, reading at offsets or in order, and a file of the run's own.
// Each system has its own file of these calls (files_posix.cpp for Linux and
// the like, files_win32.cpp for Windows), and nothing else in src/ asks which
// system it runs on. Descriptors are the C runtime's small integers; errors
// are left in errno.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvdex {

// Opens a file for reading, in binary and not inherited by other programs;
// -1 when it cannot be opened or is a directory (errno EISDIR).
int open_for_reading(const char* path);
void close_file(int fd);

struct FileFacts {
    bool regular = false;    // a regular file, whose size is `size`
    bool positioned = false; // readable at offsets (a regular file or a block device)
    std::uint64_t size = 0;
    std::uint64_t offset = 0; // where the descriptor stands, when positioned
};
FileFacts file_facts(int fd);

// Whether fd is a regular file; whether both name the same file.
bool is_regular_file(int fd);
bool same_file(int a, int b);

// One read of up to n bytes, at `off` or where the descriptor stands: how
// many, 0 at the end, -1 on an error. Retried when a signal interrupts it.
long read_once(int fd, char* to, std::size_t n, bool positioned, std::uint64_t off);
// Reads until n bytes or the end, how many in `got`; false on a read error
// (errno set).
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
// For what a run must hold whole (a zip read through a pipe): a file only
// this run sees, gone once closed, in memory where the system has such files,
// else unlinked in TMPDIR (or /tmp; on Windows, its temporary folder); -1,
// errno set, when neither can be made. And all n bytes written to it as
// they are; false on an error (errno).
int private_file();
bool write_bytes(int fd, const char* p, std::size_t n);

} // namespace orvdex
