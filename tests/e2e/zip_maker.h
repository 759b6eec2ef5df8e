// Zip archives made by a test, with every field in its hands: stored entries
// one after another, then the central directory and the end record, as a
// plain zip tool writes them; what a test changes it changes in the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct ZipMember {
    std::string name, data;
    std::string local_extra;        // the extra field of its local header alone
    std::string central_extra;      // and of its directory record alone
    std::uint16_t made_by = 0x031e; // Unix; 0 is MS-DOS
    std::uint32_t attributes = 0100644u << 16;
    // As both its headers say: its method (its data then stands as given,
    // of the same size unpacked), its flags, its CRC-32's bits changed and
    // its size unpacked changed by `grown`.
    std::uint16_t method = 0, flags = 0;
    std::uint32_t crc_flip = 0;
    long grown = 0;
};

// The archive of these members, with `comment` after its end record.
std::string stored_zip(const std::vector<ZipMember>& members, const std::string& comment = "");

// A regular file's entry.
ZipMember zip_file(const std::string& name, const std::string& data);

// A directory's entry: by its MS-DOS attribute, or by its Unix mode, with no
// "/" at the end of its name.
ZipMember dos_directory(const std::string& name);
ZipMember unix_directory(const std::string& name);

} // namespace e2e
