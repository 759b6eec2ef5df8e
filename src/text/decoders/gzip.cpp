// gzip, through zlib, which checks each member's CRC-32 and length; and the
// raw deflate of a zip's entry, whose checks are the zip's.
#include "text/decoders/decoder_state.h"

#include <zlib.h>

namespace orvdex {

namespace {

// One inflate of the input not taken yet into what is left of z's output:
// Z_STREAM_END at a stream's end; Z_MEM_ERROR or Z_DATA_ERROR, d failed.
int inflate_input(Decoding& d, z_stream& z) {
    PackedInput& in = d.in();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.left());
    const int r = inflate(&z, Z_NO_FLUSH);
    in.take(z.avail_in);
    if (r == Z_OK || r == Z_BUF_ERROR || r == Z_STREAM_END) return r;
    if (r == Z_MEM_ERROR)
        d.fail_out_of_memory();
    else
        d.fail_damaged(z.msg != nullptr ? z.msg : "deflate data error");
    return r == Z_MEM_ERROR ? r : Z_DATA_ERROR;
}

bool inflate_failed(int r) {
    return r == Z_MEM_ERROR || r == Z_DATA_ERROR;
}

} // namespace

struct GzipState {
    z_stream z{};
    bool ready = false;     // inflateInit2 succeeded
    bool in_member = false; // a member has begun and its end must still come
    bool padding = false;   // zero bytes after the last member

    ~GzipState() {
        if (ready) inflateEnd(&z);
    }

    bool open(Decoding& d) {
        // 16: the gzip wrapper.
        ready = inflateInit2(&z, 16 + MAX_WBITS) == Z_OK;
        if (!ready) d.fail_out_of_memory();
        return ready;
    }

    std::size_t read(Decoding& d, char* to, std::size_t n) {
        PackedInput& in = d.in();
        z.next_out = reinterpret_cast<Bytef*>(to);
        z.avail_out = static_cast<uInt>(n);
        while (z.avail_out == n) {
            if (!d.fill()) break;
            if (in.at_end()) {
                if (in_member)
                    d.fail_damaged("the gzip data ends early");
                else
                    d.finish();
                break;
            }
            // gzip accepts zero bytes after its last member, and so do we.
            if (!in_member && (padding || in.data()[0] == '\0')) {
                padding = true;
                for (std::size_t i = 0; i < in.left(); ++i) {
                    if (in.data()[i] != '\0') {
                        d.fail_damaged("bytes other than zeros after the gzip data");
                        return 0;
                    }
                }
                in.take(0);
                continue;
            }
            in_member = true;
            const int r = inflate_input(d, z);
            if (inflate_failed(r)) break;
            if (r == Z_STREAM_END) {
                // Members may follow one another, as gzip -dc reads them.
                in_member = false;
                inflateReset(&z);
            }
        }
        return n - z.avail_out;
    }
};

// One stream of raw deflate, which ends the input.
struct DeflateState {
    z_stream z{};
    bool ready = false;

    ~DeflateState() {
        if (ready) inflateEnd(&z);
    }

    bool open(Decoding& d) {
        ready = inflateInit2(&z, -MAX_WBITS) == Z_OK;
        if (!ready) d.fail_out_of_memory();
        return ready;
    }

    std::size_t read(Decoding& d, char* to, std::size_t n) {
        z.next_out = reinterpret_cast<Bytef*>(to);
        z.avail_out = static_cast<uInt>(n);
        while (z.avail_out == n) {
            if (!d.fill()) break;
            if (d.in().at_end()) {
                d.fail_damaged("the deflated data ends early");
                break;
            }
            const int r = inflate_input(d, z);
            if (inflate_failed(r)) break;
            if (r == Z_STREAM_END) {
                d.finish();
                break;
            }
        }
        return n - z.avail_out;
    }
};

template const Decoder& decoder_of<GzipState>();
template const Decoder& decoder_of<DeflateState>();

} // namespace orvdex
