#include "text/dos_text_reader.h"

#include "output/diagnostics.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvdex {

namespace {

constexpr std::size_t kBufferSize = kReadBlock + kMaxLine;
constexpr char kCtrlZ = 0x1A;

int line_too_long(TextReader& r) {
    err_printf("orvdex: %s: a line is longer than %zu bytes\n", r.path, kMaxLine);
    r.pos = r.end;
    r.input_done = true;
    return -1;
}

// Cleans bytes as next_line needs them: up to a Ctrl-Z, without carriage returns.
std::size_t clean_block(TextReader& r, char* fresh, std::size_t len) {
    if (const void* z = std::memchr(fresh, kCtrlZ, len)) {
        len = static_cast<std::size_t>(static_cast<const char*>(z) - fresh);
        r.input_done = true;
    }
    return strip_carriage_returns(fresh, len);
}

// Hands what is left of the buffer over to next_line, for good.
void leave_raw(TextReader& r) {
    if (r.raw) r.end = r.pos + clean_block(r, r.buf.get() + r.pos, r.end - r.pos);
    r.raw = false;
    r.plain_only = true;
    r.verified = 0;
}

// Appends one block after the unfinished line, which moves to the front.
void refill(TextReader& r) {
    if (r.input_done) return; // never read past a Ctrl-Z
    std::size_t keep = r.end - r.pos;
    if (r.pos != 0) {
        std::memmove(r.buf.get(), r.buf.get() + r.pos, keep);
        r.pos = 0;
        r.end = keep;
    }
    // One block at a time: only a long line touches the rest of the buffer.
    std::size_t room = kBufferSize - r.end;
    if (room > kReadBlock) room = kReadBlock;
    ssize_t n;
    do {
        n = ::read(r.fd, r.buf.get() + r.end, room);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) { // a read error ends the file as its end does
        r.input_done = true;
        return;
    }
    const std::size_t len = static_cast<std::size_t>(n);
    r.end += r.raw ? len : clean_block(r, r.buf.get() + r.end, len);
}

// Whether a raw line reads the same cleaned: no Ctrl-Z, and no carriage return
// but one just before the newline.
bool reads_as_is(std::string_view raw) {
    if (std::memchr(raw.data(), kCtrlZ, raw.size()) != nullptr) return false;
    const void* cr = std::memchr(raw.data(), '\r', raw.size());
    return cr == nullptr || cr == raw.data() + raw.size() - 1;
}

constexpr std::size_t kHandOver = static_cast<std::size_t>(-1);

// The stretch of complete lines from pos on, reading more when there is none
// yet: its length; 0 at the end of the file; kHandOver when what is left (a
// last line without newline, a line longer than any may be) is next_line's.
std::size_t complete_lines(TextReader& r) {
    for (;;) {
        const char* p = r.buf.get() + r.pos;
        const std::size_t avail = r.end - r.pos;
        const char* last_nl = static_cast<const char*>(::memrchr(p, '\n', avail));
        if (last_nl != nullptr) {
            // A stretch longer than a line may be is measured line by line there.
            const std::size_t span = static_cast<std::size_t>(last_nl - p) + 1;
            return span > kMaxLine ? kHandOver : span;
        }
        if (r.input_done && avail == 0) return 0;
        if (r.input_done || avail > kMaxLine) return kHandOver;
        refill(r);
    }
}

// Where the line that holds p[at] starts.
std::size_t line_start(const char* p, std::size_t at) {
    const char* before = static_cast<const char*>(::memrchr(p, '\n', at));
    return before == nullptr ? 0 : static_cast<std::size_t>(before - p) + 1;
}

} // namespace

TextReader::~TextReader() {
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

void text_reader_attach(TextReader& reader, int fd, const char* path) {
    if (reader.fd >= 0) ::close(reader.fd);
    reader.fd = fd;
    reader.path = path;
    // Not zeroed: pages the file never reaches stay untouched.
    if (!reader.buf) reader.buf.reset(new char[kBufferSize]);
    reader.pos = reader.end = 0;
    reader.input_done = false;
    reader.raw = false;
    reader.plain_only = false;
    reader.verified = 0;
}

bool text_reader_open(TextReader& reader, const char* path) {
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
    text_reader_attach(reader, fd, path);
    return true;
}

bool reader_try_raw(TextReader& reader) {
    if (reader.plain_only) return false;
    reader.raw = true; // what is already in the buffer was cleaned, and stays valid
    return true;
}

int next_filtered_line(TextReader& r, const LineFilter& filter, TextLine& line) {
    for (;;) {
        const std::size_t span = complete_lines(r);
        if (span == 0) return 0;
        if (span == kHandOver) break;
        char* p = r.buf.get() + r.pos;
        const std::size_t at = find_candidate(p, 0, span, filter);
        if (at == span) {
            r.pos += span;
            refill(r);
            continue;
        }
        const std::size_t start = line_start(p, at);
        const std::size_t stop = static_cast<std::size_t>(
            static_cast<const char*>(std::memchr(p + at, '\n', span - at)) - p);
        std::string_view text(p + start, stop - start);
        if (!reads_as_is(text)) {
            r.pos += start;
            break;
        }
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        line.text = text;
        line.has_newline = true;
        r.pos += stop + 1;
        return 1;
    }
    leave_raw(r);
    return 2;
}

int next_raw_line(TextReader& r, TextLine& line) {
    while (r.verified == 0) {
        const std::size_t span = complete_lines(r);
        if (span == 0) return 0;
        if (span == kHandOver) {
            leave_raw(r);
            return 2;
        }
        const char* p = r.buf.get() + r.pos;
        const std::size_t at = find_candidate(p, 0, span, LineFilter{});
        // The lines before the one that needs cleaning are fine as they stand.
        r.verified = at == span ? span : line_start(p, at);
        if (r.verified == 0) {
            leave_raw(r);
            return 2;
        }
    }
    // A checked stretch always ends with a newline.
    const char* p = r.buf.get() + r.pos;
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', r.verified));
    const std::size_t len = static_cast<std::size_t>(nl - p);
    line.text = std::string_view(p, len);
    if (len > 0 && p[len - 1] == '\r') line.text.remove_suffix(1);
    line.has_newline = true;
    r.pos += len + 1;
    r.verified -= len + 1;
    return 1;
}

int next_line(TextReader& r, TextLine& line) {
    for (;;) {
        char* p = r.buf.get() + r.pos;
        std::size_t avail = r.end - r.pos;
        if (const void* nl = std::memchr(p, '\n', avail)) {
            std::size_t len = static_cast<std::size_t>(static_cast<const char*>(nl) - p);
            if (len > kMaxLine) return line_too_long(r);
            line.text = std::string_view(p, len);
            line.has_newline = true;
            r.pos += len + 1;
            return 1;
        }
        if (avail > kMaxLine) return line_too_long(r);
        if (r.input_done) {
            if (avail == 0) return 0;
            line.text = std::string_view(p, avail);
            line.has_newline = false;
            r.pos = r.end;
            return 1;
        }
        refill(r);
    }
}

} // namespace orvdex
