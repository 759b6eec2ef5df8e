/*
 * Feeds packed bytes to the decoders in blocks and records how a decoding ends. Stream decoders
 * call fill, use what is held, then report the rest through take; fetch hands out a block
 * directly. Both share one buffer, so a block's bytes last only until the next fetch. Failures
 * meet in fail_with, which keeps the first.
 */
#include "text/decoders/decoding.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

namespace orvdex {

namespace {

constexpr std::size_t kPackedBlock = std::size_t{64} << 10;

} // namespace

void PackedInput::start(const RawInput& raw) {
    raw_ = raw;
    offset_ = raw.offset;
    block_ = std::make_unique_for_overwrite<char[]>(kPackedBlock);
}

long PackedInput::fetch(const void** out) {
    *out = block_.get();
    // An error held back from the previous block is reported now, before any further read.
    if (later_errno_ != 0) {
        errno = read_errno_ = later_errno_;
        return -1;
    }
    // A whole block, however the bytes come (a pipe gives what it holds):
    // a decoder then meets the same pieces from a file and from a pipe, and
    // what it gives before a fault is the same.
    const std::uint64_t left = end_ - offset_;
    // After a restart this shrinks to 0 at the end of the range, which then counts as the end of
    // input.
    const std::size_t want = left < kPackedBlock ? static_cast<std::size_t>(left) : kPackedBlock;
    std::size_t got = 0;
    while (got < want) {
        const long r = raw_.read(raw_.context, block_.get() + got, want - got, offset_ + got);
        if (r == 0) break;
        if (r < 0) {
            // The bytes before an error first, then the error.
            if (got > 0) {
                later_errno_ = errno;
                break;
            }
            read_errno_ = errno;
            return -1;
        }
        got += static_cast<std::size_t>(r);
    }
    offset_ += got;
    fetched_ += got;
    // Only an empty fetch marks the end: 100 KiB arrives as 65536, 36864, then 0 bytes.
    if (got == 0) fetched_all_ = true;
    return static_cast<long>(got);
}

bool PackedInput::fill() {
    // Untaken bytes are never overwritten, since a new block is fetched only when none are left.
    if (in_len_ > 0 || fetched_all_) return true;
    const void* p = nullptr;
    const long got = fetch(&p);
    if (got < 0) return false;
    in_ = static_cast<const char*>(p);
    in_len_ = static_cast<std::size_t>(got);
    return true;
}

void PackedInput::take(std::size_t left) {
    // With 100 bytes held and 30 left, the start moves on by 70.
    in_ += in_len_ - left;
    in_len_ = left;
}

void PackedInput::restart(std::uint64_t offset, std::uint64_t length) {
    offset_ = offset;
    end_ = offset + length;
    fetched_ = 0;
    fetched_all_ = false;
    in_ = nullptr;
    in_len_ = 0;
}

bool PackedInput::read_at(std::uint64_t at, char* to, std::size_t n) {
    for (std::size_t got = 0; got < n;) {
        const long r = raw_.read(raw_.context, to + got, n - got, at + got);
        // An early end counts as failure here, just like an error.
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

bool Decoding::fill() {
    if (in_.fill()) return true;
    fail_with("");
    return false;
}

void Decoding::fail_with(std::string why) {
    if (failed_) return;
    failed_ = true;
    error_ = in_.read_errno() != 0 ? std::strerror(in_.read_errno()) : std::move(why);
}

void Decoding::fail_damaged(const std::string& why) {
    fail_with("compressed data damaged or cut short (" + one_line(why) + ")");
}

void Decoding::fail_out_of_memory() {
    // The handler may throw or end the run; only if it returns is the copy failed.
    if (const std::new_handler answer = std::get_new_handler()) answer();
    fail_with("out of memory");
}

void Decoding::fail_unreadable(const std::string& what) {
    fail_with(what + ", which this build cannot read");
}

void Decoding::clear_failure() {
    failed_ = false;
    error_.clear();
}

std::string one_line(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    // Some libraries end a message with a blank or a newline.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace orvdex
