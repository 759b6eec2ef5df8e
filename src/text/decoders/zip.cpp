// zip: an archive of one file, whose layout orvdex checks first
// (zip_layout.h). Its file is then read from where the checked directory puts
// it, unpacked by the decoder of its method, and its size and CRC-32 are
// checked against that directory: nothing else reads the archive, so what
// was judged is what is read. It is read at offsets, from a file, or from the
// whole copy of a pipe that the byte source takes first.
#include "text/decoders/decoder_state.h"
#include "text/decoders/formats.h"
#include "text/decoders/zip_layout.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace orvdex {

// The methods' decoders, each made in its format's own file.
struct DeflateState;
struct Bzip2State;
struct ZipLzmaState;
struct XzState;
struct ZstdState;
extern template const Decoder& decoder_of<DeflateState>();
extern template const Decoder& decoder_of<Bzip2State>();
extern template const Decoder& decoder_of<ZipLzmaState>();
extern template const Decoder& decoder_of<XzState>();
extern template const Decoder& decoder_of<ZstdState>();

// The bytes as they stand: method 0.
struct StoredState {
    bool open(Decoding&) { return true; }
    std::size_t read(Decoding& d, char* to, std::size_t n) {
        PackedInput& in = d.in();
        if (!d.fill()) return 0;
        if (in.at_end()) {
            d.finish();
            return 0;
        }
        const std::size_t k = std::min(n, in.left());
        std::memcpy(to, in.data(), k);
        in.take(in.left() - k);
        return k;
    }
};

namespace {

struct Method {
    std::uint16_t id;
    const char* name;
    DecoderOf decoder; // nullptr: a method this build does not unpack
};

constexpr Method kMethods[] = {
    {0, "stored", &decoder_of<StoredState>},
    {1, "shrink", nullptr},
    {6, "implode", nullptr},
    {8, "deflate", &decoder_of<DeflateState>},
    {9, "deflate64", nullptr},
    {12, "bzip2", &decoder_of<Bzip2State>},
    {14, "LZMA", &decoder_of<ZipLzmaState>},
    {93, "zstd", &decoder_of<ZstdState>},
    {95, "xz", &decoder_of<XzState>},
    {98, "PPMd", nullptr},
};

// Flag bits: the entry is encrypted (0), strongly (6).
constexpr std::uint16_t kEncrypted = 0x41;
// AES encryption's method.
constexpr std::uint16_t kAes = 99;

bool read_zip(void* context, std::uint64_t at, char* to, std::size_t n) {
    auto* in = static_cast<PackedInput*>(context);
    return in->read_at(in->base() + at, to, n);
}

} // namespace

struct ZipState {
    const Decoder* method = nullptr;
    void* state = nullptr;
    ZipFile file;
    std::uint64_t made = 0;
    std::uint32_t crc = 0;

    ZipState() = default;
    ZipState(const ZipState&) = delete;
    ZipState& operator=(const ZipState&) = delete;
    ~ZipState() {
        if (state != nullptr) method->close(state);
    }

    bool open(Decoding& d) {
        PackedInput& in = d.in();
        if (!in.positioned()) {
            d.fail_with("a zip that cannot be read at offsets");
            return false;
        }
        const std::uint64_t base = in.base();
        std::string why;
        switch (check_zip_layout(ZipBytes{read_zip, &in}, in.size() - base, why, file)) {
        case ZipLayout::holds: break;
        case ZipLayout::damaged: d.fail_damaged(why); return false;
        case ZipLayout::refused: d.fail_with(why); return false;
        case ZipLayout::unreadable: d.fail_unreadable(why); return false;
        }
        if ((file.flags & kEncrypted) != 0 || file.method == kAes) {
            d.fail_unreadable("an encrypted zip entry");
            return false;
        }
        const Method* m = std::find_if(std::begin(kMethods), std::end(kMethods),
                                       [&](const Method& k) { return k.id == file.method; });
        if (m == std::end(kMethods) || m->decoder == nullptr) {
            const std::string name =
                m == std::end(kMethods)
                    ? std::string("method ") + std::to_string(file.method)
                    : std::string(m->name) + " (method " + std::to_string(file.method) + ")";
            d.fail_unreadable("a zip entry packed by " + name);
            return false;
        }
        in.restart(base + file.data_at, file.packed);
        d.state_size(file.size);
        method = &m->decoder();
        return method->open(d, state);
    }

    std::size_t read(Decoding& d, char* to, std::size_t n) {
        std::size_t got = method->read(d, state, to, n);
        // Never more than the directory gives.
        if (got > file.size - made) {
            got = static_cast<std::size_t>(file.size - made);
            d.fail_damaged("a zip entry that unpacks to more than its directory says");
        }
        made += got;
        crc = static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(to), got));
        if (d.finished() && !d.failed()) check_end(d);
        return got;
    }

    // The method's data has ended: it must end the packed bytes, and give
    // what the directory says, to the byte.
    void check_end(Decoding& d) {
        if (!d.fill()) return;
        if (!d.in().at_end())
            d.fail_damaged("a zip entry with bytes after its packed data");
        else if (made != file.size)
            d.fail_damaged("a zip entry that unpacks to less than its directory says");
        else if (crc != file.crc)
            d.fail_damaged("a zip entry whose data fails its CRC-32");
    }
};

template const Decoder& decoder_of<StoredState>();
template const Decoder& decoder_of<ZipState>();

} // namespace orvdex
