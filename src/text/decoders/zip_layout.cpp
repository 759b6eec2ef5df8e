#include "text/decoders/zip_layout.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace orvdex {

namespace {

// Sizes of the fixed parts, before any name, extra field or comment. A comment's length is a
// two-byte field, hence 65535 at most, and the end record starts within the last 65557 bytes.
constexpr std::size_t kEndRecord = 22, kMostComment = 65535;
constexpr std::size_t kLocalHeader = 30, kDirectoryRecord = 46;
constexpr std::size_t kZip64End = 56, kZip64Locator = 20;

// Reads n bytes (at most 8) as little endian, from the top byte down: 34 12 gives 0x1234. The cast
// keeps bytes from 0x80 up from being sign-extended.
std::uint64_t le(const char* p, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

// The two bytes after "PK" tell the structures apart: 1,2 a directory record; 3,4 a local header;
// 5,6 the end record; 6,6 zip64's end record; 6,7 its locator; 7,8 a data descriptor. Four bytes
// must be readable at p.
bool signature(const char* p, char a, char b) {
    return p[0] == 'P' && p[1] == 'K' && p[2] == a && p[3] == b;
}

bool fail(std::string& why, const char* what) {
    why = what;
    return false;
}

ZipLayout damaged(std::string& why, const char* what) {
    why = what;
    return ZipLayout::damaged;
}

// What a central directory record says of its entry.
struct Record {
    std::uint64_t compressed, size, local;
    std::uint32_t crc, attributes;
    std::uint16_t made_by, version, flags, method, time, date;
    // A view into the directory's buffer, which must outlive the record.
    std::string_view name;
};

enum class Kind { file, directory, other };

// A directory by its name or its attributes (MS-DOS's, or, from a system
// like Unix, its mode); a file unless the mode says otherwise. A FIFO's mode
// is a file's: zip stores it for what it read from a pipe, and its data is
// there as any file's.
Kind kind_of(const Record& r) {
    if (r.name.ends_with('/') || (r.attributes & 0x10u) != 0) return Kind::directory;
    const std::uint32_t type = (r.attributes >> 16) & 0170000u;
    if ((r.made_by >> 8) != 3 || type == 0 || type == 0100000u || type == 0010000u)
        return Kind::file;
    return type == 0040000u ? Kind::directory : Kind::other;
}

// Whether an extra field's blocks each fit in it, as a zip tester asks
// (fewer than a block header's bytes at its end are passed over); and the
// 64-bit values of its zip64 block (0x0001), for those of the `count`
// values that hold all ones, in their order.
bool read_extra(std::string_view extra, std::uint64_t* wanted[], int count) {
    bool zip64 = false;
    while (extra.size() >= 4) {
        const std::size_t id = le(extra.data(), 2), len = le(extra.data() + 2, 2);
        if (len > extra.size() - 4) return false;
        if (id == 1 && !zip64) {
            zip64 = true;
            std::size_t at = 4;
            for (int i = 0; i < count; ++i) {
                if (*wanted[i] != UINT32_MAX) continue;
                if (at + 8 > 4 + len) return false;
                *wanted[i] = le(extra.data() + at, 8);
                at += 8;
            }
        }
        extra.remove_prefix(4 + len);
    }
    for (int i = 0; i < count && !zip64; ++i)
        if (*wanted[i] == UINT32_MAX) return false;
    return true;
}

bool read_record(std::string_view dir, std::size_t& at, Record& r) {
    if (dir.size() - at < kDirectoryRecord || !signature(dir.data() + at, 1, 2)) return false;
    const char* p = dir.data() + at;
    const std::size_t n = le(p + 28, 2), m = le(p + 30, 2), k = le(p + 32, 2);
    if (dir.size() - at - kDirectoryRecord < n + m + k) return false;
    r.made_by = static_cast<std::uint16_t>(le(p + 4, 2));
    r.version = static_cast<std::uint16_t>(le(p + 6, 2));
    r.flags = static_cast<std::uint16_t>(le(p + 8, 2));
    r.method = static_cast<std::uint16_t>(le(p + 10, 2));
    r.time = static_cast<std::uint16_t>(le(p + 12, 2));
    r.date = static_cast<std::uint16_t>(le(p + 14, 2));
    r.crc = static_cast<std::uint32_t>(le(p + 16, 4));
    r.compressed = le(p + 20, 4);
    r.size = le(p + 24, 4);
    r.attributes = static_cast<std::uint32_t>(le(p + 38, 4));
    r.local = le(p + 42, 4);
    r.name = dir.substr(at + kDirectoryRecord, n);
    std::uint64_t* wanted[] = {&r.size, &r.compressed, &r.local};
    if (!read_extra(dir.substr(at + kDirectoryRecord + n, m), wanted, 3)) return false;
    at += kDirectoryRecord + n + m + k;
    return true;
}

// The entry at r.local, which stands before the directory at dir_at, against
// its record; its data then starts at `data_at`, and `next` is the offset
// after its data and descriptor.
bool check_entry(const ZipBytes& b, const Record& r, std::uint64_t dir_at, std::uint64_t& data_at,
                 std::uint64_t& next, std::string& why) {
    char h[kLocalHeader];
    if (!b.read(b.context, r.local, h, sizeof h) || !signature(h, 3, 4))
        return fail(why, "a zip entry that is not where its directory says");
    const std::size_t n = le(h + 26, 2), m = le(h + 28, 2);
    std::string name(n + m, '\0');
    if (!b.read(b.context, r.local + kLocalHeader, name.data(), n + m) ||
        std::string_view(name).substr(0, n) != r.name)
        return fail(why, "a zip entry whose name its directory does not give");
    if (le(h + 4, 2) != r.version || le(h + 6, 2) != r.flags || le(h + 8, 2) != r.method ||
        le(h + 10, 2) != r.time || le(h + 12, 2) != r.date)
        return fail(why, "a zip entry that its directory does not describe");
    std::uint64_t crc = le(h + 14, 4), compressed = le(h + 18, 4), size = le(h + 22, 4);
    std::uint64_t* wanted[] = {&size, &compressed};
    const bool zip64 = compressed == UINT32_MAX || size == UINT32_MAX;
    if (!read_extra(std::string_view(name).substr(n), wanted, zip64 ? 2 : 0))
        return fail(why, zip64 ? "a zip entry whose extra field is damaged or lacks its sizes"
                               : "a zip entry whose extra field is damaged");
    // The local header's own values are the directory's, or zeros where a
    // descriptor after the data gives them.
    const bool later = (r.flags & 8u) != 0;
    auto agrees = [later](std::uint64_t local, std::uint64_t dir) {
        return local == dir || (later && local == 0);
    };
    if (!agrees(crc, r.crc) || !agrees(compressed, r.compressed) || !agrees(size, r.size))
        return fail(why, "a zip entry whose sizes or check its directory does not give");
    // A zip64 size may be anything: the data must end by the directory, and
    // no sum may wrap to get there.
    data_at = r.local + kLocalHeader + n + m;
    if (data_at > dir_at || r.compressed > dir_at - data_at)
        return fail(why, "a zip entry that runs into its directory");
    const std::uint64_t data_end = data_at + r.compressed;
    next = data_end;
    if (later) { // the sizes and CRC come after the data
        char d[24];
        const std::size_t wide = zip64 ? 8 : 4;
        if (!b.read(b.context, data_end, d, 4))
            return fail(why, "a zip entry cut short before its descriptor");
        const std::size_t sig = signature(d, 7, 8) ? 4 : 0;
        const std::size_t len = sig + 4 + 2 * wide;
        if (!b.read(b.context, data_end, d, len))
            return fail(why, "a zip entry cut short in its descriptor");
        crc = le(d + sig, 4);
        compressed = le(d + sig + 4, static_cast<int>(wide));
        size = le(d + sig + 4 + wide, static_cast<int>(wide));
        next += len;
    }
    if (crc != r.crc || compressed != r.compressed || size != r.size)
        return fail(why, "a zip entry whose sizes or check its directory does not give");
    return true;
}

// What the archive's directory says it holds.
struct Contents {
    std::uint64_t files = 0; // regular ones
    ZipFile file;            // the last of them
    bool other = false;      // an entry that is neither a file nor a directory
};

// The layout: `holds`, and `held` is then what the archive holds; `damaged`,
// or `unreadable` for a directory too large to check.
ZipLayout check_layout(const ZipBytes& b, std::uint64_t total, std::string& why, Contents& held) {
    // The end record: the last one whose comment runs to the archive's end.
    const std::size_t tail_len = static_cast<std::size_t>(
        total < kEndRecord + kMostComment ? total : kEndRecord + kMostComment);
    if (tail_len < kEndRecord) return damaged(why, "a zip archive cut short");
    std::string tail(tail_len, '\0');
    if (!b.read(b.context, total - tail_len, tail.data(), tail_len))
        return damaged(why, "a zip archive whose end cannot be read");
    std::size_t e = tail_len - kEndRecord + 1;
    bool found = false;
    while (e-- > 0) {
        if (signature(tail.data() + e, 5, 6) &&
            e + kEndRecord + le(tail.data() + e + 20, 2) == tail_len) {
            found = true;
            break;
        }
    }
    if (!found)
        return damaged(
            why, "the zip end record is not at the archive's end: cut short, or bytes after it");
    const char* end = tail.data() + e;
    const std::uint64_t end_at = total - tail_len + e;
    if (le(end + 4, 2) != 0 || le(end + 6, 2) != 0 || le(end + 8, 2) != le(end + 10, 2))
        return damaged(why, "a zip archive on several disks");
    std::uint64_t entries = le(end + 10, 2), dir_size = le(end + 12, 4), dir_at = le(end + 16, 4);
    std::uint64_t dir_end = end_at;
    const bool all_ones = entries == 0xFFFF || dir_size == UINT32_MAX || dir_at == UINT32_MAX;
    // zip64's end record and its locator stand before the end record wherever
    // a tool wrote them, needed or not (zip writes them for what it read from
    // standard input); the directory then ends where that record starts.
    char loc[kZip64Locator];
    const bool located = end_at >= kZip64Locator &&
                         b.read(b.context, end_at - kZip64Locator, loc, sizeof loc) &&
                         signature(loc, 6, 7);
    if (!located && all_ones) return damaged(why, "a zip64 archive without its locator");
    if (located) {
        char z[kZip64End];
        dir_end = le(loc + 8, 8);
        if (dir_end > end_at - kZip64Locator || end_at - kZip64Locator - dir_end < kZip64End ||
            !b.read(b.context, dir_end, z, sizeof z) || !signature(z, 6, 6) ||
            end_at - kZip64Locator - dir_end - 12 != le(z + 4, 8))
            return damaged(why, "a zip64 archive whose end record is damaged");
        if (le(loc + 4, 4) != 0 || le(loc + 16, 4) > 1 || le(z + 16, 4) != 0 ||
            le(z + 20, 4) != 0 || le(z + 24, 8) != le(z + 32, 8))
            return damaged(why, "a zip archive on several disks");
        // The 32-bit record's values, where it has them, are zip64's.
        const std::uint64_t entries64 = le(z + 32, 8), size64 = le(z + 40, 8), at64 = le(z + 48, 8);
        if ((entries != 0xFFFF && entries != entries64) ||
            (dir_size != UINT32_MAX && dir_size != size64) ||
            (dir_at != UINT32_MAX && dir_at != at64))
            return damaged(why, "a zip archive whose end records disagree");
        entries = entries64;
        dir_size = size64;
        dir_at = at64;
    }
    if (dir_at > dir_end || dir_end - dir_at != dir_size)
        return damaged(why, "the zip directory is not where its end record says: bytes, or another "
                            "archive, before it");
    if (dir_size > kMostZipDirectory) {
        why = "a zip directory of over 1 MiB";
        return ZipLayout::unreadable;
    }
    std::string dir(static_cast<std::size_t>(dir_size), '\0');
    if (!b.read(b.context, dir_at, dir.data(), dir.size()))
        return damaged(why, "a zip directory that cannot be read");
    // The records, in the order of the entries they describe, which follow
    // one another from the archive's first byte up to the directory.
    std::size_t at = 0;
    std::uint64_t next = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        Record r;
        if (!read_record(dir, at, r)) return damaged(why, "a zip directory that is damaged");
        if (r.local != next) return damaged(why, "bytes between a zip archive's entries");
        std::uint64_t data_at = 0;
        if (!check_entry(b, r, dir_at, data_at, next, why)) return ZipLayout::damaged;
        const Kind kind = kind_of(r);
        held.other |= kind == Kind::other;
        if (kind == Kind::file) {
            ++held.files;
            held.file = ZipFile{data_at, r.compressed, r.size, r.crc, r.method, r.flags};
        }
    }
    if (at != dir.size()) return damaged(why, "a zip directory that holds more than its records");
    if (next != dir_at)
        return damaged(why, "bytes between a zip archive's entries and its directory");
    return ZipLayout::holds;
}

} // namespace

ZipLayout check_zip_layout(const ZipBytes& b, std::uint64_t total, std::string& why,
                           ZipFile& file) {
    Contents held;
    if (const ZipLayout layout = check_layout(b, total, why, held); layout != ZipLayout::holds)
        return layout;
    file = held.file;
    // What it holds, as its directory says, whichever way it is read.
    if (held.other)
        why = "a zip archive that holds an entry that is neither a file nor a directory";
    else if (held.files == 0)
        why = "a zip archive that holds no file";
    else if (held.files > 1)
        why = "a zip archive that holds more than one file";
    else
        return ZipLayout::holds;
    return ZipLayout::refused;
}

} // namespace orvdex
