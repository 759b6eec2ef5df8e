// Reads that fail under the reader: this process's memory read through
// /proc/self/mem, whose first missing page fails like a bad disk, and the
// compressed formats of the Linux build read over it.
#include "platform/memory.h"
#include "support/reader_support.h"
#include "text/line_source.h"

#include <bzlib.h>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

namespace {

using orvdex::LineSource;
using reader_support::read_lines;
using reader_support::setup;

// Memory of this process read through /proc/self/mem: the pages that are
// there read as text, and the first one that is not fails like a bad disk.
struct FailingFile {
    std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t readable;
    char* mem;
    int fd = -1;
    explicit FailingFile(std::size_t pages) : readable(pages * page) {
        mem = static_cast<char*>(mmap(nullptr, readable + page, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(mem, MAP_FAILED);
        EXPECT_EQ(munmap(mem + readable, page), 0);
    }
    FailingFile(const FailingFile&) = delete;
    FailingFile& operator=(const FailingFile&) = delete;
    ~FailingFile() { munmap(mem, readable); }
    // A descriptor that reads the readable pages, then fails.
    int open_at_start() {
        fd = open("/proc/self/mem", O_RDONLY);
        EXPECT_GE(fd, 0);
        // The address as a file offset, never sign-extended (a 32-bit one
        // past 2 GiB).
        const auto at = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(mem));
        EXPECT_EQ(lseek(fd, at, SEEK_SET), at);
        return fd;
    }
    // Whether /proc/self/mem reads this process: an emulator (qemu-user)
    // serves the host's own memory there.
    bool reads_this_process() {
        std::memcpy(mem, "this process", 12);
        char got[12] = {};
        const int probe = open_at_start();
        const bool same = read(probe, got, sizeof got) == 12 && std::memcmp(got, mem, 12) == 0;
        close(probe);
        return same;
    }
};

constexpr const char* kOtherMemory =
    "/proc/self/mem does not read this process here (an emulator serves the host's)";

TEST(TextReader, AReadErrorInMidFileIsAFailure) {
    FailingFile file(3);
    if (!file.reads_this_process()) GTEST_SKIP() << kOtherMemory;
    std::string expected;
    for (std::size_t at = 0; at + 10 <= file.readable; at += 10) {
        std::memcpy(file.mem + at, "a line ok\n", 10);
        expected += "a line ok\n";
    }
    std::memset(file.mem + file.readable - file.readable % 10, 'x',
                file.readable % 10); // an unfinished line
    // Each line looked at; stretches passed over; sections, where a worker
    // meets the error first and the reader meets it again in order.
    const orvdex::LineFilter every_line = orvdex::make_line_filter("a");
    for (int how = 0; how < 3; ++how) {
        LineSource source;
        orvdex::ReaderTuning tuning;
        tuning.plain = how == 0;
        if (how == 2) {
            tuning.parallel_from = 0;
            tuning.section_bytes = 1000;
            tuning.threads = 3;
        }
        // This file has no size of its own: give it one past the readable pages.
        source.attach(file.open_at_start(), "memory",
                      setup(tuning, how == 0 ? nullptr : &every_line),
                      reinterpret_cast<std::uintptr_t>(file.mem) + file.readable + 5000);
        EXPECT_EQ(read_lines(source), expected + "<FAILED>") << how;
        EXPECT_EQ(source.failure(), "Input/output error") << how;
    }
}

// Text that packs to more than a few pages, whatever their size.
std::string varied_text() {
    const std::size_t page = orvdex::page_size();
    std::string text;
    std::uint32_t x = 12345;
    while (text.size() < 100 * page) {
        x = x * 1103515245 + 12345;
        text += "line " + std::to_string(x) + " " + std::to_string(x % 977) + "\n";
    }
    return text;
}

std::string packed_copy(const std::string& kind, const std::string& text) {
    std::string out(text.size() + 100000, '\0');
    std::size_t n = out.size();
    if (kind == "gz") {
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        z.avail_in = static_cast<uInt>(text.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        n = z.total_out;
        deflateEnd(&z);
    } else if (kind == "bz2") {
        unsigned len = static_cast<unsigned>(n);
        EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &len, const_cast<char*>(text.data()),
                                           static_cast<unsigned>(text.size()), 9, 0, 0),
                  BZ_OK);
        n = len;
    } else if (kind == "xz") {
        std::size_t pos = 0;
        EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                                          reinterpret_cast<const std::uint8_t*>(text.data()),
                                          text.size(), reinterpret_cast<std::uint8_t*>(out.data()),
                                          &pos, out.size()),
                  LZMA_OK);
        n = pos;
    } else {
        n = ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3);
        EXPECT_FALSE(ZSTD_isError(n));
    }
    out.resize(n);
    return out;
}

// A read that fails inside a compressed copy is a read error, with the
// system's reason, after the lines unpacked before it.
TEST(TextReader, AReadErrorInsideACompressedCopy) {
    const std::string text = varied_text();
    for (const std::string kind : {"gz", "bz2", "xz", "zst"}) {
        const std::string copy = packed_copy(kind, text);
        FailingFile file(3);
        if (!file.reads_this_process()) GTEST_SKIP() << kOtherMemory;
        ASSERT_GT(copy.size(), file.readable) << kind;
        std::memcpy(file.mem, copy.data(), file.readable);
        LineSource source;
        source.attach(file.open_at_start(), "memory", setup());
        const std::string got = read_lines(source);
        EXPECT_EQ(source.failure(), "Input/output error") << kind;
        ASSERT_TRUE(got.ends_with("<FAILED>")) << kind;
        EXPECT_TRUE(text.starts_with(got.substr(0, got.size() - 8))) << kind;
    }
}

} // namespace
