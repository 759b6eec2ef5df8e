// Memory on Linux and the systems like it: the page size, and a file's
// stretches mapped in place, with a read of a page that cannot be had caught.
#include "platform/memory.h"

#include "platform/files.h"

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace orvdex {

const char* find_last_byte(const char* s, char c, std::size_t n) {
    return static_cast<const char*>(::memrchr(s, c, n));
}

namespace {

// The guarded call on this thread, if any: where a fault returns to, and the
// bytes whose pages may fault.
thread_local sigjmp_buf* t_guard = nullptr;
thread_local const char* t_from = nullptr;
thread_local std::size_t t_size = 0;
thread_local std::size_t t_page = 0;

// The handlers before ours, for a fault that is not a guarded read.
struct sigaction g_before_bus, g_before_segv;

// A page of the file that cannot be had gives SIGBUS; qemu-user gives SIGSEGV
// for the same read. Either, at an address in the guarded bytes, ends the
// guarded work. qemu-arm (32-bit) gives SIGBUS an address one page above the
// byte read, so a SIGBUS up to a page past the bytes counts too: the guarded
// work reads nothing there. Any other fault goes to the handler before ours
// (a sanitizer's, or the default), and the faulting access runs again.
void on_fault(int signal, siginfo_t* info, void*) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const auto from = reinterpret_cast<std::uintptr_t>(t_from);
    const std::size_t slack = signal == SIGBUS ? t_page : 0;
    if (sigjmp_buf* to = t_guard; to != nullptr && at >= from && at - from < t_size + slack) {
        t_guard = nullptr;
        siglongjmp(*to, 1);
    }
    sigaction(signal, signal == SIGBUS ? &g_before_bus : &g_before_segv, nullptr);
}

void catch_read_faults() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = on_fault;
        sa.sa_flags = SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGBUS, &sa, &g_before_bus);
        sigaction(SIGSEGV, &sa, &g_before_segv);
    });
}

} // namespace

bool maps_files() {
    return true;
}

std::size_t page_size() {
    static const std::size_t page = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::size_t>(size) : std::size_t{4096};
    }();
    return page;
}

namespace {

struct PageCheck {
    const char *mapped, *read;
    std::size_t n;
    bool same;
};

void compare_page(void* arg) {
    auto& c = *static_cast<PageCheck*>(arg);
    c.same = std::memcmp(c.mapped, c.read, c.n) == 0;
}

// Whether a mapping's first and last pages hold what a read at its offset
// finds. Asked only where a 32-bit process maps past 4 GiB: qemu-user's
// 32-bit guests (qemu-arm and qemu-i386 7.2) map the file there from the
// offset cut to 32 bits, without an error.
bool maps_its_offset(int fd, const char* m, std::size_t size, std::uint64_t at) {
    char page[4096];
    const std::size_t last = size - std::min(size, sizeof page);
    for (const std::size_t off : {std::size_t{0}, last}) {
        const std::size_t n = std::min(size - off, sizeof page);
        std::size_t got = 0;
        if (!read_full(fd, page, n, true, at + off, got) || got != n) return false;
        PageCheck c{m + off, page, n, false};
        if (!run_guarded(compare_page, &c, m, size) || !c.same) return false;
    }
    return true;
}

} // namespace

bool load_window(FileWindow& w, int fd, std::uint64_t from, std::uint64_t to) {
    drop_window(w);
    const std::uint64_t page = page_size();
    const std::uint64_t at = from / page * page;
    // A stretch that no size_t holds (a 32-bit process) is read in order.
    if (to <= at || to - at > SIZE_MAX) return false;
    const std::size_t size = static_cast<std::size_t>(to - at);
    void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(at));
    if (m == MAP_FAILED) return false;
    if (sizeof(std::size_t) < sizeof(std::uint64_t) && at >> 32 != 0 &&
        !maps_its_offset(fd, static_cast<const char*>(m), size, at)) {
        ::munmap(m, size);
        return false;
    }
    // Measured against MAP_POPULATE, MADV_POPULATE_READ and MADV_WILLNEED: the fastest.
    ::madvise(m, size, MADV_SEQUENTIAL);
    w.bytes = static_cast<const char*>(m);
    w.size = size;
    w.offset = at;
    return true;
}

void drop_pages(const FileWindow& w, std::uint64_t from, std::uint64_t to) {
    const std::uint64_t page = page_size();
    const std::uint64_t end = w.offset + w.size;
    from = from > w.offset ? (from + page - 1) / page * page : w.offset;
    to = (to < end ? to : end) / page * page;
    if (w.bytes == nullptr || to <= from) return;
    ::madvise(const_cast<char*>(w.bytes + (from - w.offset)), static_cast<std::size_t>(to - from),
              MADV_DONTNEED);
}

void drop_window(FileWindow& w) {
    if (w.bytes != nullptr) ::munmap(const_cast<char*>(w.bytes), w.size);
    w.bytes = nullptr;
    w.size = 0;
    w.offset = 0;
}

void release_window(FileWindow& w) {
    drop_window(w);
}

bool run_guarded(void (*work)(void*), void* arg, const char* bytes, std::size_t size) {
    catch_read_faults();
    sigjmp_buf here;
    if (sigsetjmp(here, 1) != 0) return false; // the handler has cleared t_guard
    t_from = bytes;
    t_size = size;
    t_page = page_size();
    t_guard = &here;
    work(arg);
    t_guard = nullptr;
    return true;
}

} // namespace orvdex
