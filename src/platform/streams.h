// The standard streams and terminals: text written with the system's line
// ends, a terminal's size and columns, and keys read at a prompt.
// Each system has its own file of these calls (streams_posix.cpp for Linux and
// the like, streams_win32.cpp for Windows), and nothing else in src/ asks which
// system it runs on. Descriptors are the C runtime's small integers; errors
// are left in errno.
#pragma once

#include <cstddef>

namespace orvdex {

inline constexpr int kStdinFd = 0;
inline constexpr int kStdoutFd = 1;
inline constexpr int kStderrFd = 2;

// Writes all n bytes of text, each LF as the system ends a line (CR LF on
// Windows); false on an error, which is in errno.
bool write_all(int fd, const char* p, std::size_t n);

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
// each closed one is opened on the null device. And a write past a limit on
// a file's size fails as any write error does (EFBIG), with the run's own
// message, where the system would end the run with a signal.
void hold_standard_streams();

} // namespace orvdex
