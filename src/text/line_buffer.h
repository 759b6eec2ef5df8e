// One text's bytes, read in order into one buffer, for a reader that cuts
// lines from it. The buffer owns its bytes and positions and nothing else:
// what a line is, and what is done with it, is its reader's.
#pragma once

#include "text/byte_source.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvdex {

// 256 KiB: a block is still in the core's cache when the line filter reads it.
inline constexpr std::size_t kReadBlock = std::size_t{1} << 18;

// The positions, offsets into data(), always in this order:
//
//   pos <= lines_end <= end
//
// [pos, lines_end) holds complete lines not yet consumed, [lines_end, end)
// the unfinished line after them; offset_of(p) is the text's offset of
// position p. A read lands at the same place in a page as its offset in the
// file: the unfinished line moves in front of it. Only these member functions
// move the positions, and every fill may move the bytes.
class LineBuffer {
  public:
    LineBuffer() = default;
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

    // Empty, the next read from `offset` (a line start).
    void reset(std::uint64_t offset);

    // Once every complete line is consumed (pos == lines_end): moves the
    // unfinished line in front of the read area and reads the next block
    // behind it. The bytes read, 0 at the end, -1 when reading failed.
    long fill(ByteSource& source);

    char* data() { return buf_; }
    const char* data() const { return buf_; }
    std::size_t pos() const { return pos_; }
    std::size_t lines_end() const { return lines_end_; }
    std::size_t end() const { return end_; }
    std::uint64_t offset_of(std::size_t p) const { return end_off_ - (end_ - p); }
    std::uint64_t end_offset() const { return end_off_; }

    // The bytes before p are consumed (p <= lines_end, or <= end at the last line).
    void consume_to(std::size_t p) { pos_ = p; }
    // Nothing from p on is text: everything up to there is consumed too.
    void cut(std::size_t p) { pos_ = lines_end_ = end_ = p; }
    // The text ends at p, inside the first line not consumed, which is now
    // its unfinished last line.
    void end_inside_first(std::size_t p) {
        lines_end_ = pos_;
        end_ = p;
    }
    // The unfinished line, cleaned in place by its reader, now ends at `end`.
    void shorten_to(std::size_t end) { end_ = end; }
    // `gap` bytes at `at`, among the complete lines, are gone (a line cleaned
    // in place): what follows moves up behind it.
    void close_gap(std::size_t at, std::size_t gap);

    // A block's room of the buffer's memory, for reading what is no longer
    // wanted (the rest of a compressed copy, once the run is over).
    char* spare_block(std::size_t& size);

  private:
    std::unique_ptr<char[]> memory_;
    char* buf_ = nullptr; // page-aligned, inside memory_
    std::size_t pos_ = 0, lines_end_ = 0, end_ = 0;
    std::uint64_t end_off_ = 0;
};

} // namespace orvdex
