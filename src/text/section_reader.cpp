#include "text/section_reader.h"

#include "text/text_rules.h"

#include <cstring>
#include <new>

namespace orvdex {

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;
constexpr std::size_t kAfter = std::size_t{16}
                               << 10; // mapped after a section, for the end of its last line

std::uint64_t section_begin(const SectionReader& s, std::uint64_t k) {
    return s.start + k * s.section_bytes;
}

std::uint64_t section_end(const SectionReader& s, std::uint64_t k) {
    const std::uint64_t b = section_begin(s, k) + s.section_bytes;
    return b < s.end ? b : s.end;
}

// The window stays mapped after its section for the next one it covers, as
// small sections do; it goes when a section needs another, or at the end.
void begin_section(SectionReader& s, SectionScan& sc, std::uint64_t k) {
    const std::uint64_t a = section_begin(s, k), b = section_end(s, k);
    // From the byte before the section, which tells whether a line starts at it.
    const std::uint64_t from = k == 0 ? a : a - 1;
    const std::uint64_t to = b + kAfter < s.end ? b + kAfter : s.end;
    MappedWindow window = sc.window;
    if (window.bytes != nullptr && (from < window.offset || to > window.offset + window.size))
        unmap_window(window);
    sc = SectionScan{};
    sc.section = k;
    sc.window = window;
    if (window.bytes == nullptr)
        map_window(sc.window, s.fd, from, to); // unmapped: the reader reads the section
}

void end_section(SectionScan& sc, bool unmap = false) {
    if (unmap) unmap_window(sc.window);
    sc.section = UINT64_MAX;
}

// The open batch becomes an item, with its mark.
void close_batch(SectionChunk& c, SectionScan& sc) {
    if (!sc.batch_open) return;
    SectionItem& it = c.items[c.count++];
    it = SectionItem{};
    it.batch = true;
    it.text_at = static_cast<std::uint32_t>(sc.batch_from);
    it.text_len = static_cast<std::uint32_t>(c.used - sc.batch_from);
    it.word_at = sc.scratch.count;
    it.kept_at = kNone;
    if (sc.scratch.mark_new) {
        const std::string_view m = sc.scratch.mark;
        if (!m.empty()) std::memcpy(c.bytes + c.used, m.data(), m.size());
        it.kept_at = static_cast<std::uint32_t>(c.used);
        it.kept_len = static_cast<std::uint32_t>(m.size());
        c.used += m.size();
    }
    sc.scratch.count = 0;
    sc.scratch.mark_new = false;
    sc.batch_open = false;
}

// The bytes the open batch's mark will take when it closes.
std::size_t pending_mark(const SectionScan& sc) {
    return sc.batch_open && sc.scratch.mark_new ? sc.scratch.mark.size() : 0;
}

std::uint32_t copy_in(SectionChunk& c, std::string_view text) {
    const auto at = static_cast<std::uint32_t>(c.used);
    if (!text.empty()) std::memcpy(c.bytes + c.used, text.data(), text.size());
    c.used += text.size();
    return at;
}

// The line goes into the chunk: taken into its open batch, or handed out
// after it. False, with nothing changed, when the chunk has no room for it.
// A mark set waits in the window until its batch closes: the room it needs
// is counted from the moment it is set.
bool place(const SectionReader& s, SectionScan& sc, SectionChunk& c, const TextLine& line) {
    const BatchScratch before = sc.scratch;
    if (s.batcher != nullptr) {
        const std::size_t room = s.chunk_bytes - c.used;
        std::size_t used = 0;
        Take t =
            s.batcher->take(s.batcher->context, sc.scratch, line, c.bytes + c.used, room, used);
        if (t == Take::taken) {
            const std::size_t mark = sc.scratch.mark_new ? sc.scratch.mark.size() : 0;
            const std::size_t items = c.count + (sc.batch_open ? 0 : 1);
            if (used <= room && mark <= room - used && items <= s.chunk_items) {
                if (!sc.batch_open) {
                    sc.batch_open = true;
                    sc.batch_from = c.used;
                }
                c.used += used;
                return true;
            }
            t = Take::no_room;
        }
        if (t == Take::no_room) {
            sc.scratch = before;
            return false;
        }
    }
    const std::size_t need =
        pending_mark(sc) + line.text.size() + (line.has_kept ? line.kept.size() : 0);
    if (c.count + 1 + (sc.batch_open ? 1 : 0) > s.chunk_items || need > s.chunk_bytes - c.used) {
        sc.scratch = before;
        return false;
    }
    close_batch(c, sc);
    SectionItem& it = c.items[c.count++];
    it = SectionItem{};
    it.text_at = copy_in(c, line.text);
    it.text_len = static_cast<std::uint32_t>(line.text.size());
    it.kept_at = kNone;
    if (line.has_kept) {
        it.kept_at = copy_in(c, line.kept);
        it.kept_len = static_cast<std::uint32_t>(line.kept.size());
        it.kept_stop = static_cast<std::uint32_t>(line.kept_stop);
    }
    it.word_at =
        line.word_at == std::string_view::npos ? kNone : static_cast<std::uint32_t>(line.word_at);
    it.has_listing_name = line.has_listing_name;
    return true;
}

// The candidate line at `at` of the window, cleaned, as the reader would hand
// it out, with what the caller asks of it next found here, on this thread.
TextLine candidate(const LineFilter& f, char* d, std::size_t from, std::size_t ls,
                   std::size_t len) {
    TextLine line;
    line.text = std::string_view(d + ls, len);
    line.has_newline = true;
    line.looked = true;
    line.word_at = find_word(line.text, f.word);
    line.has_listing_name =
        f.listing_name && line.text.find(kListingName) != std::string_view::npos;
    std::size_t k = 0, n = 0;
    if (last_prefixed_line(d, from, ls, f.keep_prefix, k, n)) {
        line.kept = std::string_view(d + k, n);
        line.has_kept = true;
        if (f.keep_stop != '\0') {
            const void* stop = std::memchr(d + k, f.keep_stop, n);
            line.kept_stop_known = true;
            line.kept_stop =
                stop != nullptr ? static_cast<std::size_t>(static_cast<const char*>(stop) - (d + k))
                                : n;
        }
    }
    return line;
}

struct FillJob {
    const SectionReader* s;
    SectionScan* sc;
    SectionChunk* c;
    bool more; // the section has more chunks to fill
};

// Nothing is in the chunk, not even an open batch of lines that made no bytes.
bool chunk_empty(const SectionChunk& c, const SectionScan& sc) {
    return c.count == 0 && c.used == 0 && !sc.batch_open;
}

void end_chunk(SectionChunk& c, SectionChunk::Outcome outcome, std::uint64_t resume_off = 0) {
    c.last = true;
    c.outcome = outcome;
    c.resume_off = resume_off;
}

// Fills the chunk from where the section's reading stands; reads mapped bytes.
void fill(void* arg) {
    FillJob& job = *static_cast<FillJob*>(arg);
    const SectionReader& s = *job.s;
    SectionScan& sc = *job.sc;
    SectionChunk& c = *job.c;
    char* const d = sc.window.bytes;
    const std::uint64_t base = sc.window.offset;
    auto at_of = [&](std::uint64_t off) { return static_cast<std::size_t>(off - base); };
    auto off_of = [&](std::size_t at) { return base + at; };
    using Outcome = SectionChunk::Outcome;
    job.more = false;
    if (!sc.located) {
        const std::uint64_t a = section_begin(s, sc.section), b = section_end(s, sc.section);
        // The lines this section owns start in [a, b).
        std::size_t first = at_of(a);
        if (sc.section != 0 && d[first - 1] != '\n') {
            const void* nl = std::memchr(d + first, '\n', at_of(b) - first);
            first = nl == nullptr ? at_of(b)
                                  : static_cast<std::size_t>(static_cast<const char*>(nl) - d) + 1;
            if (first >= at_of(b)) return end_chunk(c, Outcome::no_line_start);
        }
        // They end at the first line start at b or after, when it was mapped.
        std::size_t stop = at_of(b);
        if (d[stop - 1] != '\n') {
            const void* nl = std::memchr(d + stop, '\n', sc.window.size - stop);
            if (nl != nullptr) {
                stop = static_cast<std::size_t>(static_cast<const char*>(nl) - d) + 1;
                // Only the line that crosses b can be longer than a line may
                // be: the reader reads it, and applies the limit.
                const std::size_t last = line_start(d, first, stop - 1);
                if (stop - 1 - last > kMaxLine) {
                    stop = last;
                    sc.whole = false;
                }
            } else { // the last line is longer than was mapped, or the file ends inside it
                stop = line_start(d, first, stop - 1);
                sc.whole = false;
            }
        }
        sc.first = sc.pos = first;
        sc.stop = stop;
        sc.located = true;
    }
    c.first_line_off = off_of(sc.first);
    const LineFilter& f = s.filter;
    for (;;) {
        if (!sc.has_pending) {
            const std::size_t at = find_candidate(d, sc.pos, sc.stop, f);
            if (at == sc.stop) break;
            const std::size_t ls = line_start(d, sc.pos, at);
            const void* nl = std::memchr(d + at, '\n', sc.stop - at);
            if (nl == nullptr) { // the file changed under the window: read it as it is now
                close_batch(c, sc);
                return end_chunk(c, Outcome::resume, off_of(sc.pos));
            }
            const std::size_t le = static_cast<std::size_t>(static_cast<const char*>(nl) - d);
            bool z = false;
            const std::size_t len = clean_line(d + ls, le - ls, z);
            if (z) { // a Ctrl-Z ends the text: the rest of the section is the reader's
                close_batch(c, sc);
                return end_chunk(c, Outcome::resume, off_of(sc.pos));
            }
            sc.pending = candidate(f, d, sc.pos, ls, len);
            sc.pending_end = le;
            sc.has_pending = true;
        }
        if (!place(s, sc, c, sc.pending)) {
            if (chunk_empty(c, sc)) // too long for any chunk
                return end_chunk(c, Outcome::resume, off_of(sc.pos));
            close_batch(c, sc);
            job.more = true;
            return;
        }
        sc.has_pending = false;
        sc.pos = sc.pending_end + 1;
    }
    std::size_t k = 0, n = 0;
    if (last_prefixed_line(d, sc.pos, sc.stop, f.keep_prefix, k, n)) {
        if (n + pending_mark(sc) > s.chunk_bytes - c.used || c.count + 1 > s.chunk_items) {
            if (chunk_empty(c, sc)) return end_chunk(c, Outcome::resume, off_of(sc.pos));
            close_batch(c, sc);
            job.more = true; // the kept line goes in the next chunk
            return;
        }
        close_batch(c, sc);
        c.tail_kept_at = copy_in(c, std::string_view(d + k, n));
        c.tail_kept_len = static_cast<std::uint32_t>(n);
    }
    close_batch(c, sc);
    // The mapped bytes are the file's as they are now: where a change has
    // moved the end of the section's last line, the reader reads on from here.
    if (!sc.whole) return end_chunk(c, Outcome::resume, off_of(sc.stop));
    if (d[sc.stop - 1] != '\n') return end_chunk(c, Outcome::resume, off_of(sc.pos));
    c.end_off = off_of(sc.stop);
    end_chunk(c, Outcome::lines);
}

// Fills the chunk with what comes next in the section; false when this was its last.
bool fill_chunk(const SectionReader& s, SectionScan& sc, SectionChunk& c) {
    c.used = c.count = 0;
    c.last = false;
    c.tail_kept_at = kNone;
    if (sc.window.bytes == nullptr) {
        end_chunk(c, SectionChunk::Outcome::redo);
        return false;
    }
    const std::size_t from = sc.pos;
    FillJob job{&s, &sc, &c, false};
    if (!run_guarded(fill, &job)) {
        // A page could not be read: what this chunk holds is dropped, and the
        // reader reads on from where the chunk began, seeing the file as it is
        // (a chunk before this one means the section's lines were located).
        c.used = c.count = 0;
        c.tail_kept_at = kNone;
        const std::uint64_t resume_off = sc.window.offset + from;
        end_section(sc, true); // its pages are not to be read again
        if (sc.any_chunk)
            end_chunk(c, SectionChunk::Outcome::resume, resume_off);
        else
            end_chunk(c, SectionChunk::Outcome::redo);
        job.more = false;
    }
    sc.any_chunk = true;
    return job.more;
}

void* worker_main(void* arg) {
    SectionWorker& w = *static_cast<SectionWorker*>(arg);
    const SectionReader& s = *w.owner;
    std::uint64_t n = 0; // chunks filled
    for (std::uint64_t k = w.index; k < s.sections; k += s.worker_count) {
        begin_section(*w.owner, w.scan, k);
        for (bool more = true; more;) {
            {
                std::unique_lock lock(w.mutex);
                w.changed.wait(lock, [&] { return n < w.taken + kChunksPerWorker || w.stopping; });
                if (w.stopping) break;
            }
            more = fill_chunk(s, w.scan, w.chunks[n % kChunksPerWorker]);
            {
                std::lock_guard lock(w.mutex);
                w.filled = ++n;
            }
            w.changed.notify_all();
        }
        end_section(w.scan);
        std::lock_guard lock(w.mutex);
        if (w.stopping) break;
    }
    end_section(w.scan, true);
    return nullptr;
}

void stop_workers(SectionReader& s) {
    for (unsigned i = 0; i < s.running; ++i) {
        SectionWorker& w = s.workers[i];
        {
            std::lock_guard lock(w.mutex);
            w.stopping = true;
        }
        w.changed.notify_all();
    }
    for (unsigned i = 0; i < s.running; ++i)
        pthread_join(s.workers[i].thread, nullptr);
    s.running = 0;
}

// The next chunk of the current section, once it is filled.
SectionChunk* take_chunk(SectionReader& s) {
    if (s.running == 0) { // the reader reads alone
        SectionWorker& w = s.workers[0];
        if (w.scan.section != s.current) begin_section(s, w.scan, s.current);
        if (!fill_chunk(s, w.scan, w.chunks[0])) end_section(w.scan);
        return &w.chunks[0];
    }
    SectionWorker& w = s.workers[s.current % s.worker_count];
    std::unique_lock lock(w.mutex);
    w.changed.wait(lock, [&] { return w.filled > w.taken; });
    return &w.chunks[w.taken % kChunksPerWorker];
}

// The chunk in hand is done with: its worker may fill it again.
void give_back(SectionReader& s) {
    s.chunk = nullptr;
    if (s.running == 0) return;
    SectionWorker& w = s.workers[s.current % s.worker_count];
    {
        std::lock_guard lock(w.mutex);
        ++w.taken;
    }
    w.changed.notify_all();
}

// The rest of the current section's chunks are not wanted.
void drop_section(SectionReader& s) {
    if (s.running == 0) {
        end_section(s.workers[0].scan, true);
        s.chunk = nullptr;
        return;
    }
    while (s.chunk != nullptr) {
        const bool last = s.chunk->last;
        give_back(s);
        if (!last) s.chunk = take_chunk(s);
    }
}

void next_section(SectionReader& s) {
    ++s.current;
    s.section_begun = false;
}

// The reader reads the current section itself, from `off` to its end.
void read_in_order(TextReader& r, SectionReader& s, std::uint64_t off) {
    r.buffer.restart(off);
    r.buffer.set_stop(section_end(s, s.current));
    s.reading_in_order = true;
}

// The planned range is done, or the text has ended: the reader goes on alone.
void finish(TextReader& r) {
    SectionReader& s = *r.sections;
    const bool in_order = s.reading_in_order;
    const std::uint64_t off = s.line_off;
    r.buffer.clear_stop();
    r.sections.reset();
    if (!in_order) r.buffer.restart(off);
}

// The section's first chunk shows the file as the reader saw it; otherwise
// (the file changed between) the reader reads the section itself.
bool agrees(const SectionReader& s, const SectionChunk& c) {
    using Outcome = SectionChunk::Outcome;
    if (c.last && c.outcome == Outcome::no_line_start)
        return s.line_off >= section_end(s, s.current);
    return !(c.last && c.outcome == Outcome::redo) && c.first_line_off == s.line_off;
}

void hand_out_item(TextReader& r, const SectionChunk& c, const SectionItem& it, TextLine& line) {
    const std::string_view text(c.bytes + it.text_at, it.text_len);
    const bool has_kept = it.kept_at != kNone;
    const std::string_view kept =
        has_kept ? std::string_view(c.bytes + it.kept_at, it.kept_len) : std::string_view();
    if (it.batch) {
        line.batch = true;
        line.text = text;
        line.has_newline = false;
        line.batch_count = it.word_at;
        line.has_mark = has_kept;
        line.mark = kept;
        // A mark comes from the section itself, after any line carried into
        // it; without one, the carried line waits for the next line handed out.
        if (has_kept) r.buffer.drop_carried();
        return;
    }
    line.text = text;
    line.has_newline = true;
    line.looked = true;
    line.word_at = it.word_at == kNone ? std::string_view::npos : it.word_at;
    line.has_listing_name = it.has_listing_name;
    r.buffer.carry_into(has_kept, kept, line);
    if (has_kept && r.sections->filter.keep_stop != '\0') {
        line.kept_stop_known = true;
        line.kept_stop = it.kept_stop;
    }
}

} // namespace

