#include "text/sections/section_pool.h"

#include "platform/memory.h"
#include "platform/process.h"

#include <condition_variable>
#include <mutex>
#include <new>

namespace orvdex {

// A worker and the chunks it fills, a queue with one reader: chunk n (counted
// from 0 for the whole reading) may be filled once n < taken +
// kChunksPerWorker, and taken once n < filled. The mutex guards filled,
// taken, stopping and idle. Its chunks are of the sections dealt to it, in
// the order they were dealt.
struct SectionPool::Worker {
    SectionPool* owner = nullptr;
    unsigned index = 0;
    WorkerThread thread;
    Chunk chunks[kChunksPerWorker];
    SectionScan scan;
    FileWindow window;
    SectionBytes bytes;                 // of the section being read
    std::uint64_t reading = UINT64_MAX; // that section; none
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t filled = 0, taken = 0;
    bool stopping = false;
    bool idle = false; // waits for room, or has no section left
};

// Sections are dealt in order, each to a worker with room for a chunk: dealt
// counts those dealt, and section k's worker is owner[k % ring] from then until
// the line source is done with it. A worker holds at most kChunksPerWorker + 1
// sections the line source has not done with (those its chunks hold, and the
// one it fills), and those are the ones from the line source's on: the ring
// holds every worker's that many, and one more. The mutex guards dealt and owner.
struct SectionPool::Dealing {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t dealt = 0;
    std::size_t ring = 0;
    std::unique_ptr<unsigned[]> owner;
};

namespace {

// The most a read maps about the byte it reads: a huge page.
constexpr std::uint64_t kMappedAround = std::uint64_t{2} << 20;

// At most a quarter of the address space in one mapping (a 32-bit process's
// other memory needs the rest); past that, a window a section.
constexpr std::uint64_t kMostShared = SIZE_MAX / 4;

// Gives back the pages a read of [from, to) of the shared mapping m mapped.
// Where m lays the file's huge pages on the system's, a read maps the huge
// page about it, and the range is those the span touches, whole: one that
// cut a huge page would split its mapping, a cost every thread of the process
// shares. Read in order by one thread, the page about the span's end is left
// to the next span, which reads on in it: given back first, it would be mapped
// again. Elsewhere the pages are small, and a read maps up to a huge page's
// worth about it: the span and that much either side.
void give_back_read(const FileWindow& m, std::uint64_t from, std::uint64_t to, bool in_order) {
    constexpr std::uint64_t h = kMappedAround;
    if ((reinterpret_cast<std::uintptr_t>(m.bytes) - m.offset) % h != 0) {
        drop_pages(m, from > h ? from - h : 0, to + h);
        return;
    }
    const std::uint64_t last = (to - 1) / h * h; // the huge pages' starts
    drop_pages(m, from / h * h, in_order ? last : last + h);
}

} // namespace

// The window stays after its section for the next one it covers, as small
// sections do; it goes when a section needs another, or at the end.
void SectionPool::begin_section(Worker& w, std::uint64_t k) const {
    if (shared_.bytes != nullptr) {
        begin_scan(w.scan, k);
        w.bytes = SectionBytes{shared_.bytes, shared_.size, shared_.offset};
        w.reading = k;
        return;
    }
    std::uint64_t from, to;
    section_span(setup_.plan, k, from, to);
    FileWindow& window = w.window;
    if (window.bytes != nullptr && (from < window.offset || to > window.offset + window.size))
        drop_window(window);
    if (window.bytes == nullptr) {
        window_span(setup_.plan, k, from, to);
        load_window(window, fd_, from, to); // none: read in order
    }
    begin_scan(w.scan, k);
    w.bytes = SectionBytes{window.bytes, window.size, window.offset};
    w.reading = k;
}

// Fills the worker's next chunk; false when it was its section's last.
// A section done with gives back its pages of the shared window at once, on
// its worker's thread (its chunks hold copies of what they hand on): what is
// mapped stays what the workers are reading, and the cost of giving pages
// back is shared among the workers rather than left to the end. A page about
// a boundary is given back by the last of its two sections to be done, and a
// neighbour still reading one finds it again. A window's pages that faulted
// are not to be read again.
bool SectionPool::fill_next(Worker& w, Chunk& c) const {
    const FillEnd end = fill_chunk(setup_, w.bytes, w.scan, c);
    if (end == FillEnd::more) return true;
    if (shared_.bytes != nullptr) {
        std::uint64_t from, to;
        section_span(setup_.plan, w.reading, from, to);
        give_back_read(shared_, from, to, count_ == 1);
    } else if (end == FillEnd::faulted) {
        drop_window(w.window);
    }
    w.reading = UINT64_MAX;
    return false;
}

SectionPool::SectionPool() = default;

SectionPool::~SectionPool() {
    stop();
    for (unsigned i = 0; i < count_; ++i)
        release_window(workers_[i].window);
    release_window(shared_);
}

bool SectionPool::start(const FillSetup& setup, int fd, unsigned workers) {
    setup_ = setup;
    fd_ = fd;
    const std::size_t chunks = std::size_t{workers} * kChunksPerWorker;
    // Not zeroed: a chunk's pages are touched only as far as it is filled.
    memory_.reset(new (std::nothrow) char[chunks * setup.chunk_bytes]);
    item_memory_.reset(new (std::nothrow) ChunkItem[chunks * setup.chunk_items]);
    room_memory_.reset(
        new (std::nothrow) char[std::size_t{workers} * kScanRooms * setup.chunk_bytes]);
    workers_.reset(new (std::nothrow) Worker[workers]);
    dealing_.reset(new (std::nothrow) Dealing);
    if (!memory_ || !item_memory_ || !room_memory_ || !workers_ || !dealing_) return false;
    dealing_->ring = std::size_t{workers} * (kChunksPerWorker + 1) + 1;
    dealing_->owner.reset(new (std::nothrow) unsigned[dealing_->ring]);
    if (!dealing_->owner) return false;
    if (maps_files() && setup.plan.count != 0) {
        std::uint64_t from, to, first_to, last_from;
        section_span(setup.plan, 0, from, first_to);
        section_span(setup.plan, setup.plan.count - 1, last_from, to);
        if (to - from <= kMostShared) load_window(shared_, fd, from, to); // none: a window each
    }
    for (std::size_t i = 0; i < chunks; ++i) {
        give_memory(workers_[i / kChunksPerWorker].chunks[i % kChunksPerWorker],
                    memory_.get() + i * setup.chunk_bytes,
                    item_memory_.get() + i * setup.chunk_items);
    }
    count_ = workers;
    for (unsigned i = 0; i < count_; ++i) {
        workers_[i].owner = this;
        workers_[i].index = i;
        give_memory(workers_[i].scan, room_memory_.get() + i * kScanRooms * setup.chunk_bytes,
                    setup.chunk_bytes);
    }
    if (count_ < 2) return true;
    for (unsigned i = 0; i < count_; ++i) {
        if (!start_thread(workers_[i].thread, worker_main, &workers_[i])) break;
        ++running_;
    }
    if (running_ == count_) return true;
    // No thread to spare: the caller's thread reads alone.
    stop();
    for (unsigned i = 0; i < count_; ++i) {
        Worker& w = workers_[i];
        w.filled = w.taken = 0;
        w.stopping = w.idle = false;
        w.reading = UINT64_MAX;
        release_window(w.window); // the destructor frees only the one left
    }
    count_ = 1;
    return true;
}

// Waits until the worker may fill its chunk `filled` (counted as its queue
// counts them); false when it is to stop instead.
bool SectionPool::wait_for_room(Worker& w, std::uint64_t filled) {
    std::unique_lock lock(w.mutex);
    if (filled >= w.taken + kChunksPerWorker) {
        w.idle = true;
        w.changed.notify_all();
    }
    w.changed.wait(lock, [&] { return filled < w.taken + kChunksPerWorker || w.stopping; });
    w.idle = false;
    return !w.stopping;
}

// The next section, dealt to w; plan.count when none is left.
std::uint64_t SectionPool::deal(const Worker& w) const {
    Dealing& d = *dealing_;
    std::uint64_t k;
    {
        std::lock_guard lock(d.mutex);
        if (d.dealt == setup_.plan.count) return d.dealt;
        k = d.dealt++;
        d.owner[k % d.ring] = w.index;
    }
    d.changed.notify_all();
    return k;
}

void SectionPool::worker_main(void* arg) {
    Worker& w = *static_cast<Worker*>(arg);
    const SectionPool& pool = *w.owner;
    std::uint64_t n = 0; // chunks filled
    // A section is dealt only to a worker with room to fill its first chunk.
    while (wait_for_room(w, n)) {
        const std::uint64_t k = pool.deal(w);
        if (k == pool.setup_.plan.count) break;
        pool.begin_section(w, k);
        for (bool more = true; more;) {
            if (!wait_for_room(w, n)) return;
            more = pool.fill_next(w, w.chunks[n % kChunksPerWorker]);
            {
                std::lock_guard lock(w.mutex);
                w.filled = ++n;
            }
            w.changed.notify_all();
        }
    }
    std::lock_guard lock(w.mutex);
    w.idle = true;
    w.changed.notify_all();
}

void SectionPool::stop() {
    for (unsigned i = 0; i < running_; ++i) {
        Worker& w = workers_[i];
        {
            std::lock_guard lock(w.mutex);
            w.stopping = true;
        }
        w.changed.notify_all();
    }
    for (unsigned i = 0; i < running_; ++i)
        join_thread(workers_[i].thread);
    running_ = 0;
}

const Chunk& SectionPool::take(std::uint64_t k) {
    if (running_ == 0) { // the caller's thread reads alone
        Worker& w = workers_[0];
        if (w.reading != k) begin_section(w, k);
        fill_next(w, w.chunks[0]);
        return w.chunks[0];
    }
    {
        Dealing& d = *dealing_;
        std::unique_lock lock(d.mutex);
        d.changed.wait(lock, [&] { return d.dealt > k; });
        taking_ = d.owner[k % d.ring];
    }
    Worker& w = workers_[taking_];
    std::unique_lock lock(w.mutex);
    w.changed.wait(lock, [&] { return w.filled > w.taken; });
    return w.chunks[w.taken % kChunksPerWorker];
}

void SectionPool::give_back() {
    if (running_ == 0) return;
    Worker& w = workers_[taking_];
    {
        std::lock_guard lock(w.mutex);
        ++w.taken;
    }
    w.changed.notify_all();
}

void SectionPool::drop_rest(std::uint64_t k, const Chunk& in_hand) {
    if (running_ == 0) {
        Worker& w = workers_[0];
        drop_window(w.window);
        w.reading = UINT64_MAX;
        return;
    }
    for (const Chunk* c = &in_hand;;) {
        const bool last = c->last;
        give_back();
        if (last) return;
        c = &take(k);
    }
}

void SectionPool::settle() {
    for (unsigned i = 0; i < running_; ++i) {
        Worker& w = workers_[i];
        std::unique_lock lock(w.mutex);
        w.changed.wait(lock, [&] { return w.idle; });
    }
}

} // namespace orvdex
