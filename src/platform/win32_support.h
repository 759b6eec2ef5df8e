// What the Windows files of the platform layer share: a descriptor's handle,
// an error's errno, UTF-8 and UTF-16 each way, whether a handle is a
// console's, and all of n bytes written to a handle as they are.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace orvdex {

// INVALID_HANDLE_VALUE for none: a standard stream with no handle reads -2.
HANDLE handle_of(int fd);
int errno_of(DWORD error);
std::wstring wide(const char* utf8);
std::string narrow(const wchar_t* w);
bool console(HANDLE h);
// False on an error, which is in errno.
bool write_file(HANDLE h, const char* p, std::size_t n);

} // namespace orvdex
