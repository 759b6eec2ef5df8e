// zip and compress (.Z), through the archive library, which is loaded only
// when such a copy is met. A zip must hold one regular file, beside any
// number of directories.
#include "platform/system.h"
#include "text/decoders/archive_library.h"
#include "text/decoders/decoder.h"
#include "text/decoders/zip_layout.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace orvdex {

namespace {

// A zip read through a pipe, for the check of its layout at its end: its last
// bytes, and the pieces of it from before them that the check reads (each
// entry's local header, and what lies before the next, its descriptor).
class StreamKeep {
  public:
    // The bytes that follow in the stream.
    void keep(const char* p, std::size_t n);
    // [at, at + n), still among the last bytes, kept for good.
    void remember(std::uint64_t at, std::uint64_t n);
    bool read(std::uint64_t at, char* to, std::size_t n) const;
    std::uint64_t total() const { return total_; }

  private:
    static constexpr std::size_t kTail = kMostZipDirectory + (std::size_t{192} << 10);
    std::unique_ptr<char[]> tail_; // the last kTail bytes, circular
    std::uint64_t total_ = 0;      // bytes kept so far
    std::vector<std::pair<std::uint64_t, std::string>> pieces_;
};

void StreamKeep::keep(const char* p, std::size_t n) {
    if (!tail_) tail_ = std::make_unique_for_overwrite<char[]>(kTail);
    for (std::size_t done = 0; done < n;) {
        const std::size_t at = static_cast<std::size_t>(total_ % kTail);
        const std::size_t k = std::min(n - done, kTail - at);
        std::memcpy(tail_.get() + at, p + done, k);
        done += k;
        total_ += k;
    }
}

void StreamKeep::remember(std::uint64_t at, std::uint64_t n) {
    if (n > (std::uint64_t{1} << 17)) return;
    std::string piece(static_cast<std::size_t>(n), '\0');
    if (read(at, piece.data(), piece.size())) pieces_.emplace_back(at, std::move(piece));
}

bool StreamKeep::read(std::uint64_t at, char* to, std::size_t n) const {
    for (const auto& [from, piece] : pieces_) {
        if (at >= from && at - from <= piece.size() && n <= piece.size() - (at - from)) {
            std::memcpy(to, piece.data() + (at - from), n);
            return true;
        }
    }
    const std::uint64_t first = total_ > kTail ? total_ - kTail : 0;
    if (at < first || at > total_ || n > total_ - at) return false;
    for (std::size_t done = 0; done < n;) {
        const std::size_t from = static_cast<std::size_t>((at + done) % kTail);
        const std::size_t k = std::min(n - done, kTail - from);
        std::memcpy(to + done, tail_.get() + from, k);
        done += k;
    }
    return true;
}

struct ArchiveState {
    Decoding* d = nullptr;
    const ArchiveLibrary* lib = nullptr;
    archive* arc = nullptr;
    bool compress = false;      // .Z; otherwise a zip
    StreamKeep* kept = nullptr; // a zip through a pipe: what its check reads
    std::uint64_t data_at = 0;  // there: where the entry in hand's data starts
};

bool read_kept(void* context, std::uint64_t at, char* to, std::size_t n) {
    return static_cast<const StreamKeep*>(context)->read(at, to, n);
}

// A zip in a file, from `base` on.
struct FileZip {
    int fd;
    std::uint64_t base;
};

bool read_file(void* context, std::uint64_t at, char* to, std::size_t n) {
    const FileZip& z = *static_cast<const FileZip*>(context);
    std::size_t got = 0;
    return read_full(z.fd, to, n, true, z.base + at, got) && got == n;
}

la_ssize_t read_cb(archive* a, void* data, const void** out) {
    auto& s = *static_cast<ArchiveState*>(data);
    PackedInput& in = s.d->in();
    const long got = in.fetch(out);
    if (got < 0) s.lib->set_error(a, in.read_errno(), "%s", std::strerror(in.read_errno()));
    if (got > 0 && s.kept != nullptr)
        s.kept->keep(static_cast<const char*>(*out), static_cast<std::size_t>(got));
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
    if (base + to < 0) return ARCHIVE_FATAL;
    in.move_to(static_cast<std::uint64_t>(base + to));
    return static_cast<la_int64_t>(in.offset());
}

// compress writes an empty file as its three-byte header alone, which the
// archive library refuses.
bool empty_compress_copy(const PackedInput& in) {
    const char* h = in.head().size() >= 3 ? in.head().data() : in.block();
    const unsigned bits = static_cast<unsigned char>(h[2]) & 0x1fu;
    return in.fetched_all() && in.fetched() == 3 &&
           (static_cast<unsigned char>(h[2]) & 0x60u) == 0 && bits >= 9 && bits <= 16;
}

void close_archive(ArchiveState& s) {
    if (s.arc != nullptr) s.lib->read_free(s.arc);
    s.arc = nullptr;
}

void fail_archive(ArchiveState& s) {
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
    } else if (in.positioned()) {
        // From its directory, so that a zip cut short there is refused
        // rather than read as far as its first file goes.
        s.lib->support_format_zip_seekable(s.arc);
    } else {
        s.lib->support_format_zip_streamable(s.arc);
    }
    s.lib->set_callback_data(s.arc, &s);
    s.lib->set_read_callback(s.arc, read_cb);
    if (in.positioned()) s.lib->set_seek_callback(s.arc, seek_cb);
    if (s.lib->open1(s.arc) != ARCHIVE_OK) {
        fail_archive(s);
        return false;
    }
    return true;
}

