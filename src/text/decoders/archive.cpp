// zip and compress (.Z), through the archive library, which is loaded only
// when such a copy is met. A zip must hold one regular file, beside any
// number of directories, and is read from a file, whichever way it comes.
#include "platform/files.h"
#include "text/decoders/archive_library.h"
#include "text/decoders/decoder_state.h"
#include "text/decoders/zip_layout.h"

#include <cerrno>
#include <cstring>

namespace orvdex {

namespace {

struct ArchiveState {
    Decoding* d = nullptr;
    const ArchiveLibrary* lib = nullptr;
    archive* arc = nullptr;
    bool compress = false; // .Z; otherwise a zip
    int whole = -1;        // a zip read through a pipe, taken whole into a file of the run's

    ArchiveState() = default;
    ArchiveState(const ArchiveState&) = delete;
    ArchiveState& operator=(const ArchiveState&) = delete;
    ~ArchiveState() {
        if (arc != nullptr) lib->read_free(arc);
        if (whole >= 0) close_file(whole);
    }
};

// A zip in a file, from `base` on.
struct FileZip {
    PackedInput* in;
    std::uint64_t base;
};

bool read_zip(void* context, std::uint64_t at, char* to, std::size_t n) {
    const FileZip& z = *static_cast<const FileZip*>(context);
    return z.in->read_at(z.base + at, to, n);
}

la_ssize_t read_cb(archive* a, void* data, const void** out) {
    auto& s = *static_cast<ArchiveState*>(data);
    PackedInput& in = s.d->in();
    const long got = in.fetch(out);
    if (got < 0) s.lib->set_error(a, in.read_errno(), "%s", std::strerror(in.read_errno()));
    return got;
}

// Only for a file that can be read at any offset: lets a zip be read from its
// directory, which tells what it holds before anything is read.
la_int64_t seek_cb(archive*, void* data, la_int64_t to, int whence) {
    auto& s = *static_cast<ArchiveState*>(data);
    PackedInput& in = s.d->in();
    la_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<la_int64_t>(in.offset());
    if (whence == SEEK_END) base = static_cast<la_int64_t>(in.size());
    if (to < -base || to > INT64_MAX - base)
        return ARCHIVE_FATAL; // before the start, or past any file
    in.move_to(static_cast<std::uint64_t>(base + to));
    return static_cast<la_int64_t>(in.offset());
}

// compress writes an empty file as its three-byte header alone, which the
// archive library refuses.
bool empty_compress_copy(const PackedInput& in) {
    const std::string_view h = in.first();
    if (h.size() != 3 || !in.fetched_all() || in.fetched() != 3) return false;
    const auto flags = static_cast<unsigned char>(h[2]);
    const unsigned bits = flags & 0x1fu;
    return (flags & 0x60u) == 0 && bits >= 9 && bits <= 16;
}

void close_archive(ArchiveState& s) {
    if (s.arc != nullptr) s.lib->read_free(s.arc);
    s.arc = nullptr;
}

// The library reports some allocations that fail inside it (zlib's state for
// a zip entry) as its own error, with the C library's ENOMEM left in errno:
// each call into it starts with errno cleared. Its own errors' number is -1
// (a name its public header does not give).
void fail_archive(ArchiveState& s) {
    const int lib_errno = s.lib->error_number(s.arc);
    if (lib_errno == ENOMEM || (lib_errno == -1 && errno == ENOMEM)) {
        s.d->fail_out_of_memory();
        return;
    }
    const char* why = s.lib->error_string(s.arc);
    s.d->fail_damaged(why != nullptr && *why != '\0' ? why : "archive library error");
}

bool start_archive(ArchiveState& s, std::uint64_t offset) {
    close_archive(s);
    PackedInput& in = s.d->in();
    in.restart(offset);
    s.arc = s.lib->read_new();
    if (s.arc == nullptr) {
        s.d->fail_out_of_memory();
        return false;
    }
    if (s.compress) {
        s.lib->support_filter_compress(s.arc);
        s.lib->support_format_raw(s.arc);
    } else {
        // From its directory, whose entries it gives in the order they stand.
        s.lib->support_format_zip_seekable(s.arc);
    }
    s.lib->set_callback_data(s.arc, &s);
    s.lib->set_read_callback(s.arc, read_cb);
    if (in.positioned()) s.lib->set_seek_callback(s.arc, seek_cb);
    errno = 0;
    if (s.lib->open1(s.arc) != ARCHIVE_OK) {
        fail_archive(s);
        return false;
    }
    return true;
}

bool open_compress(ArchiveState& s, std::uint64_t offset) {
    Decoding& d = *s.d;
    if (!start_archive(s, offset)) {
        if (!empty_compress_copy(d.in()) || d.in().read_errno() != 0) return false;
        d.clear_failure();
        d.finish();
        return true;
    }
    // The raw reader passes what the .Z reader refuses through unchanged.
    bool unpacked = false;
    for (int i = 0; i < s.lib->filter_count(s.arc); ++i)
        unpacked = unpacked || s.lib->filter_code(s.arc, i) == ARCHIVE_FILTER_COMPRESS;
    if (!unpacked) {
        d.fail_damaged("not a valid compress header");
        return false;
    }
    archive_entry* entry = nullptr;
    errno = 0;
    const int got = s.lib->next_header(s.arc, &entry);
    if (got == ARCHIVE_EOF) { // the copy of an empty file
        d.finish();
        return true;
    }
    if (got != ARCHIVE_OK && got != ARCHIVE_WARN) {
        fail_archive(s);
        return false;
    }
    return true;
}

// Whether the zip's layout holds, failing the decoding where it does not;
// `file` is then the place of its one file among its entries.
bool layout_holds(ArchiveState& s, const ZipBytes& bytes, std::uint64_t total,
                  std::uint64_t& file) {
    std::string why;
    switch (check_zip_layout(bytes, total, why, file)) {
    case ZipLayout::holds: return true;
    case ZipLayout::damaged: s.d->fail_damaged(why); break;
    case ZipLayout::refused: s.d->fail_with(why); break;
    }
    return false;
}

// A zip through a pipe is taken whole into a file of the run's own, and from
// there read as any zip in a file is: judged whole before a byte of it is used.
bool take_whole(ArchiveState& s) {
    PackedInput& in = s.d->in();
    s.whole = private_file();
    if (s.whole < 0) {
        s.d->fail_with(std::string("a zip read through a pipe is first copied whole, and no "
                                   "file could be made for it: ") +
                       std::strerror(errno));
        return false;
    }
    const void* p = nullptr;
    long got;
    std::uint64_t total = 0;
    while ((got = in.fetch(&p)) > 0) {
        if (!write_bytes(s.whole, static_cast<const char*>(p), static_cast<std::size_t>(got))) {
            if (errno == ENOMEM) {
                s.d->fail_out_of_memory();
            } else {
                s.d->fail_with(std::string("a zip read through a pipe is first copied whole, "
                                           "and its copy could not be written: ") +
                               std::strerror(errno));
            }
            return false;
        }
        total += static_cast<std::uint64_t>(got);
    }
    if (got < 0) {
        s.d->fail_with("");
        return false;
    }
    in.read_instead(s.whole, total);
    return true;
}

bool open_zip(ArchiveState& s, std::uint64_t offset) {
    PackedInput& in = s.d->in();
    if (!in.positioned()) {
        if (!take_whole(s)) return false;
        offset = 0;
    }
    // Its layout is checked, and what it holds, before its file is read.
    FileZip zip{&in, offset};
    std::uint64_t file = 0;
    if (!layout_holds(s, ZipBytes{read_zip, &zip}, in.size() - offset, file)) return false;
    if (!start_archive(s, offset)) return false;
    // The library gives the entries in the order they stand: the file is the one there.
    for (std::uint64_t i = 0; i <= file; ++i) {
        archive_entry* entry = nullptr;
        errno = 0;
        const int got = s.lib->next_header(s.arc, &entry);
        if (got == ARCHIVE_OK || got == ARCHIVE_WARN) continue;
        if (got == ARCHIVE_EOF)
            s.d->fail_damaged("a zip entry that the library does not find");
        else
            fail_archive(s);
        return false;
    }
    return true;
}

bool open_with(Decoding& d, ArchiveState& s, bool compress) {
    PackedInput& in = d.in();
    // The end record alone: an archive of nothing, refused without the library.
    if (!compress && in.first().starts_with("PK\x05\x06")) {
        d.fail_with("a zip archive that holds no file");
        return false;
    }
    s.d = &d;
    s.compress = compress;
    std::string why;
    s.lib = archive_library(why);
    if (s.lib == nullptr) {
        d.fail_with(why);
        return false;
    }
    const std::uint64_t offset = in.offset();
    return compress ? open_compress(s, offset) : open_zip(s, offset);
}

std::size_t archive_read(Decoding& d, ArchiveState& s, char* to, std::size_t n) {
    errno = 0;
    const la_ssize_t got = s.lib->read_data(s.arc, to, n);
    if (got > 0) return static_cast<std::size_t>(got);
    if (got < 0) {
        fail_archive(s);
        return 0;
    }
    d.finish();
    return 0;
}

} // namespace

struct CompressState {
    ArchiveState a;
    bool open(Decoding& d) { return open_with(d, a, true); }
    std::size_t read(Decoding& d, char* to, std::size_t n) { return archive_read(d, a, to, n); }
};

struct ZipState {
    ArchiveState a;
    bool open(Decoding& d) { return open_with(d, a, false); }
    std::size_t read(Decoding& d, char* to, std::size_t n) { return archive_read(d, a, to, n); }
};

template const Decoder& decoder_of<CompressState>();
template const Decoder& decoder_of<ZipState>();

} // namespace orvdex
