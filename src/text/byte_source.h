// Where a text's bytes come from: a file, read in order or at offsets, or the
// decoder of a compressed copy, known by the file's first bytes whatever its
// name. It also keeps why reading failed, for the caller to report.
#pragma once

#include "text/decoders/packed_text.h"
#include "text/reader_tuning.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orvdex {

class ByteSource {
  public:
    ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    ~ByteSource();

    // Takes fd, its own from now on, as the file `path` (which must outlive
    // it), read from where fd stands; `size`, when not 0, stands for the
    // file's; tuning.as_pipe: never at an offset. A copy whose start cannot
    // be read, or that cannot be read at all, is failed() from here on.
    void attach(int fd, const char* path, const ReaderTuning& tuning, std::uint64_t size = 0);

    // Bytes of the text into to[0, n), from `off` when positioned (else from
    // where the reading stands): how many, 0 at the end, -1 when reading
    // failed (failure() says why).
    long read(char* to, std::size_t n, std::uint64_t off);

    // Plain text readable at any offset (a regular file or a block device).
    bool positioned() const { return positioned_; }
    std::uint64_t size() const { return size_; }   // a regular file's, when attached
    std::uint64_t start() const { return start_; } // the offset of the text's first byte
    bool packed() const { return packed_ != nullptr; }
    // The format of a compressed copy; nullptr for plain text.
    const FormatRow* format() const { return format_; }
    int fd() const { return fd_; }
    const char* path() const { return path_; }

    // Reading ends here, for a reason of the reader's own (a line too long).
    void fail(std::string why);
    bool failed() const { return failed_; }
    const std::string& failure() const { return failure_; }

    // A compressed copy is whole only if all of it unpacks and passes its
    // checks, even where the run stopped reading early (a Ctrl-Z, the end of
    // a section, the last description needed): reads the rest of it into
    // spare[0, n). False, failed, when it is damaged. True for plain text.
    bool check_rest(char* spare, std::size_t n);

  private:
    // The one raw read of the file: its first bytes, read to tell the format,
    // again where it cannot be read at an offset, then the rest of it.
    static long raw_read(void* self, char* to, std::size_t n, std::uint64_t off);

    int fd_ = -1;
    int whole_fd_ = -1; // a copy through a pipe, taken whole to be read at offsets
    const char* path_ = "";
    bool file_positioned_ = false; // the file is read at offsets
    bool positioned_ = false;      // and so is the text (not a compressed copy's)
    std::uint64_t size_ = 0, start_ = 0;
    char head_[kMagicBytes] = {};
    std::size_t head_len_ = 0, head_pos_ = 0;
    std::unique_ptr<PackedText> packed_;
    const FormatRow* format_ = nullptr;
    bool failed_ = false;
    std::string failure_;
};

} // namespace orvdex
