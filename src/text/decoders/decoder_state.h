// For a format's own file: its decoder made from its state's type, as
// batcher_for makes a batcher. State is default-constructible and holds
// whatever the format's library needs, which its destructor frees; it has
//   bool open(Decoding& d);                           // false: d failed, and says why
//   std::size_t read(Decoding& d, char* to, std::size_t n); // as Decoder::read
// The file then says `template const Decoder& decoder_of<State>();`.
#pragma once

#include "text/decoders/decoder.h"

namespace orvdex {

template <typename State> const Decoder& decoder_of() {
    static const Decoder decoder{[](Decoding& d, void*& state) {
                                     // Memory that cannot be had here ends the run (its new
                                     // handler).
                                     auto* s = new State;
                                     state = s;
                                     return s->open(d);
                                 },
                                 [](Decoding& d, void* state, char* to, std::size_t n) {
                                     return static_cast<State*>(state)->read(d, to, n);
                                 },
                                 [](void* state) { delete static_cast<State*>(state); }};
    return decoder;
}

} // namespace orvdex
