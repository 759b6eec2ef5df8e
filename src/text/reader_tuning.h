// How a text may be read, set once for the run, and what follows from it:
// whether a file is worth reading in sections, and on how many workers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvdex {

// Workers a process runs at most, whatever its readers: each line source that
// reads in sections beside another has its share of them.
inline constexpr unsigned kMaxWorkers = 8;

struct ReaderTuning {
    // Look at every line, one at a time, with neither the vector filter nor
    // sections: the measure the fast paths are tested against.
    bool plain = false;
    // Regular files with at least sections_from left to read when filtering
    // begins are read in sections of section_bytes, in windows (platform/memory.h:
    // mapped, or read into a worker's memory); from parallel_from on, by up
    // to `threads` workers. (Below 1 MiB a mapping costs more than the copy
    // it saves.)
    std::uint64_t sections_from = std::uint64_t{1} << 20;
    std::uint64_t parallel_from = std::uint64_t{32} << 20;
    // 4 MiB: a window of the file mapped at once costs less per byte than
    // smaller ones; what a section makes goes out in chunks of chunk_bytes.
    std::size_t section_bytes = std::size_t{4} << 20;
    std::size_t chunk_bytes = std::size_t{256} << 10;
    unsigned threads = 0; // 0: one for each core the process may use, at most kMaxWorkers
    // Tests: the filter takes its way for dense stretches everywhere.
    bool line_by_line = false;
    // Tests: a file is read as a pipe is, in order and never at an offset.
    bool as_pipe = false;
    // The most of a copy taken whole from a pipe to be read at offsets (a
    // zip): 1 GiB, far more than any catalogue's zip.
    std::uint64_t most_copied = std::uint64_t{1} << 30;
};

// The workers a source with this tuning runs (1: it reads alone).
unsigned section_workers(const ReaderTuning& tuning);

// Whether `left` bytes of a regular file, still to be read when filtering
// begins, are worth reading in sections; and on more than the reader alone.
bool worth_sections(const ReaderTuning& tuning, std::uint64_t left);
bool worth_workers(const ReaderTuning& tuning, std::uint64_t left);

} // namespace orvdex
