// zstd, through libzstd; frames one after another read as one text.
#include "text/decoders/decoder_state.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <zstd.h>
#include <zstd_errors.h>

namespace orvdex {

namespace {

// The longest frame header the format has: magic, descriptor, window,
// dictionary id and content size.
constexpr std::size_t kFrameHeaderMax = 18;

// Fed a frame in pieces, libzstd lets a frame whose last block is empty end
// short of the content size its header states; whole, it refuses it. So each
// frame's stated size is checked here, against what it gave, whichever way
// the bytes come.
struct FrameSize {
    unsigned char head[kFrameHeaderMax];
    std::size_t head_len = 0;
    unsigned long long stated = ZSTD_CONTENTSIZE_ERROR; // not known yet
    std::uint64_t given = 0;

    // `taken` bytes of the frame were decoded into `made` bytes.
    void saw(const char* taken, std::size_t n, std::size_t made) {
        given += made;
        if (stated != ZSTD_CONTENTSIZE_ERROR || head_len == kFrameHeaderMax) return;
        const std::size_t k = std::min(n, kFrameHeaderMax - head_len);
        std::memcpy(head + head_len, taken, k);
        head_len += k;
        // An error until the whole header is in; a skippable frame states 0.
        stated = ZSTD_getFrameContentSize(head, head_len);
    }
    bool kept() const {
        return stated == ZSTD_CONTENTSIZE_ERROR || stated == ZSTD_CONTENTSIZE_UNKNOWN ||
               stated == given;
    }
};

} // namespace

struct ZstdState {
    ZSTD_DStream* zs = nullptr;
    bool frame_done = false; // the last frame begun has ended
    FrameSize frame;

    ~ZstdState() { ZSTD_freeDStream(zs); }

    bool open(Decoding& d) {
        zs = ZSTD_createDStream();
        if (zs != nullptr && !ZSTD_isError(ZSTD_initDStream(zs))) return true;
        d.fail_out_of_memory();
        return false;
    }

    std::size_t read(Decoding& d, char* to, std::size_t n) {
        PackedInput& in = d.in();
        while (true) {
            if (!d.fill()) return 0;
            // A frame's end leaves nothing inside the decoder to flush.
            if (in.at_end() && frame_done) {
                d.finish();
                return 0;
            }
            if (frame_done) frame = FrameSize{};
            ZSTD_inBuffer inb{in.data(), in.left(), 0};
            ZSTD_outBuffer out{to, n, 0};
            const std::size_t r = ZSTD_decompressStream(zs, &out, &inb);
            frame.saw(in.data(), inb.pos, out.pos);
            in.take(in.left() - inb.pos);
            if (ZSTD_isError(r)) {
                const ZSTD_ErrorCode code = ZSTD_getErrorCode(r);
                if (code == ZSTD_error_memory_allocation)
                    d.fail_out_of_memory();
                else if (code == ZSTD_error_frameParameter_windowTooLarge)
                    // libzstd's default bound, which a frame made for a long
                    // range (--long=31) passes.
                    d.fail_unreadable("a zstd frame whose window is over 128 MiB");
                else
                    d.fail_damaged(ZSTD_getErrorName(r));
                return out.pos;
            }
            // libzstd stops at a frame's end, so one call never spans two frames.
            frame_done = r == 0;
            if (frame_done && !frame.kept()) {
                d.fail_damaged(ZSTD_getErrorString(ZSTD_error_corruption_detected));
                return out.pos;
            }
            if (out.pos > 0) return out.pos;
            if (in.at_end() && !frame_done) {
                d.fail_damaged("the zstd data ends early");
                return 0;
            }
        }
    }
};

template const Decoder& decoder_of<ZstdState>();

} // namespace orvdex
