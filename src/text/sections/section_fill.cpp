#include "text/sections/section_fill.h"

#include "platform/system.h"
#include "text/text_rules.h"

#include <cstring>

namespace orvdex {

namespace {

using Outcome = Chunk::Outcome;

void end_chunk(Chunk& c, Outcome outcome, std::uint64_t resume_off = 0) {
    c.last = true;
    c.outcome = outcome;
    c.resume_off = resume_off;
}

std::uint32_t u32(std::size_t n) {
    return static_cast<std::uint32_t>(n);
}

ChunkItem& add_item(Chunk& c, ItemKind kind, std::size_t at, std::size_t len) {
    ChunkItem& it = c.items[c.count++];
    it = ChunkItem{};
    it.kind = kind;
    it.at = u32(at);
    it.len = u32(len);
    it.needle_at = it.stop_at = kNoPlace;
    return it;
}

std::size_t copy_in(Chunk& c, std::string_view text) {
    const std::size_t at = c.used;
    if (!text.empty()) std::memcpy(c.bytes + c.used, text.data(), text.size());
    c.used += text.size();
    return at;
}

void add_kept(Chunk& c, const KeptLine& kept) {
    const std::size_t at = copy_in(c, kept.text);
    add_item(c, ItemKind::kept, at, kept.text.size()).stop_at =
        kept.stop_at == kNowhere ? kNoPlace : u32(kept.stop_at);
}

// The items the open batch becomes when it closes: the batch, and its mark.
std::size_t closing_items(const SectionScan& sc) {
    return sc.batch_open ? 1 + (sc.scratch.mark_new ? 1 : 0) : 0;
}

// The bytes the open batch's mark will take when it closes.
std::size_t pending_mark(const SectionScan& sc) {
    return sc.batch_open && sc.scratch.mark_new ? sc.scratch.mark.text.size() : 0;
}

// The open batch becomes an item, then its mark a kept line.
void close_batch(Chunk& c, SectionScan& sc) {
    if (!sc.batch_open) return;
    add_item(c, ItemKind::batch, sc.batch_from, c.used - sc.batch_from).count = sc.scratch.count;
    if (sc.scratch.mark_new) add_kept(c, sc.scratch.mark);
    sc.scratch.count = 0;
    sc.scratch.mark_new = false;
    sc.batch_open = false;
}

bool chunk_empty(const Chunk& c, const SectionScan& sc) {
    return c.count == 0 && c.used == 0 && !sc.batch_open;
}

// The batcher's turn at an item; true when it took it, and it fitted. `out`
// false: it did not fit. A batcher that has it handed out may have changed
// its scratch all the same (a line it hands out may still have set its mark).
bool offer(const FillSetup& s, SectionScan& sc, Chunk& c, const TextLine& line, bool& out) {
    out = true;
    if (s.batcher == nullptr) return false;
    const std::size_t room = s.chunk_bytes - c.used;
    std::size_t used = 0;
    const Take t =
        s.batcher->take(s.batcher->context, sc.scratch, line, c.bytes + c.used, room, used);
    if (t == Take::hand_out) return false;
    if (t == Take::taken) {
        const std::size_t mark = sc.scratch.mark_new ? sc.scratch.mark.text.size() : 0;
        const std::size_t items = c.count + 1 + (sc.scratch.mark_new ? 1 : 0);
        if (used <= room && mark <= room - used && items <= s.chunk_items) {
            if (!sc.batch_open) {
                sc.batch_open = true;
                sc.batch_from = c.used;
            }
            c.used += used;
            return true;
        }
    }
    out = false;
    return false;
}

// Room for one more item of `bytes` bytes after the open batch closes.
bool room_for(const FillSetup& s, const SectionScan& sc, const Chunk& c, std::size_t bytes) {
    return c.count + 1 + closing_items(sc) <= s.chunk_items &&
           pending_mark(sc) + bytes <= s.chunk_bytes - c.used;
}

// The kept line k[0, n) of the section's bytes: with a batcher, its mark,
// which comes out when its batch closes; without one, an item. False, with
// nothing changed, when the chunk has no room.
bool place_kept(const FillSetup& s, SectionScan& sc, Chunk& c, const char* k, std::size_t n) {
    KeptLine kept{std::string_view(k, n), kNowhere};
    if (s.filter.keep_stop != '\0') {
        const void* stop = std::memchr(k, s.filter.keep_stop, n);
        kept.stop_at =
            stop != nullptr ? static_cast<std::size_t>(static_cast<const char*>(stop) - k) : n;
    }
    if (s.batcher != nullptr) {
        // The batch and the mark, this one in place of any before it.
        if (n > s.chunk_bytes - c.used || c.count + 2 > s.chunk_items) return false;
        sc.scratch.mark = kept;
        sc.scratch.marked = sc.scratch.mark_new = true;
        if (!sc.batch_open) {
            sc.batch_open = true;
            sc.batch_from = c.used;
        }
        return true;
    }
    if (!room_for(s, sc, c, n)) return false;
    add_kept(c, kept);
    return true;
}

LineHint hint_of(const LineFilter& f, std::string_view text) {
    LineHint h;
    h.looked = true;
    h.needle_at = find_word(text, f.word);
    h.has_literal = !f.literal.empty() && find_word(text, f.literal_word) != kNowhere;
    return h;
}

// The candidate line d[ls, le) (le its newline) into the chunk, given to the
// batcher or copied out cleaned; false, with nothing changed, when it has no room.
bool place_line(const FillSetup& s, SectionScan& sc, Chunk& c, const char* d, std::size_t ls,
                std::size_t le) {
    const char* raw = d + ls;
    const std::size_t raw_len = le - ls;
    // A carriage return inside the line: cleaned as it is copied, and never
    // given to the batcher, which then knows nothing of what came before.
    if (has_stray_cr(raw, raw_len)) {
        if (!room_for(s, sc, c, raw_len)) return false;
        close_batch(c, sc);
        const std::size_t at = c.used;
        const std::size_t len = copy_clean(c.bytes + at, raw, raw_len);
        c.used += len;
        const LineHint h = hint_of(s.filter, std::string_view(c.bytes + at, len));
        ChunkItem& it = add_item(c, ItemKind::line, at, len);
        it.needle_at = h.needle_at == kNowhere ? kNoPlace : u32(h.needle_at);
        it.has_literal = h.has_literal;
        // The line may be a header: a mark from before it is no longer the
        // last, and was seen already (closed above, or handed out as a line).
        sc.scratch.marked = sc.scratch.mark_new = false;
        return true;
    }
    const std::size_t len = raw_len > 0 && raw[raw_len - 1] == '\r' ? raw_len - 1 : raw_len;
    const TextLine line{std::string_view(raw, len), true, hint_of(s.filter, {raw, len})};
    const BatchScratch before = sc.scratch;
    bool fits;
    if (offer(s, sc, c, line, fits)) return true;
    if (!fits || !room_for(s, sc, c, len)) {
        sc.scratch = before;
        return false;
    }
    close_batch(c, sc);
    const std::size_t at = copy_in(c, line.text);
    ChunkItem& it = add_item(c, ItemKind::line, at, len);
    it.needle_at = line.hint.needle_at == kNowhere ? kNoPlace : u32(line.hint.needle_at);
    it.has_literal = line.hint.has_literal;
    return true;
}

// Finds the lines the section owns: those that start in it.
bool locate(const FillSetup& s, const SectionBytes& w, SectionScan& sc, Chunk& c) {
    const char* d = w.bytes;
    auto at_of = [&](std::uint64_t off) { return static_cast<std::size_t>(off - w.offset); };
    const std::uint64_t a = section_begin(s.plan, sc.section), b = section_end(s.plan, sc.section);
    std::size_t first = at_of(a);
    if (sc.section != 0 && d[first - 1] != '\n') {
        const void* nl = std::memchr(d + first, '\n', at_of(b) - first);
        first = nl == nullptr ? at_of(b)
                              : static_cast<std::size_t>(static_cast<const char*>(nl) - d) + 1;
        if (first >= at_of(b)) {
            end_chunk(c, Outcome::no_line_start);
            return false;
        }
    }
    // They end at the first line start at b or after, when it is in the bytes.
    std::size_t stop = at_of(b);
    if (d[stop - 1] != '\n') {
        const void* nl = std::memchr(d + stop, '\n', w.size - stop);
        if (nl != nullptr) {
            stop = static_cast<std::size_t>(static_cast<const char*>(nl) - d) + 1;
            // Only the line that crosses b can be longer than a line may be:
            // the line source reads it, and applies the limit.
            const std::size_t last = line_start(d, first, stop - 1);
            if (stop - 1 - last > kMaxLine) {
                stop = last;
                sc.whole = false;
            }
        } else { // the last line runs past the bytes, or the file ends inside it
            stop = line_start(d, first, stop - 1);
            sc.whole = false;
        }
    }
    sc.first = sc.pos = first;
    sc.stop = stop;
    sc.located = true;
    return true;
}

struct FillJob {
    const FillSetup* s;
    const SectionBytes* w;
    SectionScan* sc;
    Chunk* c;
    bool more; // the section has more chunks to fill
};

// Fills the chunk from where the scan stands; reads the section's bytes.
void fill(void* arg) {
    FillJob& job = *static_cast<FillJob*>(arg);
    const FillSetup& s = *job.s;
    SectionScan& sc = *job.sc;
    Chunk& c = *job.c;
    const char* const d = job.w->bytes;
    const std::uint64_t base = job.w->offset;
    auto off_of = [&](std::size_t at) { return base + at; };
    job.more = false;
    if (!sc.located && !locate(s, *job.w, sc, c)) return;
    c.first_line_off = off_of(sc.first);
    const LineFilter& f = s.filter;
    for (;;) {
        if (!sc.has_pending) {
            const std::size_t at = find_candidate(d, sc.pos, sc.stop, f);
            if (at == sc.stop) break;
            const std::size_t ls = line_start(d, sc.pos, at);
            const void* nl = std::memchr(d + at, '\n', sc.stop - at);
            const std::size_t le =
                nl == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(nl) - d);
            // The file changed under the bytes, or a Ctrl-Z ends the text:
            // the rest of the section is read in order.
            if (nl == nullptr || ctrl_z_cut(d + ls, le - ls) < le - ls) {
                close_batch(c, sc);
                return end_chunk(c, Outcome::resume, off_of(sc.pos));
            }
            sc.line_at = ls;
            sc.line_end = le;
            sc.pending_kept =
                last_prefixed_line(d, sc.pos, ls, f.keep_prefix, sc.kept_at, sc.kept_len);
            sc.has_pending = true;
        }
        if (sc.pending_kept) {
            if (!place_kept(s, sc, c, d + sc.kept_at, sc.kept_len)) break;
            sc.pending_kept = false;
        }
        if (!place_line(s, sc, c, d, sc.line_at, sc.line_end)) break;
        sc.has_pending = false;
        sc.pos = sc.line_end + 1;
    }
    if (sc.has_pending) { // no room in this chunk
        if (chunk_empty(c, sc)) return end_chunk(c, Outcome::resume, off_of(sc.pos));
        close_batch(c, sc);
        job.more = true;
        return;
    }
    std::size_t k = 0, n = 0;
    if (last_prefixed_line(d, sc.pos, sc.stop, f.keep_prefix, k, n)) {
        if (!place_kept(s, sc, c, d + k, n)) {
            if (chunk_empty(c, sc)) return end_chunk(c, Outcome::resume, off_of(sc.pos));
            close_batch(c, sc);
            job.more = true; // the kept line goes in the next chunk
            return;
        }
    }
    close_batch(c, sc);
    // The bytes are the file's as they are now: where a change has moved the
    // end of the section's last line, the line source reads on from here.
    if (!sc.whole) return end_chunk(c, Outcome::resume, off_of(sc.stop));
    if (d[sc.stop - 1] != '\n') return end_chunk(c, Outcome::resume, off_of(sc.pos));
    c.end_off = off_of(sc.stop);
    end_chunk(c, Outcome::lines);
}

} // namespace

