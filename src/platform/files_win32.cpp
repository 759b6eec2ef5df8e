// Files on Windows. Descriptors stay the C runtime's, each opened on a handle
// of our own making (binary, never inherited); what is read goes through the
// handle, so that the runtime's text mode never touches a byte. Paths are
// UTF-8, as on Linux.
#include "platform/files.h"

#include "platform/win32_support.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace orvdex {

namespace {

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

int private_file() {
    wchar_t dir[MAX_PATH + 1], path[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, dir);
    if (n == 0 || n > MAX_PATH || ::GetTempFileNameW(dir, L"orv", 0, path) == 0) {
        errno = errno_of(::GetLastError());
        return -1;
    }
    // Gone once closed, and kept in memory while the system can.
    HANDLE h = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_of(::GetLastError());
        ::DeleteFileW(path);
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) ::CloseHandle(h);
    return fd;
}

bool write_bytes(int fd, const char* p, std::size_t n) {
    HANDLE h = handle_of(fd);
    if (h != INVALID_HANDLE_VALUE) return write_file(h, p, n);
    errno = EBADF;
    return false;
}

} // namespace orvdex
