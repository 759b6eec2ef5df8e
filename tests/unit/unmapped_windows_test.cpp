// Sections whose windows cannot be mapped as they would be, as where a 32-bit
// process has no room left in its address space: under a limit on the
// address space set before the sections begin, one mapping of them all is
// refused and each is mapped in a window of its own; or no window is had,
// and they are read in order.
#include "support/reader_support.h"
#include "text/line_source.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using orvdex::LineSource;
using orvdex::ReadStatus;
using orvdex::TextItem;
using reader_support::read_lines;
using reader_support::setup;
using reader_support::temp_file;

// Exit statuses of the child that reads under the limit.
enum : int { kSame = 0, kDiffers = 1, kFailed = 2, kNoLimit = 3 };

// What this process has mapped, in bytes.
std::size_t mapped_now() {
    unsigned long pages = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
    std::fclose(f);
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Reads the rest of `source` against `want` from `at`, allocating nothing.
int read_on_against(LineSource& source, const std::string& want, std::size_t at) {
    TextItem item;
    ReadStatus r;
    while ((r = source.next(item)) == ReadStatus::item) {
        if (item.kind != orvdex::ItemKind::line) continue;
        const std::string_view line = item.line.text;
        if (want.compare(at, line.size(), line) != 0 || want[at + line.size()] != '\n')
            return kDiffers;
        at += line.size() + 1;
    }
    if (r == ReadStatus::failed) return kFailed;
    return at == want.size() ? kSame : kDiffers;
}

TEST(TextReader, SectionsReadWhateverTheirMappingsCanBeHad) {
    if (ORVDEX_SANITIZED) GTEST_SKIP() << "a sanitizer's runtime needs the address space itself";
    constexpr std::size_t kSection = 64 << 10;
    std::string content;
    for (int i = 0; content.size() < 40 * kSection; ++i)
        content += "line " + std::to_string(i) + (i % 3 == 0 ? " a\n" : " b\n");
    const std::string path = temp_file(content);
    const orvdex::LineFilter filter = orvdex::make_line_filter("a");
    LineSource plain;
    ASSERT_TRUE(plain.open(path.c_str(), setup({}, &filter)));
    const std::string want = read_lines(plain);
    // The limit leaves room, past what is mapped when the sections begin, for
    // a window of a section but not for one of them all; or for neither.
    struct Case {
        const char* what;
        std::size_t room;
        bool window_fits;
    };
    const std::size_t size = content.size();
    for (const Case& c : {Case{"windows one by one", 1 << 20, true}, Case{"no window", 0, false}}) {
        for (const unsigned threads : {1u, 3u}) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                orvdex::ReaderTuning tuning;
                tuning.parallel_from = 0;
                tuning.section_bytes = kSection;
                tuning.chunk_bytes = 4096;
                tuning.threads = threads;
                orvdex::LineSourceSetup s = setup(tuning, &filter);
                s.every_first = 1; // read in order, before the sections are planned
                LineSource source;
                if (!source.open(path.c_str(), s)) _exit(kFailed);
                TextItem item;
                if (source.next(item) != ReadStatus::item) _exit(kFailed);
                const std::size_t first = item.line.text.size() + 1;
                if (want.compare(0, first - 1, item.line.text) != 0) _exit(kDiffers);
                const std::size_t limit = mapped_now() + c.room;
                const rlimit as{limit, limit};
                if (setrlimit(RLIMIT_AS, &as) != 0) _exit(kNoLimit);
                auto fits = [](std::size_t n) {
                    void* m = mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                    if (m == MAP_FAILED) return false;
                    munmap(m, n);
                    return true;
                };
                if (fits(size)) _exit(kNoLimit); // an emulator takes it and keeps none
                if (fits(256 << 10) != c.window_fits) _exit(kNoLimit);
                _exit(read_on_against(source, want, first));
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status))
                << c.what << ", " << threads << " workers: signal " << WTERMSIG(status);
            if (WEXITSTATUS(status) == kNoLimit)
                GTEST_SKIP() << "no limit on the address space holds here as it must (an emulator)";
            EXPECT_EQ(WEXITSTATUS(status), kSame) << c.what << ", " << threads << " workers";
        }
    }
    std::remove(path.c_str());
}

} // namespace