void give_memory(Chunk& chunk, char* bytes, ChunkItem* items) {
    chunk.bytes = bytes;
    chunk.items = items;
}

void begin_scan(SectionScan& scan, std::uint64_t k) {
    scan = SectionScan{};
    scan.section = k;
}

FillEnd fill_chunk(const FillSetup& s, const SectionBytes& w, SectionScan& sc, Chunk& c) {
    c.used = c.count = 0;
    c.last = false;
    if (w.bytes == nullptr) {
        end_chunk(c, Outcome::redo);
        return FillEnd::done;
    }
    const std::size_t from = sc.pos;
    FillJob job{&s, &w, &sc, &c, false};
    if (!run_guarded(fill, &job, w.bytes, w.size)) {
        // A page could not be read: what this chunk holds is dropped, and the
        // line source reads on from where the chunk began, seeing the file as
        // it is (a chunk before this one means the section's lines were located).
        c.used = c.count = 0;
        if (sc.any_chunk)
            end_chunk(c, Outcome::resume, w.offset + from);
        else
            end_chunk(c, Outcome::redo);
        sc.any_chunk = true;
        return FillEnd::faulted;
    }
    sc.any_chunk = true;
    return job.more ? FillEnd::more : FillEnd::done;
}

} // namespace orvdex
