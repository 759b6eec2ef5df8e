// For a build with no library for the formats other than gzip (Windows): each
// of them is refused by name (formats.h), so that a copy in one never reads
// as a missing file or as damaged data.
#include "text/decoders/decoder.h"

namespace orvdex {

const Decoder kBzip2Decoder{};
const Decoder kXzDecoder{};
const Decoder kZstdDecoder{};
const Decoder kCompressDecoder{};
const Decoder kZipDecoder{};

} // namespace orvdex
