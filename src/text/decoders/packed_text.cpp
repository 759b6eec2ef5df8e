/*
 * Runs the decoder that a format's row names, and turns its outcome into a byte count, 0 or -1.
 */
#include "text/decoders/packed_text.h"

namespace orvdex {

PackedText::~PackedText() {
    if (state_ != nullptr) decoder_->close(state_);
}

bool PackedText::open(const FormatRow& row, int fd, bool positioned, std::uint64_t offset,
                      std::uint64_t size, std::string head, std::string_view first) {
    decoder_ = row.decoder;
    if (decoder_->open == nullptr) {
        d_.fail_with(refusal(row));
        return false;
    }
    d_.in().start(fd, positioned, offset, size, std::move(head), first);
    return decoder_->open(d_, state_);
}

long PackedText::read(char* to, std::size_t n) {
    if (d_.failed()) return -1;
    if (d_.finished()) return 0;
    const std::size_t got = decoder_->read(d_, state_, to, n);
    // Bytes made before a fault go out first; the failure stays in d_, so the next call returns
    // -1.
    if (got > 0) return static_cast<long>(got);
    return d_.failed() ? -1 : 0;
}

} // namespace orvdex
