// A compressed copy of a catalogue, known by its first bytes, never by its
// name: gzip, bzip2, xz, zstd, compress (.Z), or a zip archive that holds one
// file. The reader reads the unpacked text from here instead of from the file.
// Each format is read by its own library, with its own checks: gzip by zlib,
// bzip2 by libbz2, xz by liblzma, zstd by libzstd; zip and .Z by the archive
// library, loaded only when such a copy is met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orvdex {

enum class Packing { none, gzip, bzip2, xz, zstd, compress, zip, empty_zip };

// Enough of a file's start to tell its packing (bzip2's header is the longest).
inline constexpr std::size_t kMagicBytes = 10;

// What the first n bytes of a file say it is: a format only when they hold
// its whole header, so a text that merely starts like one stays text.
Packing packing_of(const char* head, std::size_t n);

struct CompressedSource; // the decoder's state, private to compressed_source.cpp
struct CompressedSourceClose {
    void operator()(CompressedSource* s) const;
};
using CompressedSourcePtr = std::unique_ptr<CompressedSource, CompressedSourceClose>;

// Starts unpacking fd, from `offset` when positioned (pread, and seeks for a
// zip's directory), else from where it stands after the bytes in `head`.
// `size` is the file's, when positioned. The source is made even when false:
// then compressed_error says why (a damaged start, a zip that holds other
// than one file, the archive library missing).
bool compressed_open(CompressedSourcePtr& src, int fd, bool positioned, std::uint64_t offset,
                     std::uint64_t size, std::string head, Packing packing);

// Unpacked bytes into to[0, n): how many, 0 at the end, -1 when the copy is
// damaged or cannot be read (compressed_error tells why, on one line). The
// bytes unpacked before a fault come out first, as in any other file.
long compressed_read(CompressedSource& src, char* to, std::size_t n);

const std::string& compressed_error(const CompressedSource& src);

} // namespace orvdex
