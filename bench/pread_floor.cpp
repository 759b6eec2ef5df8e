// The floor a scan of a file cannot go under by reading: pread(2) of 256 KiB
// sections on N threads into page-aligned buffers, counting newlines. Prints
// the count, so that nothing is optimised away.
//
//   pread_floor FILE THREADS
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pread_floor FILE THREADS\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const unsigned threads = static_cast<unsigned>(std::atoi(argv[2]));
    constexpr std::size_t kSection = std::size_t{256} << 10;
    const std::uint64_t sections =
        (static_cast<std::uint64_t>(st.st_size) + kSection - 1) / kSection;
    std::atomic<std::uint64_t> next{0}, lines{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            void* mem = nullptr;
            if (posix_memalign(&mem, 4096, kSection) != 0) std::abort();
            char* buf = static_cast<char*>(mem);
            std::uint64_t mine = 0;
            for (std::uint64_t k; (k = next.fetch_add(1)) < sections;) {
                const ssize_t n = pread(fd, buf, kSection, static_cast<off_t>(k * kSection));
                for (const char* p = buf; n > 0 && p < buf + n;) {
                    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(buf + n - p));
                    if (nl == nullptr) break;
                    ++mine;
                    p = static_cast<const char*>(nl) + 1;
                }
            }
            lines += mine;
            std::free(buf);
        });
    }
    for (std::thread& t : pool)
        t.join();
    std::printf("%llu\n", static_cast<unsigned long long>(lines.load()));
    return 0;
}
