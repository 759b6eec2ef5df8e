// A text being read as lines: the archive's DOS text files, carriage returns
// dropped and Ctrl-Z ending the text, each line handed out as a view into the
// source's own memory. One call opens a source, with what its caller wants
// of it; the source then chooses once how to read: in order, looking at each
// line or letting the vector filter pass over stretches, or a large file in
// sections on several cores.
#pragma once

#include "text/byte_source.h"
#include "text/filter/line_filter.h"
#include "text/line_batcher.h"
#include "text/reader_tuning.h"
#include "text/sections/sectioned_source.h"
#include "text/sequential_source.h"
#include "text/text_item.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace orvdex {

// What the caller wants of a source, given when it is opened and kept by it.
struct LineSourceSetup {
    // Only the lines that may hold what it asks for (none, or an empty
    // needle: every line), but the first `every_first` lines whatever it asks.
    std::optional<LineFilter> filter;
    std::size_t every_first = 0;
    // Given the lines of sections, when they are read so (none: no batches).
    std::optional<LineBatcher> batcher;
    ReaderTuning tuning;
};

enum class ReadStatus { item, end, failed };

class LineSource {
  public:
    LineSource() = default;
    LineSource(const LineSource&) = delete;
    LineSource& operator=(const LineSource&) = delete;

    // Opens path (which must outlive the source) for reading; false (errno
    // set) when it cannot be opened or is a directory. A compressed copy is
    // read unpacked; one known already to fail is failed() from the opening on.
    bool open(const char* path, const LineSourceSetup& setup);
    // Adopts an already open descriptor, read from where it stands; tests
    // give a size to a file that has none of its own.
    void attach(int fd, const char* path, const LineSourceSetup& setup, std::uint64_t size = 0);

    // The next item. `failed`: a read error, a damaged copy or a line longer
    // than kMaxLine, which failure() tells. The item's views stay valid until
    // the next call.
    ReadStatus next(TextItem& item);

    // The descriptor read, -1 when none.
    int fd() const { return bytes_.fd(); }
    const char* path() const { return bytes_.path(); }
    // The format of a compressed copy; nullptr for plain text.
    const FormatRow* format() const { return bytes_.format(); }
    // Whether reading failed (next gave `failed`, or check_rest false), and why, on one line.
    bool failed() const { return failed_; }
    const std::string& failure() const { return bytes_.failure(); }

    // Reads the rest of a compressed copy, which is whole only if all of it
    // unpacks and passes its checks; false, with failure() set, when it is
    // damaged. True for plain text.
    bool check_rest();

    // Tests: waits until the workers have filled all they may ahead.
    void settle() {
        if (sectioned_) sectioned_->settle();
    }

  private:
    ByteSource bytes_;
    bool failed_ = false;
    // Chosen once, at the opening: one of the two.
    SequentialSource in_order_;
    std::unique_ptr<SectionedSource> sectioned_;
};

} // namespace orvdex
