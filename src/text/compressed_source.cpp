#include "text/compressed_source.h"

#include "text/file_read.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

namespace orvdex {

namespace {

bool starts(const char* head, std::size_t n, const char* magic, std::size_t m) {
    return n >= m && std::memcmp(head, magic, m) == 0;
}

// The next packed bytes: the head first, then the file. 0 at its end, -1 on
// a read error (errno set).
ssize_t fetch(CompressedSource& s, const void** out) {
    if (s.head_pos < s.head.size()) {
        *out = s.head.data() + s.head_pos;
        const std::size_t n = s.head.size() - s.head_pos;
        s.head_pos = s.head.size();
        return static_cast<ssize_t>(n);
    }
    const ssize_t got = read_once(s.fd, s.block, sizeof s.block, s.positioned, s.offset);
    if (got > 0) s.offset += static_cast<std::uint64_t>(got);
    *out = s.block;
    return got;
}

la_ssize_t read_cb(archive* a, void* data, const void** out) {
    const ssize_t got = fetch(*static_cast<CompressedSource*>(data), out);
    if (got < 0) archive_set_error(a, errno, "%s", std::strerror(errno));
    return got;
}

void close_gzip(CompressedSource& s) {
    if (!s.gz) return;
    inflateEnd(s.gz.get());
    s.gz.reset();
}

bool start_gzip(CompressedSource& s, std::uint64_t offset) {
    s.offset = offset;
    s.head_pos = 0;
    s.gz = std::make_unique<z_stream>();
    // 16: the gzip wrapper, whose CRC-32 and length zlib checks.
    if (inflateInit2(s.gz.get(), 16 + MAX_WBITS) != Z_OK) {
        s.gz.reset();
        s.error = "out of memory";
        return false;
    }
    return true;
}

ssize_t gzip_read(CompressedSource& s, char* to, std::size_t n) {
    if (s.failed) return -1;
    z_stream& z = *s.gz;
    z.next_out = reinterpret_cast<Bytef*>(to);
    z.avail_out = static_cast<uInt>(n);
    while (z.avail_out == n) {
        if (z.avail_in == 0) {
            const void* in = nullptr;
            const ssize_t got = fetch(s, &in);
            if (got < 0) {
                s.error = std::strerror(errno);
                return -1;
            }
            if (got == 0) {
                if (!s.in_member) return 0;
                s.error = "compressed data damaged or cut short (the gzip data ends early)";
                return -1;
            }
            z.next_in = static_cast<Bytef*>(const_cast<void*>(in));
            z.avail_in = static_cast<uInt>(got);
        }
        s.in_member = true;
        const int r = inflate(&z, Z_NO_FLUSH);
        if (r == Z_STREAM_END) {
            // Members may follow one another, as gzip -dc reads them.
            s.in_member = false;
            inflateReset(&z);
            continue;
        }
        if (r != Z_OK && r != Z_BUF_ERROR) {
            s.error = std::string("compressed data damaged or cut short (") +
                      (z.msg != nullptr ? z.msg : "gzip data error") + ")";
            s.failed = true;
            // What came before the fault is handed out first, as in any other file.
            return n - z.avail_out > 0 ? static_cast<ssize_t>(n - z.avail_out) : -1;
        }
    }
    return static_cast<ssize_t>(n - z.avail_out);
}

// Only for a file that can be read at any offset: lets a zip be read from its
// directory, which tells how many files it holds before any is read.
la_int64_t seek_cb(archive*, void* data, la_int64_t to, int whence) {
    auto& s = *static_cast<CompressedSource*>(data);
    la_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<la_int64_t>(s.offset);
    if (whence == SEEK_END) base = static_cast<la_int64_t>(s.size);
    if (base + to < 0) return ARCHIVE_FATAL;
    s.offset = static_cast<std::uint64_t>(base + to);
    return static_cast<la_int64_t>(s.offset);
}

void close_archive(CompressedSource& s) {
    if (s.arc != nullptr) archive_read_free(s.arc);
    s.arc = nullptr;
    close_gzip(s);
}

void note_error(CompressedSource& s) {
    const char* why = archive_error_string(s.arc);
    s.error = "compressed data damaged or cut short";
    if (why != nullptr && *why != '\0') s.error += std::string(" (") + why + ")";
}

bool start(CompressedSource& s, std::uint64_t offset) {
    close_archive(s);
    s.offset = offset;
    s.head_pos = 0;
    s.arc = archive_read_new();
    if (s.arc == nullptr) {
        s.error = "out of memory";
        return false;
    }
    if (s.zip) {
        // Read from its directory where it can be, so that a zip cut short
        // there is refused rather than read as far as its first file goes.
        if (s.positioned)
            archive_read_support_format_zip_seekable(s.arc);
        else
            archive_read_support_format_zip_streamable(s.arc);
    } else {
        archive_read_support_filter_all(s.arc);
        archive_read_support_format_raw(s.arc);
    }
    archive_read_set_callback_data(s.arc, &s);
    archive_read_set_read_callback(s.arc, read_cb);
    if (s.positioned) archive_read_set_seek_callback(s.arc, seek_cb);
    archive_entry* entry = nullptr;
    if (archive_read_open1(s.arc) != ARCHIVE_OK) {
        note_error(s);
        return false;
    }
    const int got = archive_read_next_header(s.arc, &entry);
    if (got == ARCHIVE_EOF && s.zip) {
        s.error = "a zip archive that holds no file";
        return false;
    }
    if (got != ARCHIVE_OK && got != ARCHIVE_WARN) {
        note_error(s);
        return false;
    }
    return true;
}

// A zip must hold one file: true when no entry follows the one read.
bool no_other_file(CompressedSource& s) {
    archive_entry* entry = nullptr;
    const int next = archive_read_next_header(s.arc, &entry);
    if (next == ARCHIVE_EOF) return true;
    if (next == ARCHIVE_OK || next == ARCHIVE_WARN)
        s.error = "a zip archive that holds more than one file";
    else
        note_error(s);
    return false;
}

// Asked of its directory, before anything is read.
bool holds_one_file(CompressedSource& s, std::uint64_t offset) {
    return start(s, offset) && no_other_file(s);
}

} // namespace

Packing packing_of(const char* head, std::size_t n) {
    if (starts(head, n, "\x1f\x8b", 2)) return Packing::gzip;
    if (starts(head, n, "\x1f\x9d", 2) || starts(head, n, "BZh", 3) ||
        starts(head, n,
               "\xfd"
               "7zXZ\0",
               6) ||
        starts(head, n, "\x28\xb5\x2f\xfd", 4))
        return Packing::stream;
    if (starts(head, n, "PK\x03\x04", 4) || starts(head, n, "PK\x05\x06", 4)) return Packing::zip;
    return Packing::none;
}

CompressedSource::CompressedSource() = default;

CompressedSource::~CompressedSource() {
    close_archive(*this);
}

bool compressed_open(CompressedSource& s, int fd, bool positioned, std::uint64_t offset,
                     std::uint64_t size, std::string head, Packing packing) {
    s.fd = fd;
    s.positioned = positioned;
    s.size = size;
    s.head = std::move(head);
    s.zip = packing == Packing::zip;
    s.finished = false;
    s.error.clear();
    s.in_member = false;
    s.failed = false;
    if (packing == Packing::gzip) return start_gzip(s, offset);
    if (s.zip && positioned && !holds_one_file(s, offset)) return false;
    return start(s, offset);
}

ssize_t compressed_read(CompressedSource& s, char* to, std::size_t n) {
    if (s.finished) return 0;
    if (s.gz) return gzip_read(s, to, n);
    const la_ssize_t got = archive_read_data(s.arc, to, n);
    if (got > 0) return got;
    if (got < 0) {
        note_error(s);
        return -1;
    }
    s.finished = true;
    // A stream: a second file shows only now.
    if (s.zip && !s.positioned && !no_other_file(s)) return -1;
    return 0;
}

} // namespace orvdex
