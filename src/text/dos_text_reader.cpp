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

// Appends one block after the unfinished line, which moves to the front.
void refill(TextReader& r) {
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
    char* fresh = r.buf.get() + r.end;
    std::size_t len = static_cast<std::size_t>(n);
    if (const void* z = std::memchr(fresh, kCtrlZ, len)) {
        len = static_cast<std::size_t>(static_cast<const char*>(z) - fresh);
        r.input_done = true;
    }
    r.end += strip_carriage_returns(fresh, len);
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
