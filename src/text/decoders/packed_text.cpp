#include "text/decoders/packed_text.h"

namespace orvdex {

PackedText::~PackedText() {
    if (state_ != nullptr) decoder_->close(state_);
}

bool PackedText::open(const FormatRow& row, const RawInput& raw) {
    if (row.decoder == nullptr) {
        d_.fail_with(refusal(row));
        return false;
    }
    decoder_ = &row.decoder();
    d_.in().start(raw);
    return decoder_->open(d_, state_);
}

long PackedText::read(char* to, std::size_t n) {
    if (d_.failed()) return -1;
    if (d_.finished()) return 0;
    const std::size_t got = decoder_->read(d_, state_, to, n);
    if (got > 0) return static_cast<long>(got);
    return d_.failed() ? -1 : 0;
}

} // namespace orvdex
