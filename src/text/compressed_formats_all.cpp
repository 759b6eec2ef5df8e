// The decoders of every format but gzip, each through its own library:
// bzip2 by libbz2, xz by liblzma, zstd by libzstd; zip and .Z by the archive
// library, loaded only when such a copy is met.
#include "output/diagnostics.h"
#include "text/archive_library.h"
#include "text/compressed_state.h"

#include <bzlib.h>
#include <cstring>
#include <lzma.h>
#include <zstd.h>

namespace orvdex {

struct OtherFormatState {
    std::unique_ptr<bz_stream> bz;
    std::unique_ptr<lzma_stream> xz;
    ZSTD_DStream* zs = nullptr;
    const ArchiveLibrary* lib = nullptr;
    archive* arc = nullptr;
    bool bz_started = false; // bzip2: inside a stream
    bool frame_done = false; // zstd: the last frame begun has ended
};

namespace {

const char* bzip2_reason(int r) {
    switch (r) {
    case BZ_DATA_ERROR: return "the bzip2 data fails its check";
    case BZ_DATA_ERROR_MAGIC: return "bytes after the bzip2 data that are not bzip2 data";
    default: return "bzip2 data error";
    }
}

std::size_t bzip2_read(CompressedSource& s, char* to, std::size_t n) {
    bz_stream& b = *s.other->bz;
    while (true) {
        if (!fill(s)) return 0;
        if (!s.other->bz_started) {
            // After a whole stream: the end, or another stream, as bzip2 -d reads them.
            if (at_end_of_input(s)) {
                s.finished = true;
                return 0;
            }
            b = bz_stream{};
            if (BZ2_bzDecompressInit(&b, 0, 0) != BZ_OK) {
                fail_with(s, "out of memory");
                return 0;
            }
            s.other->bz_started = true;
        }
        b.next_in = const_cast<char*>(s.in);
        b.avail_in = static_cast<unsigned>(s.in_len);
        b.next_out = to;
        b.avail_out = static_cast<unsigned>(n);
        const int r = BZ2_bzDecompress(&b);
        take(s, b.avail_in);
        const std::size_t made = n - b.avail_out;
        if (r == BZ_STREAM_END) {
            BZ2_bzDecompressEnd(&b);
            s.other->bz_started = false;
        } else if (r == BZ_MEM_ERROR) {
            fail_with(s, "out of memory");
        } else if (r != BZ_OK) {
            fail_damaged(s, bzip2_reason(r));
        } else if (made == 0 && at_end_of_input(s)) {
            fail_damaged(s, "the bzip2 data ends early");
        }
        if (made > 0 || s.failed) return made;
    }
}

const char* xz_reason(lzma_ret r) {
    switch (r) {
    case LZMA_FORMAT_ERROR: return "bytes after the xz data that are not xz data";
    case LZMA_OPTIONS_ERROR: return "xz options this build cannot read";
    case LZMA_UNSUPPORTED_CHECK: return "an xz integrity check this build cannot verify";
    case LZMA_BUF_ERROR: return "the xz data ends early";
    default: return "the xz data fails its check";
    }
}

std::size_t xz_read(CompressedSource& s, char* to, std::size_t n) {
    lzma_stream& x = *s.other->xz;
    while (true) {
        if (!fill(s)) return 0;
        x.next_in = reinterpret_cast<const std::uint8_t*>(s.in);
        x.avail_in = s.in_len;
        x.next_out = reinterpret_cast<std::uint8_t*>(to);
        x.avail_out = n;
        // LZMA_FINISH tells the decoder that no stream follows, so that it
        // can tell a whole copy from one cut short.
        const lzma_ret r = lzma_code(&x, s.fetched_all ? LZMA_FINISH : LZMA_RUN);
        take(s, x.avail_in);
        const std::size_t made = n - x.avail_out;
        if (r == LZMA_STREAM_END)
            s.finished = true;
        else if (r == LZMA_MEM_ERROR || r == LZMA_MEMLIMIT_ERROR)
            fail_with(s, "out of memory");
        else if (r != LZMA_OK)
            fail_damaged(s, xz_reason(r));
        if (made > 0 || s.finished || s.failed) return made;
    }
}

std::size_t zstd_read(CompressedSource& s, char* to, std::size_t n) {
    while (true) {
        if (!fill(s)) return 0;
        // A frame's end leaves nothing inside the decoder to flush.
        if (at_end_of_input(s) && s.other->frame_done) {
            s.finished = true;
            return 0;
        }
        ZSTD_inBuffer in{s.in, s.in_len, 0};
        ZSTD_outBuffer out{to, n, 0};
        const std::size_t r = ZSTD_decompressStream(s.other->zs, &out, &in);
        take(s, s.in_len - in.pos);
        if (ZSTD_isError(r)) {
            fail_damaged(s, ZSTD_getErrorName(r));
            return out.pos;
        }
        // Frames may follow one another, as zstd -d reads them.
        s.other->frame_done = r == 0;
        if (out.pos > 0) return out.pos;
        if (at_end_of_input(s) && !s.other->frame_done) {
            fail_damaged(s, "the zstd data ends early");
            return 0;
        }
    }
}

// zip and .Z, through the archive library.

la_ssize_t archive_read_cb(archive* a, void* data, const void** out) {
    auto& s = *static_cast<CompressedSource*>(data);
    const long got = fetch(s, out);
    if (got < 0) s.other->lib->set_error(a, s.read_errno, "%s", std::strerror(s.read_errno));
    return got;
}

// Only for a file that can be read at any offset: lets a zip be read from its
// directory, which tells what it holds before anything is read.
la_int64_t archive_seek_cb(archive*, void* data, la_int64_t to, int whence) {
    auto& s = *static_cast<CompressedSource*>(data);
    la_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<la_int64_t>(s.offset);
    if (whence == SEEK_END) base = static_cast<la_int64_t>(s.size);
    if (base + to < 0) return ARCHIVE_FATAL;
    s.offset = static_cast<std::uint64_t>(base + to);
    return static_cast<la_int64_t>(s.offset);
}

// compress writes an empty file as its three-byte header alone, which the
// archive library refuses.
bool empty_compress_copy(const CompressedSource& s) {
    const char* h = s.head.size() >= 3 ? s.head.data() : s.block.get();
    const unsigned bits = static_cast<unsigned char>(h[2]) & 0x1fu;
    return s.fetched_all && s.fetched == 3 && (static_cast<unsigned char>(h[2]) & 0x60u) == 0 &&
           bits >= 9 && bits <= 16;
}

void close_archive(CompressedSource& s) {
    if (s.other->arc != nullptr) s.other->lib->read_free(s.other->arc);
    s.other->arc = nullptr;
}

void fail_archive(CompressedSource& s) {
    const char* why = s.other->lib->error_string(s.other->arc);
    fail_damaged(s, why != nullptr && *why != '\0' ? why : "archive library error");
}

bool start_archive(CompressedSource& s, std::uint64_t offset) {
    close_archive(s);
    s.offset = offset;
    s.head_pos = 0;
    s.fetched = 0;
    s.fetched_all = false;
    s.other->arc = s.other->lib->read_new();
    if (s.other->arc == nullptr) {
        fail_with(s, "out of memory");
        return false;
    }
    if (s.packing == Packing::compress) {
        s.other->lib->support_filter_compress(s.other->arc);
        s.other->lib->support_format_raw(s.other->arc);
    } else if (s.positioned) {
        // From its directory, so that a zip cut short there is refused
        // rather than read as far as its first file goes.
        s.other->lib->support_format_zip_seekable(s.other->arc);
    } else {
        s.other->lib->support_format_zip_streamable(s.other->arc);
    }
    s.other->lib->set_callback_data(s.other->arc, &s);
    s.other->lib->set_read_callback(s.other->arc, archive_read_cb);
    if (s.positioned) s.other->lib->set_seek_callback(s.other->arc, archive_seek_cb);
    if (s.other->lib->open1(s.other->arc) != ARCHIVE_OK) {
        fail_archive(s);
        return false;
    }
    return true;
}

// Moves to the zip's next regular file, passing over directories: 1 there,
// 0 after the last entry, -1 failed.
int next_zip_file(CompressedSource& s) {
    while (true) {
        archive_entry* entry = nullptr;
        const int got = s.other->lib->next_header(s.other->arc, &entry);
        if (got == ARCHIVE_EOF) return 0;
        if (got != ARCHIVE_OK && got != ARCHIVE_WARN) {
            fail_archive(s);
            return -1;
        }
        const auto type = s.other->lib->entry_filetype(entry);
        if (type == AE_IFREG) return 1;
        if (type != AE_IFDIR) {
            fail_with(s, "a zip archive that holds an entry that is neither a file nor a "
                         "directory");
            return -1;
        }
    }
}

// True when no other file follows the one at hand; fails the source otherwise.
bool no_other_zip_file(CompressedSource& s) {
    const int next = next_zip_file(s);
    if (next > 0) fail_with(s, "a zip archive that holds more than one file");
    return next == 0;
}

// Stands on the zip's one file.
bool find_the_zip_file(CompressedSource& s) {
    const int first = next_zip_file(s);
    if (first == 0) fail_with(s, "a zip archive that holds no file");
    return first > 0;
}

bool open_archive(CompressedSource& s) {
    const std::uint64_t offset = s.offset;
    s.other->lib = archive_library(s.error);
    if (s.other->lib == nullptr) {
        s.failed = true;
        return false;
    }
    if (s.packing == Packing::compress) {
        if (!start_archive(s, offset)) {
            if (!empty_compress_copy(s) || s.read_errno != 0) return false;
            s.failed = false;
            s.error.clear();
            s.finished = true;
            return true;
        }
        // The raw reader passes what the .Z reader refuses through unchanged.
        bool unpacked = false;
        for (int i = 0; i < s.other->lib->filter_count(s.other->arc); ++i)
            unpacked =
                unpacked || s.other->lib->filter_code(s.other->arc, i) == ARCHIVE_FILTER_COMPRESS;
        if (!unpacked) {
            fail_damaged(s, "not a valid compress header");
            return false;
        }
        archive_entry* entry = nullptr;
        const int got = s.other->lib->next_header(s.other->arc, &entry);
        if (got == ARCHIVE_EOF) { // the copy of an empty file
            s.finished = true;
            return true;
        }
        if (got != ARCHIVE_OK && got != ARCHIVE_WARN) {
            fail_archive(s);
            return false;
        }
        return true;
    }
    // A zip read from its directory is looked through once before its file is read.
    if (s.positioned && !(start_archive(s, offset) && find_the_zip_file(s) && no_other_zip_file(s)))
        return false;
    return start_archive(s, offset) && find_the_zip_file(s);
}

std::size_t archive_read(CompressedSource& s, char* to, std::size_t n) {
    const la_ssize_t got = s.other->lib->read_data(s.other->arc, to, n);
    if (got > 0) return static_cast<std::size_t>(got);
    if (got < 0) {
        fail_archive(s);
        return 0;
    }
    // Read as a stream, a zip shows a second file only now.
    if (s.packing == Packing::compress || s.positioned || no_other_zip_file(s)) s.finished = true;
    return 0;
}

} // namespace

bool open_other_format(CompressedSource& s) {
    s.other = new OtherFormatState;
    switch (s.packing) {
    case Packing::bzip2:
        // Each stream starts its own decoder, when its first bytes are read.
        s.other->bz = std::make_unique<bz_stream>();
        return true;
    case Packing::xz:
        s.other->xz = std::make_unique<lzma_stream>();
        *s.other->xz = LZMA_STREAM_INIT;
        // Streams may follow one another; each one's check is verified.
        if (lzma_stream_decoder(s.other->xz.get(), UINT64_MAX,
                                LZMA_CONCATENATED | LZMA_TELL_UNSUPPORTED_CHECK) == LZMA_OK)
            return true;
        s.other->xz.reset();
        break;
    case Packing::zstd:
        s.other->zs = ZSTD_createDStream();
        if (s.other->zs != nullptr && !ZSTD_isError(ZSTD_initDStream(s.other->zs))) return true;
        break;
    case Packing::empty_zip: fail_with(s, "a zip archive that holds no file"); return false;
    default: return open_archive(s);
    }
    fail_with(s, "out of memory");
    return false;
}

std::size_t read_other_format(CompressedSource& s, char* to, std::size_t n) {
    switch (s.packing) {
    case Packing::bzip2: return bzip2_read(s, to, n);
    case Packing::xz: return xz_read(s, to, n);
    case Packing::zstd: return zstd_read(s, to, n);
    default: return archive_read(s, to, n);
    }
}

void close_other_format(CompressedSource& s) {
    OtherFormatState* d = s.other;
    if (d == nullptr) return;
    if (d->bz && d->bz_started) BZ2_bzDecompressEnd(d->bz.get());
    if (d->xz) lzma_end(d->xz.get());
    if (d->zs != nullptr) ZSTD_freeDStream(d->zs);
    close_archive(s);
    delete d;
    s.other = nullptr;
}

} // namespace orvdex
