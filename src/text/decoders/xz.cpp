// xz, through liblzma; streams one after another read as one text, each
// one's check verified.
#include "text/decoders/decoder.h"

#include <cstdint>
#include <lzma.h>

namespace orvdex {

namespace {

struct XzState {
    lzma_stream x = LZMA_STREAM_INIT;
};

const char* xz_reason(lzma_ret r) {
    switch (r) {
    case LZMA_FORMAT_ERROR: return "bytes after the xz data that are not xz data";
    case LZMA_OPTIONS_ERROR: return "xz options this build cannot read";
    case LZMA_UNSUPPORTED_CHECK: return "an xz integrity check this build cannot verify";
    case LZMA_BUF_ERROR: return "the xz data ends early";
    default: return "the xz data fails its check";
    }
}

bool xz_open(Decoding& d, void*& state) {
    auto* s = new XzState;
    // UINT64_MAX sets no memory limit. LZMA_CONCATENATED goes on to a following stream instead of
    // stopping at the first one's end, and LZMA_TELL_UNSUPPORTED_CHECK makes an unknown check a
    // return code, which xz_read turns into a failure rather than giving out unverified text.
    if (lzma_stream_decoder(&s->x, UINT64_MAX, LZMA_CONCATENATED | LZMA_TELL_UNSUPPORTED_CHECK) !=
        LZMA_OK) {
        delete s;
        d.fail_out_of_memory();
        return false;
    }
    state = s;
    return true;
}

std::size_t xz_read(Decoding& d, void* state, char* to, std::size_t n) {
    lzma_stream& x = static_cast<XzState*>(state)->x;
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
        // avail_in is now what liblzma left unread; fill() fetches more once that is 0.
        in.take(x.avail_in);
        const std::size_t made = n - x.avail_out;
        if (r == LZMA_STREAM_END)
            d.finish();
        else if (r == LZMA_MEM_ERROR || r == LZMA_MEMLIMIT_ERROR)
            d.fail_out_of_memory();
        else if (r != LZMA_OK)
            d.fail_damaged(xz_reason(r));
        // LZMA_OK without output means more input is needed, so the loop goes round. It still ends
        // on a copy cut short: liblzma answers repeated calls that make no progress with
        // LZMA_BUF_ERROR.
        if (made > 0 || d.finished() || d.failed()) return made;
    }
}

void xz_close(void* state) {
    auto* s = static_cast<XzState*>(state);
    lzma_end(&s->x);
    delete s;
}

} // namespace

const Decoder kXzDecoder{xz_open, xz_read, xz_close};

} // namespace orvdex
