#include "output/diagnostics.h"

#include "platform/streams.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

namespace orvdex {

void err_bytes(std::string_view text) {
    // A failure here has nowhere left to be reported.
    (void)write_all(kStderrFd, text.data(), text.size());
}

void report_read_failure(std::string_view path, std::string_view why) {
    // In one write, as the message it is.
    std::string line = "orvdex: ";
    line.append(path).append(": ").append(why).append("\n");
    err_bytes(line);
}

void err_printf(const char* format, ...) {
    char small[1024];
    va_list args;
    va_start(args, format);
    // The analyzer misses the va_start just above.
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        err_bytes(std::string_view(small, static_cast<std::size_t>(n)));
        return;
    }
    // A long file name: format again into a buffer that fits.
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    auto big = std::make_unique_for_overwrite<char[]>(size);
    va_start(args, format);
    std::vsnprintf(big.get(), size, format, args);
    va_end(args);
    err_bytes(std::string_view(big.get(), size - 1));
}

} // namespace orvdex
