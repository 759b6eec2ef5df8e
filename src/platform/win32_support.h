// What the Windows files of the platform layer share: a descriptor's handle,
// an error's errno, UTF-8 and UTF-16 each way, and whether a handle is a
// console's.
#pragma once

#include <windows.h>

#include <string>

namespace orvdex {

// INVALID_HANDLE_VALUE for none: a standard stream with no handle reads -2.
HANDLE handle_of(int fd);
int errno_of(DWORD error);
std::wstring wide(const char* utf8);
std::string narrow(const wchar_t* w);
bool console(HANDLE h);

} // namespace orvdex
