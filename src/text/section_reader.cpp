#include "text/section_reader.h"

#include "text/file_read.h"
#include "text/text_rules.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace orvdex {

namespace {

constexpr std::uint32_t kNoKept = UINT32_MAX;
constexpr std::uint32_t kNoWord = UINT32_MAX;
constexpr std::size_t kBefore = 64; // read before a section, for the byte before it
constexpr std::size_t kAfter = std::size_t{16} << 10; // read after it, for the end of its last line
constexpr std::size_t kRecordsPerSlot = 2048;         // candidate lines a section may have

std::size_t slot_bytes(std::size_t section_bytes) {
    return (section_bytes + kBefore + kAfter + 2 * kPage + kPage - 1) / kPage * kPage;
}

// The cores this process may run on, not those the machine has: under a CPU
// set of 2, more workers would only take turns. Asked once a process.
unsigned usable_cores() {
    static const unsigned cores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            return static_cast<unsigned>(CPU_COUNT(&set));
        return std::thread::hardware_concurrency();
    }();
    return cores;
}

// A line kept before `start`, looked for from look_from on, as offsets into data.
void find_kept(const char* data, std::size_t look_from, std::size_t start, std::string_view prefix,
               std::uint32_t& at, std::uint32_t& len) {
    std::size_t k = 0, n = 0;
    const bool found = last_prefixed_line(data, look_from, start, prefix, k, n);
    at = found ? static_cast<std::uint32_t>(k) : kNoKept;
    len = found ? static_cast<std::uint32_t>(n) : 0;
}

// One section, by a worker: the candidate lines among those that start in it.
void scan_section(SectionReader& s, SectionSlot& slot, std::uint64_t k) {
    const std::uint64_t a = s.start + k * s.section_bytes;
    const std::uint64_t b = a + s.section_bytes < s.end ? a + s.section_bytes : s.end;
    const std::size_t before =
        k == 0 ? 0 : static_cast<std::size_t>(a - s.start < kBefore ? a - s.start : kBefore);
    const std::uint64_t from_off = a - before;
    const std::uint64_t want_end = b + kAfter < s.end ? b + kAfter : s.end;
    const std::size_t base = static_cast<std::size_t>(from_off % kPage); // same place in a page
    std::size_t got;
    slot.record_count = 0;
    slot.tail_kept_at = kNoKept;
    slot.outcome = SectionSlot::Outcome::redo;
    const std::size_t want = static_cast<std::size_t>(want_end - from_off);
    if (!read_full(s.reader->fd, slot.data + base, want, true, from_off, got) || got != want)
        return;
    char* const d = slot.data;
    auto at_of = [&](std::uint64_t off) { return base + static_cast<std::size_t>(off - from_off); };
    auto off_of = [&](std::size_t at) { return from_off + (at - base); };
    const std::size_t data_end = base + got;

    // The lines this section owns start in [a, b).
    std::size_t first = at_of(a);
    if (k != 0 && d[first - 1] != '\n') {
        const void* nl = std::memchr(d + first, '\n', at_of(b) - first);
        if (nl == nullptr) {
            slot.outcome = SectionSlot::Outcome::no_line_start;
            return;
        }
        first = static_cast<std::size_t>(static_cast<const char*>(nl) - d) + 1;
        if (first >= at_of(b)) {
            slot.outcome = SectionSlot::Outcome::no_line_start;
            return;
        }
    }
    slot.first_line_off = off_of(first);
    // They end at the first line start at b or after, when it was read.
    std::size_t stop = at_of(b);
    bool whole = true;
    if (d[stop - 1] != '\n') {
        const void* nl = std::memchr(d + stop, '\n', data_end - stop);
        if (nl != nullptr) {
            stop = static_cast<std::size_t>(static_cast<const char*>(nl) - d) + 1;
        } else { // the last line is longer than was read, or the file ends inside it
            stop = line_start(d, first, stop - 1);
            whole = false;
        }
    }

    const LineFilter& f = s.filter;
    std::size_t pos = first;
    for (;;) {
        const std::size_t at = find_candidate(d, pos, stop, f);
        if (at == stop) break;
        const std::size_t ls = line_start(d, pos, at);
        const std::size_t le = static_cast<std::size_t>(
            static_cast<const char*>(std::memchr(d + at, '\n', stop - at)) - d);
        bool z = false;
        const std::size_t len =
            slot.record_count < kRecordsPerSlot ? clean_line(d + ls, le - ls, z) : 0;
        if (slot.record_count == kRecordsPerSlot || z) { // too many, or a Ctrl-Z ends the text
            slot.resume_off = off_of(pos);               // the rest of the section is the reader's
            slot.outcome = SectionSlot::Outcome::resume;
            return;
        }
        SectionRecord& rec = slot.records[slot.record_count++];
        find_kept(d, pos, ls, f.keep_prefix, rec.kept_at, rec.kept_len);
        rec.text_at = static_cast<std::uint32_t>(ls);
        rec.text_len = static_cast<std::uint32_t>(len);
        // What the caller asks of each line next, asked here, on this thread.
        const std::string_view text(d + ls, len);
        const std::size_t word = find_word(text, f.word);
        rec.word_at = word == std::string_view::npos ? kNoWord : static_cast<std::uint32_t>(word);
        rec.has_listing_name = f.listing_name && text.find(kListingName) != std::string_view::npos;
        if (rec.kept_at != kNoKept && f.keep_stop != '\0') {
            const void* at = std::memchr(d + rec.kept_at, f.keep_stop, rec.kept_len);
            rec.kept_stop =
                at != nullptr
                    ? static_cast<std::uint32_t>(static_cast<const char*>(at) - (d + rec.kept_at))
                    : rec.kept_len;
        }
        pos = le + 1;
    }
    find_kept(d, pos, stop, f.keep_prefix, slot.tail_kept_at, slot.tail_kept_len);
    if (!whole) {
        slot.resume_off = off_of(stop);
        slot.outcome = SectionSlot::Outcome::resume;
        return;
    }
    slot.end_off = off_of(stop);
    slot.outcome = SectionSlot::Outcome::lines;
}

