/*
 * Drains a descriptor into a private file while counting the bytes against a bound. One loop
 * serves both sources: its first turn writes the head, each later one the block just read. The
 * bound is checked before each write, so the file never holds more than it allows. A failure after
 * the file is made leaves it open for the caller to close.
 */
#include "text/whole_copy.h"

#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace orvdex {

namespace {

constexpr std::size_t kCopyBlock = std::size_t{256} << 10;

// "1 GiB", "64 KiB", "1000 bytes": the bound as a person reads it.
std::string amount(std::uint64_t n) {
    // The largest unit that divides exactly wins: 1572864 is no whole number of MiB, so it reads
    // "1536 KiB".
    for (const auto& [shift, unit] : {std::pair{30, " GiB"}, {20, " MiB"}, {10, " KiB"}})
        if (n != 0 && n % (std::uint64_t{1} << shift) == 0)
            return std::to_string(n >> shift) + unit;
    return std::to_string(n) + " bytes";
}

} // namespace

bool copy_whole(int from, std::string_view head, std::uint64_t most, const char* what, int& fd,
                std::uint64_t& size, std::string& why) {
    const std::string intro =
        std::string("a ") + what + " read through a pipe is copied whole first";
    fd = private_file();
    if (fd < 0) {
        why = intro + ", and no file could be made for it: " + std::strerror(errno);
        return false;
    }
    const auto block = std::make_unique_for_overwrite<char[]>(kCopyBlock);
    const char* p = head.data();
    long got = static_cast<long>(head.size());
    size = 0;
    while (got > 0) {
        const auto n = static_cast<std::uint64_t>(got);
        // size never passes most, so this subtraction cannot wrap as size + n could: with most 10
        // and size 8, 3 more bytes are refused.
        if (n > most - size) {
            why = intro + ", up to " + amount(most) +
                  ", and this one is larger: name its file instead";
            return false;
        }
        if (!write_bytes(fd, p, static_cast<std::size_t>(n))) {
            // Memory that a copy held in memory cannot have is the run's to answer.
            if (errno == ENOMEM)
                if (const std::new_handler answer = std::get_new_handler()) answer();
            why = intro + ", and its copy could not be written: " + std::strerror(errno);
            return false;
        }
        size += n;
        got = read_once(from, block.get(), kCopyBlock, false, 0);
        p = block.get();
    }
    if (got < 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace orvdex
