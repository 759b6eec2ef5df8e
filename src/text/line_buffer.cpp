#include "text/line_buffer.h"

#include "output/diagnostics.h"
#include "text/file_read.h"
#include "text/text_rules.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace orvdex {

namespace {

constexpr std::size_t kPage = 4096;
// The unfinished line moves in front of the read area, so that every read lands
// at the same place in a page as its offset in the file: at a page boundary for
// all reads of a file but the first from an odd offset. The kernel copies slowly
// into a destination a few bytes past a page boundary.
constexpr std::size_t kTailRoom = kMaxLine + 2 * kPage;
constexpr std::size_t kBufferSize = kTailRoom + kReadBlock;

const LineFilter& text_rules_only() {
    static const LineFilter f = make_line_filter({});
    return f;
}

// Cleans an unfinished line s[0, n): a carriage return at its end stays, as the
// newline may follow in the next read.
std::size_t clean_unfinished(char* s, std::size_t n, bool& ctrl_z) {
    ctrl_z = false;
    if (const void* z = std::memchr(s, kCtrlZ, n)) {
        n = static_cast<std::size_t>(static_cast<const char*>(z) - s);
        ctrl_z = true;
    }
    const bool keep_cr = !ctrl_z && n > 0 && s[n - 1] == '\r';
    std::size_t len = strip_carriage_returns(s, keep_cr ? n - 1 : n);
    if (keep_cr) s[len++] = '\r';
    return len;
}

long read_some(TextSource& src, char* to, std::size_t n, std::uint64_t off) {
    if (src.packed) {
        const long got = compressed_read(*src.packed, to, n);
        if (got < 0) {
            src.failure = compressed_error(*src.packed);
            errno = EIO;
        }
        return got;
    }
    return read_once(src.fd, to, n, src.positioned, off);
}

} // namespace

void LineBuffer::restart(TextSource& source, std::uint64_t offset) {
    source_ = &source;
    if (!memory_) {
        // Not zeroed: pages the file never reaches stay untouched.
        memory_ = std::make_unique_for_overwrite<char[]>(kBufferSize + kPage);
        const auto addr = reinterpret_cast<std::uintptr_t>(memory_.get());
        buf_ = memory_.get() + ((kPage - addr % kPage) % kPage);
    }
    pos_ = lines_end_ = end_ = look_from_ = clean_to_ = kTailRoom;
    tail_clean_ = 0;
    pos_off_ = end_off_ = offset;
    input_done_ = false;
    read_error_ = 0;
}

void LineBuffer::put_first(const char* bytes, std::size_t n) {
    std::memcpy(buf_ + end_, bytes, n);
    end_ += n;
    end_off_ += n;
}

void LineBuffer::fail(int error) {
    read_error_ = error;
    input_done_ = true;
}

void LineBuffer::carry(std::string_view kept) {
    kept_.assign(kept);
    has_kept_ = true;
}

void LineBuffer::forget_carried() {
    kept_.clear();
    has_kept_ = false;
}

char* LineBuffer::spare_block(std::size_t& size) {
    size = kReadBlock;
    return buf_;
}

SeqStatus LineBuffer::line_too_long() {
    // The limit as text: %zu is not in every C runtime's printf.
    err_printf("orvdex: %s: a line is longer than %s bytes\n", source_->path,
               std::to_string(kMaxLine).c_str());
    pos_ = lines_end_ = end_;
    input_done_ = true;
    return SeqStatus::failed;
}

// The unfinished line from where it is not clean yet; false when a Ctrl-Z ended it.
bool LineBuffer::clean_tail() {
    std::size_t from = pos_ + tail_clean_;
    if (from > pos_ && buf_[from - 1] == '\r') --from; // kept for a newline that did not come
    bool z;
    end_ = from + clean_unfinished(buf_ + from, end_ - from, z);
    tail_clean_ = end_ - pos_;
    if (z) input_done_ = true;
    return !z;
}

