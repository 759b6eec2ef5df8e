// Reading a large regular file in sections, for a filtered read. Whoever
// reads a section (a worker, or the reader itself on one core) maps it, finds
// its candidate lines and kept lines, gives each to the batcher if there is
// one, and copies what is handed out into chunks of its own memory; the reader
// hands chunks out in file order, so that its caller sees exactly what a
// sequential read gives. Nothing handed out points into a mapping. Where a
// section cannot be served so (a line longer than a chunk or a window holds,
// a Ctrl-Z, a page that cannot be read, a file that changed) the reader reads
// the rest of it itself, in order.
#pragma once

#include "platform/system.h"
#include "text/dos_text_reader.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <pthread.h>

namespace orvdex {

// Workers a process runs at most, whatever its readers: each reader that
// reads in sections beside another has its share of them.
inline constexpr unsigned kMaxWorkers = 8;
// Chunks each worker fills ahead of the reader.
inline constexpr unsigned kChunksPerWorker = 2;

// The workers a reader with this tuning runs (1: the reader reads alone).
unsigned section_workers(const ReaderTuning& tuning);

// One line handed out, or one batch, in a chunk's bytes. No member
// initialisers: the items' memory is touched only as chunks fill.
struct SectionItem {
    std::uint32_t text_at, text_len; // the line, cleaned; or the batch's bytes
    std::uint32_t kept_at, kept_len; // its kept line, or the batch's mark; kept_at kNone: none
    std::uint32_t word_at;           // of the needle in the line (kNone: nowhere); a batch's count
    std::uint32_t kept_stop;         // of the filter's keep_stop in the kept line
    bool batch;
    bool has_listing_name; // "_dir.lst" stands in the line
};

// What one reader of a section gives the reader at a time. Filled by one
// thread, then handed over whole.
struct SectionChunk {
    char* bytes = nullptr;
    std::size_t used = 0;
    SectionItem* items = nullptr;
    std::size_t count = 0;
    // The section's last chunk carries how it ended.
    bool last = false;
    enum class Outcome { lines, no_line_start, resume, redo } outcome = Outcome::redo;
    std::uint64_t first_line_off = 0; // the first line that starts in the section
    std::uint64_t end_off = 0;        // lines: the first line start after the section
    std::uint64_t resume_off = 0;     // resume: where the reader takes over
    std::uint32_t tail_kept_at = 0, tail_kept_len = 0; // a kept line after the last item
};

// Where a section's reading stands between chunks.
struct SectionScan {
    std::uint64_t section = UINT64_MAX;
    MappedWindow window;
    bool located = false;       // first and stop below are known
    bool whole = true;          // the section's last line ends inside the window
    bool any_chunk = false;     // a chunk of this section was handed over
    std::size_t first = 0;      // the first line the section owns, in the window
    std::size_t stop = 0;       // the first line start after those it owns
    std::size_t pos = 0;        // the next line to look at
    std::size_t batch_from = 0; // in the chunk: where the open batch's bytes start
    bool batch_open = false;
    BatchScratch scratch;
    // A candidate a chunk had no room for, already cleaned in place: the
    // next chunk takes it as it is.
    bool has_pending = false;
    std::size_t pending_end = 0; // its newline
    TextLine pending;
};

struct SectionReader;

// A worker thread and the chunks it fills, a queue with one reader: chunk n
// (counted from 0 for the whole reading) may be filled once n < taken +
// kChunksPerWorker, and handed out once n < filled.
struct SectionWorker {
    SectionReader* owner = nullptr;
    unsigned index = 0;
    pthread_t thread{};
    SectionChunk chunks[kChunksPerWorker];
    SectionScan scan;
    std::mutex mutex; // over filled, taken and stopping
    std::condition_variable changed;
    std::uint64_t filled = 0, taken = 0;
    bool stopping = false;
};

struct SectionReader {
    LineFilter filter;
    const LineBatcher* batcher = nullptr;
    int fd = -1;
    std::uint64_t start = 0, end = 0; // the planned range; start is a line start
    std::size_t section_bytes = 0;
    std::size_t chunk_bytes = 0, chunk_items = 0;
    std::uint64_t sections = 0;
    std::unique_ptr<char[]> memory;
    std::unique_ptr<SectionItem[]> item_memory;
    std::unique_ptr<SectionWorker[]> workers;
    unsigned worker_count = 0; // 1: no thread, the reader fills the one chunk itself
    unsigned running = 0;      // threads started

    // The reader's side.
    std::uint64_t current = 0;     // the section being handed out
    SectionChunk* chunk = nullptr; // its chunk in hand
    std::size_t next_item = 0;     // in that chunk
    bool section_begun = false;    // a chunk of the current section was taken
    std::uint64_t line_off = 0;    // where the current section's first line starts
    bool reading_in_order = false; // the reader reads the current section itself

    SectionReader() = default;
    SectionReader(const SectionReader&) = delete;
    SectionReader& operator=(const SectionReader&) = delete;
    ~SectionReader(); // stops and joins the workers
};

// Starts section reading from the reader's position when it is worth it.
void start_sections(TextReader& reader, const LineFilter& filter);

// The next line while sections are read; ends the section reading at the end
// of the planned range, at the end of the text, or on a failure.
SeqStatus next_from_sections(TextReader& reader, const LineFilter* filter, TextLine& line);

} // namespace orvdex
