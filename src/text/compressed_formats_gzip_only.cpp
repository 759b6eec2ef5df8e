// For a build with no library for the formats other than gzip: a copy in one
// of them is refused by its name, so that it never reads as a missing file or
// as damaged data.
#include "text/compressed_state.h"

namespace orvdex {

namespace {

const char* format_name(Packing p) {
    switch (p) {
    case Packing::bzip2: return "bzip2";
    case Packing::xz: return "xz";
    case Packing::zstd: return "zstd";
    case Packing::compress: return "compress (.Z)";
    default: return "zip";
    }
}

} // namespace

bool open_other_format(CompressedSource& s) {
    fail_with(s, std::string("a ") + format_name(s.packing) +
                     " copy, which this build cannot read: it reads gzip only");
    return false;
}

std::size_t read_other_format(CompressedSource& s, char*, std::size_t) {
    fail_with(s, "not a gzip copy");
    return 0;
}

void close_other_format(CompressedSource&) {}

} // namespace orvdex