unsigned section_workers(const ReaderTuning& t) {
    const unsigned n = t.threads != 0 ? t.threads : usable_cores();
    return n > kMaxWorkers ? kMaxWorkers : n == 0 ? 1 : n;
}

SectionReader::~SectionReader() {
    stop_workers(*this);
    if (workers) end_section(workers[0].scan, true);
}

void start_sections(TextReader& r, const LineFilter& f) {
    const ReaderTuning& t = r.tuning;
    const std::uint64_t at = r.buffer.offset();
    if (t.plain || !r.source.positioned || r.buffer.input_done() || r.buffer.has_stop()) return;
    const std::uint64_t left = r.size > at ? r.size - at : 0;
    if (left == 0 || (left < t.sections_from && left < t.parallel_from) || t.section_bytes == 0)
        return;
    // Where nothing is mapped, the reader reads in order, with no workers to wait for.
    if (!maps_files()) return;
    const unsigned count = left < t.parallel_from ? 1 : section_workers(t);
    // Memory that cannot be had here means reading in order, never a failure:
    // the run's handler for memory running out stands aside meanwhile.
    struct HandlerAside {
        std::new_handler saved = std::set_new_handler(nullptr);
        ~HandlerAside() { std::set_new_handler(saved); }
    } aside;
    std::unique_ptr<SectionReader> s(new (std::nothrow) SectionReader);
    if (!s) return;
    s->filter = f;
    s->batcher = r.batcher;
    s->fd = r.source.fd;
    s->start = s->line_off = at;
    s->end = r.size;
    // No line inside a section is then longer than a line may be.
    s->section_bytes = t.section_bytes < kMaxLine ? t.section_bytes : kMaxLine;
    s->sections = (s->end - s->start + s->section_bytes - 1) / s->section_bytes;
    s->chunk_bytes = t.chunk_bytes > 64 ? t.chunk_bytes : 64;
    s->chunk_items = s->chunk_bytes / 64 > 4 ? s->chunk_bytes / 64 : 4;
    const std::size_t chunks = std::size_t{count} * kChunksPerWorker;
    // Not zeroed: a chunk's pages are touched only as far as it is filled.
    s->memory.reset(new (std::nothrow) char[chunks * s->chunk_bytes]);
    s->item_memory.reset(new (std::nothrow) SectionItem[chunks * s->chunk_items]);
    s->workers.reset(new (std::nothrow) SectionWorker[count]);
    if (!s->memory || !s->item_memory || !s->workers) return;
    for (std::size_t i = 0; i < chunks; ++i) {
        SectionChunk& c = s->workers[i / kChunksPerWorker].chunks[i % kChunksPerWorker];
        c.bytes = s->memory.get() + i * s->chunk_bytes;
        c.items = s->item_memory.get() + i * s->chunk_items;
    }
    s->worker_count = count;
    for (unsigned i = 0; i < count; ++i) {
        s->workers[i].owner = s.get();
        s->workers[i].index = i;
    }
    if (count >= 2) {
        for (unsigned i = 0; i < count; ++i) {
            if (pthread_create(&s->workers[i].thread, nullptr, worker_main, &s->workers[i]) != 0)
                break;
            ++s->running;
        }
        if (s->running < count) { // no thread to spare: the reader reads alone
            stop_workers(*s);
            for (unsigned i = 0; i < count; ++i) {
                SectionWorker& w = s->workers[i];
                w.filled = w.taken = 0;
                w.stopping = false;
            }
            s->worker_count = 1;
        }
    }
    r.buffer.keep_passed(&f); // lines passed before the sections begin
    r.sections = std::move(s);
}

