// Reads the archive's DOS text files: carriage returns vanish, Ctrl-Z ends the
// file, and each line is handed out as a view into the reader's buffer. One
// call reads a line; given a filter it may pass over lines that cannot hold what
// the filter asks for, and it decides alone how: looking at each line, letting
// the vector filter pass over stretches, or reading sections of a large file
// on several cores.
#pragma once

#include "text/line_buffer.h"
#include "text/line_filter.h"
#include "text/text_line.h"
#include "text/text_rules.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvdex {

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
// change what is made of it. A batch with a mark ends the kept line carried
// into the section; without one it waits for the next line handed out. Runs
// on the workers' threads at once.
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
    // Regular files with at least sections_from left to read when a filtered
    // read begins are read in sections of section_bytes, mapped; from
    // parallel_from on, by up to `threads` workers. (Below 1 MiB a mapping
    // costs more than the copy it saves.)
    std::uint64_t sections_from = std::uint64_t{1} << 20;
    std::uint64_t parallel_from = std::uint64_t{32} << 20;
    // 4 MiB: a window of the file mapped at once costs less per byte than
    // smaller ones; what a section makes goes out in chunks of chunk_bytes.
    std::size_t section_bytes = std::size_t{4} << 20;
    std::size_t chunk_bytes = std::size_t{256} << 10;
    unsigned threads = 0; // 0: one for each core the process may use, at most kMaxWorkers
    // Tests: the filter takes its way for dense stretches everywhere.
    bool line_by_line = false;
};

struct SectionReader; // the reading in sections, in section_reader.cpp

enum class ReadStatus { line, end, failed };

// One text being read: in order through its buffer, or in sections.
struct TextReader {
    TextSource source;
    ReaderTuning tuning;
    std::uint64_t size = 0; // of a regular file when opened
    LineBuffer buffer;
    // Whether to read in sections is decided at the first filtered read and
    // kept, a refusal included: asking again costs system calls every line.
    bool sections_decided = false;
    std::unique_ptr<SectionReader> sections;
    const LineBatcher* batcher = nullptr; // given to the sections' readers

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

// The descriptor it reads, -1 when none.
int text_reader_fd(const TextReader& reader);

// Lets sections be read with this batcher (nullptr: none); set before the
// first filtered read, and alive as long as the reader.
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

} // namespace orvdex
