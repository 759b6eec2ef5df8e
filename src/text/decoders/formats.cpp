#include "text/decoders/formats.h"

#include <cstring>
#include <string_view>

namespace orvdex {

namespace {

using namespace std::string_view_literals;

bool starts(const char* head, std::size_t n, std::string_view magic) {
    return n >= magic.size() && std::memcmp(head, magic.data(), magic.size()) == 0;
}

bool gzip_magic(const char* h, std::size_t n) {
    return starts(h, n, "\x1f\x8b\x08"sv);
}

bool compress_magic(const char* h, std::size_t n) {
    return starts(h, n, "\x1f\x9d"sv);
}

// "BZh", the block size, then a block's or the end of the stream's magic.
bool bzip2_magic(const char* h, std::size_t n) {
    return n >= 10 && starts(h, n, "BZh"sv) && h[3] >= '1' && h[3] <= '9' &&
           (starts(h + 4, n - 4, "\x31\x41\x59\x26\x53\x59"sv) ||
            starts(h + 4, n - 4, "\x17\x72\x45\x38\x50\x90"sv));
}

bool xz_magic(const char* h, std::size_t n) {
    return starts(h, n,
                  "\xfd"
                  "7zXZ\0"sv);
}

// A frame's magic, or a skippable frame's (0x184D2A50 to 0x184D2A5F, little
// endian) and its length, as pzstd writes first.
bool zstd_magic(const char* h, std::size_t n) {
    const auto first = static_cast<unsigned char>(h[0]);
    return starts(h, n, "\x28\xb5\x2f\xfd"sv) ||
           (n >= 8 && (first & 0xf0u) == 0x50 && starts(h + 1, n - 1, "\x2a\x4d\x18"sv));
}

// A file's entry, or the end record alone (an archive of nothing).
bool zip_magic(const char* h, std::size_t n) {
    return starts(h, n, "PK\x03\x04"sv) || starts(h, n, "PK\x05\x06"sv);
}

// Whether the build reads the format of this name: it lists them all, as
// " gzip bzip2 ... ".
constexpr std::string_view kBuilt = ORVDEX_FORMATS;
constexpr bool built(std::string_view name) {
    for (std::size_t at = kBuilt.find(name); at != std::string_view::npos;
         at = kBuilt.find(name, at + 1))
        if (kBuilt[at - 1] == ' ' && kBuilt[at + name.size()] == ' ') return true;
    return false;
}

// The decoder of a format the build reads; the rest have none, and no code.
template <bool reads, typename State> constexpr DecoderOf decoder_if() {
    if constexpr (reads)
        return &decoder_of<State>;
    else
        return nullptr;
}

} // namespace

// Each row names its format's state, which its own file defines.
constexpr FormatRow kFormats[] = {
    {"gzip", "a", gzip_magic, decoder_if<built("gzip"), struct GzipState>()},
    {"compress (.Z)", "a", compress_magic, decoder_if<built("compress"), struct CompressState>()},
    {"bzip2", "a", bzip2_magic, decoder_if<built("bzip2"), struct Bzip2State>(), true},
    {"xz", "an", xz_magic, decoder_if<built("xz"), struct XzState>(), true},
    {"zstd", "a", zstd_magic, decoder_if<built("zstd"), struct ZstdState>()},
    {"zip", "a", zip_magic, decoder_if<built("zip"), struct ZipState>(), false, true},
};

const FormatRow* format_of(const char* head, std::size_t n) {
    for (const FormatRow& row : kFormats)
        if (row.matches(head, n)) return &row;
    return nullptr;
}

namespace {

// A tar archive's first header, whole: its magic, and its checksum, the sum
// of its bytes with the checksum's own eight taken as blanks, in octal.
bool tar_header(const char* h, std::size_t n) {
    if (n < kTextHead || !starts(h + 257, n - 257, "ustar"sv)) return false;
    unsigned long sum = 0;
    for (std::size_t i = 0; i < kTextHead; ++i)
        sum += i >= 148 && i < 156 ? ' ' : static_cast<unsigned char>(h[i]);
    unsigned long stated = 0;
    std::size_t i = 148;
    while (i < 156 && h[i] == ' ')
        ++i;
    const std::size_t digits = i;
    for (; i < 156 && h[i] >= '0' && h[i] <= '7'; ++i)
        stated = stated * 8 + static_cast<unsigned long>(h[i] - '0');
    return i > digits && (i == 156 || h[i] == '\0' || h[i] == ' ') && stated == sum;
}

} // namespace

std::string archive_within(const FormatRow& row, const char* head, std::size_t n) {
    std::string what;
    if (tar_header(head, n))
        what = "a tar archive";
    else if (const FormatRow* inner = format_of(head, n))
        what = std::string(inner->article) + " " + inner->name + " copy";
    else
        return what;
    return std::string(row.article) + " " + row.name + " copy of " + what +
           ", not of a text: unpack it first";
}

std::string refusal(const FormatRow& row) {
    std::string readable;
    for (const FormatRow& r : kFormats) {
        if (r.decoder == nullptr) continue;
        if (!readable.empty()) readable += ", ";
        readable += r.name;
    }
    return std::string(row.article) + " " + row.name +
           " copy, which this build cannot read: it reads " + readable + " only";
}

} // namespace orvdex
