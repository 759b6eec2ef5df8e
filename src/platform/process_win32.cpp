// The process on Windows: its command line and environment (taken as
// UTF-16 and handed out as UTF-8), its cores, its threads, and libraries
// loaded at run time.
#include "platform/process.h"

#include "platform/win32_support.h"

#include <cstring>
#include <list>
#include <string>
#include <thread>
#include <vector>

// The runtime's split of the UTF-16 command line, as a wide main() gets it.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime's own name
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expand_wildcards,
                              int* new_mode);

namespace orvdex {

unsigned usable_cores() {
    static const unsigned cores = [] {
        DWORD_PTR process = 0, system = 0;
        if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) != 0 &&
            process != 0) {
            unsigned n = 0;
            for (; process != 0; process &= process - 1)
                ++n;
            return n;
        }
        const unsigned n = std::thread::hardware_concurrency();
        return n != 0 ? n : 1u;
    }();
    return cores;
}

bool processor_has_neon() {
#if defined(__aarch64__)
    return true;
#else
    return false;
#endif
}

namespace {

DWORD WINAPI thread_main(LPVOID arg) {
    WorkerThread& t = *static_cast<WorkerThread*>(arg);
    t.run(t.arg);
    return 0;
}

} // namespace

bool start_thread(WorkerThread& t, void (*run)(void*), void* arg) {
    static_assert(sizeof(HANDLE) <= sizeof t.handle);
    t.run = run;
    t.arg = arg;
    HANDLE h = ::CreateThread(nullptr, 0, thread_main, &t, 0, nullptr);
    t.started = h != nullptr;
    if (t.started) std::memcpy(t.handle, &h, sizeof h);
    return t.started;
}

void join_thread(WorkerThread& t) {
    if (!t.started) return;
    HANDLE h;
    std::memcpy(&h, t.handle, sizeof h);
    ::WaitForSingleObject(h, INFINITE);
    ::CloseHandle(h);
    t.started = false;
}

namespace {

// Texts handed out for the rest of the run; a list, so none of them moves.
std::list<std::string>& kept_texts() {
    static std::list<std::string> texts;
    return texts;
}

} // namespace

// The runtime's argv and environment are in the ANSI code page, which is
// UTF-8 only where the manifest's setting is honoured: the UTF-16 originals,
// split by the runtime's own rules, are the ones to trust.
char** utf8_arguments(int argc, char** argv) {
    int n = 0;
    wchar_t** words = nullptr;
    wchar_t** env = nullptr;
    int new_mode = 0;
    if (__wgetmainargs(&n, &words, &env, 0, &new_mode) != 0 || n != argc || words == nullptr)
        return argv;
    static std::vector<char*> args;
    args.clear();
    for (int i = 0; i < n; ++i)
        args.push_back(kept_texts().emplace_back(narrow(words[i])).data());
    args.push_back(nullptr);
    return args.data();
}

const char* environment_value(const char* name) {
    const wchar_t* value = ::_wgetenv(wide(name).c_str());
    if (value == nullptr) return nullptr;
    return kept_texts().emplace_back(narrow(value)).data();
}

void* load_library(const char* name, std::string& why, bool& no_memory) {
    // From the system's own folder only, never from the current one.
    HMODULE h = ::LoadLibraryExW(wide(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    no_memory = false;
    if (h == nullptr) {
        const DWORD error = ::GetLastError();
        no_memory = error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY;
        why = "cannot load " + std::string(name);
    }
    return reinterpret_cast<void*>(h);
}

void* library_function(void* library, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

} // namespace orvdex
