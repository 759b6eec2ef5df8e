// Reading a large regular file in sections on several threads, for a filtered
// read. A worker reads a section with pread and finds its candidate lines and
// kept lines; the reader hands them out in file order, so that its caller sees
// exactly what a sequential read gives. Where a worker cannot serve (a line
// longer than it holds, a Ctrl-Z, a read that fails or comes up short, too
// many candidates) the reader reads that section itself, in order.
#pragma once

#include "text/reader_internal.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <pthread.h>

namespace orvdex {

// Workers a process runs at most, whatever its readers: each reader that
// reads in sections beside another has its share of them.
inline constexpr unsigned kMaxWorkers = 8;

// The workers a reader with this tuning runs.
unsigned section_workers(const ReaderTuning& tuning);

struct SectionRecord {
    std::uint32_t text_at, text_len; // the candidate line, cleaned, in the slot's data
    std::uint32_t kept_at, kept_len; // kept_at == kNoKept: none
    std::uint32_t word_at;           // of the needle in the line; kNoWord: nowhere
    std::uint32_t kept_stop;         // of the filter's keep_stop in the kept line
    bool has_listing_name;           // "_dir.lst" stands in the line
};

struct SectionSlot {
    // 2k: free for section k; 2k + 1: section k is done. Under the reader's mutex.
    std::uint64_t state = 0;
    std::condition_variable changed;
    char* data = nullptr;
    SectionRecord* records = nullptr;
    std::size_t record_count = 0;
    enum class Outcome { lines, no_line_start, resume, redo } outcome = Outcome::redo;
    std::uint64_t first_line_off = 0; // the first line that starts in the section
    std::uint64_t end_off = 0;        // lines: the first line start after the section
    std::uint64_t resume_off = 0;     // resume: where the reader takes over
    std::uint32_t tail_kept_at = 0, tail_kept_len = 0; // a kept line after the last record
};

struct SectionReader {
    TextReader* reader = nullptr;
    LineFilter filter;
    std::uint64_t start = 0, end = 0; // the planned range; start is a line start
    std::size_t section_bytes = 0;
    std::uint64_t sections = 0;
    std::unique_ptr<char[]> memory;
    std::unique_ptr<SectionRecord[]> record_memory;
    std::unique_ptr<SectionSlot[]> slots;
    std::size_t slot_count = 0;
    pthread_t threads[kMaxWorkers];
    unsigned thread_count = 0;
    std::atomic<std::uint64_t> next_section{0};
    std::mutex mutex; // over the slots' states and `stopping`
    bool stopping = false;

    // The reader's side.
    std::uint64_t current = 0;     // the section being handed out
    std::size_t next_record = 0;   // in its slot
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
