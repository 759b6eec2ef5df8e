// What the reader of one section makes of it, a chunk at a time: its items
// (candidate lines, kept lines, the batcher's batches) copied out of the
// section's bytes into the chunk's own memory, cleaned where they are copied.
// A pure function of the bytes: no thread, no mapping, no system call; the
// section's bytes are only read. Each line is copied out before anything is
// made of it, so that what is tested is what is written, whatever another
// program writes to a mapped file meanwhile. Where a section cannot be served
// so (a line longer than a chunk holds, a Ctrl-Z, a file that changed) its
// chunk says where the line source must read on in order itself.
#pragma once

#include "text/filter/line_filter.h"
#include "text/line_batcher.h"
#include "text/sections/section_plan.h"
#include "text/text_item.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace orvdex {

// One item in a chunk's bytes. No member initialisers: an item's memory is
// touched only as its chunk fills.
struct ChunkItem {
    std::uint32_t at, len; // its bytes in the chunk
    LinePlace needle_at;   // a line's: where the needle first stands
    LinePlace stop_at;     // a kept line's: where the keep stop stands
    std::uint32_t count;   // a batch's results
    ItemKind kind;
    bool has_literal; // a line's
};

// What one section's reader gives the line source at a time. Filled by one
// thread through fill_chunk alone, then handed over whole and only read.
struct Chunk {
    char* bytes = nullptr;
    std::size_t used = 0;
    ChunkItem* items = nullptr;
    std::size_t count = 0;
    // The section's last chunk carries how it ended.
    bool last = false;
    enum class Outcome { lines, no_line_start, resume, redo } outcome = Outcome::redo;
    std::uint64_t first_line_off = 0; // the first line that starts in the section
    std::uint64_t end_off = 0;        // lines: the first line start after the section
    std::uint64_t resume_off = 0;     // resume: where the line source reads on in order
};

struct FillSetup {
    LineFilter filter;
    bool line_by_line = false; // ReaderTuning's
    std::optional<LineBatcher> batcher;
    SectionPlan plan;
    std::size_t chunk_bytes = 0, chunk_items = 0;
};

// The bytes of the file from `offset` that a section's reader has in memory
// (section_span); nullptr: none could be had, and the section is read in order.
struct SectionBytes {
    const char* bytes = nullptr;
    std::size_t size = 0;
    std::uint64_t offset = 0;
};

// Where one section's reading stands between its chunks; only fill_chunk
// reads or writes its fields. Its rooms, given once and kept from one section
// to the next, are memory of its own of chunk_bytes each: the candidate
// line's copy; the mark, the section's last kept line, for the batcher; and a
// spare, into which the next mark is copied while the mark stands.
struct SectionScan {
    char* line_room = nullptr;
    char* mark_room = nullptr;
    char* spare_room = nullptr;
    std::uint64_t section = UINT64_MAX; // none
    bool located = false;               // first and stop below are known
    bool whole = true;                  // the section's last line ends inside the bytes
    bool any_chunk = false;             // a chunk of this section was filled
    std::size_t first = 0;              // the first line the section owns, in the bytes
    std::size_t stop = 0;               // the first line start after those it owns
    std::size_t pos = 0;                // the next line to look at
    std::size_t batch_from = 0;         // in the chunk: where the open batch's bytes start
    bool batch_open = false;
    std::uint32_t results = 0; // in the open batch
    KeptLine mark;             // in mark_room
    bool marked = false;       // set since the section began
    bool mark_new = false;     // since the last batch was closed
    // A candidate found that a chunk had no room for, and its kept line.
    bool has_pending = false;
    bool pending_kept = false;                          // its kept line is still to be placed
    std::size_t line_at = 0, line_end = 0, kept_at = 0; // the line in line_room
};

// Gives a chunk its memory: `bytes` of the setup's chunk_bytes, `items` of its
// chunk_items; and a scan its rooms, kScanRooms of chunk_bytes one after the other.
inline constexpr std::size_t kScanRooms = 3;
void give_memory(Chunk& chunk, char* bytes, ChunkItem* items);
void give_memory(SectionScan& scan, char* rooms, std::size_t chunk_bytes);

// Starts the scan of section k.
void begin_scan(SectionScan& scan, std::uint64_t k);

enum class FillEnd { more, done, faulted };

// Fills `chunk` with what comes next in the scan's section; `done` when this
// was its last chunk, `faulted` when a page of its bytes could not be read on
// the way (the chunk then says where to read on, and the bytes are not to be
// read again).
FillEnd fill_chunk(const FillSetup& setup, const SectionBytes& bytes, SectionScan& scan,
                   Chunk& chunk);

} // namespace orvdex
