#include "text/line_buffer.h"

#include "platform/memory.h"
#include "text/text_rules.h"

#include <cstring>

namespace orvdex {

namespace {

// The unfinished line moves in front of the read area, so that every read lands
// at the same place in a page as its offset in the file: at a page boundary for
// all reads of a file but the first from an odd offset. The kernel copies slowly
// into a destination a few bytes past a page boundary.
std::size_t tail_room() {
    return kMaxLine + 2 * page_size();
}

} // namespace

void LineBuffer::reset(std::uint64_t offset) {
    if (!memory_) {
        // Not zeroed: pages the file never reaches stay untouched.
        const std::size_t page = page_size();
        memory_ = std::make_unique_for_overwrite<char[]>(tail_room() + kReadBlock + page);
        const auto addr = reinterpret_cast<std::uintptr_t>(memory_.get());
        buf_ = memory_.get() + ((page - addr % page) % page);
    }
    pos_ = lines_end_ = end_ = tail_room();
    end_off_ = offset;
}

long LineBuffer::fill(ByteSource& source) {
    const std::size_t tail = end_ - pos_;
    const std::size_t in_page = static_cast<std::size_t>(end_off_ % page_size());
    const std::size_t at = tail_room() + in_page;
    if (pos_ != at - tail) std::memmove(buf_ + at - tail, buf_ + pos_, tail);
    pos_ = lines_end_ = at - tail;
    end_ = at;
    const long got = source.read(buf_ + at, kReadBlock - in_page, end_off_);
    if (got <= 0) return got;
    const std::size_t n = static_cast<std::size_t>(got);
    end_ += n;
    end_off_ += n;
    if (const char* last_nl = find_last_byte(buf_ + at, '\n', n))
        lines_end_ = static_cast<std::size_t>(last_nl - buf_) + 1;
    return got;
}

void LineBuffer::close_gap(std::size_t at, std::size_t gap) {
    std::memmove(buf_ + at, buf_ + at + gap, end_ - at - gap);
    end_ -= gap;
    lines_end_ -= gap;
}

char* LineBuffer::spare_block(std::size_t& size) {
    size = kReadBlock;
    return buf_;
}

} // namespace orvdex
