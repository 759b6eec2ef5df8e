#include "text/sections/sectioned_source.h"

#include "text/reader_tuning.h"

#include <new>

namespace orvdex {

namespace {

void hand_out(const Chunk& c, const ChunkItem& it, TextItem& item) {
    const std::string_view text(c.bytes + it.at, it.len);
    item.kind = it.kind;
    switch (it.kind) {
    case ItemKind::batch: item.batch = LineBatch{text, it.count}; break;
    case ItemKind::kept: item.kept = KeptLine{text, it.stop_at}; break;
    case ItemKind::line:
        item.line = TextLine{text, true, LineHint{true, it.needle_at, it.has_literal}};
        break;
    }
}

} // namespace

void SectionedSource::start(ByteSource& source, const LineFilter& filter,
                            const std::optional<LineBatcher>& batcher, std::size_t every_first,
                            const ReaderTuning& tuning) {
    source_ = &source;
    in_order_.start(source, &filter, every_first, tuning);
    setup_.filter = filter;
    setup_.batcher = batcher;
    setup_.line_by_line = tuning.line_by_line;
    tuning_ = tuning;
    workers_ = section_workers(tuning);
    setup_.chunk_bytes = tuning.chunk_bytes > 64 ? tuning.chunk_bytes : 64;
    setup_.chunk_items = setup_.chunk_bytes / 64 > 4 ? setup_.chunk_bytes / 64 : 4;
    stage_ = Stage::first_lines;
}

// Plans the sections from where the reading in order stands, when it is worth it.
bool SectionedSource::plan() {
    const std::uint64_t at = in_order_.offset();
    if (in_order_.input_done()) return false;
    const std::uint64_t left = source_->size() > at ? source_->size() - at : 0;
    if (!worth_sections(tuning_, left)) return false;
    // Memory that cannot be had here means reading in order, never a failure:
    // the run's handler for memory running out stands aside meanwhile.
    struct HandlerAside {
        std::new_handler saved = std::set_new_handler(nullptr);
        ~HandlerAside() { std::set_new_handler(saved); }
    } aside;
    pool_.reset(new (std::nothrow) SectionPool);
    setup_.plan = plan_sections(at, source_->size(), tuning_.section_bytes);
    if (!pool_ ||
        !pool_->start(setup_, source_->fd(), worth_workers(tuning_, left) ? workers_ : 1)) {
        pool_.reset();
        return false;
    }
    current_ = 0;
    line_off_ = at;
    return true;
}

SeqStatus SectionedSource::next(TextItem& item) {
    switch (stage_) {
    case Stage::first_lines:
        if (!in_order_.filtering()) return in_order_.next(item);
        if (!plan()) {
            stage_ = Stage::in_order;
            return in_order_.next(item);
        }
        stage_ = Stage::sections;
        // The lines passed before the sections begin.
        if (in_order_.kept_before_next(item)) return SeqStatus::item;
        return from_sections(item);
    case Stage::sections: return from_sections(item);
    case Stage::in_order: break;
    }
    return in_order_.next(item);
}

void SectionedSource::next_section() {
    ++current_;
    section_begun_ = false;
}

// The current section is read in order, from `off` to its end.
void SectionedSource::read_in_order(std::uint64_t off) {
    in_order_.restart(off);
    in_order_.set_stop(section_end(setup_.plan, current_));
    reading_in_order_ = true;
}

// The planned range is done, or the text has ended: the reading in order goes on alone.
void SectionedSource::finish() {
    in_order_.clear_stop();
    if (!reading_in_order_) in_order_.restart(line_off_);
    reading_in_order_ = false;
    pool_.reset();
    stage_ = Stage::in_order;
}

// The section's first chunk shows the file as the reading in order saw it;
// otherwise (the file changed between) the section is read in order.
bool SectionedSource::agrees(const Chunk& c) const {
    using Outcome = Chunk::Outcome;
    if (c.last && c.outcome == Outcome::no_line_start)
        return line_off_ >= section_end(setup_.plan, current_);
    return !(c.last && c.outcome == Outcome::redo) && c.first_line_off == line_off_;
}

SeqStatus SectionedSource::from_sections(TextItem& item) {
    using Outcome = Chunk::Outcome;
    for (;;) {
        if (reading_in_order_) {
            const SeqStatus got = in_order_.next(item);
            if (got == SeqStatus::item) return got;
            if (got != SeqStatus::boundary) { // the end of the text, or a failure
                finish();
                return got;
            }
            line_off_ = in_order_.offset();
            reading_in_order_ = false;
            next_section();
            continue;
        }
        if (current_ == setup_.plan.count) {
            finish();
            return in_order_.next(item);
        }
        if (chunk_ == nullptr) {
            chunk_ = &pool_->take(current_);
            next_item_ = 0;
            if (!section_begun_) {
                section_begun_ = true;
                if (!agrees(*chunk_)) {
                    pool_->drop_rest(current_, *chunk_);
                    chunk_ = nullptr;
                    read_in_order(line_off_);
                    continue;
                }
            }
        }
        const Chunk& c = *chunk_;
        if (next_item_ < c.count) {
            hand_out(c, c.items[next_item_++], item);
            return SeqStatus::item;
        }
        // Read before the chunk is given back: its worker may fill it at once.
        const bool last = c.last;
        const Outcome outcome = c.outcome;
        const std::uint64_t resume_off = c.resume_off, end_off = c.end_off;
        pool_->give_back();
        chunk_ = nullptr;
        if (!last) continue;
        if (outcome == Outcome::resume) {
            read_in_order(resume_off);
            continue;
        }
        if (outcome == Outcome::lines) line_off_ = end_off;
        next_section();
    }
}

} // namespace orvdex
