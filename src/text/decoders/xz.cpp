// xz, through liblzma; streams one after another read as one text, each
// one's check verified.
#include "text/decoders/decoder_state.h"

#include <cstdint>
#include <lzma.h>

namespace orvdex {

namespace {

const char* xz_reason(lzma_ret r) {
    switch (r) {
    case LZMA_FORMAT_ERROR: return "bytes after the xz data that are not xz data";
    case LZMA_OPTIONS_ERROR: return "xz options this build cannot read";
    case LZMA_UNSUPPORTED_CHECK: return "an xz integrity check this build cannot verify";
    case LZMA_BUF_ERROR: return "the xz data ends early";
    default: return "the xz data fails its check";
    }
}

} // namespace

struct XzState {
    lzma_stream x = LZMA_STREAM_INIT;

    ~XzState() { lzma_end(&x); }

    bool open(Decoding& d) {
        if (lzma_stream_decoder(&x, UINT64_MAX, LZMA_CONCATENATED | LZMA_TELL_UNSUPPORTED_CHECK) ==
            LZMA_OK)
            return true;
        d.fail_out_of_memory();
        return false;
    }

    std::size_t read(Decoding& d, char* to, std::size_t n) {
        PackedInput& in = d.in();
        while (true) {
            if (!d.fill()) return 0;
            x.next_in = reinterpret_cast<const std::uint8_t*>(in.data());
            x.avail_in = in.left();
            x.next_out = reinterpret_cast<std::uint8_t*>(to);
            x.avail_out = n;
            // LZMA_FINISH tells the decoder that no stream follows, so that it
            // can tell a whole copy from one cut short.
            const lzma_ret r = lzma_code(&x, in.fetched_all() ? LZMA_FINISH : LZMA_RUN);
            in.take(x.avail_in);
            const std::size_t made = n - x.avail_out;
            if (r == LZMA_STREAM_END)
                d.finish();
            else if (r == LZMA_MEM_ERROR || r == LZMA_MEMLIMIT_ERROR)
                d.fail_out_of_memory();
            else if (r != LZMA_OK)
                d.fail_damaged(xz_reason(r));
            if (made > 0 || d.finished() || d.failed()) return made;
        }
    }
};

template const Decoder& decoder_of<XzState>();

} // namespace orvdex
