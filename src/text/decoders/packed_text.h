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

    // Starts unpacking a copy in row's format, whose bytes come from `raw`,
    // and unpacks its text's first bytes. False, with error() saying why,
    // when the copy cannot be read (a damaged start before any text, a zip
    // that holds other than one file, a library missing, a format this build
    // does not read, a text that is itself an archive).
    bool open(const FormatRow& row, const RawInput& raw);

    // Unpacked bytes into to[0, n): how many, 0 at the end, -1 when the copy
    // is damaged or cannot be read (error() tells why, on one line). The
    // bytes unpacked before a fault come out first, as in any other file.
    long read(char* to, std::size_t n);

    const std::string& error() const { return d_.error(); }

  private:
    long unpack(char* to, std::size_t n);

    Decoding d_;
    // The text's first bytes, unpacked at the opening: head_[head_pos_, head_len_) is still to be
    // read.
    char head_[kTextHead];
    std::size_t head_len_ = 0, head_pos_ = 0;
    const Decoder* decoder_ = nullptr;
    void* state_ = nullptr;
};

} // namespace orvdex
