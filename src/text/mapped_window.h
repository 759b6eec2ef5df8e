// A stretch of a regular file mapped for reading in place, and the guard under
// which mapped bytes are read. A page of the mapping that cannot be had (the
// file was cut short under it, or its disk fails) raises SIGBUS; inside a
// guarded call that ends the call instead of the run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvdex {

struct MappedWindow {
    char* bytes = nullptr; // the file's bytes from `offset`, nullptr: none
    std::size_t size = 0;
    std::uint64_t offset = 0; // a page boundary
};

// Maps [from, to) of fd, from the page boundary at or before `from`; false
// (nothing mapped) when the file cannot be mapped. The pages are private and
// writable: a change made to them stays in this process.
bool map_window(MappedWindow& window, int fd, std::uint64_t from, std::uint64_t to);
void unmap_window(MappedWindow& window);

// Runs work(arg); false when a mapped page could not be read on the way,
// which ends the work where it was. The work must leave nothing behind that
// needs undoing (no lock held, no object with a destructor) while it reads
// mapped bytes.
bool run_guarded(void (*work)(void* arg), void* arg);

} // namespace orvdex
