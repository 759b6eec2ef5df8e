// The system calls of Windows. Descriptors stay the C runtime's, each opened
// on a handle of our own making (binary, never inherited); what is read and
// written goes through the handle, so that the runtime's text mode never
// touches a byte. Paths and texts are UTF-8, as on Linux.
#include "platform/system.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <list>
#include <string>
#include <thread>
#include <vector>

// The runtime's split of the UTF-16 command line, as a wide main() gets it.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime's own name
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expand_wildcards,
                              int* new_mode);

namespace orvdex {

namespace {

// INVALID_HANDLE_VALUE for none: a standard stream with no handle reads -2.
HANDLE handle_of(int fd) {
    const intptr_t h = ::_get_osfhandle(fd);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the runtime hands handles out as integers
    return h == -2 || h == 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(h);
}

int errno_of(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED: return EPIPE;
    case ERROR_INVALID_HANDLE: return EBADF;
    default: return EIO;
    }
}

std::wstring wide(const char* utf8) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), n);
    w.resize(static_cast<std::size_t>(n - 1));
    return w;
}

std::string narrow(const wchar_t* w) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string s(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    s.resize(static_cast<std::size_t>(n - 1));
    return s;
}

// A path whose full form passes the old 260-character limit opens in its
// \\?\ form, which needs it whole; the manifest's long-path setting is not
// on every system. Device paths (\\.\) and paths already in that form stay.
std::wstring openable(const char* path) {
    std::wstring w = wide(path);
    if (w.empty() || w.rfind(L"\\\\?\\", 0) == 0 || w.rfind(L"\\\\.\\", 0) == 0) return w;
    const DWORD n = ::GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0 || n < MAX_PATH - 12) return w;
    std::wstring full(n, L'\0');
    const DWORD got = ::GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n) return w;
    full.resize(got);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool is_directory(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileInformationByHandle(h, &info) != 0 &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A console takes UTF-16: the UTF-8 text is turned into it, whole
// characters at a time (a sequence cut at a piece's end waits for the next).
bool write_console(HANDLE h, const char* p, std::size_t n) {
    wchar_t text[8192];
    while (n > 0) {
        std::size_t take = n < 8192 ? n : 8192;
        if (take < n) {
            std::size_t back = take;
            while (back > take - 4 && back > 0 &&
                   (static_cast<unsigned char>(p[back]) & 0xC0) == 0x80)
                --back;
            if (back > 0) take = back;
        }
        const int made = ::MultiByteToWideChar(CP_UTF8, 0, p, static_cast<int>(take), text, 8192);
        DWORD done = 0;
        if (made > 0 && ::WriteConsoleW(h, text, static_cast<DWORD>(made), &done, nullptr) == 0) {
            errno = errno_of(::GetLastError());
            return false;
        }
        p += take;
        n -= take;
    }
    return true;
}

bool write_file(HANDLE h, const char* p, std::size_t n) {
    while (n > 0) {
        const DWORD ask = n < (DWORD{1} << 30) ? static_cast<DWORD>(n) : DWORD{1} << 30;
        DWORD done = 0;
        if (::WriteFile(h, p, ask, &done, nullptr) == 0) {
            errno = errno_of(::GetLastError());
            return false;
        }
        if (done == 0) {
            errno = EIO;
            return false;
        }
        p += done;
        n -= done;
    }
    return true;
}

bool write_handle(HANDLE h, bool console, const char* p, std::size_t n) {
    return console ? write_console(h, p, n) : write_file(h, p, n);
}

bool console(HANDLE h) {
    DWORD mode = 0;
    return ::GetConsoleMode(h, &mode) != 0;
}

} // namespace

int open_for_reading(const char* path) {
    const std::wstring name = openable(path);
    if (name.empty()) {
        errno = ENOENT;
        return -1;
    }
    // Shared for writing and deleting too, so that the file can be replaced
    // while a run reads it, as on Linux.
    HANDLE h = ::CreateFileW(name.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A directory does not open as a file: told apart from a missing one.
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        const bool directory =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        errno = directory ? EISDIR : errno_of(error);
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) ::CloseHandle(h);
    return fd;
}

void close_file(int fd) {
    ::_close(fd);
}

FileFacts file_facts(int fd) {
    FileFacts f;
    HANDLE h = handle_of(fd);
    if (h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_DISK || is_directory(h))
        return f;
    LARGE_INTEGER size, zero, here;
    zero.QuadPart = 0;
    if (::GetFileSizeEx(h, &size) == 0 || ::SetFilePointerEx(h, zero, &here, FILE_CURRENT) == 0)
        return f;
    f.regular = true;
    f.positioned = true;
    f.size = static_cast<std::uint64_t>(size.QuadPart);
    f.offset = static_cast<std::uint64_t>(here.QuadPart);
    return f;
}

bool is_regular_file(int fd) {
    HANDLE h = handle_of(fd);
    return h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_DISK && !is_directory(h);
}

