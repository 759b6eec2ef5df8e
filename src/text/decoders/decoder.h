// One compressed format's decoder: the three calls a row of the format table
// (formats.h) names, made once from the format's state (decoder_state.h).
#pragma once

#include "text/decoders/decoding.h"

#include <cstddef>

namespace orvdex {

struct Decoder {
    // Starts decoding d's input; false, with d failed and its reason, when
    // the copy cannot be read (a damaged start, a zip of other than one file,
    // a library missing).
    bool (*open)(Decoding& d, void*& state) = nullptr;
    // Unpacked bytes into to[0, n): how many. Tells the end of the copy, or
    // its fault, through d; the bytes unpacked before a fault come first.
    std::size_t (*read)(Decoding& d, void* state, char* to, std::size_t n) = nullptr;
    void (*close)(void* state) = nullptr;
};

// The decoder of the format whose state is State: made in that format's own
// file, which instantiates it (decoder_state.h), and named by its row in the
// table, where the build reads the format.
template <typename State> const Decoder& decoder_of();

} // namespace orvdex
