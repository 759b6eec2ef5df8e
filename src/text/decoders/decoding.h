// What every decoder of a compressed copy shares: the packed bytes it reads
// (PackedInput) and how its decoding ends (Decoding). A decoder's own state
// stays in its own file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvdex {

// Where a copy's packed bytes come from: the byte source's one raw read,
// which gives the file's first bytes (read to tell its format, and kept for a
// file that cannot be read at an offset) and then the rest of the file.
struct RawInput {
    // Up to n bytes into `to`, from `off` when positioned (else where the
    // reading stands): how many, 0 at the end, -1 on an error (errno).
    long (*read)(void* context, char* to, std::size_t n, std::uint64_t off) = nullptr;
    void* context = nullptr;
    bool positioned = false;  // readable at any offset
    std::uint64_t offset = 0; // where the copy starts, when positioned
    std::uint64_t size = 0;   // the file's, when positioned
    std::string_view first;   // the copy's first bytes, whichever way it is read
};

// The packed bytes of a copy, a block at a time. data()[0, left()) is what the
// decoder has not taken yet.
class PackedInput {
  public:
    void start(const RawInput& raw);
    // The next packed bytes, a whole block but at the end: their count, 0 at
    // the end of the file, -1 on a read error (read_errno keeps it).
    long fetch(const void** out);
    // For the stream decoders: more input once the last is taken; false on a
    // read error.
    bool fill();
    const char* data() const { return in_; }
    std::size_t left() const { return in_len_; }
    void take(std::size_t left); // leaves `left` bytes of the input untaken
    bool at_end() const { return in_len_ == 0 && fetched_all_; }

    // For a zip, read at the offsets its directory gives, when positioned:
    // n bytes at `at` whole (false when they cannot be had); and the input
    // from then on the `length` bytes from `offset`, whose end is the end.
    bool read_at(std::uint64_t at, char* to, std::size_t n);
    void restart(std::uint64_t offset, std::uint64_t length);

    bool positioned() const { return raw_.positioned; }
    std::uint64_t base() const { return raw_.offset; } // where the copy starts, when positioned
    std::uint64_t size() const { return raw_.size; }
    std::string_view first() const { return raw_.first; }
    std::uint64_t fetched() const { return fetched_; } // bytes fetched since the start
    bool fetched_all() const { return fetched_all_; }  // the end of the file was met
    int read_errno() const { return read_errno_; }

  private:
    RawInput raw_;
    std::uint64_t offset_ = 0;       // of the next read at an offset
    std::uint64_t end_ = UINT64_MAX; // where a restarted input ends
    std::unique_ptr<char[]> block_;
    const char* in_ = nullptr;
    std::size_t in_len_ = 0;
    std::uint64_t fetched_ = 0;
    bool fetched_all_ = false;
    int read_errno_ = 0;
    int later_errno_ = 0; // an error met after some of a block, for the next fetch
};

class Decoding {
  public:
    PackedInput& in() { return in_; }
    const PackedInput& in() const { return in_; }

    // More input once the last is taken; false, failed with the system's
    // reason, on a read error.
    bool fill();

    void finish() { finished_ = true; }
    // The first reason wins, and a read error's over whatever the decoder
    // says after it.
    void fail_with(std::string why);
    // "compressed data damaged or cut short (why)".
    void fail_damaged(const std::string& why);
    // A library could not have the memory it asked for: the run's answer to
    // memory running out, where it has one; else a fault of the copy.
    void fail_out_of_memory();
    // A fault taken back: an empty .Z copy, which the library refuses.
    void clear_failure();
    // A copy that cannot be read by this build, though it may be whole (a
    // method or a window it does not take): says why, and is not damage.
    void fail_unreadable(const std::string& what);

    // The unpacked size, where a container states it (a zip's entry) and a
    // decoder needs it to know its end; UINT64_MAX when not stated.
    void state_size(std::uint64_t size) { stated_size_ = size; }
    std::uint64_t stated_size() const { return stated_size_; }

    bool finished() const { return finished_; }
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

  private:
    PackedInput in_;
    bool finished_ = false;
    bool failed_ = false;
    std::string error_;
    std::uint64_t stated_size_ = UINT64_MAX;
};

// A library's text made fit for a one-line message: each control character
// (a newline would start another line) becomes a blank, and blanks at its
// end go.
std::string one_line(std::string_view text);

} // namespace orvdex
