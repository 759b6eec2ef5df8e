// The calls that differ from one operating system to another, behind this one
// header: each system has its own file (system_posix.cpp for Linux and the
// like), and nothing else in src/ asks which system it runs on. Descriptors
// are the C runtime's small integers; errors are left in errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvdex {

inline constexpr int kStdinFd = 0;
inline constexpr int kStdoutFd = 1;
inline constexpr int kStderrFd = 2;

// Files.

// Opens a file for reading, in binary and not inherited by other programs;
// -1 when it cannot be opened or is a directory (errno EISDIR).
int open_for_reading(const char* path);
void close_file(int fd);

struct FileFacts {
    bool regular = false;    // a regular file, whose size is `size`
    bool positioned = false; // readable at offsets (a regular file or a block device)
    std::uint64_t size = 0;
    std::uint64_t offset = 0; // where the descriptor stands, when positioned
};
FileFacts file_facts(int fd);

// Whether fd is a regular file; whether both name the same file.
bool is_regular_file(int fd);
bool same_file(int a, int b);

// One read of up to n bytes, at `off` or where the descriptor stands: how
// many, 0 at the end, -1 on an error. Retried when a signal interrupts it.
long read_once(int fd, char* to, std::size_t n, bool positioned, std::uint64_t off);
// Reads until n bytes or the end, how many in `got`; false on a read error
// (errno set).
inline bool read_full(int fd, char* to, std::size_t n, bool positioned, std::uint64_t off,
                      std::size_t& got) {
    got = 0;
    while (got < n) {
        const long r = read_once(fd, to + got, n - got, positioned, off + got);
        if (r <= 0) return r == 0;
        got += static_cast<std::size_t>(r);
    }
    return true;
}
// Writes all n bytes of text, each LF as the system ends a line (CR LF on
// Windows); false on an error, which is in errno.
bool write_all(int fd, const char* p, std::size_t n);

// For what a run must hold whole (a zip read through a pipe), on the systems
// whose builds read zips: a file only this run sees, gone once closed, in
// memory where the system has such files, else unlinked in TMPDIR (or /tmp);
// -1, errno set, when neither can be made. And all n bytes written to it as
// they are; false on an error (errno).
int private_file();
bool write_bytes(int fd, const char* p, std::size_t n);

// Terminals.

bool is_terminal(int fd);
// Text is shown as the user's locale says: asked once, the first time it is
// called (before any thread starts), and only by a run that counts a screen's
// columns, as loading a locale is most of a short run's start.
void use_user_locale();
// The columns that the character at s[0, n) (a byte of 0x80 or more first)
// takes on a terminal, and its length in bytes: two for a wide one, none for
// a combining one or one not shown, and one for a byte that is no text.
std::size_t character_columns(const char* s, std::size_t n, std::size_t& len);
// The rows and columns of the terminal fd shows; false when unknown.
bool terminal_size(int fd, int& rows, int& cols);
// The controlling terminal, opened to read keys from; -1 when there is none.
int open_terminal_for_keys();
// Waits for one key from fd: a byte, or the end of input or an error, which
// count as one. A console's Enter, CR LF, is one key.
void read_key(int fd);
// A closed standard stream would hand its number to the next file opened:
// each closed one is opened on the null device.
void hold_standard_streams();

// The process.

// The command line's words, and an environment variable's value (nullptr
// when it is not set), in UTF-8 whatever the system's code page. Both live
// until the run ends.
char** utf8_arguments(int argc, char** argv);
const char* environment_value(const char* name);

// The cores this process may run on, not those the machine has. Asked once.
unsigned usable_cores();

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
// loader's reason in `why`.
void* load_library(const char* name, std::string& why);
void* library_function(void* library, const char* name);

// Memory.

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
