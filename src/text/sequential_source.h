// The reading of a text in order: lines cut from a LineBuffer with the DOS
// text rules applied, and with a filter, only those that may hold what it
// asks for, each kept line before the line it precedes.
#pragma once

#include "text/byte_source.h"
#include "text/filter/line_filter.h"
#include "text/line_buffer.h"
#include "text/reader_tuning.h"
#include "text/text_item.h"

#include <cstddef>
#include <cstdint>

namespace orvdex {

// `boundary`: the next line starts at the stop offset.
enum class SeqStatus { item, end, failed, boundary };

class SequentialSource {
  public:
    SequentialSource() = default;
    SequentialSource(const SequentialSource&) = delete;
    SequentialSource& operator=(const SequentialSource&) = delete;

    // Reads `source` (which must outlive it) from its start. With a filter
    // (nullptr, or an empty needle: every line), hands out only the lines
    // that may hold what it asks for, but the first `every_first` lines
    // whatever it asks; as `tuning` says (plain: every line, each looked at whole).
    void start(ByteSource& source, const LineFilter* filter, std::size_t every_first,
               const ReaderTuning& tuning);
    // Reads on from `offset`, a line start, forgetting what was read.
    void restart(std::uint64_t offset);

    // The next item; stops before a line that starts at the stop offset or later.
    SeqStatus next(TextItem& item);

    void set_stop(std::uint64_t offset) { stop_off_ = offset; }
    void clear_stop() { stop_off_ = UINT64_MAX; }
    bool has_stop() const { return stop_off_ != UINT64_MAX; }
    // Whether lines are passed over now: the first lines are handed out.
    bool filtering() const { return filtering_ && every_first_ == 0; }
    std::uint64_t offset() const { return pos_off_; } // of the next line
    bool input_done() const { return input_done_; }   // the end, a failure or a Ctrl-Z was met
    // The kept line among the lines passed before the next one, if any.
    bool kept_before_next(TextItem& item) { return kept_before(buf_.pos(), item); }

    char* spare_block(std::size_t& size) { return buf_.spare_block(size); }

  private:
    SeqStatus next_every(TextItem& item);
    SeqStatus next_plain(TextItem& item);
    SeqStatus line_too_long();
    bool clean_tail();
    bool check_long_first_line(std::size_t newline);
    bool refill();
    SeqStatus hand_out(std::size_t start, std::size_t stop, TextItem& item, bool clean);
    SeqStatus at_end(TextItem& item);
    SeqStatus last_line(TextItem& item);
    std::size_t stop_limit(bool& at_stop) const;
    bool kept_before(std::size_t upto, TextItem& item);

    ByteSource* source_ = nullptr;
    LineBuffer buf_;
    LineFilter filter_;
    bool filtering_ = false;
    bool plain_ = false;
    bool line_by_line_ = false;
    std::size_t every_first_ = 0; // lines still to hand out whatever the filter asks
    // In the buffer: the unfinished line's bytes from pos already cleaned;
    // lines before clean_to need no cleaning; passed lines from look_from on
    // have not been searched for a kept line yet.
    std::size_t tail_clean_ = 0, clean_to_ = 0, look_from_ = 0;
    std::uint64_t pos_off_ = 0;
    std::uint64_t stop_off_ = UINT64_MAX; // hand out no line that starts here or later
    bool input_done_ = false;
    bool read_failed_ = false; // a read failed before the text ended
    // A line found, whose kept line was handed out first.
    enum class Pending { none, line, last } pending_ = Pending::none;
    std::size_t pending_start_ = 0, pending_stop_ = 0;
};

} // namespace orvdex
