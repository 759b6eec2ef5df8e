// The process: its command line and environment, the cores it may use, its
// threads, and libraries loaded at run time.
// Each system has its own file of these calls (process_posix.cpp for Linux and
// the like, process_win32.cpp for Windows), and nothing else in src/ asks which
// system it runs on. Descriptors are the C runtime's small integers; errors
// are left in errno.
#pragma once

#include <string>

namespace orvdex {

// The command line's words, and an environment variable's value (nullptr
// when it is not set), in UTF-8 whatever the system's code page. Both live
// until the run ends.
char** utf8_arguments(int argc, char** argv);
const char* environment_value(const char* name);

// The cores this process may run on, not those the machine has. Asked once.
unsigned usable_cores();

// Whether the processor runs ARM's NEON vectors: every 64-bit ARM one does,
// a 32-bit one as its kernel says; false elsewhere.
bool processor_has_neon();

// A thread that runs run(arg); it must be joined before the memory it uses
// goes. start_thread is false when the system has no thread to spare.
struct WorkerThread {
    alignas(8) unsigned char handle[16]; // the system's own, opaque
    void (*run)(void*) = nullptr;
    void* arg = nullptr;
    bool started = false;
};
bool start_thread(WorkerThread& thread, void (*run)(void*), void* arg);
void join_thread(WorkerThread& thread);

// A library loaded at run time, and one of its functions; nullptr with the
// loader's reason in `why`, and `no_memory` set where memory ran out.
void* load_library(const char* name, std::string& why, bool& no_memory);
void* library_function(void* library, const char* name);

} // namespace orvdex
