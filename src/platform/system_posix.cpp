// The system calls of Linux and the systems like it.
#include "platform/system.h"

#include <cerrno>
#include <clocale>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvdex {

// A directory opens read-only without an error and fails only when it is read, so it is turned
// away here with EISDIR. If fstat itself fails, the descriptor is still handed out.
int open_for_reading(const char* path) {
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = EISDIR;
        return -1;
    }
    return fd;
}

void close_file(int fd) {
    ::close(fd);
}

// A pipe or terminal gets the facts as constructed. A block device can have an offset, but its
// size is given as 0, since st_size does not tell it.
FileFacts file_facts(int fd) {
    FileFacts f;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) return f;
    f.regular = S_ISREG(st.st_mode);
    f.size = f.regular ? static_cast<std::uint64_t>(st.st_size) : 0;
    // A move by 0 only asks for the offset, which is not 0 when an inherited descriptor has been
    // partly read.
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    f.positioned = here >= 0;
    f.offset = f.positioned ? static_cast<std::uint64_t>(here) : 0;
    return f;
}

bool is_regular_file(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// An inode number is unique only within its device, so both must match. A closed or negative
// descriptor matches nothing, not even itself.
bool same_file(int a, int b) {
    struct stat sa, sb;
    return a >= 0 && b >= 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// May give fewer bytes than asked: 0 is the end, -1 an error in errno. With positioned set, pread
// leaves the descriptor's own offset alone; otherwise off is ignored.
long read_once(int fd, char* to, std::size_t n, bool positioned, std::uint64_t off) {
    ssize_t got;
    do {
        got = positioned ? ::pread(fd, to, n, static_cast<off_t>(off)) : ::read(fd, to, n);
    } while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}

bool write_all(int fd, const char* p, std::size_t n) {
    return write_bytes(fd, p, n);
}

// Gives a descriptor to a file with no name left on disk, so its storage goes when the last
// descriptor or mapping does. Where memfd_create is absent or refused, a temporary file is made
// and unlinked at once.
int private_file() {
#ifdef MFD_CLOEXEC
    const int fd = ::memfd_create("orvdex", MFD_CLOEXEC);
    if (fd >= 0) return fd;
#endif
    const char* dir = std::getenv("TMPDIR");
    std::string path =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/orvdex-XXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs the string's own buffer.
    const int made = ::mkostemp(path.data(), O_CLOEXEC);
    if (made >= 0) ::unlink(path.c_str());
    return made;
}

// One write may take only a part: of 10 bytes with 4 taken, p moves on 4 and 6 remain. On false,
// some bytes may already be out.
bool write_bytes(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A write of 0 sets no errno; EIO gives the caller a reason, and returning avoids
            // looping without progress.
            if (w == 0) errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool is_terminal(int fd) {
    return ::isatty(fd) == 1;
}

// Sets LC_CTYPE only, so number formats stay as they were. character_columns decodes by this
// setting.
void use_user_locale() {
    static const bool asked = [] {
        std::setlocale(LC_CTYPE, "");
        return true;
    }();
    (void)asked;
}

std::size_t character_columns(const char* s, std::size_t n, std::size_t& len) {
    std::mbstate_t state{};
    wchar_t c = 0;
    const std::size_t got = std::mbrtowc(&c, s, n, &state);
    // mbrtowc reports a bad or cut sequence as (size_t)-1 or -2, both above n, and a NUL as 0.
    if (got == 0 || got > n) { // not text in this locale: a byte, as a stand-in shows it
        len = 1;
        return 1;
    }
    len = got;
    const int w = ::wcwidth(c);
    // A two-byte é gives len 2 and 1 column, a wide CJK character 2 columns. Combining marks (0)
    // and unprintable characters (-1) both count as 0.
    return w > 0 ? static_cast<std::size_t>(w) : 0;
}

bool terminal_size(int fd, int& rows, int& cols) {
    winsize ws{};
    // Some terminals answer with a size of 0, which counts as unknown; rows and cols are then left
    // untouched.
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    rows = ws.ws_row;
    cols = ws.ws_col;
    return true;
}

// The controlling terminal, so keys can be read even when standard input is a pipe.
int open_terminal_for_keys() {
    int tty;
    do {
        tty = ::open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (tty < 0 && errno == EINTR);
    return tty;
}

void read_key(int fd) {
    char c;
    (void)read_once(fd, &c, 1, false, 0);
}

// open gives the lowest free number, so going upwards each closed stream is filled by its own
// number. Left closed, number 1 could go to the next file opened, and results would be written
// into it.
void hold_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Standard output opened read-only: results fail loudly rather than vanish.
        const int flags = fd == kStderrFd ? O_WRONLY : O_RDONLY;
        const int got = ::open("/dev/null", flags);
        if (got >= 0 && got != fd) ::close(got);
    }
}

unsigned usable_cores() {
    // Under a CPU set of 2, more workers would only take turns.
    static const unsigned cores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        // Process 0 means the calling thread. The answer is kept, so a later change of affinity is
        // not seen.
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            return static_cast<unsigned>(CPU_COUNT(&set));
        return std::thread::hardware_concurrency();
    }();
    return cores;
}

namespace {

void* thread_main(void* arg) {
    WorkerThread& t = *static_cast<WorkerThread*>(arg);
    t.run(t.arg);
    return nullptr;
}

} // namespace

// The new thread reads run and arg through t, so both are set before it is created, and t must
// stay in place until join_thread returns.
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
    // started is cleared after the join, so a second call, or one after a failed start, does
    // nothing.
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

void* load_library(const char* name, std::string& why) {
    // RTLD_NOW resolves the library's functions here, so a missing one is reported in why rather
    // than at its first call.
    void* h = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char* reason = ::dlerror();
        why = reason != nullptr ? reason : "";
    }
    return h;
}

