// Standard streams and consoles on Windows: text written through the handle,
// each line ended by CR LF, a console's in UTF-16.
#include "platform/streams.h"

#include "platform/files.h"
#include "platform/win32_support.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace orvdex {

namespace {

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

bool write_handle(HANDLE h, bool console, const char* p, std::size_t n) {
    return console ? write_console(h, p, n) : write_file(h, p, n);
}

} // namespace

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

} // namespace orvdex
