// Standard streams and terminals on Linux and the systems like it.
#include "platform/streams.h"

#include "platform/files.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cwchar>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace orvdex {

bool write_all(int fd, const char* p, std::size_t n) {
    return write_bytes(fd, p, n);
}

bool is_terminal(int fd) {
    return ::isatty(fd) == 1;
}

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
    if (got == 0 || got > n) { // not text in this locale: a byte, as a stand-in shows it
        len = 1;
        return 1;
    }
    len = got;
    const int w = ::wcwidth(c);
    return w > 0 ? static_cast<std::size_t>(w) : 0;
}

bool terminal_size(int fd, int& rows, int& cols) {
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    rows = ws.ws_row;
    cols = ws.ws_col;
    return true;
}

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

void hold_standard_streams() {
    std::signal(SIGXFSZ, SIG_IGN);
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Standard output opened read-only: results fail loudly rather than vanish.
        const int flags = fd == kStderrFd ? O_WRONLY : O_RDONLY;
        const int got = ::open("/dev/null", flags);
        if (got >= 0 && got != fd) ::close(got);
    }
}

} // namespace orvdex
