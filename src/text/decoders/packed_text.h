// A compressed copy being read: the text comes from here, unpacked by its
// format's decoder.
#pragma once

#include "text/decoders/decoding.h"
#include "text/decoders/formats.h"

#include <cstddef>
#include <string>

namespace orvdex {

class PackedText {
  public:
    PackedText() = default;
    PackedText(const PackedText&) = delete;
    PackedText& operator=(const PackedText&) = delete;
    ~PackedText();

    // Starts unpacking a copy in row's format, whose bytes come from `raw`.
    // False, with error() saying why, when the copy cannot be read (a damaged
    // start, a zip that holds other than one file, a library missing, a
    // format this build does not read).
    bool open(const FormatRow& row, const RawInput& raw);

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