void* library_function(void* library, const char* name) {
    return ::dlsym(library, name);
}

const char* find_last_byte(const char* s, char c, std::size_t n) {
    return static_cast<const char*>(::memrchr(s, c, n));
}

namespace {

// The guarded call on this thread, if any: where a fault returns to, and the
// bytes whose pages may fault.
thread_local sigjmp_buf* t_guard = nullptr;
thread_local const char* t_from = nullptr;
thread_local std::size_t t_size = 0;

// The handlers before ours, for a fault that is not a guarded read.
struct sigaction g_before_bus, g_before_segv;

// A page of the file that cannot be had gives SIGBUS; qemu-user gives SIGSEGV
// for the same read. Either, at an address in the guarded bytes, ends the
// guarded work. Any other fault goes to the handler before ours (a
// sanitizer's, or the default), and the faulting access runs again.
void on_fault(int signal, siginfo_t* info, void*) {
    const char* at = static_cast<const char*>(info->si_addr);
    // The range is half open: with t_from at 1000 and t_size 100, a fault at 1099 is caught and
    // one at 1100 is not.
    if (sigjmp_buf* to = t_guard; to != nullptr && at >= t_from && at < t_from + t_size) {
        t_guard = nullptr;
        siglongjmp(*to, 1);
    }
    sigaction(signal, signal == SIGBUS ? &g_before_bus : &g_before_segv, nullptr);
}

// Done once, since a second pass would save on_fault as its own predecessor, and an unguarded
// fault would then come back to it forever.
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

// mmap takes only offsets on a page boundary, so the window may begin before from: with pages of
// 4096, from 10000 and to 20000 it starts at 8192 and holds 11808 bytes. Callers must count from
// w.offset.
bool load_window(FileWindow& w, int fd, std::uint64_t from, std::uint64_t to) {
    drop_window(w);
    const std::uint64_t page = page_size();
    const std::uint64_t at = from / page * page;
    if (to <= at) return false;
    const std::size_t size = static_cast<std::size_t>(to - at);
    // Mapping succeeds even where the file is shorter than to; the fault comes when such a page is
    // read, which is what run_guarded is for.
    void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(at));
    if (m == MAP_FAILED) return false;
    // Measured against MAP_POPULATE, MADV_POPULATE_READ and MADV_WILLNEED: the fastest.
    ::madvise(m, size, MADV_SEQUENTIAL);
    w.bytes = static_cast<const char*>(m);
    w.size = size;
    w.offset = at;
    return true;
}

// Emptying the fields makes a second drop harmless, and lets load_window begin with one.
void drop_window(FileWindow& w) {
    if (w.bytes != nullptr) ::munmap(const_cast<char*>(w.bytes), w.size);
    w.bytes = nullptr;
    w.size = 0;
    w.offset = 0;
}

void release_window(FileWindow& w) {
    drop_window(w);
}

// False means a fault cut the work short. The jump runs no destructors, so work must not hold
// objects that need them, and its partial results are not to be used.
bool run_guarded(void (*work)(void*), void* arg, const char* bytes, std::size_t size) {
    catch_read_faults();
    sigjmp_buf here;
    // The 1 saves the signal mask. The signal is blocked while its handler runs, and the jump must
    // unblock it, or the next fault would kill the process.
    if (sigsetjmp(here, 1) != 0) return false; // the handler has cleared t_guard
    t_from = bytes;
    t_size = size;
    // Set last, because on_fault trusts the range as soon as this is not null.
    t_guard = &here;
    work(arg);
    t_guard = nullptr;
    return true;
}

} // namespace orvdex
