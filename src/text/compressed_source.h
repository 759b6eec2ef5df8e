// A compressed copy of a catalogue, known by its first bytes, never by its
// name: gzip, bzip2, xz, zstd, compress (.Z), or a zip archive of one file.
// The reader reads the unpacked text from here instead of from the file.
// gzip goes to zlib itself, which checks each member's CRC and length (the
// archive library's gzip reader does not); the others to the archive library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

struct archive;
struct z_stream_s;

namespace orvdex {

enum class Packing { none, gzip, stream, zip };

// Enough of a file's start to tell its packing.
inline constexpr std::size_t kMagicBytes = 6;

// What the first n bytes of a file say it is.
Packing packing_of(const char* head, std::size_t n);

struct CompressedSource {
    archive* arc = nullptr;
    std::unique_ptr<z_stream_s> gz; // zlib's stream, for gzip
    bool in_member = false;         // gzip: inside a member, whose end must still come
    int fd = -1;                    // not owned
    bool positioned = false;        // pread, and seeks for a zip's directory
    std::uint64_t offset = 0;       // of the next pread
    std::uint64_t size = 0;
    std::string head; // bytes already read from an unseekable file, served first
    std::size_t head_pos = 0;
    bool zip = false;
    bool finished = false;
    bool failed = false; // gzip: the error is reported after the bytes before it
    std::string error;   // why the last call failed
    char block[64 * 1024];

    CompressedSource();
    CompressedSource(const CompressedSource&) = delete;
    CompressedSource& operator=(const CompressedSource&) = delete;
    ~CompressedSource();
};

// Starts unpacking fd, from `offset` when positioned (else from where it
// stands, after the bytes in `head`). False with `error` set when it cannot
// be read: a damaged start, or a zip that holds other than one file.
bool compressed_open(CompressedSource& src, int fd, bool positioned, std::uint64_t offset,
                     std::uint64_t size, std::string head, Packing packing);

// Unpacked bytes into to[0, n): how many, 0 at the end, -1 with `error` set.
ssize_t compressed_read(CompressedSource& src, char* to, std::size_t n);

} // namespace orvdex