bool same_file(int a, int b) {
    if (a < 0 || b < 0) return false;
    BY_HANDLE_FILE_INFORMATION ia, ib;
    HANDLE ha = handle_of(a), hb = handle_of(b);
    return ha != INVALID_HANDLE_VALUE && hb != INVALID_HANDLE_VALUE &&
           ::GetFileInformationByHandle(ha, &ia) != 0 &&
           ::GetFileInformationByHandle(hb, &ib) != 0 &&
           ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

long read_once(int fd, char* to, std::size_t n, bool positioned, std::uint64_t off) {
    HANDLE h = handle_of(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    const DWORD ask = n < (DWORD{1} << 30) ? static_cast<DWORD>(n) : DWORD{1} << 30;
    DWORD got = 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(off);
    at.OffsetHigh = static_cast<DWORD>(off >> 32);
    if (::ReadFile(h, to, ask, &got, positioned ? &at : nullptr) != 0)
        return static_cast<long>(got);
    const DWORD error = ::GetLastError();
    // The end of a file read at an offset, and of a pipe whose writer has gone.
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    errno = errno_of(error);
    return -1;
}

bool write_all(int fd, const char* p, std::size_t n) {
    if (n == 0) return true; // as write(2) of nothing, even where there is no stream
    HANDLE h = handle_of(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    const bool to_console = console(h);
    // Each line ends in CR LF, made here rather than by the runtime's text mode.
    char out[16384];
    std::size_t len = 0;
    while (n > 0) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', n));
        const std::size_t run = nl != nullptr ? static_cast<std::size_t>(nl - p) : n;
        if (len + run + 2 > sizeof out) {
            if (len > 0 && !write_handle(h, to_console, out, len)) return false;
            len = 0;
            if (run + 2 > sizeof out) {
                if (!write_handle(h, to_console, p, run)) return false;
                p += run;
                n -= run;
                continue;
            }
        }
        std::memcpy(out + len, p, run);
        len += run;
        p += run;
        n -= run;
        if (n > 0) { // at the newline
            out[len++] = '\r';
            out[len++] = '\n';
            ++p;
            --n;
        }
    }
    return len == 0 || write_handle(h, to_console, out, len);
}

bool is_terminal(int fd) {
    HANDLE h = handle_of(fd);
    return h != INVALID_HANDLE_VALUE && console(h);
}

// The console draws text from UTF-16: no locale of the C runtime's is asked.
void use_user_locale() {}

// A UTF-8 character takes one column (the runtime has no table of widths),
// and a byte that starts none one.
std::size_t character_columns(const char* s, std::size_t n, std::size_t& len) {
    const auto b = static_cast<unsigned char>(s[0]);
    const std::size_t want = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    len = 1;
    while (len < want && len < n && (static_cast<unsigned char>(s[len]) & 0xC0) == 0x80)
        ++len;
    if (len != want) len = 1;
    return 1;
}

bool terminal_size(int fd, int& rows, int& cols) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    HANDLE h = handle_of(fd);
    if (h == INVALID_HANDLE_VALUE || ::GetConsoleScreenBufferInfo(h, &info) == 0) return false;
    // The window's rows, not the screen buffer's, which may hold thousands.
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    cols = info.srWindow.Right - info.srWindow.Left + 1;
    return rows > 0 && cols > 0;
}

int open_terminal_for_keys() {
    HANDLE h =
        ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) ::CloseHandle(h);
    return fd;
}

void read_key(int fd) {
    // A console's Enter comes as CR LF: one key. The LF is passed over when
    // the next key is asked for, so that a CR never waits for what follows it.
    static bool after_cr = false;
    char c = 0;
    long got = read_once(fd, &c, 1, false, 0);
    if (got == 1 && c == '\n' && after_cr) got = read_once(fd, &c, 1, false, 0);
    after_cr = got == 1 && c == '\r';
}

void hold_standard_streams() {
    // The runtime keeps descriptors 0 to 2 for the standard streams even when
    // one has no handle, so no file opened later can take its number; a write
    // to a missing stream fails, as it does on a stream held open read-only.
}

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

void* load_library(const char* name, std::string& why) {
    // From the system's own folder only, never from the current one.
    HMODULE h = ::LoadLibraryExW(wide(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (h == nullptr) why = "cannot load " + std::string(name);
    return reinterpret_cast<void*>(h);
}

void* library_function(void* library, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

const char* find_last_byte(const char* s, char c, std::size_t n) {
    while (n > 0)
        if (s[--n] == c) return s + n;
    return nullptr;
}

// Sections are read into memory rather than mapped: a fault on a mapped page
// would need a structured exception handler, which this compiler does not
// give C++ code. So nothing is ever mapped, and nothing guarded can fault.
std::size_t page_size() {
    static const std::size_t page = [] {
        SYSTEM_INFO info{};
        ::GetSystemInfo(&info);
        return info.dwPageSize != 0 ? static_cast<std::size_t>(info.dwPageSize) : std::size_t{4096};
    }();
    return page;
}

bool maps_files() {
    return false;
}

// Read whole into the window's own memory: a read that fails or ends short
// (the file was cut short) gives no window, and the stretch is read in order.
// malloc, not new: memory that cannot be had here is not the run's failure.
bool load_window(FileWindow& w, int fd, std::uint64_t from, std::uint64_t to) {
    drop_window(w);
    if (to <= from) return false;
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
