// zstd, through libzstd; frames one after another read as one text.
#include "text/decoders/decoder.h"

#include <zstd.h>

namespace orvdex {

namespace {

struct ZstdState {
    ZSTD_DStream* zs = nullptr;
    bool frame_done = false; // the last frame begun has ended
};

bool zstd_open(Decoding& d, void*& state) {
    auto* s = new ZstdState;
    s->zs = ZSTD_createDStream();
    if (s->zs == nullptr || ZSTD_isError(ZSTD_initDStream(s->zs))) {
        if (s->zs != nullptr) ZSTD_freeDStream(s->zs);
        delete s;
        d.fail_out_of_memory();
        return false;
    }
    state = s;
    return true;
}

std::size_t zstd_read(Decoding& d, void* state, char* to, std::size_t n) {
    ZstdState& s = *static_cast<ZstdState*>(state);
    PackedInput& in = d.in();
    while (true) {
        if (!d.fill()) return 0;
        // A frame's end leaves nothing inside the decoder to flush.
        if (in.at_end() && s.frame_done) {
            d.finish();
            return 0;
        }
        ZSTD_inBuffer inb{in.data(), in.left(), 0};
        ZSTD_outBuffer out{to, n, 0};
        const std::size_t r = ZSTD_decompressStream(s.zs, &out, &inb);
        in.take(in.left() - inb.pos);
        if (ZSTD_isError(r)) {
            d.fail_damaged(ZSTD_getErrorName(r));
            return out.pos;
        }
        s.frame_done = r == 0;
        if (out.pos > 0) return out.pos;
        if (in.at_end() && !s.frame_done) {
            d.fail_damaged("the zstd data ends early");
            return 0;
        }
    }
}

void zstd_close(void* state) {
    auto* s = static_cast<ZstdState*>(state);
    ZSTD_freeDStream(s->zs);
    delete s;
}

} // namespace

const Decoder kZstdDecoder{zstd_open, zstd_read, zstd_close};

} // namespace orvdex