// The line at pos is longer than a line may be before the text rules: apply
// them to it now, and move the rest of the buffer up behind it.
bool LineBuffer::check_long_first_line(std::size_t newline) {
    bool z;
    const std::size_t len = clean_line(buf_ + pos_, newline - pos_, z);
    if (z) { // the text ends inside this line, which is the last
        end_ = pos_ + len;
        lines_end_ = pos_;
        input_done_ = true;
        return len <= kMaxLine;
    }
    if (len > kMaxLine) return false;
    const std::size_t gone = newline - pos_ - len;
    std::memmove(buf_ + pos_ + len, buf_ + newline, end_ - newline);
    end_ -= gone;
    lines_end_ -= gone;
    return true;
}

// Reads the next block behind the unfinished line; only when no complete line
// is left. False when a line is too long.
bool LineBuffer::refill(const LineFilter* f) {
    keep_passed_to(f, pos_);
    if (!clean_tail()) return true; // never read past a Ctrl-Z
    const std::size_t tail = end_ - pos_;
    const std::size_t in_page = static_cast<std::size_t>(end_off_ % kPage);
    const std::size_t at = kTailRoom + in_page;
    if (pos_ != at - tail) std::memmove(buf_ + at - tail, buf_ + pos_, tail);
    pos_ = lines_end_ = look_from_ = clean_to_ = at - tail;
    end_ = at;
    const long got = read_some(*source_, buf_ + at, kReadBlock - in_page, end_off_);
    if (got <= 0) {
        if (got < 0) read_error_ = errno;
        input_done_ = true;
        return true;
    }
    const std::size_t n = static_cast<std::size_t>(got);
    end_ += n;
    end_off_ += n;
    const char* last_nl = find_last_byte(buf_ + at, '\n', n);
    if (last_nl == nullptr) { // still one unfinished line
        if (end_ - pos_ <= kMaxLine) return true;
        if (!clean_tail()) return end_ - pos_ <= kMaxLine;
        return end_ - pos_ - (buf_[end_ - 1] == '\r') <= kMaxLine;
    }
    lines_end_ = static_cast<std::size_t>(last_nl - buf_) + 1;
    tail_clean_ = 0;
    const std::size_t first_nl =
        static_cast<std::size_t>(static_cast<const char*>(std::memchr(buf_ + at, '\n', n)) - buf_);
    return first_nl - pos_ <= kMaxLine || check_long_first_line(first_nl);
}

// The line [start, stop) and its newline; `clean` when the text rules have
// nothing to do in it but drop a carriage return before the newline.
SeqStatus LineBuffer::hand_out(std::size_t start, std::size_t stop, TextLine& line, bool clean) {
    bool z = false;
    std::size_t len = stop - start;
    if (!clean)
        len = clean_line(buf_ + start, len, z);
    else if (len > 0 && buf_[stop - 1] == '\r')
        --len;
    line.text = std::string_view(buf_ + start, len);
    if (has_kept_) carry_into(line.has_kept, line.kept, line); // rarely: keep the call off the way
    if (z) {                                                   // nothing after a Ctrl-Z is text
        pos_ = lines_end_ = end_ = start;
        input_done_ = true;
        read_error_ = 0;
        line.has_newline = false;
        return len == 0 ? SeqStatus::end : SeqStatus::line;
    }
    line.has_newline = true;
    pos_ = look_from_ = stop + 1;
    pos_off_ = offset_of(pos_);
    return SeqStatus::line;
}

// No complete line is left and nothing more can be read.
SeqStatus LineBuffer::at_end(const LineFilter* f, TextLine& line) {
    if (read_error_ != 0) {
        err_printf("orvdex: %s: %s\n", source_->path,
                   source_->failure.empty() ? std::strerror(read_error_)
                                            : source_->failure.c_str());
        pos_ = lines_end_ = end_;
        return SeqStatus::failed;
    }
    if (pos_ == end_) return SeqStatus::end;
    // The last line, without its newline.
    attach_kept(f, pos_, line);
    bool z;
    const std::size_t start = pos_;
    const std::size_t len = clean_line(buf_ + start, end_ - start, z);
    if (len > kMaxLine) return line_too_long();
    pos_ = lines_end_ = end_;
    if (len == 0) return SeqStatus::end;
    line.text = std::string_view(buf_ + start, len);
    line.has_newline = false;
    return SeqStatus::line;
}

