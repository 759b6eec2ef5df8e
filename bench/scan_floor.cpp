// The floor under any search of a file: a bare scan for one byte pair that
// the file does not hold (two bytes a fixed distance apart, tested a vector at
// a time with AVX2, or SSE2 where the processor has no AVX2), with nothing
// else done. Prints the count of places found (0), so that nothing is
// optimised away.
//
//   scan_floor FILE THREADS            the file mapped whole, its sections
//                                      shared out among THREADS threads
//   scan_floor FILE THREADS WINDOW_KIB each section mapped and unmapped in turn,
//                                      a window of WINDOW_KIB, as orvdex maps
//   scan_floor --compute MIB           the scan alone: a 256 KiB block of bytes
//                                      that stays in L2, scanned over and over
//                                      until MIB MiB are scanned, one thread
//
// Built by bench/run.sh with g++ -O2 -mavx2 (the AVX2 path runs only where the
// processor has it).
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <immintrin.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Bytes no listing holds, 7 apart: the distance of a word of 8 letters.
constexpr char kFirst = '\x01', kLast = '\x02';
constexpr std::size_t kDistance = 7;

__attribute__((target("avx2"))) inline __m256i pair_avx2(const char* p, __m256i a, __m256i b) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + kDistance));
    return _mm256_and_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(y, b));
}

__attribute__((target("avx2"))) std::uint64_t scan_avx2(const char* p, std::size_t n) {
    std::uint64_t found = 0;
    const __m256i a = _mm256_set1_epi8(kFirst), b = _mm256_set1_epi8(kLast);
    std::size_t i = 0;
    for (; i + 64 + kDistance <= n; i += 64) {
        const __m256i m = _mm256_or_si256(pair_avx2(p + i, a, b), pair_avx2(p + i + 32, a, b));
        if (!_mm256_testz_si256(m, m)) ++found;
    }
    for (; i + kDistance < n; ++i)
        found += p[i] == kFirst && p[i + kDistance] == kLast;
    return found;
}

std::uint64_t scan_sse2(const char* p, std::size_t n) {
    std::uint64_t found = 0;
    const __m128i a = _mm_set1_epi8(kFirst), b = _mm_set1_epi8(kLast);
    std::size_t i = 0;
    for (; i + 32 + kDistance <= n; i += 32) {
        const auto at = [&](std::size_t k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + kDistance));
            return _mm_and_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(y, b));
        };
        if (_mm_movemask_epi8(_mm_or_si128(at(i), at(i + 16))) != 0) ++found;
    }
    for (; i + kDistance < n; ++i)
        found += p[i] == kFirst && p[i + kDistance] == kLast;
    return found;
}

std::uint64_t (*const scan)(const char*, std::size_t) = __builtin_cpu_supports("avx2") ? scan_avx2
                                                                                       : scan_sse2;

// Sections of 4 MiB, as orvdex's, each scanned by the thread that takes it.
constexpr std::uint64_t kSection = std::uint64_t{4} << 20;

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--compute") == 0) {
        constexpr std::size_t kBlock = 256 << 10;
        std::vector<char> block(kBlock + 64, 'x');
        for (std::size_t i = 0; i < kBlock; i += 61)
            block[i] = '\n';
        const std::uint64_t rounds = (std::strtoull(argv[2], nullptr, 10) << 20) / kBlock;
        std::uint64_t found = 0;
        for (std::uint64_t r = 0; r < rounds; ++r)
            found += scan(block.data(), kBlock + kDistance);
        std::printf("%llu\n", static_cast<unsigned long long>(found));
        return 0;
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: scan_floor FILE THREADS [WINDOW_KIB] | --compute MIB\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const unsigned threads = static_cast<unsigned>(std::atoi(argv[2]));
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t window = argc == 4 ? std::strtoull(argv[3], nullptr, 10) << 10 : 0;
    const char* whole = nullptr;
    if (window == 0) {
        void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m == MAP_FAILED) std::abort();
        madvise(m, size, MADV_SEQUENTIAL);
        whole = static_cast<const char*>(m);
    }
    const std::uint64_t step = window != 0 ? window : kSection;
    const std::uint64_t count = (size + step - 1) / step;
    std::atomic<std::uint64_t> next{0}, found{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            std::uint64_t mine = 0;
            for (std::uint64_t k; (k = next.fetch_add(1)) < count;) {
                const std::uint64_t at = k * step;
                const std::size_t len =
                    static_cast<std::size_t>(size - at < step ? size - at : step);
                if (whole != nullptr) {
                    mine += scan(whole + at, len);
                    continue;
                }
                void* m = mmap(nullptr, len, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(at));
                if (m == MAP_FAILED) std::abort();
                madvise(m, len, MADV_SEQUENTIAL);
                mine += scan(static_cast<const char*>(m), len);
                munmap(m, len);
            }
            found += mine;
        });
    }
    for (std::thread& t : pool)
        t.join();
    std::printf("%llu\n", static_cast<unsigned long long>(found.load()));
    return 0;
}
