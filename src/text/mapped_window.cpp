#include "text/mapped_window.h"

#include <csetjmp>
#include <csignal>
#include <mutex>
#include <sys/mman.h>

namespace orvdex {

namespace {

constexpr std::uint64_t kPageSize = 4096;

// The guarded call on this thread, if any: where a fault returns to.
thread_local sigjmp_buf* t_guard = nullptr;

void on_bus_error(int, siginfo_t*, void*) {
    if (sigjmp_buf* to = t_guard) {
        t_guard = nullptr;
        siglongjmp(*to, 1);
    }
    // Not a mapped read of ours: the fault repeats, and ends the run as it would have.
    std::signal(SIGBUS, SIG_DFL);
}

void catch_bus_errors() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = on_bus_error;
        sa.sa_flags = SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGBUS, &sa, nullptr);
    });
}

} // namespace

bool map_window(MappedWindow& w, int fd, std::uint64_t from, std::uint64_t to) {
    w = MappedWindow{};
    const std::uint64_t at = from / kPageSize * kPageSize;
    if (to <= at) return false;
    const std::size_t size = static_cast<std::size_t>(to - at);
    void* m =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, static_cast<off_t>(at));
    if (m == MAP_FAILED) return false;
    ::madvise(m, size, MADV_SEQUENTIAL);
    w.bytes = static_cast<char*>(m);
    w.size = size;
    w.offset = at;
    return true;
}

void unmap_window(MappedWindow& w) {
    if (w.bytes != nullptr) ::munmap(w.bytes, w.size);
    w = MappedWindow{};
}

bool run_guarded(void (*work)(void*), void* arg) {
    catch_bus_errors();
    sigjmp_buf here;
    if (sigsetjmp(here, 1) != 0) return false; // the handler has cleared t_guard
    t_guard = &here;
    work(arg);
    t_guard = nullptr;
    return true;
}

} // namespace orvdex
