// The sequential reading of a text: its bytes read in order into one buffer,
// lines handed out as views into it with the DOS text rules applied.
#pragma once

#include "text/compressed_source.h"
#include "text/line_filter.h"
#include "text/text_line.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvdex {

// Where a text's bytes come from.
struct TextSource {
    int fd = -1;
    const char* path = "";      // for messages
    bool positioned = false;    // pread at an offset (regular files); otherwise read(2)
    CompressedSourcePtr packed; // a compressed copy: the text comes from here
    std::string failure;        // why reading failed, when errno cannot say (a damaged copy)
};

// `boundary`: the next line starts at the stop offset.
enum class SeqStatus { line, end, failed, boundary };

// The buffer's positions, offsets into it, always in this order:
//
//   look_from, clean_to <= pos <= lines_end <= end
//
// [pos, lines_end) holds complete lines not yet handed out, [lines_end, end)
// the unfinished line after them, whose first tail_clean bytes are already
// cleaned. pos_off and end_off are the file offsets of pos and end. Lines
// before clean_to need no cleaning; passed lines from look_from on have not
// been searched for a kept line yet. A read lands at the same place in a page
// as its offset in the file: the unfinished line moves in front of it. Only
// these member functions move the positions.
class LineBuffer {
  public:
    LineBuffer() = default;
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

    // Reads `source` from `offset` on, a line start, forgetting what was read;
    // a line carried from before stays carried.
    void restart(TextSource& source, std::uint64_t offset);
    void restart(std::uint64_t offset) { restart(*source_, offset); }
    // Bytes of the text already read from the source, before what it reads next.
    void put_first(const char* bytes, std::size_t n);
    // The source failed before its first line, with errno `error`.
    void fail(int error);

    // The next line; with a filter, the next that may hold what it asks for.
    // Stops before a line that starts at the stop offset or later.
    SeqStatus next(const LineFilter* filter, TextLine& line);
    // The next line, each looked at whole: no filter.
    SeqStatus next_plain(TextLine& line);

    void set_stop(std::uint64_t offset) { stop_off_ = offset; }
    void clear_stop() { stop_off_ = UINT64_MAX; }
    bool has_stop() const { return stop_off_ != UINT64_MAX; }
    std::uint64_t offset() const { return pos_off_; } // of the next line
    bool input_done() const { return input_done_; }   // the end, a read error or a Ctrl-Z was met
    bool read_failed() const { return read_error_ != 0; }

    // Kept lines: the last one the filter keeps among the lines passed before
    // the next one is carried; carry_into gives a line handed out the one
    // found just before it, else the carried one, and carries nothing further.
    void keep_passed(const LineFilter* filter);
    void carry(std::string_view kept);
    void drop_carried() { has_kept_ = false; }
    void forget_carried();
    void carry_into(bool found, std::string_view kept, TextLine& line);

    // A block's room of the buffer's memory, for reading what is no longer
    // wanted (the rest of a compressed copy, once the run is over).
    char* spare_block(std::size_t& size);

  private:
    SeqStatus line_too_long();
    bool clean_tail();
    bool check_long_first_line(std::size_t newline);
    bool refill(const LineFilter* f);
    SeqStatus hand_out(std::size_t start, std::size_t stop, TextLine& line, bool clean);
    SeqStatus at_end(const LineFilter* f, TextLine& line);
    std::size_t stop_limit(bool& at_stop) const;
    bool last_kept(const LineFilter* f, std::size_t upto, std::string_view& kept) const;
    void keep_passed_to(const LineFilter* f, std::size_t upto);
    void attach_kept(const LineFilter* f, std::size_t start, TextLine& line);
    std::uint64_t offset_of(std::size_t p) const { return end_off_ - (end_ - p); }

    TextSource* source_ = nullptr;
    std::unique_ptr<char[]> memory_;
    char* buf_ = nullptr; // page-aligned, inside memory_
    std::size_t pos_ = 0, lines_end_ = 0, end_ = 0;
    std::size_t tail_clean_ = 0, clean_to_ = 0, look_from_ = 0;
    std::uint64_t pos_off_ = 0, end_off_ = 0;
    std::uint64_t stop_off_ = UINT64_MAX; // hand out no line that starts here or later
    int read_error_ = 0;                  // errno of the read that failed
    bool input_done_ = false;
    bool has_kept_ = false;
    std::string kept_; // a kept line from a stretch no longer in the buffer
};

} // namespace orvdex
