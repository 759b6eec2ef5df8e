// Files on Linux and the systems like it.
#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvdex {

int open_for_reading(const char* path) {
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    // A directory opens for reading without an error, so it is told apart here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        // Set after the close, which may change errno itself.
        errno = EISDIR;
        return -1;
    }
    return fd;
}

void close_file(int fd) {
    ::close(fd);
}

FileFacts file_facts(int fd) {
    FileFacts f;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) return f;
    f.regular = S_ISREG(st.st_mode);
    // st_size does not give a block device's length, so size stays 0 there.
    f.size = f.regular ? static_cast<std::uint64_t>(st.st_size) : 0;
    // Moving by 0 from the current place only asks for the offset.
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    f.positioned = here >= 0;
    f.offset = f.positioned ? static_cast<std::uint64_t>(here) : 0;
    return f;
}

bool is_regular_file(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool same_file(int a, int b) {
    struct stat sa, sb;
    // An inode number is unique only within its device, so both must match.
    return a >= 0 && b >= 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Files of any size on every system, 32-bit ones too (_FILE_OFFSET_BITS=64).
static_assert(sizeof(off_t) >= sizeof(std::uint64_t), "off_t must hold any file's offset");

long read_once(int fd, char* to, std::size_t n, bool positioned, std::uint64_t off) {
    // off_t is signed: an offset past its maximum would turn negative in the cast below.
    if (positioned && off > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        errno = EINVAL;
        return -1;
    }
    ssize_t got;
    do {
        // pread leaves the descriptor's own offset alone; read moves it on.
        got = positioned ? ::pread(fd, to, n, static_cast<off_t>(off)) : ::read(fd, to, n);
    } while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}

int private_file() {
#ifdef MFD_CLOEXEC
    const int fd = ::memfd_create("orvdex", MFD_CLOEXEC);
    if (fd >= 0) return fd;
#endif
    const char* dir = std::getenv("TMPDIR");
    std::string path =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/orvdex-XXXXXX";
    const int made = ::mkostemp(path.data(), O_CLOEXEC);
    // mkostemp has put the real name into path; once unlinked, the file lives until its descriptor
    // is closed.
    if (made >= 0) ::unlink(path.c_str());
    return made;
}

bool write_bytes(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A write that returns 0 sets no errno, so the caller is given one.
            if (w == 0) errno = EIO;
            return false;
        }
        // A write may take less than asked: of 100 bytes with 60 taken, the last 40 go next.
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace orvdex
