#include "text/dos_text_reader.h"

#include "output/diagnostics.h"
#include "text/file_read.h"
#include "text/reader_internal.h"
#include "text/section_reader.h"
#include "text/text_rules.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvdex {

namespace {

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

std::uint64_t offset_of(const TextReader& r, std::size_t p) {
    return r.end_off - (r.end - p);
}

SeqStatus line_too_long(TextReader& r) {
    err_printf("orvdex: %s: a line is longer than %zu bytes\n", r.path, kMaxLine);
    r.pos = r.lines_end = r.end;
    r.input_done = true;
    return SeqStatus::failed;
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

// The unfinished line from where it is not clean yet; false when a Ctrl-Z ended it.
bool clean_tail(TextReader& r) {
    std::size_t from = r.pos + r.tail_clean;
    if (from > r.pos && r.buf[from - 1] == '\r') --from; // kept for a newline that did not come
    bool z;
    r.end = from + clean_unfinished(r.buf + from, r.end - from, z);
    r.tail_clean = r.end - r.pos;
    if (z) r.input_done = r.ctrl_z = true;
    return !z;
}

// The line at pos is longer than a line may be before the text rules: apply
// them to it now, and move the rest of the buffer up behind it.
bool check_long_first_line(TextReader& r, std::size_t newline) {
    bool z;
    const std::size_t len = clean_line(r.buf + r.pos, newline - r.pos, z);
    if (z) { // the text ends inside this line, which is the last
        r.end = r.pos + len;
        r.lines_end = r.pos;
        r.input_done = r.ctrl_z = true;
        return len <= kMaxLine;
    }
    if (len > kMaxLine) return false;
    const std::size_t gone = newline - r.pos - len;
    std::memmove(r.buf + r.pos + len, r.buf + newline, r.end - newline);
    r.end -= gone;
    r.lines_end -= gone;
    return true;
}

ssize_t read_some(TextReader& r, char* to, std::size_t n) {
    if (r.packed) {
        const ssize_t got = compressed_read(*r.packed, to, n);
        if (got < 0) {
            r.failure = compressed_error(*r.packed);
            errno = EIO;
        }
        return got;
    }
    return read_once(r.fd, to, n, r.positioned, r.end_off);
}

// Reads the next block behind the unfinished line; only when no complete line
// is left. False after the message when a line is too long.
bool refill(TextReader& r, const LineFilter* f) {
    keep_passed(r, f, r.pos);
    if (!clean_tail(r)) return true; // never read past a Ctrl-Z
    const std::size_t tail = r.end - r.pos;
    const std::size_t in_page = static_cast<std::size_t>(r.end_off % kPage);
    const std::size_t at = kTailRoom + in_page;
    if (r.pos != at - tail) std::memmove(r.buf + at - tail, r.buf + r.pos, tail);
    r.pos = r.lines_end = r.look_from = r.clean_to = at - tail;
    r.end = at;
    const ssize_t got = read_some(r, r.buf + at, kReadBlock - in_page);
    if (got <= 0) {
        if (got < 0) r.read_error = errno;
        r.input_done = true;
        return true;
    }
    const std::size_t n = static_cast<std::size_t>(got);
    r.end += n;
    r.end_off += n;
    const char* last_nl = static_cast<const char*>(::memrchr(r.buf + at, '\n', n));
    if (last_nl == nullptr) { // still one unfinished line
        if (r.end - r.pos <= kMaxLine) return true;
        if (!clean_tail(r)) return r.end - r.pos <= kMaxLine;
        return r.end - r.pos - (r.buf[r.end - 1] == '\r') <= kMaxLine;
    }
    r.lines_end = static_cast<std::size_t>(last_nl - r.buf) + 1;
    r.tail_clean = 0;
    const std::size_t first_nl = static_cast<std::size_t>(
        static_cast<const char*>(std::memchr(r.buf + at, '\n', n)) - r.buf);
    return first_nl - r.pos <= kMaxLine || check_long_first_line(r, first_nl);
}

// The line s[start, stop) and its newline; `clean` when the text rules have
// nothing to do in it but drop a carriage return before the newline.
SeqStatus hand_out(TextReader& r, std::size_t start, std::size_t stop, TextLine& line,
                   bool clean = false) {
    bool z = false;
    std::size_t len = stop - start;
    if (!clean)
        len = clean_line(r.buf + start, len, z);
    else if (len > 0 && r.buf[stop - 1] == '\r')
        --len;
    line.text = std::string_view(r.buf + start, len);
    if (r.has_kept && !line.has_kept) {
        line.kept = r.kept;
        line.has_kept = true;
    }
    r.has_kept = false;
    if (z) { // nothing after a Ctrl-Z is text
        r.pos = r.lines_end = r.end = start;
        r.input_done = r.ctrl_z = true;
        r.read_error = 0;
        line.has_newline = false;
        return len == 0 ? SeqStatus::end : SeqStatus::line;
    }
    line.has_newline = true;
    r.pos = r.look_from = stop + 1;
    r.pos_off = offset_of(r, r.pos);
    return SeqStatus::line;
}

// No complete line is left and nothing more can be read.
SeqStatus at_end(TextReader& r, const LineFilter* f, TextLine& line) {
    if (r.read_error != 0) {
        err_printf("orvdex: %s: %s\n", r.path,
                   r.failure.empty() ? std::strerror(r.read_error) : r.failure.c_str());
        r.pos = r.lines_end = r.end;
        return SeqStatus::failed;
    }
    if (r.pos == r.end) return SeqStatus::end;
    // The last line, without its newline.
    attach_kept(r, f, r.pos, line);
    bool z;
    const std::size_t start = r.pos;
    const std::size_t len = clean_line(r.buf + start, r.end - start, z);
    if (len > kMaxLine) return line_too_long(r);
    r.pos = r.lines_end = r.end;
    if (len == 0) return SeqStatus::end;
    line.text = std::string_view(r.buf + start, len);
    line.has_newline = false;
    return SeqStatus::line;
}

// Where the lines stop that this reader may hand out: at the first line that
// starts at stop_off or later, when it lies among the complete lines.
std::size_t stop_limit(const TextReader& r, bool& at_stop) {
    at_stop = false;
    if (r.stop_off == UINT64_MAX) return r.lines_end;
    if (r.pos_off >= r.stop_off) {
        at_stop = true;
        return r.pos;
    }
    if (r.stop_off > r.end_off) return r.lines_end;
    const std::uint64_t back = r.end_off - r.stop_off;
    const std::size_t b = back < r.end - r.pos ? r.end - static_cast<std::size_t>(back) : r.pos;
    const std::size_t from = b > r.pos ? b - 1 : r.pos;
    if (from >= r.lines_end) return r.lines_end;
    const void* nl = std::memchr(r.buf + from, '\n', r.lines_end - from);
    if (nl == nullptr) return r.lines_end;
    at_stop = true;
    return static_cast<std::size_t>(static_cast<const char*>(nl) - r.buf) + 1;
}

} // namespace

namespace {

// The last line kept by the filter among the passed lines before `upto` (its
// carriage return off); false when there is none.
bool last_kept(const TextReader& r, const LineFilter* f, std::size_t upto, std::string_view& kept) {
    std::size_t at = 0, len = 0;
    if (f == nullptr || !last_prefixed_line(r.buf, r.look_from, upto, f->keep_prefix, at, len))
        return false;
    kept = std::string_view(r.buf + at, len);
    return true;
}

} // namespace

void keep_passed(TextReader& r, const LineFilter* f, std::size_t upto) {
    std::string_view kept;
    if (last_kept(r, f, upto, kept)) {
        r.kept.assign(kept);
        r.has_kept = true;
    }
    r.look_from = upto;
}

void carry_kept(TextReader& r, bool found, std::string_view kept, TextLine& line) {
    if (found) {
        line.kept = kept;
        line.has_kept = true;
    } else if (r.has_kept) {
        line.kept = r.kept;
        line.has_kept = true;
    }
    r.has_kept = false;
}

void attach_kept(TextReader& r, const LineFilter* f, std::size_t start, TextLine& line) {
    std::string_view kept;
    const bool found = last_kept(r, f, start, kept);
    carry_kept(r, found, kept, line);
    r.look_from = start;
}

SeqStatus next_sequential(TextReader& r, const LineFilter* f, TextLine& line) {
    for (;;) {
        bool at_stop;
        const std::size_t limit = stop_limit(r, at_stop);
        if (r.pos == limit) {
            if (at_stop) {
                keep_passed(r, f, r.pos);
                return SeqStatus::boundary;
            }
            if (r.input_done) return at_end(r, f, line);
            if (!refill(r, f)) return line_too_long(r);
            continue;
        }
        if (f == nullptr) { // every line
            if (r.clean_to <= r.pos) {
                const std::size_t at = find_candidate(r.buf, r.pos, limit, text_rules_only());
                r.clean_to = at == limit ? limit : line_start(r.buf, r.pos, at);
            }
            const std::size_t stop = static_cast<std::size_t>(
                static_cast<const char*>(std::memchr(r.buf + r.pos, '\n', limit - r.pos)) - r.buf);
            return hand_out(r, r.pos, stop, line, r.pos < r.clean_to);
        }
        const std::size_t at = find_candidate(r.buf, r.pos, limit, *f);
        if (at == limit) {
            r.pos = limit;
            r.pos_off = offset_of(r, limit);
            continue;
        }
        const std::size_t start = line_start(r.buf, r.pos, at);
        const std::size_t stop = static_cast<std::size_t>(
            static_cast<const char*>(std::memchr(r.buf + at, '\n', limit - at)) - r.buf);
        attach_kept(r, f, start, line);
        return hand_out(r, start, stop, line);
    }
}

// One line at a time, each looked at whole: no filter, no sections.
SeqStatus next_plain(TextReader& r, TextLine& line) {
    for (;;) {
        if (r.pos < r.lines_end) {
            const std::size_t stop = static_cast<std::size_t>(
                static_cast<const char*>(std::memchr(r.buf + r.pos, '\n', r.lines_end - r.pos)) -
                r.buf);
            return hand_out(r, r.pos, stop, line);
        }
        if (r.input_done) return at_end(r, nullptr, line);
        if (!refill(r, nullptr)) return line_too_long(r);
    }
}

bool last_prefixed_line(const char* s, std::size_t from, std::size_t to, std::string_view prefix,
                        std::size_t& at, std::size_t& len) {
    if (prefix.size() != 2 || from >= to) return false;
    at = find_last_prefixed_line(s, from, to, prefix);
    if (at == std::string_view::npos) return false;
    // A mapped file's bytes may change under the search: its newline may be gone.
    const void* nl = std::memchr(s + at, '\n', to - at);
    if (nl == nullptr) return false;
    len = static_cast<std::size_t>(static_cast<const char*>(nl) - (s + at));
    if (len > 0 && s[at + len - 1] == '\r') --len;
    return true;
}

std::size_t line_start(const char* s, std::size_t from, std::size_t at) {
    const char* before = static_cast<const char*>(::memrchr(s + from, '\n', at - from));
    return before == nullptr ? from : static_cast<std::size_t>(before - s) + 1;
}

void restart_at(TextReader& r, std::uint64_t offset) {
    r.pos = r.lines_end = r.end = r.look_from = r.clean_to = kTailRoom;
    r.tail_clean = 0;
    r.pos_off = r.end_off = offset;
    r.input_done = r.ctrl_z = false;
    r.read_error = 0;
}

TextReader::TextReader() = default;

TextReader::~TextReader() {
    sections.reset(); // its threads read fd
    if (fd >= 0) ::close(fd);
}

std::size_t strip_carriage_returns(char* s, std::size_t n) {
    char* w = static_cast<char*>(std::memchr(s, '\r', n));
    if (w == nullptr) return n;
    char* r = w + 1;
    char* e = s + n;
    while (r < e) {
        char* cr = static_cast<char*>(std::memchr(r, '\r', static_cast<std::size_t>(e - r)));
        char* stop = cr != nullptr ? cr : e;
        std::size_t len = static_cast<std::size_t>(stop - r);
        std::memmove(w, r, len);
        w += len;
        r = stop + 1;
    }
    return static_cast<std::size_t>(w - s);
}

std::size_t clean_line(char* s, std::size_t n, bool& ctrl_z) {
    ctrl_z = false;
    if (const void* z = std::memchr(s, kCtrlZ, n)) {
        n = static_cast<std::size_t>(static_cast<const char*>(z) - s);
        ctrl_z = true;
    }
    if (n > 0 && s[n - 1] == '\r' && std::memchr(s, '\r', n - 1) == nullptr) return n - 1;
    return strip_carriage_returns(s, n);
}

namespace {

// A compressed copy is known by its first bytes. On a file that cannot be read
// at an offset they are read here, and go to the text or to the decoder.
void look_for_packing(TextReader& r, off_t here) {
    char head[kMagicBytes];
    const std::uint64_t from = r.positioned ? static_cast<std::uint64_t>(here) : 0;
    std::size_t n = 0;
    if (!read_full(r.fd, head, sizeof head, r.positioned, from, n)) {
        r.read_error = errno;
        r.input_done = true;
        return;
    }
    const Packing packing = packing_of(head, n);
    if (packing == Packing::none) {
        if (!r.positioned) { // the start of the text
            std::memcpy(r.buf + r.end, head, n);
            r.end += n;
            r.end_off += n;
        }
        return;
    }
    if (!compressed_open(r.packed, r.fd, r.positioned, from, r.size,
                         r.positioned ? std::string() : std::string(head, n), packing))
        r.failure = compressed_error(*r.packed);
    // The unpacked text has no offsets to read at, nor sections.
    r.positioned = false;
    r.size = 0;
    restart_at(r, 0);
    if (!r.failure.empty()) {
        r.read_error = EIO;
        r.input_done = true;
    }
}

} // namespace

void text_reader_attach(TextReader& r, int fd, const char* path, const ReaderTuning& tuning) {
    r.sections.reset();
    r.sections_decided = false;
    if (r.fd >= 0) ::close(r.fd);
    r.fd = fd;
    r.path = path;
    r.tuning = tuning;
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
    r.size = regular && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    // Read from where the descriptor stands.
    const off_t here = regular ? ::lseek(fd, 0, SEEK_CUR) : -1;
    r.positioned = here >= 0;
    if (!r.memory) {
        // Not zeroed: pages the file never reaches stay untouched.
        r.memory = std::make_unique_for_overwrite<char[]>(kBufferSize + kPage);
        const auto addr = reinterpret_cast<std::uintptr_t>(r.memory.get());
        r.buf = r.memory.get() + ((kPage - addr % kPage) % kPage);
    }
    restart_at(r, r.positioned ? static_cast<std::uint64_t>(here) : 0);
    r.kept.clear();
    r.has_kept = false;
    r.stop_off = UINT64_MAX;
    r.packed.reset();
    r.failure.clear();
    look_for_packing(r, here);
}

bool text_reader_open(TextReader& reader, const char* path, const ReaderTuning& tuning) {
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    text_reader_attach(reader, fd, path, tuning);
    return true;
}

bool text_reader_check_rest(TextReader& r) {
    if (!r.packed || r.read_error != 0) return true;
    // The run is over: the buffer's lines are no longer needed.
    ssize_t got;
    while ((got = compressed_read(*r.packed, r.buf, kReadBlock)) > 0) {
    }
    if (got == 0) return true;
    err_printf("orvdex: %s: %s\n", r.path, compressed_error(*r.packed).c_str());
    return false;
}

void text_reader_set_batcher(TextReader& r, const LineBatcher* batcher) {
    r.batcher = batcher;
}

ReadStatus read_line(TextReader& r, const LineFilter* f, TextLine& line) {
    line.kept = {};
    line.has_kept = false;
    line.looked = false;
    line.kept_stop_known = false;
    line.batch = false;
    line.has_mark = false;
    SeqStatus got;
    if (r.tuning.plain) {
        got = next_plain(r, line);
    } else {
        if (f != nullptr && f->needle.empty()) f = nullptr;
        if (f != nullptr && !r.sections_decided) {
            r.sections_decided = true;
            start_sections(r, *f);
        }
        got = r.sections ? next_from_sections(r, f, line) : next_sequential(r, f, line);
    }
    switch (got) {
    case SeqStatus::line: return ReadStatus::line;
    case SeqStatus::failed: return ReadStatus::failed;
    default: return ReadStatus::end;
    }
}

} // namespace orvdex
