#include "text/sections/section_fill.h"

#include "platform/memory.h"
#include "text/text_rules.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
    add_item(c, ItemKind::kept, at, kept.text.size()).stop_at = kept.stop_at;
}

// The items the open batch becomes when it closes: the batch, and its mark.
std::size_t closing_items(const SectionScan& sc) {
    return sc.batch_open ? 1 + (sc.mark_new ? 1 : 0) : 0;
}

// The bytes the open batch's mark will take when it closes.
std::size_t pending_mark(const SectionScan& sc) {
    return sc.batch_open && sc.mark_new ? sc.mark.text.size() : 0;
}

void open_batch(const Chunk& c, SectionScan& sc) {
    if (sc.batch_open) return;
    sc.batch_open = true;
    sc.batch_from = c.used;
}

// The open batch becomes an item, then its mark a kept line.
void close_batch(Chunk& c, SectionScan& sc) {
    if (!sc.batch_open) return;
    add_item(c, ItemKind::batch, sc.batch_from, c.used - sc.batch_from).count = sc.results;
    if (sc.mark_new) add_kept(c, sc.mark);
    sc.results = 0;
    sc.mark_new = false;
    sc.batch_open = false;
}

bool chunk_empty(const Chunk& c, const SectionScan& sc) {
    return c.count == 0 && c.used == 0 && !sc.batch_open;
}

// Room for one more item of `bytes` bytes after the open batch closes.
bool room_for(const FillSetup& s, const SectionScan& sc, const Chunk& c, std::size_t bytes) {
    return c.count + 1 + closing_items(sc) <= s.chunk_items &&
           pending_mark(sc) + bytes <= s.chunk_bytes - c.used;
}

