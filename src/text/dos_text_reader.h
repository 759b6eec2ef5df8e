// Reads the archive's DOS text files: carriage returns vanish, Ctrl-Z ends the
// file, and each line is handed out as a view into the reader's buffer. One
// call reads a line; given a filter it may pass over lines that cannot hold what
// the filter asks for, and it decides alone how: looking at each line, letting
// the vector filter pass over stretches, or reading sections of a large file
// on several cores.
#pragma once

#include "text/compressed_source.h"
#include "text/line_filter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvdex {

// 256 KiB: a block is still in the core's cache when the line filter reads it.
inline constexpr std::size_t kReadBlock = std::size_t{1} << 18;
// Longest line accepted; a longer one ends the run instead of being split.
inline constexpr std::size_t kMaxLine = std::size_t{4} << 20;

enum class ReadStatus { line, end, failed };

struct TextLine {
    std::string_view text; // without its newline and carriage returns
    bool has_newline = false;
    // With a filter that has a keep_prefix: the last line passed over since
    // the line before that starts with it (clean, without its newline).
    std::string_view kept;
    bool has_kept = false;
    // With a filter, from a reader that looked already (a worker, for lines
    // read in sections): where the filter's needle first stands in the text
    // (npos: nowhere), and whether "_dir.lst" does. Spares the caller a
    // second search on its own thread.
    bool looked = false;
    std::size_t word_at = std::string_view::npos;
    bool has_listing_name = false;
    // With a filter that has a keep_stop, when the reader looked: where the
    // first of it stands in `kept` (its size: nowhere).
    bool kept_stop_known = false;
    std::size_t kept_stop = 0;
    // With a batcher: lines a worker took instead of handing them out. `text`
    // is what the batcher made of them, `batch_count` the results it counted
    // there, and `mark` (when has_mark) the last mark it set.
    bool batch = false;
    bool has_mark = false;
    std::uint32_t batch_count = 0;
    std::string_view mark;
};

// What a batcher keeps through one section, on the thread that reads it.
struct BatchScratch {
    std::string_view mark; // a piece of a line seen, which the caller gets back
    bool marked = false;   // a mark was set since the section began
    bool mark_new = false; // set since the last batch was closed
    std::uint32_t count = 0;
};

enum class Take { taken, hand_out, no_room };

// Work the caller gives to whoever reads a section, worker or reader: it sees
// the section's candidate lines in order, as read_line would hand them out
// but knowing nothing of the lines before the section, and either takes a
// line, writing what it makes of it to out[0, room) (`used` bytes), or has it
// handed out as it is. `no_room`: the bytes do not fit; it is asked again with
// more. A line is taken only when what was read before the section cannot
// change what is made of it. Runs on the workers' threads at once.
struct LineBatcher {
    const void* context = nullptr;
    Take (*take)(const void* context, BatchScratch& scratch, const TextLine& line, char* out,
                 std::size_t room, std::size_t& used) = nullptr;
};

// How a reader may read; set once for the run, in the RunState.
struct ReaderTuning {
    // Look at every line, one at a time, with neither the vector filter nor
    // sections: the measure the fast paths are tested against.
    bool plain = false;
    // Regular files with at least this much left to read when a filtered read
    // begins are read in sections of section_bytes, on up to `threads` threads.
    std::uint64_t parallel_from = std::uint64_t{32} << 20;
    // 4 MiB: a window of the file mapped at once costs less per byte than
    // smaller ones; what a section makes goes out in chunks of chunk_bytes.
    std::size_t section_bytes = std::size_t{4} << 20;
    std::size_t chunk_bytes = std::size_t{256} << 10;
    unsigned threads = 0; // 0: one for each core the process may use, at most kMaxWorkers
    // Tests: the filter takes its way for dense stretches everywhere.
    bool line_by_line = false;
};

struct SectionReader; // the parallel reading, in section_reader.cpp

struct TextReader {
    int fd = -1;
    const char* path = ""; // for messages
    ReaderTuning tuning;
    bool positioned = false; // pread at an offset (regular files); otherwise read(2)
    std::uint64_t size = 0;  // of a regular file when opened

    std::unique_ptr<char[]> memory;
    char* buf = nullptr;        // page-aligned, inside memory
    std::size_t pos = 0;        // start of the next line to hand out
    std::size_t lines_end = 0;  // end of the complete lines after pos
    std::size_t end = 0;        // end of the bytes read
    std::uint64_t pos_off = 0;  // file offset of the line at pos
    std::uint64_t end_off = 0;  // file offset of the next read
    bool input_done = false;    // end of file, a read error or a Ctrl-Z was met
    int read_error = 0;         // errno of the read that failed
    bool ctrl_z = false;        // a Ctrl-Z ended the text
    std::size_t tail_clean = 0; // bytes of the unfinished line at pos already cleaned
    std::size_t clean_to = 0;   // every line: lines from pos up to here need no cleaning
    std::size_t look_from = 0;  // kept lines: passed lines from here on not yet looked at
    std::string kept;           // a kept line from a stretch no longer in the buffer
    bool has_kept = false;
    // Whether to read in sections is decided at the first filtered read and
    // kept, a refusal included: asking again costs system calls every line.
    bool sections_decided = false;
    std::uint64_t stop_off = UINT64_MAX; // hand out no line that starts here or later

    std::unique_ptr<SectionReader> sections;
    const LineBatcher* batcher = nullptr; // given to the sections' readers
    CompressedSourcePtr packed; // a compressed copy: the text comes from here
    std::string failure;        // why reading failed, when errno cannot say (a damaged copy)

    TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    ~TextReader();
};

// Opens path for reading; false (errno set) when it cannot be opened or is a
// directory. A compressed copy is read unpacked.
bool text_reader_open(TextReader& reader, const char* path, const ReaderTuning& tuning = {});

// Adopts an already open descriptor (tests).
void text_reader_attach(TextReader& reader, int fd, const char* path,
                        const ReaderTuning& tuning = {});

// Lets sections be read with this batcher (nullptr: none), from the next
// filtered read on; it must outlive the reading.
void text_reader_set_batcher(TextReader& reader, const LineBatcher* batcher);

// The next line, or with a filter (not null, needle not empty) the next line
// that may hold what it asks for. `failed`: a read error or a line longer than
// kMaxLine, after one message on standard error naming the file. The line's
// views stay valid until the next call.
ReadStatus read_line(TextReader& reader, const LineFilter* filter, TextLine& line);

// A compressed copy is whole only if all of it unpacks and passes its checks,
// even where the run stopped reading early (a Ctrl-Z, the end of a section,
// the last description needed): reads the rest of it. False after one
// message when it is damaged. Does nothing for plain text.
bool text_reader_check_rest(TextReader& reader);

// Removes every '\r' from s[0, n) in place; returns the new length.
std::size_t strip_carriage_returns(char* s, std::size_t n);

// What the text rules leave of a raw line s[0, n) (without its newline), in
// place: its new length; ctrl_z tells that a Ctrl-Z cut it, and the text ends.
std::size_t clean_line(char* s, std::size_t n, bool& ctrl_z);

} // namespace orvdex
