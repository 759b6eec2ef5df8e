// xz, through liblzma: streams one after another read as one text, each
// one's check verified; and the LZMA of a zip's entry, whose checks are the
// zip's.
#include "text/decoders/decoder_state.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

const char* lzma_reason(lzma_ret r) {
    switch (r) {
    case LZMA_OPTIONS_ERROR: return "LZMA options this build cannot read";
    case LZMA_BUF_ERROR: return "the LZMA data ends early";
    default: return "the LZMA data is damaged";
    }
}

// Decodes x's input into to[0, n) until some of it is made, its stream ends
// or it fails d, with `reason` for the fault.
std::size_t lzma_read(Decoding& d, lzma_stream& x, const char* (*reason)(lzma_ret), char* to,
                      std::size_t n) {
    PackedInput& in = d.in();
    while (true) {
        if (!d.fill()) return 0;
        x.next_in = reinterpret_cast<const std::uint8_t*>(in.data());
        x.avail_in = in.left();
        x.next_out = reinterpret_cast<std::uint8_t*>(to);
        x.avail_out = n;
        // LZMA_FINISH tells the decoder that no more input follows, so that
        // it can tell a whole copy from one cut short.
        const lzma_ret r = lzma_code(&x, in.fetched_all() ? LZMA_FINISH : LZMA_RUN);
        in.take(x.avail_in);
        const std::size_t made = n - x.avail_out;
        if (r == LZMA_STREAM_END)
            d.finish();
        else if (r == LZMA_MEM_ERROR || r == LZMA_MEMLIMIT_ERROR)
            d.fail_out_of_memory();
        else if (r != LZMA_OK)
            d.fail_damaged(reason(r));
        if (made > 0 || d.finished() || d.failed()) return made;
    }
}

// A zip entry's LZMA starts with a header of its own: the packer's version
// (two bytes), the size of the properties that follow (two bytes: 5), and
// the properties.
constexpr std::size_t kZipLzmaHeader = 9;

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
        return lzma_read(d, x, xz_reason, to, n);
    }
};

// Raw LZMA1 after the header, ending at the size the zip's directory states,
// where an end marker may stand too.
struct ZipLzmaState {
    lzma_stream x = LZMA_STREAM_INIT;
    unsigned char head[kZipLzmaHeader] = {};
    std::size_t head_len = 0;

    ~ZipLzmaState() { lzma_end(&x); }

    bool open(Decoding&) { return true; }

    std::size_t read(Decoding& d, char* to, std::size_t n) {
        if (head_len < kZipLzmaHeader && !start(d)) return 0;
        return lzma_read(d, x, lzma_reason, to, n);
    }

    bool start(Decoding& d) {
        PackedInput& in = d.in();
        while (head_len < kZipLzmaHeader) {
            if (!d.fill()) return false;
            if (in.at_end()) {
                d.fail_damaged(lzma_reason(LZMA_BUF_ERROR));
                return false;
            }
            const std::size_t k = std::min(in.left(), kZipLzmaHeader - head_len);
            std::memcpy(head + head_len, in.data(), k);
            head_len += k;
            in.take(in.left() - k);
        }
        if (head[2] != 5 || head[3] != 0) {
            d.fail_damaged("LZMA properties of other than five bytes");
            return false;
        }
        lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_ret r = lzma_properties_decode(&filters[0], nullptr, head + 4, 5);
        if (r == LZMA_OK) {
            auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
            filters[0].id = LZMA_FILTER_LZMA1EXT;
            options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
            lzma_set_ext_size(*options, d.stated_size());
            r = lzma_raw_decoder(&x, filters);
            std::free(options);
        }
        if (r == LZMA_OK) return true;
        if (r == LZMA_MEM_ERROR)
            d.fail_out_of_memory();
        else
            d.fail_damaged(lzma_reason(r));
        return false;
    }
};

template const Decoder& decoder_of<XzState>();
template const Decoder& decoder_of<ZipLzmaState>();

} // namespace orvdex