// Whether text starts with the filter's keep prefix (a byte or two: no call).
bool kept_line(const LineFilter& f, std::string_view text) {
    const std::string_view p = f.keep_prefix;
    if (p.empty() || text.size() < p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (text[i] != p[i]) return false;
    return true;
}

// The mark becomes the spare room's first n bytes, a copy of a kept line.
void take_spare_as_mark(const FillSetup& s, SectionScan& sc, std::size_t n) {
    std::swap(sc.mark_room, sc.spare_room);
    sc.mark =
        KeptLine{std::string_view(sc.mark_room, n), keep_stop_in(s.filter, {sc.mark_room, n})};
    sc.marked = sc.mark_new = true;
}

enum class Place { placed, no_room, changed };

// The kept line that starts at k and ends before k + n, copied: with a
// batcher, the mark, which comes out when its batch closes; without one, an
// item. A copy that is no kept line (the file changed under the bytes it was
// found in): `changed`. No room: nothing changed.
Place place_kept(const FillSetup& s, SectionScan& sc, Chunk& c, const char* k, std::size_t n) {
    const bool batch = s.batcher.has_value();
    if (batch ? c.count + 2 > s.chunk_items : !room_for(s, sc, c, 0)) return Place::no_room;
    // The mark must fit in the chunk when its batch closes.
    const std::size_t room = s.chunk_bytes - c.used - (batch ? 0 : pending_mark(sc));
    char* const copy = batch ? sc.spare_room : c.bytes + c.used;
    const std::size_t bound = n < room ? n : room;
    std::size_t len = copy_to_newline(copy, k, bound);
    if (len == bound) return bound < n ? Place::no_room : Place::changed;
    if (len > 0 && copy[len - 1] == '\r') --len;
    if (!kept_line(s.filter, {copy, len})) return Place::changed;
    if (batch) {
        take_spare_as_mark(s, sc, len);
        open_batch(c, sc);
        return Place::placed;
    }
    add_item(c, ItemKind::kept, c.used, len).stop_at = keep_stop_in(s.filter, {copy, len});
    c.used += len;
    return Place::placed;
}

LineHint hint_of(const LineFilter& f, std::string_view text) {
    LineHint h;
    h.looked = true;
    h.needle_at = place_of(find_word(text, f.word));
    h.has_literal = !f.literal.empty() && find_word(text, f.literal_word) != std::string_view::npos;
    return h;
}

// The copy of a line, at `copy`, becomes a line item.
void hand_out_line(Chunk& c, const char* copy, const TextLine& line) {
    const std::size_t at = c.used;
    if (!line.text.empty()) std::memmove(c.bytes + at, copy, line.text.size());
    c.used += line.text.size();
    ChunkItem& it = add_item(c, ItemKind::line, at, line.text.size());
    it.needle_at = line.hint.needle_at;
    it.has_literal = line.hint.has_literal;
}

// The candidate line, copied in the scan's line room (its newline at len),
// looked at there: given to the batcher, or handed out cleaned. No room:
// nothing changed.
Place place_line(const FillSetup& s, SectionScan& sc, Chunk& c, std::size_t len) {
    char* const copy = sc.line_room;
    // The carriage return before the newline aside, the copy is looked at
    // once; the text rules' bytes in it send it the long way.
    const bool cr_last = len > 0 && copy[len - 1] == '\r';
    const LineLook look = look_at_line(copy, cr_last ? len - 1 : len, s.filter);
    // A Ctrl-Z ends the text: the rest is read in order.
    if (look.dos && ctrl_z_cut(copy, len) < len) return Place::changed;
    if (look.dos && has_stray_cr(copy, len)) {
        // A carriage return inside the line: cleaned, and never given to the
        // batcher, which then knows nothing of what came before.
        if (!room_for(s, sc, c, len)) return Place::no_room;
        close_batch(c, sc);
        const std::string_view text(copy, strip_carriage_returns(copy, len));
        hand_out_line(c, copy, TextLine{text, true, hint_of(s.filter, text)});
        // The line may be a header: a mark from before it is no longer the
        // last, and was seen already (closed above, or handed out as a line).
        sc.marked = sc.mark_new = false;
        return Place::placed;
    }
    if (cr_last) --len; // the one before the newline
    const std::string_view text(copy, len);
    const TextLine line{text, true, look.dos ? hint_of(s.filter, text) : look.hint};
    const bool kept = s.batcher && kept_line(s.filter, text);
    if (s.batcher) {
        const std::size_t room = s.chunk_bytes - c.used;
        const Taken t =
            s.batcher->take(sc.marked ? &sc.mark : nullptr, line, c.bytes + c.used, room);
        if (t.what == Take::no_room) return Place::no_room;
        if (t.what == Take::taken) {
            const bool mark_after = kept || sc.mark_new;
            const std::size_t mark = kept ? len : mark_after ? sc.mark.text.size() : 0;
            if (t.bytes > room || mark > room - t.bytes ||
                c.count + 1 + (mark_after ? 1 : 0) > s.chunk_items)
                return Place::no_room;
            open_batch(c, sc);
            c.used += t.bytes;
            sc.results += t.results;
            if (kept) {
                std::memcpy(sc.spare_room, copy, len);
                take_spare_as_mark(s, sc, len);
            }
            return Place::placed;
        }
    }
    if (!room_for(s, sc, c, len)) return Place::no_room;
    close_batch(c, sc);
    hand_out_line(c, copy, line);
    if (kept) {
        std::memcpy(sc.spare_room, copy, len);
        take_spare_as_mark(s, sc, len);
    }
    return Place::placed;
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
    // The file changed under the bytes: the rest of the section is read in order.
    auto read_on_in_order = [&] {
        close_batch(c, sc);
        end_chunk(c, Outcome::resume, off_of(sc.pos));
    };
    const bool keeps = f.keep_prefix.size() == 2;
    for (;;) {
        if (!sc.has_pending) {
            const std::size_t at = find_candidate(d, sc.pos, sc.stop, f, s.line_by_line);
            if (at == sc.stop) break;
            const std::size_t ls = line_start(d, sc.pos, at);
            // Copied once, its end found as it is copied: what is made of the
            // line is made of the copy. One that does not end in the room
            // (longer than a chunk holds) or before the section's end (the
            // file changed) is read in order.
            const std::size_t bound = std::min(sc.stop - ls, s.chunk_bytes);
            const std::size_t len = copy_to_newline(sc.line_room, d + ls, bound);
            if (len == bound) return read_on_in_order();
            sc.line_at = ls;
            sc.line_end = ls + len;
            sc.kept_at = keeps ? find_last_prefixed_line(d, sc.pos, ls, f.keep_prefix)
                               : std::string_view::npos;
            sc.pending_kept = sc.kept_at != std::string_view::npos;
            sc.has_pending = true;
        }
        if (sc.pending_kept) {
            const Place p = place_kept(s, sc, c, d + sc.kept_at, sc.line_at - sc.kept_at);
            if (p == Place::no_room) break;
            if (p == Place::changed) return read_on_in_order();
            sc.pending_kept = false;
        }
        const Place p = place_line(s, sc, c, sc.line_end - sc.line_at);
        if (p == Place::no_room) break;
        if (p == Place::changed) return read_on_in_order();
        sc.has_pending = false;
        sc.pos = sc.line_end + 1;
    }
    if (sc.has_pending) { // no room in this chunk
        if (chunk_empty(c, sc)) return end_chunk(c, Outcome::resume, off_of(sc.pos));
        close_batch(c, sc);
        job.more = true;
        return;
    }
    const std::size_t k =
        keeps ? find_last_prefixed_line(d, sc.pos, sc.stop, f.keep_prefix) : std::string_view::npos;
    if (k != std::string_view::npos) {
        const Place p = place_kept(s, sc, c, d + k, sc.stop - k);
        if (p == Place::changed) return read_on_in_order();
        if (p == Place::no_room) {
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

void give_memory(SectionScan& scan, char* rooms, std::size_t chunk_bytes) {
    scan.line_room = rooms;
    scan.mark_room = rooms + chunk_bytes;
    scan.spare_room = rooms + 2 * chunk_bytes;
}

void begin_scan(SectionScan& scan, std::uint64_t k) {
    const SectionScan rooms = scan;
    scan = SectionScan{};
    scan.line_room = rooms.line_room;
    scan.mark_room = rooms.mark_room;
    scan.spare_room = rooms.spare_room;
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