// Where the lines stop that may be handed out: at the first line that starts
// at stop_off or later, when it lies among the complete lines.
std::size_t LineBuffer::stop_limit(bool& at_stop) const {
    at_stop = false;
    if (stop_off_ == UINT64_MAX) return lines_end_;
    if (pos_off_ >= stop_off_) {
        at_stop = true;
        return pos_;
    }
    if (stop_off_ > end_off_) return lines_end_;
    const std::uint64_t back = end_off_ - stop_off_;
    const std::size_t b = back < end_ - pos_ ? end_ - static_cast<std::size_t>(back) : pos_;
    const std::size_t from = b > pos_ ? b - 1 : pos_;
    if (from >= lines_end_) return lines_end_;
    const void* nl = std::memchr(buf_ + from, '\n', lines_end_ - from);
    if (nl == nullptr) return lines_end_;
    at_stop = true;
    return static_cast<std::size_t>(static_cast<const char*>(nl) - buf_) + 1;
}

// The last line kept by the filter among the passed lines before `upto` (its
// carriage return off); false when there is none.
bool LineBuffer::last_kept(const LineFilter* f, std::size_t upto, std::string_view& kept) const {
    std::size_t at = 0, len = 0;
    if (f == nullptr || !last_prefixed_line(buf_, look_from_, upto, f->keep_prefix, at, len))
        return false;
    kept = std::string_view(buf_ + at, len);
    return true;
}

void LineBuffer::keep_passed_to(const LineFilter* f, std::size_t upto) {
    std::string_view kept;
    if (last_kept(f, upto, kept)) carry(kept);
    look_from_ = upto;
}

void LineBuffer::keep_passed(const LineFilter* f) {
    keep_passed_to(f, pos_);
}

void LineBuffer::carry_into(bool found, std::string_view kept, TextLine& line) {
    if (found) {
        line.kept = kept;
        line.has_kept = true;
    } else if (has_kept_) {
        line.kept = kept_;
        line.has_kept = true;
    }
    has_kept_ = false;
}

void LineBuffer::attach_kept(const LineFilter* f, std::size_t start, TextLine& line) {
    std::string_view kept;
    const bool found = last_kept(f, start, kept);
    carry_into(found, kept, line);
    look_from_ = start;
}

SeqStatus LineBuffer::next(const LineFilter* f, TextLine& line) {
    for (;;) {
        bool at_stop;
        const std::size_t limit = stop_limit(at_stop);
        if (pos_ == limit) {
            if (at_stop) {
                keep_passed_to(f, pos_);
                return SeqStatus::boundary;
            }
            if (input_done_) return at_end(f, line);
            if (!refill(f)) return line_too_long();
            continue;
        }
        if (f == nullptr) { // every line
            if (clean_to_ <= pos_) {
                const std::size_t at = find_candidate(buf_, pos_, limit, text_rules_only());
                clean_to_ = at == limit ? limit : line_start(buf_, pos_, at);
            }
            const std::size_t stop = static_cast<std::size_t>(
                static_cast<const char*>(std::memchr(buf_ + pos_, '\n', limit - pos_)) - buf_);
            return hand_out(pos_, stop, line, pos_ < clean_to_);
        }
        const std::size_t at = find_candidate(buf_, pos_, limit, *f);
        if (at == limit) {
            pos_ = limit;
            pos_off_ = offset_of(limit);
            continue;
        }
        const std::size_t start = line_start(buf_, pos_, at);
        const std::size_t stop = static_cast<std::size_t>(
            static_cast<const char*>(std::memchr(buf_ + at, '\n', limit - at)) - buf_);
        attach_kept(f, start, line);
        return hand_out(start, stop, line, false);
    }
}

SeqStatus LineBuffer::next_plain(TextLine& line) {
    for (;;) {
        if (pos_ < lines_end_) {
            const std::size_t stop = static_cast<std::size_t>(
                static_cast<const char*>(std::memchr(buf_ + pos_, '\n', lines_end_ - pos_)) - buf_);
            return hand_out(pos_, stop, line, false);
        }
        if (input_done_) return at_end(nullptr, line);
        if (!refill(nullptr)) return line_too_long();
    }
}

} // namespace orvdex
