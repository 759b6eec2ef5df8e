#include "text/compressed_source.h"

#include "output/diagnostics.h"
#include "text/archive_library.h"
#include "text/file_read.h"

#include <bzlib.h>
#include <cerrno>
#include <cstring>
#include <lzma.h>
#include <string_view>
#include <zlib.h>
#include <zstd.h>

namespace orvdex {

struct CompressedSource {
    // The packed bytes: `head` (already read from an unseekable file) first,
    // then the file, through `block`. in[0, in_len) is what a decoder has not
    // taken yet.
    std::uint64_t offset = 0; // of the next pread
    std::uint64_t size = 0;
    std::size_t head_pos = 0;
    std::unique_ptr<char[]> block;
    const char* in = nullptr;
    std::size_t in_len = 0;
    std::uint64_t fetched = 0; // packed bytes handed to a decoder so far

    std::unique_ptr<z_stream> gz;
    std::unique_ptr<bz_stream> bz;
    std::unique_ptr<lzma_stream> xz;
    ZSTD_DStream* zs = nullptr;
    const ArchiveLibrary* lib = nullptr;
    archive* arc = nullptr;

    std::string head;
    std::string error;
    Packing packing = Packing::none;
    int fd = -1;        // not owned
    int read_errno = 0; // of a failed read: the reason given, whatever the decoder says
    bool positioned = false;
    bool fetched_all = false; // a read met the end of the file: nothing more to take
    bool finished = false;
    bool failed = false;     // reported once the bytes unpacked before it are handed out
    bool in_member = false;  // gzip: a member has begun and its end must still come
    bool padding = false;    // gzip: zero bytes after the last member
    bool bz_started = false; // bzip2: inside a stream
    bool frame_done = false; // zstd: the last frame begun has ended
};

namespace {

constexpr std::size_t kBlock = std::size_t{64} << 10;

bool starts(const char* head, std::size_t n, std::string_view magic) {
    return n >= magic.size() && std::memcmp(head, magic.data(), magic.size()) == 0;
}

void fail_with(CompressedSource& s, std::string why) {
    if (s.failed) return;
    s.failed = true;
    s.error = s.read_errno != 0 ? std::strerror(s.read_errno) : std::move(why);
}

void fail_damaged(CompressedSource& s, const std::string& why) {
    fail_with(s, "compressed data damaged or cut short (" + one_line(why) + ")");
}

// The next packed bytes: the head first, then the file. 0 at its end, -1 on
// a read error (recorded).
ssize_t fetch_raw(CompressedSource& s, const void** out) {
    if (s.head_pos < s.head.size()) {
        *out = s.head.data() + s.head_pos;
        const std::size_t n = s.head.size() - s.head_pos;
        s.head_pos = s.head.size();
        return static_cast<ssize_t>(n);
    }
    const ssize_t got = read_once(s.fd, s.block.get(), kBlock, s.positioned, s.offset);
    if (got > 0) s.offset += static_cast<std::uint64_t>(got);
    if (got < 0) s.read_errno = errno;
    *out = s.block.get();
    return got;
}

ssize_t fetch(CompressedSource& s, const void** out) {
    const ssize_t got = fetch_raw(s, out);
    if (got > 0) s.fetched += static_cast<std::uint64_t>(got);
    if (got == 0) s.fetched_all = true;
    return got;
}

// For the stream decoders: more input once the last is taken. False on a
// read error, which fails the source.
bool fill(CompressedSource& s) {
    if (s.in_len > 0 || s.fetched_all) return true;
    const void* p = nullptr;
    const ssize_t got = fetch(s, &p);
    if (got < 0) {
        fail_with(s, "");
        return false;
    }
    s.in = static_cast<const char*>(p);
    s.in_len = static_cast<std::size_t>(got);
    return true;
}

void take(CompressedSource& s, std::size_t left) {
    s.in += s.in_len - left;
    s.in_len = left;
}

bool at_end_of_input(const CompressedSource& s) {
    return s.in_len == 0 && s.fetched_all;
}

// Each decoder fills to[0, n) with what it can, and tells its end or its
// fault through `finished` and `failed`.

std::size_t gzip_read(CompressedSource& s, char* to, std::size_t n) {
    z_stream& z = *s.gz;
    z.next_out = reinterpret_cast<Bytef*>(to);
    z.avail_out = static_cast<uInt>(n);
    while (z.avail_out == n) {
        if (!fill(s)) break;
        if (at_end_of_input(s)) {
            if (s.in_member)
                fail_damaged(s, "the gzip data ends early");
            else
                s.finished = true;
            break;
        }
        // gzip accepts zero bytes after its last member, and so do we.
        if (!s.in_member && (s.padding || s.in[0] == '\0')) {
            s.padding = true;
            for (std::size_t i = 0; i < s.in_len; ++i) {
                if (s.in[i] != '\0') {
                    fail_damaged(s, "bytes other than zeros after the gzip data");
                    return 0;
                }
            }
            take(s, 0);
            continue;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.in));
        z.avail_in = static_cast<uInt>(s.in_len);
        s.in_member = true;
        const int r = inflate(&z, Z_NO_FLUSH);
        take(s, z.avail_in);
        if (r == Z_STREAM_END) {
            // Members may follow one another, as gzip -dc reads them.
            s.in_member = false;
            inflateReset(&z);
            continue;
        }
        if (r == Z_MEM_ERROR) {
            fail_with(s, "out of memory");
            break;
        }
        if (r != Z_OK && r != Z_BUF_ERROR) {
            fail_damaged(s, z.msg != nullptr ? z.msg : "gzip data error");
            break;
        }
    }
    return n - z.avail_out;
}

const char* bzip2_reason(int r) {
    switch (r) {
    case BZ_DATA_ERROR: return "the bzip2 data fails its check";
    case BZ_DATA_ERROR_MAGIC: return "bytes after the bzip2 data that are not bzip2 data";
    default: return "bzip2 data error";
    }
}

std::size_t bzip2_read(CompressedSource& s, char* to, std::size_t n) {
    bz_stream& b = *s.bz;
    while (true) {
        if (!fill(s)) return 0;
        if (!s.bz_started) {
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
            s.bz_started = true;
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
            s.bz_started = false;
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
    lzma_stream& x = *s.xz;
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
        if (at_end_of_input(s) && s.frame_done) {
            s.finished = true;
            return 0;
        }
        ZSTD_inBuffer in{s.in, s.in_len, 0};
        ZSTD_outBuffer out{to, n, 0};
        const std::size_t r = ZSTD_decompressStream(s.zs, &out, &in);
        take(s, s.in_len - in.pos);
        if (ZSTD_isError(r)) {
            fail_damaged(s, ZSTD_getErrorName(r));
            return out.pos;
        }
        // Frames may follow one another, as zstd -d reads them.
        s.frame_done = r == 0;
        if (out.pos > 0) return out.pos;
        if (at_end_of_input(s) && !s.frame_done) {
            fail_damaged(s, "the zstd data ends early");
            return 0;
        }
    }
}

// zip and .Z, through the archive library.

la_ssize_t archive_read_cb(archive* a, void* data, const void** out) {
    auto& s = *static_cast<CompressedSource*>(data);
    const ssize_t got = fetch(s, out);
    if (got < 0) s.lib->set_error(a, s.read_errno, "%s", std::strerror(s.read_errno));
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
    if (s.arc != nullptr) s.lib->read_free(s.arc);
    s.arc = nullptr;
}

void fail_archive(CompressedSource& s) {
    const char* why = s.lib->error_string(s.arc);
    fail_damaged(s, why != nullptr && *why != '\0' ? why : "archive library error");
}

bool start_archive(CompressedSource& s, std::uint64_t offset) {
    close_archive(s);
    s.offset = offset;
    s.head_pos = 0;
    s.fetched = 0;
    s.fetched_all = false;
    s.arc = s.lib->read_new();
    if (s.arc == nullptr) {
        fail_with(s, "out of memory");
        return false;
    }
    if (s.packing == Packing::compress) {
        s.lib->support_filter_compress(s.arc);
        s.lib->support_format_raw(s.arc);
    } else if (s.positioned) {
        // From its directory, so that a zip cut short there is refused
        // rather than read as far as its first file goes.
        s.lib->support_format_zip_seekable(s.arc);
    } else {
        s.lib->support_format_zip_streamable(s.arc);
    }
    s.lib->set_callback_data(s.arc, &s);
    s.lib->set_read_callback(s.arc, archive_read_cb);
    if (s.positioned) s.lib->set_seek_callback(s.arc, archive_seek_cb);
    if (s.lib->open1(s.arc) != ARCHIVE_OK) {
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
        const int got = s.lib->next_header(s.arc, &entry);
        if (got == ARCHIVE_EOF) return 0;
        if (got != ARCHIVE_OK && got != ARCHIVE_WARN) {
            fail_archive(s);
            return -1;
        }
        const auto type = s.lib->entry_filetype(entry);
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

bool open_archive(CompressedSource& s, std::uint64_t offset) {
    s.lib = archive_library(s.error);
    if (s.lib == nullptr) {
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
        for (int i = 0; i < s.lib->filter_count(s.arc); ++i)
            unpacked = unpacked || s.lib->filter_code(s.arc, i) == ARCHIVE_FILTER_COMPRESS;
        if (!unpacked) {
            fail_damaged(s, "not a valid compress header");
            return false;
        }
        archive_entry* entry = nullptr;
        const int got = s.lib->next_header(s.arc, &entry);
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
    const la_ssize_t got = s.lib->read_data(s.arc, to, n);
    if (got > 0) return static_cast<std::size_t>(got);
    if (got < 0) {
        fail_archive(s);
        return 0;
    }
    // Read as a stream, a zip shows a second file only now.
    if (s.packing == Packing::compress || s.positioned || no_other_zip_file(s)) s.finished = true;
    return 0;
}

bool open_decoder(CompressedSource& s) {
    switch (s.packing) {
    case Packing::gzip:
        s.gz = std::make_unique<z_stream>();
        // 16: the gzip wrapper, whose CRC-32 and length zlib checks.
        if (inflateInit2(s.gz.get(), 16 + MAX_WBITS) == Z_OK) return true;
        s.gz.reset();
        break;
    case Packing::bzip2:
        // Each stream starts its own decoder, when its first bytes are read.
        s.bz = std::make_unique<bz_stream>();
        return true;
    case Packing::xz:
        s.xz = std::make_unique<lzma_stream>();
        *s.xz = LZMA_STREAM_INIT;
        // Streams may follow one another; each one's check is verified.
        if (lzma_stream_decoder(s.xz.get(), UINT64_MAX,
                                LZMA_CONCATENATED | LZMA_TELL_UNSUPPORTED_CHECK) == LZMA_OK)
            return true;
        s.xz.reset();
        break;
    case Packing::zstd:
        s.zs = ZSTD_createDStream();
        if (s.zs != nullptr && !ZSTD_isError(ZSTD_initDStream(s.zs))) return true;
        break;
    default: return true;
    }
    fail_with(s, "out of memory");
    return false;
}

} // namespace

void CompressedSourceClose::operator()(CompressedSource* s) const {
    if (s->gz) inflateEnd(s->gz.get());
    if (s->bz && s->bz_started) BZ2_bzDecompressEnd(s->bz.get());
    if (s->xz) lzma_end(s->xz.get());
    if (s->zs != nullptr) ZSTD_freeDStream(s->zs);
    close_archive(*s);
    delete s;
}

Packing packing_of(const char* head, std::size_t n) {
    using namespace std::string_view_literals;
    if (starts(head, n, "\x1f\x8b\x08"sv)) return Packing::gzip;
    if (starts(head, n, "\x1f\x9d"sv)) return Packing::compress;
    // "BZh", the block size, then a block's or the end of the stream's magic.
    if (n >= 10 && starts(head, n, "BZh"sv) && head[3] >= '1' && head[3] <= '9' &&
        (starts(head + 4, n - 4, "\x31\x41\x59\x26\x53\x59"sv) ||
         starts(head + 4, n - 4, "\x17\x72\x45\x38\x50\x90"sv)))
        return Packing::bzip2;
    if (starts(head, n,
               "\xfd"
               "7zXZ\0"sv))
        return Packing::xz;
    if (starts(head, n, "\x28\xb5\x2f\xfd"sv)) return Packing::zstd;
    if (starts(head, n, "PK\x03\x04"sv)) return Packing::zip;
    if (starts(head, n, "PK\x05\x06"sv)) return Packing::empty_zip; // its directory alone
    return Packing::none;
}

bool compressed_open(CompressedSourcePtr& src, int fd, bool positioned, std::uint64_t offset,
                     std::uint64_t size, std::string head, Packing packing) {
    src.reset(new CompressedSource);
    CompressedSource& s = *src;
    s.packing = packing;
    s.fd = fd;
    s.positioned = positioned;
    s.offset = offset;
    s.size = size;
    s.head = std::move(head);
    s.block = std::make_unique_for_overwrite<char[]>(kBlock);
    if (packing == Packing::empty_zip) {
        fail_with(s, "a zip archive that holds no file");
        return false;
    }
    if (packing == Packing::zip || packing == Packing::compress) return open_archive(s, offset);
    return open_decoder(s);
}

ssize_t compressed_read(CompressedSource& s, char* to, std::size_t n) {
    if (s.failed) return -1;
    if (s.finished) return 0;
    std::size_t got = 0;
    switch (s.packing) {
    case Packing::gzip: got = gzip_read(s, to, n); break;
    case Packing::bzip2: got = bzip2_read(s, to, n); break;
    case Packing::xz: got = xz_read(s, to, n); break;
    case Packing::zstd: got = zstd_read(s, to, n); break;
    default: got = archive_read(s, to, n); break;
    }
    if (got > 0) return static_cast<ssize_t>(got);
    return s.failed ? -1 : 0;
}

const std::string& compressed_error(const CompressedSource& s) {
    return s.error;
}

} // namespace orvdex
