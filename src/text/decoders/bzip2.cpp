// bzip2, through libbz2; streams one after another read as one text.
#include "text/decoders/decoder_state.h"

#include <bzlib.h>

namespace orvdex {

namespace {

const char* bzip2_reason(int r) {
    switch (r) {
    case BZ_DATA_ERROR: return "the bzip2 data fails its check";
    case BZ_DATA_ERROR_MAGIC: return "bytes after the bzip2 data that are not bzip2 data";
    default: return "bzip2 data error";
    }
}

} // namespace

struct Bzip2State {
    bz_stream b{};
    bool started = false; // inside a stream

    ~Bzip2State() {
        if (started) BZ2_bzDecompressEnd(&b);
    }

    // Each stream starts its own decoder, when its first bytes are read.
    bool open(Decoding&) { return true; }

    std::size_t read(Decoding& d, char* to, std::size_t n) {
        PackedInput& in = d.in();
        while (true) {
            if (!d.fill()) return 0;
            if (!started) {
                // After a whole stream: the end, or another stream, as bzip2 -d reads them.
                if (in.at_end()) {
                    d.finish();
                    return 0;
                }
                b = bz_stream{};
                if (BZ2_bzDecompressInit(&b, 0, 0) != BZ_OK) {
                    d.fail_out_of_memory();
                    return 0;
                }
                started = true;
            }
            b.next_in = const_cast<char*>(in.data());
            b.avail_in = static_cast<unsigned>(in.left());
            b.next_out = to;
            b.avail_out = static_cast<unsigned>(n);
            const int r = BZ2_bzDecompress(&b);
            in.take(b.avail_in);
            const std::size_t made = n - b.avail_out;
            if (r == BZ_STREAM_END) {
                BZ2_bzDecompressEnd(&b);
                started = false;
            } else if (r == BZ_MEM_ERROR) {
                d.fail_out_of_memory();
            } else if (r != BZ_OK) {
                d.fail_damaged(bzip2_reason(r));
            } else if (made == 0 && in.at_end()) {
                d.fail_damaged("the bzip2 data ends early");
            }
            if (made > 0 || d.failed()) return made;
        }
    }
};

template const Decoder& decoder_of<Bzip2State>();

} // namespace orvdex
