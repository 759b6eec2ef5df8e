// The reading of a large regular file in sections: workers (or, on one core,
// the line source's own thread) read the sections ahead, and their chunks
// are handed out here in file order, so that the caller sees exactly what a
// reading in order gives. Nothing handed out points into the file's mapped
// bytes. The source owns its reading in order, which reads the first lines,
// the sections that cannot be served from chunks, and whatever follows the
// planned range.
#pragma once

#include "text/byte_source.h"
#include "text/line_batcher.h"
#include "text/reader_tuning.h"
#include "text/sections/section_plan.h"
#include "text/sections/section_pool.h"
#include "text/sequential_source.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace orvdex {

class SectionedSource {
  public:
    SectionedSource() = default;
    SectionedSource(const SectionedSource&) = delete;
    SectionedSource& operator=(const SectionedSource&) = delete;

    // As SequentialSource::start, with the batcher its sections' readers
    // use (nullptr: none). The filter has a needle.
    void start(ByteSource& source, const LineFilter& filter,
               const std::optional<LineBatcher>& batcher, std::size_t every_first,
               const ReaderTuning& tuning);

    // The next item: SeqStatus item, end or failed.
    SeqStatus next(TextItem& item);

    char* spare_block(std::size_t& size) { return in_order_.spare_block(size); }
    // Tests: waits until every worker has filled all it may ahead.
    void settle() {
        if (pool_) pool_->settle();
    }

  private:
    bool plan();
    SeqStatus from_sections(TextItem& item);
    void read_in_order(std::uint64_t off);
    void finish();
    bool agrees(const Chunk& c) const;
    void next_section();

    ByteSource* source_ = nullptr;
    SequentialSource in_order_;
    FillSetup setup_;
    ReaderTuning tuning_;
    unsigned workers_ = 1;
    enum class Stage { first_lines, sections, in_order } stage_ = Stage::in_order;
    std::unique_ptr<SectionPool> pool_;

    std::uint64_t current_ = 0;     // the section being handed out
    const Chunk* chunk_ = nullptr;  // its chunk in hand
    std::size_t next_item_ = 0;     // in that chunk
    bool section_begun_ = false;    // a chunk of the current section was taken
    std::uint64_t line_off_ = 0;    // where the current section's first line starts
    bool reading_in_order_ = false; // the current section is read in order
};

} // namespace orvdex
