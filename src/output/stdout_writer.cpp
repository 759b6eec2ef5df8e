/*
 * Gathers output in one block and passes it to write_all when the next bytes do not fit, on a
 * flush, or after each piece when standard output is a terminal. writer_init comes first, as it
 * allocates the block the others copy into. After a failed write, failed stays set and later bytes
 * are dropped.
 */
#include "output/stdout_writer.h"

#include "platform/streams.h"

#include <cerrno>
#include <cstring>

namespace orvdex {

namespace {

void write_through(StdoutWriter& out, const char* p, std::size_t n) {
    if (out.failed || orvdex::write_all(kStdoutFd, p, n)) return;
    out.failed = true;
    // Taken at once, before another call can change errno.
    out.error = errno;
}

void through_if_terminal(StdoutWriter& out) {
    if (out.to_terminal) out_flush(out);
}

} // namespace

void writer_init(StdoutWriter& out) {
    out.to_terminal = is_terminal(kStdoutFd);
    if (!out.buf) out.buf = std::make_unique_for_overwrite<char[]>(kOutputBlock);
    out.len = 0;
}

void out_flush(StdoutWriter& out) {
    write_through(out, out.buf.get(), out.len);
    out.len = 0;
}

void out_bytes(StdoutWriter& out, std::string_view text) {
    if (out.failed || text.empty()) return;
    // With 10 bytes free, a text of 10 still fits; one of 11 flushes first, which keeps the order.
    if (text.size() > kOutputBlock - out.len) {
        out_flush(out);
        if (text.size() >= kOutputBlock) {
            write_through(out, text.data(), text.size());
            return;
        }
    }
    std::memcpy(out.buf.get() + out.len, text.data(), text.size());
    out.len += text.size();
    through_if_terminal(out);
}

char* out_reserve(StdoutWriter& out, std::size_t n) {
    if (out.failed || n > kOutputBlock) return nullptr;
    if (n > kOutputBlock - out.len) out_flush(out);
    return out.failed ? nullptr : out.buf.get() + out.len;
}

// n must not pass what out_reserve was given: it is not checked here.
void out_commit(StdoutWriter& out, std::size_t n) {
    out.len += n;
    through_if_terminal(out);
}

void out_char(StdoutWriter& out, char c) {
    out_bytes(out, std::string_view(&c, 1));
}

void out_fill(StdoutWriter& out, char c, std::size_t count) {
    while (count > 0 && !out.failed) {
        // A full block is emptied first: n would otherwise be 0 and the loop never end.
        if (out.len == kOutputBlock) out_flush(out);
        std::size_t n = kOutputBlock - out.len;
        if (n > count) n = count;
        std::memset(out.buf.get() + out.len, c, n);
        out.len += n;
        count -= n;
    }
    through_if_terminal(out);
}

void out_left(StdoutWriter& out, std::string_view text, std::size_t width) {
    out_bytes(out, text);
    if (text.size() < width) out_fill(out, ' ', width - text.size());
}

} // namespace orvdex