// Waits until the slot's state is `want`; false when the reading stops.
bool wait_for(SectionReader& s, SectionSlot& slot, std::uint64_t want) {
    std::unique_lock lock(s.mutex);
    slot.changed.wait(lock, [&] { return slot.state == want || s.stopping; });
    return slot.state == want;
}

void set_state(SectionReader& s, SectionSlot& slot, std::uint64_t state) {
    {
        std::lock_guard lock(s.mutex);
        slot.state = state;
    }
    slot.changed.notify_all();
}

void* worker(void* arg) {
    SectionReader& s = *static_cast<SectionReader*>(arg);
    for (;;) {
        const std::uint64_t k = s.next_section.fetch_add(1, std::memory_order_relaxed);
        if (k >= s.sections) return nullptr;
        SectionSlot& slot = s.slots[k % s.slot_count];
        if (!wait_for(s, slot, 2 * k)) return nullptr;
        scan_section(s, slot, k);
        set_state(s, slot, 2 * k + 1);
    }
}

void stop_all(SectionReader& s) {
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
    }
    for (std::size_t i = 0; i < s.slot_count; ++i)
        s.slots[i].changed.notify_all();
    for (unsigned i = 0; i < s.thread_count; ++i)
        pthread_join(s.threads[i], nullptr);
    s.thread_count = 0;
}

// The current section's slot goes to the section slot_count later.
void free_slot(SectionReader& s, SectionSlot& slot) {
    set_state(s, slot, 2 * (s.current + s.slot_count));
}

void next_section(SectionReader& s) {
    ++s.current;
    s.next_record = 0;
}

// The reader reads the current section itself, from `off` to its end.
void read_in_order(TextReader& r, SectionReader& s, std::uint64_t off) {
    const std::uint64_t b = s.start + (s.current + 1) * s.section_bytes;
    restart_at(r, off);
    r.stop_off = b < s.end ? b : s.end;
    s.reading_in_order = true;
}

// The planned range is done, or the text has ended: the reader goes on alone.
void finish(TextReader& r) {
    SectionReader& s = *r.sections;
    const bool in_order = s.reading_in_order;
    const std::uint64_t off = s.line_off;
    r.stop_off = UINT64_MAX;
    r.sections.reset();
    if (!in_order) restart_at(r, off);
}

} // namespace

unsigned section_workers(const ReaderTuning& t) {
    const unsigned n = t.threads != 0 ? t.threads : usable_cores();
    return n > kMaxWorkers ? kMaxWorkers : n;
}

SectionReader::~SectionReader() {
    stop_all(*this);
}

