// Memory: the page size, a search of bytes, and a file's stretches held in
// memory for reading in place.
// Each system has its own file of these calls (memory_posix.cpp for Linux and
// the like, memory_win32.cpp for Windows), and nothing else in src/ asks which
// system it runs on. Descriptors are the C runtime's small integers; errors
// are left in errno.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvdex {

// The size of a page of memory here (4 KiB, 16 KiB or 64 KiB on 64-bit ARM).
// Asked once.
std::size_t page_size();

// The last byte c in s[0, n), or nullptr.
const char* find_last_byte(const char* s, char c, std::size_t n);

// A stretch of a regular file in memory, for reading sections of it in place.
// Where the system maps files it is the file's own pages, mapped (a page that
// cannot be had, the file cut short under it or its disk failing, faults, and
// inside run_guarded that ends the guarded work instead of the run). Elsewhere
// it is read with positioned reads into the window's own memory, which it
// keeps from one stretch to the next. Only this file's functions write it.
struct FileWindow {
    const char* bytes = nullptr; // the file's bytes from `offset`, nullptr: none
    std::size_t size = 0;
    std::uint64_t offset = 0; // at or before the stretch asked for
    char* own = nullptr;      // the memory a window read into keeps
    std::size_t capacity = 0;
};

// Whether a window is the file's pages mapped, which show what is written to
// the file after, rather than what a read found.
bool maps_files();

// Puts [from, to) of fd in the window (mapped from the page boundary at or
// before `from`, or read whole); false, with no bytes, when that cannot be
// done: the file cannot be mapped, or a read fails or ends short of `to` (the
// file was cut short), and the caller reads the stretch in order instead.
bool load_window(FileWindow& window, int fd, std::uint64_t from, std::uint64_t to);
// The window's bytes [from, to) of the file are not needed for now: where
// they are the file's pages mapped, the system may take back those wholly
// inside (a read there finds them again); elsewhere nothing changes.
void drop_pages(const FileWindow& window, std::uint64_t from, std::uint64_t to);
// The stretch is done with; the window's own memory stays for the next.
void drop_window(FileWindow& window);
// And its memory goes too.
void release_window(FileWindow& window);

// Runs work(arg); false when a page of a window's bytes[0, size) could not be
// read on the way, which ends the work where it was (a fault anywhere else is
// not caught). The work must leave nothing behind that needs undoing (no lock
// held, no object with a destructor) while it reads mapped bytes.
bool run_guarded(void (*work)(void* arg), void* arg, const char* bytes, std::size_t size);

} // namespace orvdex
