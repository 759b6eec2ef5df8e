// The layout a zip archive must have: its entries one after another from its
// first byte, each a local header, its data and its data descriptor; then its
// central directory, whose records agree with the local headers; then zip64's
// end record and locator, where it has them, and its end record, which ends
// at the archive's last byte. Bytes before it, between its parts or after it,
// a second archive, a directory cut short or changed: each fails. The check
// reads the archive's bytes through `read`, and only its headers, its
// directory and its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvdex {

struct ZipBytes {
    // Copies n bytes of the archive from offset `at` to `to`; false when they
    // cannot be had.
    bool (*read)(void* context, std::uint64_t at, char* to, std::size_t n) = nullptr;
    void* context = nullptr;
};

// The archive's one file, as its checked directory gives it: where its
// packed bytes stand and how many, how they are packed, and what they must
// unpack to.
struct ZipFile {
    std::uint64_t data_at = 0; // the packed bytes' offset in the archive
    std::uint64_t packed = 0;
    std::uint64_t size = 0; // unpacked
    std::uint32_t crc = 0;  // the unpacked bytes' CRC-32
    std::uint16_t method = 0, flags = 0;
};

// Whether the archive of `total` bytes has the layout: `damaged` when it
// does not; `refused` when it does but holds other than one file (beside
// any directories); `unreadable` when it is too large to check. `why`
// tells, when not `holds`; `file`, when it holds, is its file. What an entry
// is (a file, a directory, or neither) is its directory record's to say.
enum class ZipLayout { holds, damaged, refused, unreadable };
ZipLayout check_zip_layout(const ZipBytes& bytes, std::uint64_t total, std::string& why,
                           ZipFile& file);

// The most of a directory checked: a larger one (over some 20,000 entries)
// is refused.
inline constexpr std::size_t kMostZipDirectory = std::size_t{1} << 20;

} // namespace orvdex
