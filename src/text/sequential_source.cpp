#include "text/sequential_source.h"

#include "text/text_rules.h"

#include <cstring>
#include <string>

namespace orvdex {

namespace {

const LineFilter& text_rules_only() {
    static const LineFilter f = make_line_filter({});
    return f;
}

std::size_t newline_at(const char* d, std::size_t from, std::size_t to) {
    return static_cast<std::size_t>(
        static_cast<const char*>(std::memchr(d + from, '\n', to - from)) - d);
}

} // namespace

void SequentialSource::start(ByteSource& source, const LineFilter* filter, std::size_t every_first,
                             const ReaderTuning& tuning) {
    source_ = &source;
    filtering_ = filter != nullptr && !filter->needle.empty();
    if (filtering_) filter_ = *filter;
    every_first_ = every_first;
    plain_ = tuning.plain;
    line_by_line_ = tuning.line_by_line;
    clear_stop();
    restart(source.start());
}

void SequentialSource::restart(std::uint64_t offset) {
    buf_.reset(offset);
    look_from_ = clean_to_ = buf_.pos();
    tail_clean_ = 0;
    pos_off_ = offset;
    input_done_ = read_failed_ = false;
    pending_ = Pending::none;
}

SeqStatus SequentialSource::line_too_long() {
    // The limit as text: %zu is not in every C runtime's printf.
    source_->fail("a line is longer than " + std::to_string(kMaxLine) + " bytes");
    buf_.cut(buf_.end());
    input_done_ = true;
    return SeqStatus::failed;
}

// The unfinished line from where it is not clean yet; false when a Ctrl-Z ended it.
bool SequentialSource::clean_tail() {
    char* d = buf_.data();
    const std::size_t pos = buf_.pos();
    std::size_t from = pos + tail_clean_;
    if (from > pos && d[from - 1] == '\r') --from; // kept for a newline that did not come
    bool z;
    const std::size_t end = from + clean_unfinished(d + from, buf_.end() - from, z);
    buf_.shorten_to(end);
    tail_clean_ = end - pos;
    if (z) input_done_ = true;
    return !z;
}

// The line at pos is longer than a line may be before the text rules: apply
// them to it now, and move the rest of the buffer up behind it.
bool SequentialSource::check_long_first_line(std::size_t newline) {
    const std::size_t pos = buf_.pos();
    bool z;
    const std::size_t len = clean_line(buf_.data() + pos, newline - pos, z);
    if (z) { // the text ends inside this line, which is the last
        buf_.end_inside_first(pos + len);
        input_done_ = true;
        return len <= kMaxLine;
    }
    if (len > kMaxLine) return false;
    buf_.close_gap(pos + len, newline - pos - len);
    return true;
}

// Reads the next block behind the unfinished line; only when no complete line
// is left. False when a line is too long.
bool SequentialSource::refill() {
    if (!clean_tail()) return true; // never read past a Ctrl-Z
    const long got = buf_.fill(*source_);
    look_from_ = clean_to_ = buf_.pos();
    if (got <= 0) {
        read_failed_ = got < 0;
        input_done_ = true;
        return true;
    }
    const std::size_t pos = buf_.pos(), end = buf_.end();
    if (buf_.lines_end() == pos) { // still one unfinished line
        if (end - pos <= kMaxLine) return true;
        if (!clean_tail()) return buf_.end() - pos <= kMaxLine;
        return buf_.end() - pos - (buf_.data()[buf_.end() - 1] == '\r') <= kMaxLine;
    }
    tail_clean_ = 0;
    const std::size_t read_at = end - static_cast<std::size_t>(got);
    const std::size_t first_nl = newline_at(buf_.data(), read_at, end);
    return first_nl - pos <= kMaxLine || check_long_first_line(first_nl);
}

// The line [start, stop) and its newline; `clean` when the text rules have
// nothing to do in it but drop a carriage return before the newline.
SeqStatus SequentialSource::hand_out(std::size_t start, std::size_t stop, TextItem& item,
                                     bool clean) {
    char* d = buf_.data();
    bool z = false;
    std::size_t len = stop - start;
    if (!clean)
        len = clean_line(d + start, len, z);
    else if (len > 0 && d[stop - 1] == '\r')
        --len;
    item.kind = ItemKind::line;
    item.line = TextLine{std::string_view(d + start, len), true, {}};
    if (every_first_ > 0) --every_first_;
    if (z) { // nothing after a Ctrl-Z is text, nor a failure to read it
        buf_.cut(start);
        input_done_ = true;
        read_failed_ = false;
        item.line.has_newline = false;
        return len == 0 ? SeqStatus::end : SeqStatus::item;
    }
    buf_.consume_to(stop + 1);
    look_from_ = stop + 1;
    pos_off_ = buf_.offset_of(stop + 1);
    return SeqStatus::item;
}

// No complete line is left and nothing more can be read.
SeqStatus SequentialSource::at_end(TextItem& item) {
    if (read_failed_) {
        buf_.cut(buf_.end());
        return SeqStatus::failed;
    }
    if (buf_.pos() == buf_.end()) return SeqStatus::end;
    if (kept_before(buf_.pos(), item)) {
        pending_ = Pending::last;
        return SeqStatus::item;
    }
    return last_line(item);
}

// The last line, without its newline.
SeqStatus SequentialSource::last_line(TextItem& item) {
    const std::size_t start = buf_.pos(), end = buf_.end();
    bool z;
    const std::size_t len = clean_line(buf_.data() + start, end - start, z);
    if (len > kMaxLine) return line_too_long();
    buf_.cut(end);
    if (len == 0) return SeqStatus::end;
    item.kind = ItemKind::line;
    item.line = TextLine{std::string_view(buf_.data() + start, len), false, {}};
    if (every_first_ > 0) --every_first_;
    return SeqStatus::item;
}

// Where the lines stop that may be handed out: at the first line that starts
// at stop_off or later, when it lies among the complete lines.
std::size_t SequentialSource::stop_limit(bool& at_stop) const {
    at_stop = false;
    const std::size_t pos = buf_.pos(), lines_end = buf_.lines_end(), end = buf_.end();
    if (stop_off_ == UINT64_MAX) return lines_end;
    if (pos_off_ >= stop_off_) {
        at_stop = true;
        return pos;
    }
    const std::uint64_t end_off = buf_.end_offset();
    if (stop_off_ > end_off) return lines_end;
    const std::uint64_t back = end_off - stop_off_;
    const std::size_t b = back < end - pos ? end - static_cast<std::size_t>(back) : pos;
    const std::size_t from = b > pos ? b - 1 : pos;
    if (from >= lines_end) return lines_end;
    const void* nl = std::memchr(buf_.data() + from, '\n', lines_end - from);
    if (nl == nullptr) return lines_end;
    at_stop = true;
    return static_cast<std::size_t>(static_cast<const char*>(nl) - buf_.data()) + 1;
}

// The last line the filter keeps among the passed lines before `upto` (its
// carriage return off), as an item; false when there is none.
bool SequentialSource::kept_before(std::size_t upto, TextItem& item) {
    const std::size_t from = look_from_;
    look_from_ = upto;
    std::size_t at = 0, len = 0;
    if (!filtering() || !last_prefixed_line(buf_.data(), from, upto, filter_.keep_prefix, at, len))
        return false;
    item.kind = ItemKind::kept;
    const std::string_view kept(buf_.data() + at, len);
    item.kept = KeptLine{kept, keep_stop_in(filter_, kept)};
    return true;
}

SeqStatus SequentialSource::next_plain(TextItem& item) {
    for (;;) {
        if (buf_.pos() < buf_.lines_end()) {
            const std::size_t pos = buf_.pos();
            return hand_out(pos, newline_at(buf_.data(), pos, buf_.lines_end()), item, false);
        }
        if (input_done_) return at_end(item);
        if (!refill()) return line_too_long();
    }
}

SeqStatus SequentialSource::next(TextItem& item) {
    if (pending_ != Pending::none) {
        const Pending p = pending_;
        pending_ = Pending::none;
        if (p == Pending::last) return last_line(item);
        return hand_out(pending_start_, pending_stop_, item, false);
    }
    if (plain_) return next_plain(item);
    for (;;) {
        bool at_stop;
        const std::size_t limit = stop_limit(at_stop);
        const std::size_t pos = buf_.pos();
        if (pos == limit) {
            // Before the buffer moves on, or the reading stops: the kept line
            // of the lines passed so far.
            if (kept_before(pos, item)) return SeqStatus::item;
            if (at_stop) return SeqStatus::boundary;
            if (input_done_) return at_end(item);
            if (!refill()) return line_too_long();
            continue;
        }
        const char* d = buf_.data();
        if (!filtering()) { // every line
            if (clean_to_ <= pos) {
                const std::size_t at = find_candidate(d, pos, limit, text_rules_only());
                clean_to_ = at == limit ? limit : line_start(d, pos, at);
            }
            return hand_out(pos, newline_at(d, pos, limit), item, pos < clean_to_);
        }
        const std::size_t at = find_candidate(d, pos, limit, filter_, line_by_line_);
        if (at == limit) {
            buf_.consume_to(limit);
            pos_off_ = buf_.offset_of(limit);
            continue;
        }
        const std::size_t start = line_start(d, pos, at);
        const std::size_t stop = newline_at(d, at, limit);
        if (kept_before(start, item)) {
            pending_ = Pending::line;
            pending_start_ = start;
            pending_stop_ = stop;
            return SeqStatus::item;
        }
        return hand_out(start, stop, item, false);
    }
}

} // namespace orvdex
