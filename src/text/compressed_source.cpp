/*
 * Tells a file's packing from its first bytes and unpacks the copy piece by piece as the caller
 * asks. compressed_read calls the decoder, which draws packed bytes through fill and fetch, from
 * the head first and then from the descriptor. gzip is decoded here with zlib, and other packings
 * go to the functions declared in compressed_state.h. All steps share one CompressedSource, whose
 * failed and finished flags settle what later reads return. compressed_open comes before any read,
 * and the pointer's deleter ends the decoder.
 */
#include "text/compressed_state.h"

#include "output/diagnostics.h"
#include "text/file_read.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <zlib.h>

namespace orvdex {

namespace {

bool starts(const char* head, std::size_t n, std::string_view magic) {
    return n >= magic.size() && std::memcmp(head, magic.data(), magic.size()) == 0;
}

// The next packed bytes: the head first, then the file. 0 at its end, -1 on
// a read error (recorded).
long fetch_raw(CompressedSource& s, const void** out) {
    if (s.head_pos < s.head.size()) {
        *out = s.head.data() + s.head_pos;
        const std::size_t n = s.head.size() - s.head_pos;
        // The head goes out whole in one call. offset stays put, since it moves only for bytes
        // read from fd.
        s.head_pos = s.head.size();
        return static_cast<long>(n);
    }
    const long got = read_once(s.fd, s.block.get(), kPackedBlock, s.positioned, s.offset);
    if (got > 0) s.offset += static_cast<std::uint64_t>(got);
    // Saved at once, before another call can change errno; fail_with builds its text from it.
    if (got < 0) s.read_errno = errno;
    *out = s.block.get();
    return got;
}

} // namespace

void fail_with(CompressedSource& s, std::string why) {
    if (s.failed) return;
    s.failed = true;
    // A recorded read error replaces the caller's reason, so fill can pass an empty text after a
    // failed fetch.
    s.error = s.read_errno != 0 ? std::strerror(s.read_errno) : std::move(why);
}

void fail_damaged(CompressedSource& s, const std::string& why) {
    fail_with(s, "compressed data damaged or cut short (" + one_line(why) + ")");
}

long fetch(CompressedSource& s, const void** out) {
    const long got = fetch_raw(s, out);
    if (got > 0) s.fetched += static_cast<std::uint64_t>(got);
    if (got == 0) s.fetched_all = true;
    return got;
}

bool fill(CompressedSource& s) {
    // True with in_len at 0 means the input has ended, so a decoder must test at_end_of_input
    // before it looks at in. Untaken input holds back the next fetch, which could overwrite the
    // block it lies in.
    if (s.in_len > 0 || s.fetched_all) return true;
    const void* p = nullptr;
    const long got = fetch(s, &p);
    if (got < 0) {
        fail_with(s, "");
        return false;
    }
    s.in = static_cast<const char*>(p);
    s.in_len = static_cast<std::size_t>(got);
    return true;
}

void take(CompressedSource& s, std::size_t left) {
    // With in_len 100 and left 30, in moves on by 70 and 30 bytes stay for the next call.
    s.in += s.in_len - left;
    s.in_len = left;
}

bool at_end_of_input(const CompressedSource& s) {
    return s.in_len == 0 && s.fetched_all;
}

namespace {

// Each decoder fills to[0, n) with what it can, and tells its end or its
// fault through `finished` and `failed`.

std::size_t gzip_read(CompressedSource& s, char* to, std::size_t n) {
    z_stream& z = *s.gz;
    z.next_out = reinterpret_cast<Bytef*>(to);
    z.avail_out = static_cast<uInt>(n);
    // Goes round until some output appears, because one piece of input may yield none, as when it
    // holds only part of a header.
    while (z.avail_out == n) {
        if (!fill(s)) break;
        // Running dry is a proper end only between members; inside one, its trailer is still due.
        if (at_end_of_input(s)) {
            if (s.in_member)
                fail_damaged(s, "the gzip data ends early");
            else
                s.finished = true;
            break;
        }
        // gzip accepts zero bytes after its last member, and so do we.
        if (!s.in_member && (s.padding || s.in[0] == '\0')) {
            // Stays set across blocks: once zeros have begun, a later block that starts with
            // another byte is refused, not taken as a new member.
            s.padding = true;
            for (std::size_t i = 0; i < s.in_len; ++i) {
                if (s.in[i] != '\0') {
                    fail_damaged(s, "bytes other than zeros after the gzip data");
                    return 0;
                }
            }
            take(s, 0);
            continue;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.in));
        z.avail_in = static_cast<uInt>(s.in_len);
        s.in_member = true;
        const int r = inflate(&z, Z_NO_FLUSH);
        // What inflate left may hold the next member or the zero padding, so it stays in the
        // input.
        take(s, z.avail_in);
        if (r == Z_STREAM_END) {
            // Members may follow one another, as gzip -dc reads them.
            s.in_member = false;
            inflateReset(&z);
            continue;
        }
        if (r == Z_MEM_ERROR) {
            fail_with(s, "out of memory");
            break;
        }
        // Z_BUF_ERROR says only that inflate could make no progress; the loop goes on with more
        // input.
        if (r != Z_OK && r != Z_BUF_ERROR) {
            fail_damaged(s, z.msg != nullptr ? z.msg : "gzip data error");
            break;
        }
    }
    return n - z.avail_out;
}

bool open_decoder(CompressedSource& s) {
    if (s.packing != Packing::gzip) return open_other_format(s);
    s.gz = std::make_unique<z_stream>();
    // 16: the gzip wrapper, whose CRC-32 and length zlib checks.
    if (inflateInit2(s.gz.get(), 16 + MAX_WBITS) == Z_OK) return true;
    // A non-null gz tells the deleter that inflateEnd is due, so a stream that never started is
    // dropped here.
    s.gz.reset();
    fail_with(s, "out of memory");
    return false;
}

} // namespace

