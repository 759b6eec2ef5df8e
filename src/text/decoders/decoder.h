// One compressed format's decoder: the three functions a row of the format
// table names (formats.h). Each format's decoder is one file of this folder;
// its state is its own, behind `state`.
#pragma once

#include "text/decoders/decoding.h"

#include <cstddef>

namespace orvdex {

struct Decoder {
    // Starts decoding d's input; false, with d failed and its reason, when
    // the copy cannot be read (a damaged start, a zip of other than one file,
    // a library missing). nullptr: this build has no decoder of the format.
    bool (*open)(Decoding& d, void*& state) = nullptr;
    // Unpacked bytes into to[0, n): how many. Tells the end of the copy, or
    // its fault, through d; the bytes unpacked before a fault come first.
    std::size_t (*read)(Decoding& d, void* state, char* to, std::size_t n) = nullptr;
    // Frees the state (nullptr: none).
    void (*close)(void* state) = nullptr;
};

// The decoders, one of each format's file; where a build cannot read a
// format, its file of unbuilt decoders (decoders_unbuilt.cpp) gives an empty one.
extern const Decoder kGzipDecoder;
extern const Decoder kBzip2Decoder;
extern const Decoder kXzDecoder;
extern const Decoder kZstdDecoder;
extern const Decoder kCompressDecoder; // .Z, through the archive library
extern const Decoder kZipDecoder;      // through the archive library

} // namespace orvdex
