// gzip, through zlib, which checks each member's CRC-32 and length.
#include "text/decoders/decoder.h"

#include <zlib.h>

namespace orvdex {

namespace {

struct GzipState {
    z_stream z{};
    bool in_member = false; // a member has begun and its end must still come
    bool padding = false;   // zero bytes after the last member
};

bool gzip_open(Decoding& d, void*& state) {
    auto* g = new GzipState;
    // 16: the gzip wrapper.
    if (inflateInit2(&g->z, 16 + MAX_WBITS) != Z_OK) {
        delete g;
        d.fail_out_of_memory();
        return false;
    }
    state = g;
    return true;
}

std::size_t gzip_read(Decoding& d, void* state, char* to, std::size_t n) {
    GzipState& g = *static_cast<GzipState*>(state);
    PackedInput& in = d.in();
    z_stream& z = g.z;
    z.next_out = reinterpret_cast<Bytef*>(to);
    z.avail_out = static_cast<uInt>(n);
    while (z.avail_out == n) {
        if (!d.fill()) break;
        if (in.at_end()) {
            if (g.in_member)
                d.fail_damaged("the gzip data ends early");
            else
                d.finish();
            break;
        }
        // gzip accepts zero bytes after its last member, and so do we.
        if (!g.in_member && (g.padding || in.data()[0] == '\0')) {
            g.padding = true;
            for (std::size_t i = 0; i < in.left(); ++i) {
                if (in.data()[i] != '\0') {
                    d.fail_damaged("bytes other than zeros after the gzip data");
                    return 0;
                }
            }
            in.take(0);
            continue;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.left());
        g.in_member = true;
        const int r = inflate(&z, Z_NO_FLUSH);
        in.take(z.avail_in);
        if (r == Z_STREAM_END) {
            // Members may follow one another, as gzip -dc reads them.
            g.in_member = false;
            inflateReset(&z);
            continue;
        }
        if (r == Z_MEM_ERROR) {
            d.fail_out_of_memory();
            break;
        }
        if (r != Z_OK && r != Z_BUF_ERROR) {
            d.fail_damaged(z.msg != nullptr ? z.msg : "gzip data error");
            break;
        }
    }
    return n - z.avail_out;
}

void gzip_close(void* state) {
    auto* g = static_cast<GzipState*>(state);
    inflateEnd(&g->z);
    delete g;
}

} // namespace

const Decoder kGzipDecoder{gzip_open, gzip_read, gzip_close};

} // namespace orvdex
