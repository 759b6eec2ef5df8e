// A compressed copy unpacks to the same bytes before its fault, and the same
// fault, however its packed bytes arrive: whole blocks from a file, or a few
// at a time from a pipe whose writer is slow.
#include "text/decoders/formats.h"
#include "text/decoders/packed_text.h"

#include <gtest/gtest.h>
#include <string>
#include <zstd.h>

namespace {

struct Pieces {
    std::string bytes;
    std::size_t piece; // the most one read gives
    std::size_t at = 0;
};

long read_pieces(void* context, char* to, std::size_t n, std::uint64_t) {
    auto& p = *static_cast<Pieces*>(context);
    const std::size_t k = std::min({n, p.piece, p.bytes.size() - p.at});
    p.bytes.copy(to, k, p.at);
    p.at += k;
    return static_cast<long>(k);
}

// What the copy unpacks to, in reads of 64 KiB, and its fault.
std::string unpacked(const std::string& copy, std::size_t piece) {
    Pieces p{copy, piece};
    const orvdex::FormatRow* row = orvdex::format_of(copy.data(), copy.size());
    EXPECT_NE(row, nullptr);
    orvdex::PackedText text;
    const orvdex::RawInput raw{
        read_pieces, &p, false, 0, 0, std::string_view(copy).substr(0, orvdex::kMagicBytes)};
    std::string out;
    if (!text.open(*row, raw)) return "refused: " + text.error();
    std::string block(65536, '\0');
    long got;
    while ((got = text.read(block.data(), block.size())) > 0)
        out.append(block, 0, static_cast<std::size_t>(got));
    return out + (got < 0 ? "\nfailed: " + text.error() : "\nend");
}

TEST(PackedPieces, AFaultComesAtTheSamePlaceHoweverTheBytesArrive) {
    std::string lines;
    for (int i = 0; lines.size() < 200000; ++i)
        lines += "-rw-r--r--   1 orvel       1234 Jan  2  1996 file" + std::to_string(i) + ".zip\n";
    std::string frame(ZSTD_compressBound(lines.size()), '\0');
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    frame.resize(ZSTD_compress2(cctx, frame.data(), frame.size(), lines.data(), lines.size()));
    ZSTD_freeCCtx(cctx);
    std::string bad = frame;
    bad[bad.size() - 2] ^= 0x10; // its checksum
    for (const std::string& copy : {frame, bad}) {
        const std::string whole = unpacked(copy, 65536);
        EXPECT_TRUE(whole.ends_with(copy == frame ? "\nend" : "checksum)")) << whole.substr(0, 200);
        for (const std::size_t piece : {1, 7, 4096, 30000})
            EXPECT_EQ(unpacked(copy, piece), whole) << piece;
    }
}

} // namespace
