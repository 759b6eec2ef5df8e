/*
 * Builds zip archives in memory, byte by byte. One pass over the members grows two strings side by
 * side, the local entries and the central directory, so both headers of an entry take the same CRC
 * and sizes. The directory and the end record are then appended, with offsets counted from the
 * archive's first byte.
 */
#include "zip_maker.h"

namespace e2e {

namespace {

std::uint32_t crc32_of(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        // Without the cast, a negative char would sign-extend and flip the upper 24 bits too.
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Low byte first, and bytes above the count are dropped: 10 in 2 bytes gives 0A 00.
void put(std::string& to, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        to += static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

std::string stored_zip(const std::vector<ZipMember>& members, const std::string& comment) {
    std::string zip, dir;
    for (const ZipMember& m : members) {
        const std::uint32_t crc = crc32_of(m.data) ^ m.crc_flip;
        // A negative change wraps in 64 bits to the right sum: 100 bytes with -1 give 99.
        const std::uint64_t size = m.data.size() + static_cast<std::uint64_t>(m.grown);
        // Taken before the header is appended, as the directory record must point at its
        // signature.
        const std::size_t local = zip.size();
        zip += "PK\x03\x04";
        put(zip, 10, 2); // version needed
        put(zip, m.flags, 2);
        put(zip, m.method, 2);
        put(zip, 0, 4); // time and date
        put(zip, crc, 4);
        put(zip, m.data.size(), 4);
        put(zip, size, 4);
        put(zip, m.name.size(), 2);
        put(zip, m.local_extra.size(), 2);
        zip += m.name + m.local_extra + m.data;
        dir += "PK\x01\x02";
        put(dir, m.made_by, 2);
        put(dir, 10, 2);
        put(dir, m.flags, 2);
        put(dir, m.method, 2);
        put(dir, 0, 4);
        put(dir, crc, 4);
        put(dir, m.data.size(), 4);
        put(dir, size, 4);
        put(dir, m.name.size(), 2);
        put(dir, m.central_extra.size(), 2);
        put(dir, 0, 2); // comment
        put(dir, 0, 2); // disk
        put(dir, 0, 2); // internal attributes
        put(dir, m.attributes, 4);
        put(dir, local, 4);
        dir += m.name + m.central_extra;
    }
    const std::size_t dir_at = zip.size();
    zip += dir + "PK\x05\x06";
    put(zip, 0, 4);
    put(zip, members.size(), 2);
    put(zip, members.size(), 2);
    put(zip, dir.size(), 4);
    put(zip, dir_at, 4);
    put(zip, comment.size(), 2);
    return zip + comment;
}

ZipMember zip_file(const std::string& name, const std::string& data) {
    ZipMember m;
    m.name = name;
    m.data = data;
    return m;
}

ZipMember dos_directory(const std::string& name) {
    ZipMember m = zip_file(name, "");
    m.made_by = 0x0014;
    m.attributes = 0x10;
    return m;
}

ZipMember unix_directory(const std::string& name) {
    ZipMember m = zip_file(name, "");
    // The mode stands in the upper 16 bits: octal 040755 is 0x41ED, giving 0x41ED0000.
    m.attributes = 040755u << 16;
    return m;
}

} // namespace e2e