void start_sections(TextReader& r, const LineFilter& f) {
    const ReaderTuning& t = r.tuning;
    if (t.plain || !r.positioned || r.input_done || r.stop_off != UINT64_MAX) return;
    if (r.size <= r.pos_off || r.size - r.pos_off < t.parallel_from || t.section_bytes == 0) return;
    const unsigned threads = section_workers(t);
    if (threads < 2) return;
    // Memory that cannot be had here means reading in order, never a failure:
    // the run's handler for memory running out stands aside meanwhile.
    struct HandlerAside {
        std::new_handler saved = std::set_new_handler(nullptr);
        ~HandlerAside() { std::set_new_handler(saved); }
    } aside;
    std::unique_ptr<SectionReader> s(new (std::nothrow) SectionReader);
    if (!s) return;
    s->reader = &r;
    s->filter = f;
    s->start = s->line_off = r.pos_off;
    s->end = r.size;
    s->section_bytes = t.section_bytes;
    s->sections = (s->end - s->start + t.section_bytes - 1) / t.section_bytes;
    s->slot_count = std::size_t{2} * threads;
    const std::size_t per_slot = slot_bytes(t.section_bytes);
    s->memory.reset(new (std::nothrow) char[s->slot_count * per_slot + kPage]);
    s->record_memory.reset(new (std::nothrow) SectionRecord[s->slot_count * kRecordsPerSlot]);
    s->slots.reset(new (std::nothrow) SectionSlot[s->slot_count]);
    if (!s->memory || !s->record_memory || !s->slots) return;
    const auto addr = reinterpret_cast<std::uintptr_t>(s->memory.get());
    char* aligned = s->memory.get() + (kPage - addr % kPage) % kPage;
    for (std::size_t i = 0; i < s->slot_count; ++i) {
        s->slots[i].data = aligned + i * per_slot;
        s->slots[i].records = s->record_memory.get() + i * kRecordsPerSlot;
        s->slots[i].state = 2 * i;
    }
    for (unsigned i = 0; i < threads; ++i) {
        if (pthread_create(&s->threads[s->thread_count], nullptr, worker, s.get()) != 0) break;
        ++s->thread_count;
    }
    if (s->thread_count == 0) return;
    keep_passed(r, &f, r.pos); // lines passed before the sections begin
    r.sections = std::move(s);
}

SeqStatus next_from_sections(TextReader& r, const LineFilter* f, TextLine& line) {
    SectionReader& s = *r.sections;
    for (;;) {
        if (s.reading_in_order) {
            const SeqStatus got = next_sequential(r, f, line);
            if (got == SeqStatus::line) return got;
            if (got != SeqStatus::boundary) { // the end of the text, or a failure
                r.stop_off = UINT64_MAX;
                r.sections.reset();
                return got;
            }
            s.line_off = r.pos_off;
            next_section(s);
            if (s.current == s.sections) {
                finish(r);
                return next_sequential(r, f, line);
            }
            s.reading_in_order = false;
            continue;
        }
        if (s.current == s.sections) {
            finish(r);
            return next_sequential(r, f, line);
        }
        SectionSlot& slot = s.slots[s.current % s.slot_count];
        wait_for(s, slot, 2 * s.current + 1);
        const std::uint64_t b = s.start + (s.current + 1) * s.section_bytes;
        using Outcome = SectionSlot::Outcome;
        // The worker saw the file as the reader did; otherwise (the file
        // changed under it) the reader reads the section itself.
        const bool agrees =
            slot.outcome == Outcome::no_line_start
                ? s.line_off >= (b < s.end ? b : s.end)
                : slot.outcome != Outcome::redo && slot.first_line_off == s.line_off;
        if (!agrees) {
            free_slot(s, slot);
            read_in_order(r, s, s.line_off);
            continue;
        }
        if (s.next_record < slot.record_count) {
            const SectionRecord& rec = slot.records[s.next_record++];
            line.text = std::string_view(slot.data + rec.text_at, rec.text_len);
            line.has_newline = true;
            line.looked = true;
            line.word_at = rec.word_at == kNoWord ? std::string_view::npos : rec.word_at;
            line.has_listing_name = rec.has_listing_name;
            const bool found = rec.kept_at != kNoKept;
            carry_kept(r, found,
                       found ? std::string_view(slot.data + rec.kept_at, rec.kept_len)
                             : std::string_view(),
                       line);
            if (found && s.filter.keep_stop != '\0') {
                line.kept_stop_known = true;
                line.kept_stop = rec.kept_stop;
            }
            return SeqStatus::line;
        }
        if (slot.tail_kept_at != kNoKept) {
            r.kept.assign(slot.data + slot.tail_kept_at, slot.tail_kept_len);
            r.has_kept = true;
        }
        // Read before the slot is free: a worker may fill it at once.
        const Outcome outcome = slot.outcome;
        const std::uint64_t resume_off = slot.resume_off, end_off = slot.end_off;
        free_slot(s, slot);
        if (outcome == Outcome::resume) {
            read_in_order(r, s, resume_off);
            continue;
        }
        if (outcome == Outcome::lines) s.line_off = end_off;
        next_section(s);
    }
}

} // namespace orvdex