// Moves to the zip's next regular file, passing over directories: 1 there,
// 0 after the last entry, -1 failed.
int next_zip_file(ArchiveState& s) {
    while (true) {
        archive_entry* entry = nullptr;
        const int got = s.lib->next_header(s.arc, &entry);
        if (s.kept != nullptr && (got == ARCHIVE_OK || got == ARCHIVE_WARN || got == ARCHIVE_EOF)) {
            // Through a pipe: what lies before this header (the last entry's
            // descriptor), and the header itself, pass now.
            const auto header_at = static_cast<std::uint64_t>(s.lib->header_position(s.arc));
            const std::uint64_t gap = header_at > s.data_at ? header_at - s.data_at : 0;
            s.kept->remember(header_at - std::min<std::uint64_t>(gap, 24),
                             std::min<std::uint64_t>(gap, 24));
            if (got != ARCHIVE_EOF) {
                s.data_at = static_cast<std::uint64_t>(s.lib->filter_bytes(s.arc, 0));
                s.kept->remember(header_at, s.data_at - header_at);
            }
        }
        if (got == ARCHIVE_EOF) return 0;
        if (got != ARCHIVE_OK && got != ARCHIVE_WARN) {
            fail_archive(s);
            return -1;
        }
        const auto type = s.lib->entry_filetype(entry);
        if (type == AE_IFREG) return 1;
        if (type != AE_IFDIR) {
            s.d->fail_with("a zip archive that holds an entry that is neither a file nor a "
                           "directory");
            return -1;
        }
    }
}

// True when no other file follows the one at hand; fails otherwise.
bool no_other_zip_file(ArchiveState& s) {
    const int next = next_zip_file(s);
    if (next > 0) s.d->fail_with("a zip archive that holds more than one file");
    return next == 0;
}

// Stands on the zip's one file.
bool find_the_zip_file(ArchiveState& s) {
    const int first = next_zip_file(s);
    if (first == 0) s.d->fail_with("a zip archive that holds no file");
    return first > 0;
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

// Whether the zip's layout holds, failing the decoding where it does not.
bool layout_holds(ArchiveState& s, const ZipBytes& bytes, std::uint64_t total) {
    std::string why;
    switch (check_zip_layout(bytes, total, why)) {
    case ZipLayout::holds: return true;
    case ZipLayout::damaged: s.d->fail_damaged(why); break;
    case ZipLayout::refused: s.d->fail_with(why); break;
    }
    return false;
}

bool open_zip(ArchiveState& s, std::uint64_t offset) {
    PackedInput& in = s.d->in();
    if (!in.positioned()) { // through a pipe: its layout is checked at its end
        s.kept = new (std::nothrow) StreamKeep;
        if (s.kept == nullptr) {
            s.d->fail_out_of_memory();
            return false;
        }
        return start_archive(s, offset) && find_the_zip_file(s);
    }
    // From a file, its layout is checked, and the archive looked through,
    // before its file is read.
    FileZip zip{in.fd(), offset};
    if (!layout_holds(s, ZipBytes{read_file, &zip}, in.size() - offset)) return false;
    return start_archive(s, offset) && find_the_zip_file(s) && no_other_zip_file(s) &&
           start_archive(s, offset) && find_the_zip_file(s);
}

// Through a pipe, at the archive's end: the rest of the stream is read, and
// the whole checked as a file is.
bool stream_layout_holds(ArchiveState& s) {
    PackedInput& in = s.d->in();
    const void* p = nullptr;
    long got;
    while ((got = in.fetch(&p)) > 0)
        s.kept->keep(static_cast<const char*>(p), static_cast<std::size_t>(got));
    if (got < 0) {
        s.d->fail_with("");
        return false;
    }
    return layout_holds(s, ZipBytes{read_kept, s.kept}, s.kept->total());
}

bool open_with(Decoding& d, void*& state, bool compress) {
    PackedInput& in = d.in();
    // The end record alone: an archive of nothing, refused without the library.
    if (!compress && in.first().starts_with("PK\x05\x06")) {
        d.fail_with("a zip archive that holds no file");
        return false;
    }
    auto* s = new ArchiveState;
    state = s;
    s->d = &d;
    s->compress = compress;
    std::string why;
    s->lib = archive_library(why);
    if (s->lib == nullptr) {
        d.fail_with(why);
        return false;
    }
    const std::uint64_t offset = in.offset();
    return compress ? open_compress(*s, offset) : open_zip(*s, offset);
}

bool compress_open(Decoding& d, void*& state) {
    return open_with(d, state, true);
}

bool zip_open(Decoding& d, void*& state) {
    return open_with(d, state, false);
}

std::size_t archive_read(Decoding& d, void* state, char* to, std::size_t n) {
    ArchiveState& s = *static_cast<ArchiveState*>(state);
    const la_ssize_t got = s.lib->read_data(s.arc, to, n);
    if (got > 0) return static_cast<std::size_t>(got);
    if (got < 0) {
        fail_archive(s);
        return 0;
    }
    // Read as a stream, a zip shows a second file only now, and its layout
    // only at its end.
    if (s.compress || d.in().positioned() || (no_other_zip_file(s) && stream_layout_holds(s)))
        d.finish();
    return 0;
}

void archive_close(void* state) {
    auto* s = static_cast<ArchiveState*>(state);
    if (s->lib != nullptr) close_archive(*s);
    delete s->kept;
    delete s;
}

} // namespace

const Decoder kCompressDecoder{compress_open, archive_read, archive_close};
const Decoder kZipDecoder{zip_open, archive_read, archive_close};

} // namespace orvdex
