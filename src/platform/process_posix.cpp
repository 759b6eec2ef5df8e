// The process on Linux and the systems like it: its command line and
// environment, its cores, its threads, and libraries loaded at run time.
#include "platform/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <thread>
#if defined(__arm__) && defined(__linux__)
#include <sys/auxv.h>
#endif

namespace orvdex {

unsigned usable_cores() {
    // Under a CPU set of 2, more workers would only take turns.
    static const unsigned cores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            return static_cast<unsigned>(CPU_COUNT(&set));
        return std::thread::hardware_concurrency();
    }();
    return cores;
}

bool processor_has_neon() {
#if defined(__aarch64__)
    return true;
#elif defined(__arm__) && defined(__linux__)
    constexpr unsigned long kHwcapNeon = 1ul << 12; // the kernel's HWCAP_NEON on 32-bit ARM
    return (getauxval(AT_HWCAP) & kHwcapNeon) != 0;
#else
    return false;
#endif
}

namespace {

void* thread_main(void* arg) {
    WorkerThread& t = *static_cast<WorkerThread*>(arg);
    t.run(t.arg);
    return nullptr;
}

} // namespace

bool start_thread(WorkerThread& t, void (*run)(void*), void* arg) {
    static_assert(sizeof(pthread_t) <= sizeof t.handle);
    t.run = run;
    t.arg = arg;
    pthread_t id;
    t.started = pthread_create(&id, nullptr, thread_main, &t) == 0;
    if (t.started) std::memcpy(t.handle, &id, sizeof id);
    return t.started;
}

void join_thread(WorkerThread& t) {
    if (!t.started) return;
    pthread_t id;
    std::memcpy(&id, t.handle, sizeof id);
    pthread_join(id, nullptr);
    t.started = false;
}

char** utf8_arguments(int, char** argv) {
    return argv;
}

const char* environment_value(const char* name) {
    return std::getenv(name);
}

void* load_library(const char* name, std::string& why, bool& no_memory) {
    errno = 0;
    void* h = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    no_memory = false;
    if (h == nullptr) {
        // glibc's loader says "failed to map segment" where mmap refused a
        // library's segment, for want of memory or of address space.
        no_memory = errno == ENOMEM;
        const char* reason = ::dlerror();
        why = reason != nullptr ? reason : "";
        no_memory = no_memory || why.find(std::strerror(ENOMEM)) != std::string::npos ||
                    why.find("failed to map segment") != std::string::npos;
    }
    return h;
}

void* library_function(void* library, const char* name) {
    return ::dlsym(library, name);
}

} // namespace orvdex
