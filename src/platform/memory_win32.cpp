// Memory on Windows: the page size, and a file's stretches read into memory
// a window keeps.
#include "platform/memory.h"

#include "platform/files.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>

namespace orvdex {

const char* find_last_byte(const char* s, char c, std::size_t n) {
    while (n > 0)
        if (s[--n] == c) return s + n;
    return nullptr;
}

std::size_t page_size() {
    static const std::size_t page = [] {
        SYSTEM_INFO info{};
        ::GetSystemInfo(&info);
        return info.dwPageSize != 0 ? static_cast<std::size_t>(info.dwPageSize) : std::size_t{4096};
    }();
    return page;
}

// Sections are read into memory rather than mapped: a fault on a mapped page
// would need a structured exception handler, which this compiler does not
// give C++ code. So nothing is ever mapped, and nothing guarded can fault.
bool maps_files() {
    return false;
}

// Read whole into the window's own memory: a read that fails or ends short
// (the file was cut short) gives no window, and the stretch is read in order.
// malloc, not new: memory that cannot be had here is not the run's failure.
bool load_window(FileWindow& w, int fd, std::uint64_t from, std::uint64_t to) {
    drop_window(w);
    if (to <= from || to - from > SIZE_MAX) return false;
    const std::size_t size = static_cast<std::size_t>(to - from);
    if (w.capacity < size) {
        release_window(w);
        w.own = static_cast<char*>(std::malloc(size));
        if (w.own == nullptr) return false;
        w.capacity = size;
    }
    std::size_t got = 0;
    if (!read_full(fd, w.own, size, true, from, got) || got != size) return false;
    w.bytes = w.own;
    w.size = size;
    w.offset = from;
    return true;
}

void drop_pages(const FileWindow&, std::uint64_t, std::uint64_t) {
    // A window here is the run's own memory, read once: nothing to give back.
}

void drop_window(FileWindow& w) {
    w.bytes = nullptr;
    w.size = 0;
    w.offset = 0;
}

void release_window(FileWindow& w) {
    drop_window(w);
    std::free(w.own);
    w.own = nullptr;
    w.capacity = 0;
}

bool run_guarded(void (*work)(void*), void* arg, const char*, std::size_t) {
    work(arg);
    return true;
}

} // namespace orvdex
