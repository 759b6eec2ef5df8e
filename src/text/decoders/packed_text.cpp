/*
 * Unpacks the text's first bytes at opening, to refuse a text that is itself an archive, then
 * hands those out before reading on from the decoder.
 */
#include "text/decoders/packed_text.h"

#include <algorithm>
#include <cstring>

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
    if (!decoder_->open(d_, state_)) return false;
    long got;
    // One unpack may give less than asked, so this repeats until the head is full, the text ends
    // or a fault stops it.
    while (head_len_ < kTextHead && (got = unpack(head_ + head_len_, kTextHead - head_len_)) > 0)
        head_len_ += static_cast<std::size_t>(got);
    // A fault before any text is known now; after some, it comes after that
    // text, as in any other file.
    if (d_.failed() && head_len_ == 0) return false;
    const std::string within = archive_within(row, head_, head_len_);
    if (within.empty()) return true;
    // A fault after the first bytes may already be recorded; the refusal replaces it.
    d_.clear_failure();
    d_.fail_with(within);
    return false;
}

long PackedText::unpack(char* to, std::size_t n) {
    if (d_.failed()) return -1;
    if (d_.finished()) return 0;
    const std::size_t got = decoder_->read(d_, state_, to, n);
    if (got > 0) return static_cast<long>(got);
    return d_.failed() ? -1 : 0;
}

long PackedText::read(char* to, std::size_t n) {
    if (head_pos_ == head_len_) return unpack(to, n);
    // With 10 head bytes, 6 already read, and n = 8, this gives 4; the next call unpacks.
    const std::size_t k = std::min(n, head_len_ - head_pos_);
    std::memcpy(to, head_ + head_pos_, k);
    head_pos_ += k;
    return static_cast<long>(k);
}

} // namespace orvdex