SeqStatus next_from_sections(TextReader& r, const LineFilter* f, TextLine& line) {
    SectionReader& s = *r.sections;
    using Outcome = SectionChunk::Outcome;
    for (;;) {
        if (s.reading_in_order) {
            const SeqStatus got = r.buffer.next(f, line);
            if (got == SeqStatus::line) return got;
            if (got != SeqStatus::boundary) { // the end of the text, or a failure
                r.buffer.clear_stop();
                r.sections.reset();
                return got;
            }
            s.line_off = r.buffer.offset();
            s.reading_in_order = false;
            next_section(s);
            continue;
        }
        if (s.current == s.sections) {
            finish(r);
            return r.buffer.next(f, line);
        }
        if (s.chunk == nullptr) {
            s.chunk = take_chunk(s);
            s.next_item = 0;
            if (!s.section_begun) {
                s.section_begun = true;
                if (!agrees(s, *s.chunk)) {
                    drop_section(s);
                    read_in_order(r, s, s.line_off);
                    continue;
                }
            }
        }
        const SectionChunk& c = *s.chunk;
        if (s.next_item < c.count) {
            hand_out_item(r, c, c.items[s.next_item++], line);
            return SeqStatus::line;
        }
        if (c.tail_kept_at != kNone) {
            r.buffer.carry(std::string_view(c.bytes + c.tail_kept_at, c.tail_kept_len));
        }
        // Read before the chunk is given back: its worker may fill it at once.
        const bool last = c.last;
        const Outcome outcome = c.outcome;
        const std::uint64_t resume_off = c.resume_off, end_off = c.end_off;
        give_back(s);
        if (!last) continue;
        if (outcome == Outcome::resume) {
            read_in_order(r, s, resume_off);
            continue;
        }
        if (outcome == Outcome::lines) s.line_off = end_off;
        next_section(s);
    }
}

} // namespace orvdex
