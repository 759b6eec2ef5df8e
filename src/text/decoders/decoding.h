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
    // The next packed bytes: their count, 0 at the end of the file, -1 on a
    // read error (read_errno keeps it).
    long fetch(const void** out);
    // For the stream decoders: more input once the last is taken; false on a
    // read error.
    bool fill();
    const char* data() const { return in_; }
    std::size_t left() const { return in_len_; }
    void take(std::size_t left); // leaves `left` bytes of the input untaken
    bool at_end() const { return in_len_ == 0 && fetched_all_; }

    // For a zip, read from its directory: reads again from `offset`, or moves there.
    void restart(std::uint64_t offset);
    void move_to(std::uint64_t offset) { offset_ = offset; }
    // n bytes at `at` whole, when positioned: false when they cannot be had.
    bool read_at(std::uint64_t at, char* to, std::size_t n);
    // Reads instead from fd (not owned), a copy of the whole of `size` bytes
    // readable at any offset: a zip taken whole from a pipe.
    void read_instead(int fd, std::uint64_t size);

    bool positioned() const { return raw_.positioned; }
    std::uint64_t offset() const { return offset_; }
    std::uint64_t size() const { return raw_.size; }
    std::string_view first() const { return raw_.first; }
    std::uint64_t fetched() const { return fetched_; } // bytes fetched since the start
    bool fetched_all() const { return fetched_all_; }  // the end of the file was met
    int read_errno() const { return read_errno_; }

  private:
    RawInput raw_;
    int instead_fd_ = -1;      // read_instead's file
    std::uint64_t offset_ = 0; // of the next read at an offset
    std::unique_ptr<char[]> block_;
    const char* in_ = nullptr;
    std::size_t in_len_ = 0;
    std::uint64_t fetched_ = 0;
    bool fetched_all_ = false;
    int read_errno_ = 0;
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

    bool finished() const { return finished_; }
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

  private:
    PackedInput in_;
    bool finished_ = false;
    bool failed_ = false;
    std::string error_;
};

// A library's text made fit for a one-line message: each control character
// (a newline would start another line) becomes a blank, and blanks at its
// end go.
std::string one_line(std::string_view text);

} // namespace orvdex
