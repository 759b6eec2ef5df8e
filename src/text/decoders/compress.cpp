// compress (.Z), through the archive library, which is loaded only when such
// a copy is met.
#include "text/decoders/archive_library.h"
#include "text/decoders/decoder_state.h"

#include <cerrno>
#include <cstring>

namespace orvdex {

namespace {

la_ssize_t read_cb(archive* a, void* data, const void** out);

// compress writes an empty file as its three-byte header alone, which the
// archive library refuses.
bool empty_compress_copy(const PackedInput& in) {
    const std::string_view h = in.first();
    if (h.size() != 3 || !in.fetched_all() || in.fetched() != 3) return false;
    const auto flags = static_cast<unsigned char>(h[2]);
    const unsigned bits = flags & 0x1fu;
    return (flags & 0x60u) == 0 && bits >= 9 && bits <= 16;
}

} // namespace

struct CompressState {
    Decoding* d = nullptr;
    const ArchiveLibrary* lib = nullptr;
    archive* arc = nullptr;

    CompressState() = default;
    CompressState(const CompressState&) = delete;
    CompressState& operator=(const CompressState&) = delete;
    ~CompressState() {
        if (arc != nullptr) lib->read_free(arc);
    }

    // The library reports some allocations that fail inside it as its own
    // error, with the C library's ENOMEM left in errno: each call into it
    // starts with errno cleared. Its own errors' number is -1 (a name its
    // public header does not give).
    void fail() {
        const int lib_errno = lib->error_number(arc);
        if (lib_errno == ENOMEM || (lib_errno == -1 && errno == ENOMEM)) {
            d->fail_out_of_memory();
            return;
        }
        const char* why = lib->error_string(arc);
        d->fail_damaged(why != nullptr && *why != '\0' ? why : "archive library error");
    }

    bool start() {
        arc = lib->read_new();
        if (arc == nullptr) {
            d->fail_out_of_memory();
            return false;
        }
        lib->support_filter_compress(arc);
        lib->support_format_raw(arc);
        lib->set_callback_data(arc, this);
        lib->set_read_callback(arc, read_cb);
        errno = 0;
        if (lib->open1(arc) == ARCHIVE_OK) return true;
        fail();
        return false;
    }

    bool open(Decoding& dec) {
        d = &dec;
        std::string why;
        lib = archive_library(why);
        if (lib == nullptr) {
            dec.fail_with(why);
            return false;
        }
        if (!start()) {
            if (!empty_compress_copy(dec.in()) || dec.in().read_errno() != 0) return false;
            dec.clear_failure();
            dec.finish();
            return true;
        }
        // The raw reader passes what the .Z reader refuses through unchanged.
        bool unpacked = false;
        for (int i = 0; i < lib->filter_count(arc); ++i)
            unpacked = unpacked || lib->filter_code(arc, i) == ARCHIVE_FILTER_COMPRESS;
        if (!unpacked) {
            dec.fail_damaged("not a valid compress header");
            return false;
        }
        archive_entry* entry = nullptr;
        errno = 0;
        const int got = lib->next_header(arc, &entry);
        if (got == ARCHIVE_EOF) { // the copy of an empty file
            dec.finish();
            return true;
        }
        if (got != ARCHIVE_OK && got != ARCHIVE_WARN) {
            fail();
            return false;
        }
        return true;
    }

    std::size_t read(Decoding& dec, char* to, std::size_t n) {
        errno = 0;
        const la_ssize_t got = lib->read_data(arc, to, n);
        if (got > 0) return static_cast<std::size_t>(got);
        if (got < 0)
            fail();
        else
            dec.finish();
        return 0;
    }
};

namespace {

la_ssize_t read_cb(archive* a, void* data, const void** out) {
    auto& s = *static_cast<CompressState*>(data);
    PackedInput& in = s.d->in();
    const long got = in.fetch(out);
    if (got < 0) s.lib->set_error(a, in.read_errno(), "%s", std::strerror(in.read_errno()));
    return got;
}

} // namespace

template const Decoder& decoder_of<CompressState>();

} // namespace orvdex
