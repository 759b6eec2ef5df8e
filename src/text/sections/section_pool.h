// The workers that read sections ahead of the line source, each filling its
// own queue of chunks. A worker with room in its queue takes the next section
// not yet dealt, so that none waits on a slower one's share; the line source
// takes the sections in order, each from the worker it was dealt to, and its
// chunks come out in order. With one worker there is no thread: each chunk is
// filled on the caller's thread when it is taken. Where the system maps
// files, the sections' whole stretch is mapped once for all the workers (a
// window a section costs a mapping and an unmapping, each of which stops
// every core the process runs on), and each section's pages are given back
// once it is read; where that mapping cannot be had (a 32-bit process's
// address space), each worker maps a window of its own section by section.
#pragma once

#include "platform/memory.h"
#include "text/sections/section_fill.h"

#include <cstdint>
#include <memory>

namespace orvdex {

// Chunks each worker fills ahead of the line source.
inline constexpr unsigned kChunksPerWorker = 2;

class SectionPool {
  public:
    SectionPool();
    SectionPool(const SectionPool&) = delete;
    SectionPool& operator=(const SectionPool&) = delete;
    ~SectionPool(); // stops and joins the workers

    // Sets up `workers` readers of fd's sections; false when their memory
    // cannot be had (the caller then reads in order). Without a thread to
    // spare, one worker on the caller's thread.
    bool start(const FillSetup& setup, int fd, unsigned workers);

    // The next chunk of section k, once it is filled. Sections are taken in
    // order, and each chunk is given back before the next is taken.
    const Chunk& take(std::uint64_t k);
    // The chunk taken is done with: its worker may fill it again.
    void give_back();
    // The rest of section k is not wanted, from the chunk in hand (not yet given back) on.
    void drop_rest(std::uint64_t k, const Chunk& in_hand);

    // Tests: waits until every worker has filled all it may ahead.
    void settle();

  private:
    struct Worker;
    struct Dealing;
    void stop();
    static void worker_main(void* arg);
    void begin_section(Worker& w, std::uint64_t k) const;
    bool fill_next(Worker& w, Chunk& c) const;
    std::uint64_t deal(const Worker& w) const;
    static bool wait_for_room(Worker& w, std::uint64_t filled);

    FillSetup setup_;
    int fd_ = -1;
    unsigned count_ = 0;   // workers, set before their threads start (1: none)
    unsigned running_ = 0; // threads started; 0: the caller's thread fills
    std::unique_ptr<char[]> memory_;
    std::unique_ptr<ChunkItem[]> item_memory_;
    std::unique_ptr<char[]> room_memory_; // the scans'

    std::unique_ptr<Worker[]> workers_;
    std::unique_ptr<Dealing> dealing_;
    unsigned taking_ = 0; // the worker whose chunk the line source takes
    FileWindow shared_;   // every section's bytes, mapped once; none: a window each
};

} // namespace orvdex
