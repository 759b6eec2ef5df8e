// orvdex's line filter alone, as scan_floor --compute measures the bare pair
// scan: the first 256 KiB of a listing, which stays in L2, searched over and
// over with the filter a search of WORD uses, at the run's widest width (or
// ORVDEX_FORCE_WIDTH), until MIB MiB are searched. Prints the places found.
//
//   filter_compute LISTING WORD MIB
//
// Built by bench/run.sh against the Release build's orvdex_core.
#include "lookup/listing_format.h"
#include "text/filter/line_filter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: filter_compute LISTING WORD MIB\n");
        return 2;
    }
    constexpr std::size_t kBlock = 256 << 10;
    std::vector<char> block(kBlock + 64, '\0');
    std::ifstream in(argv[1], std::ios::binary);
    if (!in.read(block.data(), kBlock)) {
        std::fprintf(stderr, "%s: shorter than 256 KiB\n", argv[1]);
        return 1;
    }
    if (!orvdex::select_filter_width()) return 1;
    const orvdex::LineFilter f = orvdex::listing_filter(argv[2]);
    const std::uint64_t rounds = (std::strtoull(argv[3], nullptr, 10) << 20) / kBlock;
    std::uint64_t found = 0;
    for (std::uint64_t r = 0; r < rounds; ++r) {
        // Each place found is a line looked at: the search goes on after its end.
        for (std::size_t q = 0; q < kBlock;) {
            const std::size_t at = orvdex::find_candidate(block.data(), q, kBlock, f, false);
            if (at >= kBlock) break;
            ++found;
            const void* nl = std::memchr(block.data() + at, '\n', kBlock - at);
            q = nl != nullptr
                    ? static_cast<std::size_t>(static_cast<const char*>(nl) - block.data()) + 1
                    : kBlock;
        }
    }
    std::printf("%llu\n", static_cast<unsigned long long>(found));
    return 0;
}