void CompressedSourceClose::operator()(CompressedSource* s) const {
    if (s->gz) inflateEnd(s->gz.get());
    close_other_format(*s);
    delete s;
}

// A head shorter than a magic never matches it. bzip2 needs 10 bytes: 4 of header, then 6 of
// magic.
Packing packing_of(const char* head, std::size_t n) {
    using namespace std::string_view_literals;
    if (starts(head, n, "\x1f\x8b\x08"sv)) return Packing::gzip;
    if (starts(head, n, "\x1f\x9d"sv)) return Packing::compress;
    // "BZh", the block size, then a block's or the end of the stream's magic.
    if (n >= 10 && starts(head, n, "BZh"sv) && head[3] >= '1' && head[3] <= '9' &&
        (starts(head + 4, n - 4, "\x31\x41\x59\x26\x53\x59"sv) ||
         starts(head + 4, n - 4, "\x17\x72\x45\x38\x50\x90"sv)))
        return Packing::bzip2;
    // The literal is split because the hex escape would otherwise take in the 7 as well. The sv
    // suffix keeps the closing zero byte in the comparison.
    if (starts(head, n,
               "\xfd"
               "7zXZ\0"sv))
        return Packing::xz;
    if (starts(head, n, "\x28\xb5\x2f\xfd"sv)) return Packing::zstd;
    if (starts(head, n, "PK\x03\x04"sv)) return Packing::zip;
    if (starts(head, n, "PK\x05\x06"sv)) return Packing::empty_zip; // its directory alone
    return Packing::none;
}

bool compressed_open(CompressedSourcePtr& src, int fd, bool positioned, std::uint64_t offset,
                     std::uint64_t size, std::string head, Packing packing) {
    src.reset(new CompressedSource);
    CompressedSource& s = *src;
    s.packing = packing;
    s.fd = fd;
    s.positioned = positioned;
    s.offset = offset;
    s.size = size;
    s.head = std::move(head);
    s.block = std::make_unique_for_overwrite<char[]>(kPackedBlock);
    return open_decoder(s);
}

long compressed_read(CompressedSource& s, char* to, std::size_t n) {
    if (s.failed) return -1;
    if (s.finished) return 0;
    std::size_t got = 0;
    switch (s.packing) {
    case Packing::gzip: got = gzip_read(s, to, n); break;
    default: got = read_other_format(s, to, n); break;
    }
    // Bytes win over a fault met in the same call: if 500 came out before the damage, this returns
    // 500 and the next call -1.
    if (got > 0) return static_cast<long>(got);
    return s.failed ? -1 : 0;
}

const std::string& compressed_error(const CompressedSource& s) {
    return s.error;
}

} // namespace orvdex
