// The floor a scan of a file cannot go under by reading: pread(2) of 256 KiB
// sections on N threads into page-aligned buffers, counting newlines; or with
// "mmap", the file mapped instead of copied, in windows of WINDOW KiB (4096
// unless given). Prints the count, so that nothing is optimised away.
//
//   pread_floor FILE THREADS [mmap [WINDOW]]
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: pread_floor FILE THREADS [mmap [WINDOW]]\n");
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
    // Rounds up, so that a partial last section counts: 600 KiB gives 3 sections, an empty file
    // none.
    const std::uint64_t sections =
        (static_cast<std::uint64_t>(st.st_size) + kSection - 1) / kSection;
    const bool mapped = argc >= 4 && std::strcmp(argv[3], "mmap") == 0;
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    // Workers draw section or window numbers from next, so each number goes to one thread and a
    // slow thread holds up no other.
    std::atomic<std::uint64_t> next{0}, lines{0};
    // Counts newlines in [p, end). A newline is one byte, so no cut between sections can split
    // one, and the partial counts add up to the file's.
    auto count = [](const char* p, const char* end) {
        std::uint64_t n = 0;
        while (p < end) {
            const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (nl == nullptr) break;
            ++n;
            p = static_cast<const char*>(nl) + 1;
        }
        return n;
    };
    if (mapped) {
        // WINDOW is in KiB, hence the shift. mmap needs offsets that are multiples of the page
        // size: with 4 KiB pages a WINDOW of 6 would put the second window at 6144, and the run
        // would abort there.
        const std::uint64_t kWindow = (argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 4096)
                                      << 10;
        const std::uint64_t windows = (size + kWindow - 1) / kWindow;
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                std::uint64_t mine = 0;
                for (std::uint64_t k; (k = next.fetch_add(1)) < windows;) {
                    const std::uint64_t at = k * kWindow;
                    // k < windows means at < size, so the subtraction cannot wrap. The last window
                    // is cut to the file's end, as touching pages wholly past it would raise
                    // SIGBUS.
                    const std::size_t len =
                        static_cast<std::size_t>(size - at < kWindow ? size - at : kWindow);
                    void* m =
                        mmap(nullptr, len, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(at));
                    if (m == MAP_FAILED) std::abort();
                    madvise(m, len, MADV_SEQUENTIAL);
                    mine += count(static_cast<const char*>(m), static_cast<const char*>(m) + len);
                    // Unmapped before the next draw, so a thread holds one window at a time.
                    munmap(m, len);
                }
                // Added once per thread, which keeps the shared counter out of the loop. The total
                // is read only after every join.
                lines += mine;
            });
        }
        for (std::thread& t : pool)
            t.join();
        std::printf("%llu\n", static_cast<unsigned long long>(lines.load()));
        return 0;
    }
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            void* mem = nullptr;
            if (posix_memalign(&mem, 4096, kSection) != 0) std::abort();
            char* buf = static_cast<char*>(mem);
            std::uint64_t mine = 0;
            for (std::uint64_t k; (k = next.fetch_add(1)) < sections;) {
                // pread takes its own offset, so the threads can share fd without moving a common
                // file position.
                const ssize_t n = pread(fd, buf, kSection, static_cast<off_t>(k * kSection));
                // The last section may come back short; stopping at buf + n leaves out bytes of an
                // earlier section still in the buffer.
                if (n > 0) mine += count(buf, buf + n);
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
