// A compressed copy being read: the text comes from here, unpacked by its
// format's decoder.
#pragma once

#include "text/decoders/decoding.h"
#include "text/decoders/formats.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvdex {

class PackedText {
  public:
    PackedText() = default;
    PackedText(const PackedText&) = delete;
    PackedText& operator=(const PackedText&) = delete;
    ~PackedText();

    // Starts unpacking fd, a copy in row's format, from `offset` when
    // positioned (pread, and seeks for a zip's directory), else from where it
    // stands after the bytes in `head`. `size` is the file's, when
    // positioned; `first` its first bytes. False, with error() saying why,
    // when the copy cannot be read (a damaged start, a zip that holds other
    // than one file, a library missing, a format this build does not read).
    bool open(const FormatRow& row, int fd, bool positioned, std::uint64_t offset,
              std::uint64_t size, std::string head, std::string_view first);

    // Unpacked bytes into to[0, n): how many, 0 at the end, -1 when the copy
    // is damaged or cannot be read (error() tells why, on one line). The
    // bytes unpacked before a fault come out first, as in any other file.
    long read(char* to, std::size_t n);

    const std::string& error() const { return d_.error(); }

  private:
    Decoding d_;
    const Decoder* decoder_ = nullptr;
    void* state_ = nullptr;
};

} // namespace orvdex
