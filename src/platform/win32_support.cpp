/*
 * Turns the C runtime's descriptors, errno values and UTF-8 texts into what Windows calls take,
 * and back. A caller gets a handle from handle_of, checks it against INVALID_HANDLE_VALUE, and may
 * ask console whether it takes text or plain bytes. Failures of write_file go through errno_of, so
 * callers see the same errno values as on Linux.
 */
#include "platform/win32_support.h"

#include <cerrno>
#include <io.h>

namespace orvdex {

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

// The -1 makes the count include the ending NUL, which the resize drops: "aé" counts 3, leaving 2.
// An empty result also stands for a failed conversion.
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

bool console(HANDLE h) {
    DWORD mode = 0;
    // The call succeeds only for console handles, so its failure is the answer for files and
    // pipes.
    return ::GetConsoleMode(h, &mode) != 0;
}

bool write_file(HANDLE h, const char* p, std::size_t n) {
    while (n > 0) {
        // WriteFile counts in 32 bits, so a longer text goes in pieces of at most 1 GiB.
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

} // namespace orvdex
