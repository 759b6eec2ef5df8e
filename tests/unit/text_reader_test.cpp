#include "text/dos_text_reader.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using orvdex::ReadStatus;
using orvdex::TextLine;
using orvdex::TextReader;

std::string temp_file(const std::string& content) {
    char path[] = "/tmp/orvdex-reader-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
    return path;
}

// Every line as read, with "\n" written back where the line had one, "<EOF>"
// where it had none, and "<FAILED>" for a failure.
std::string read_lines(TextReader& reader, const orvdex::LineFilter* filter = nullptr) {
    std::string got;
    TextLine line;
    ReadStatus r;
    while ((r = orvdex::read_line(reader, filter, line)) == ReadStatus::line) {
        got.append(line.text);
        got += line.has_newline ? "\n" : "<EOF>";
    }
    if (r == ReadStatus::failed) got += "<FAILED>";
    return got;
}

// The same, read both ways every line can be read: each line looked at, and
// stretches checked at once by the filter.
std::string read_all(const std::string& content) {
    const std::string path = temp_file(content);
    std::string both[2];
    for (int plain = 0; plain < 2; ++plain) {
        TextReader reader;
        orvdex::ReaderTuning tuning;
        tuning.plain = plain == 1;
        EXPECT_TRUE(orvdex::text_reader_open(reader, path.c_str(), tuning));
        both[plain] = read_lines(reader);
    }
    unlink(path.c_str());
    EXPECT_EQ(both[0], both[1]);
    return both[0];
}

TEST(TextReader, DosTextRules) {
    struct Case {
        std::string content, lines;
    };
    using namespace std::string_literals;
    const std::vector<Case> cases = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb\r\r\nc\r", "ab\nc<EOF>"}, // a carriage return anywhere is dropped
        {"\r\n\r\n", "\n\n"},            // CR LF alone is a blank line
        {"\r\r\r", ""},                  // nothing but carriage returns
        {"one\ntwo", "one\ntwo<EOF>"},   // the last line may lack its newline
        {"one\n\x1aignored\n", "one\n"}, // Ctrl-Z ends the file
        {"on\x1a"
         "e\n",
         "on<EOF>"},
        {"\x1a"
         "all of it\n",
         ""},
        {"a\0b\r\n"s, "a\0b\n"s}, // NUL is an ordinary byte
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_all(c.content), c.lines) << c.content;
}

TEST(TextReader, LinesLongerThanAReadBlockArriveWhole) {
    std::string longer(orvdex::kReadBlock + 12345, 'x');
    std::string content = "first\r\n" + longer + "\r\nlast\r\n";
    EXPECT_EQ(read_all(content), "first\n" + longer + "\nlast\n");

    // A line as long as the cap is still a line, also when carriage returns
    // make it longer on the disk, and when a Ctrl-Z cuts a longer one.
    std::string at_cap(orvdex::kMaxLine, 'y');
    EXPECT_EQ(read_all(at_cap + "\n"), at_cap + "\n");
    std::string with_crs = at_cap;
    for (std::size_t i = 1000; i < with_crs.size(); i += 100000)
        with_crs.insert(i, "\r\r");
    EXPECT_EQ(read_all(with_crs + "\r\n" + with_crs), at_cap + "\n" + at_cap + "<EOF>");
    EXPECT_EQ(read_all(at_cap + "\x1a" + "after\n"), at_cap + "<EOF>");
}

TEST(TextReader, LineLongerThanTheCapFailsNamingTheFile) {
    const std::string over(orvdex::kMaxLine + 1, 'z');
    for (const std::string& content : {"ok\n" + over + "\nafter\n", "ok\n" + over}) {
        const std::string path = temp_file(content);
        TextReader reader;
        ASSERT_TRUE(orvdex::text_reader_open(reader, path.c_str()));
        testing::internal::CaptureStderr();
        EXPECT_EQ(read_lines(reader), "ok\n<FAILED>");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "orvdex: " + path + ": a line is longer than 4194304 bytes\n");
        unlink(path.c_str());
    }
}

TEST(TextReader, ManyLinesAcrossBlockBoundaries) {
    std::string content, expected;
    for (int i = 0; i < 100000; ++i) {
        std::string line =
            "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 37), '.');
        content += line + "\r\n";
        expected += line + "\n";
    }
    EXPECT_EQ(read_all(content), expected);
}

TEST(TextReader, ADirectoryIsNotOpened) {
    TextReader reader;
    EXPECT_FALSE(orvdex::text_reader_open(reader, "/tmp"));
}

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
        EXPECT_EQ(lseek(fd, reinterpret_cast<off_t>(mem), SEEK_SET), reinterpret_cast<off_t>(mem));
        return fd;
    }
};

TEST(TextReader, AReadErrorInMidFileIsAFailure) {
    FailingFile file(3);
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
        TextReader reader;
        orvdex::ReaderTuning tuning;
        tuning.plain = how == 0;
        if (how == 2) {
            tuning.parallel_from = 0;
            tuning.section_bytes = 1000;
            tuning.threads = 3;
        }
        orvdex::text_reader_attach(reader, file.open_at_start(), "memory", tuning);
        // This file has no size of its own: give it one past the readable pages.
        reader.size = reinterpret_cast<std::uintptr_t>(file.mem) + file.readable + 5000;
        testing::internal::CaptureStderr();
        EXPECT_EQ(read_lines(reader, how == 0 ? nullptr : &every_line), expected + "<FAILED>")
            << how;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvdex: memory: Input/output error\n");
    }
}

// Text that packs to more than a few pages.
std::string varied_text() {
    std::string text;
    std::uint32_t x = 12345;
    while (text.size() < 400000) {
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
        ASSERT_GT(copy.size(), file.readable) << kind;
        std::memcpy(file.mem, copy.data(), file.readable);
        TextReader reader;
        orvdex::text_reader_attach(reader, file.open_at_start(), "memory");
        testing::internal::CaptureStderr();
        const std::string got = read_lines(reader);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "orvdex: memory: Input/output error\n")
            << kind;
        ASSERT_TRUE(got.ends_with("<FAILED>")) << kind;
        EXPECT_TRUE(text.starts_with(got.substr(0, got.size() - 8))) << kind;
    }
}

// The file is cut short, or grows, after the reader has planned its sections
// by the size it had when opened: what is there when it is read is read.
TEST(TextReader, AFileCutShortOrGrownAfterItWasOpened) {
    std::string content;
    for (int i = 0; content.size() < 20000; ++i)
        content += "line " + std::to_string(i) + " a\r\n";
    const orvdex::LineFilter filter = orvdex::make_line_filter("a");
    struct Change {
        std::size_t keep;     // bytes left
        std::string appended; // then written after them
    };
    for (const Change& c : {Change{9000, ""}, Change{9003, ""}, Change{0, ""},
                            Change{content.size(), "more a\r\nand a last a"}}) {
        const std::string path = temp_file(content);
        TextReader reader;
        orvdex::ReaderTuning tuning;
        tuning.parallel_from = 0;
        tuning.section_bytes = 700;
        tuning.threads = 3;
        ASSERT_TRUE(orvdex::text_reader_open(reader, path.c_str(), tuning));
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.keep)), 0);
        std::FILE* f = std::fopen(path.c_str(), "ab");
        std::fputs(c.appended.c_str(), f);
        std::fclose(f);
        TextReader fresh; // opened now, and small enough to be read in order
        ASSERT_TRUE(orvdex::text_reader_open(fresh, path.c_str()));
        EXPECT_EQ(read_lines(reader, &filter), read_lines(fresh, &filter)) << c.keep;
        unlink(path.c_str());
    }
}

// The first section's last line runs on into the second once the file has
// changed. Either the reader reads the rest of the first section itself (a
// line no chunk holds) and sees it end elsewhere than where the worker of the
// second began, or the first section's worker, paused with its chunks full,
// reads on over the changed bytes. Neither may hand out lines that abut
// differently from what was read: the text is read on in order.
TEST(TextReader, AWorkersSectionOfAFileChangedSinceIsReadAgain) {
    constexpr std::size_t kSection = 64 << 10;
    for (const bool long_line : {true, false}) {
        std::string content;
        for (int i = 0; content.size() < 4 * kSection; ++i)
            content += "line " + std::to_string(i) + " a\n";
        if (long_line) content.insert(content.find('\n') + 1, "a" + std::string(5000, 'q') + "\n");
        // A newline as the last byte of the first section.
        const std::size_t cut = content.rfind('\n', kSection - 1);
        content.insert(cut + 1, std::string(kSection - 1 - cut, 'p'));
        content[kSection - 1] = '\n';
        const std::string path = temp_file(content);
        const orvdex::LineFilter filter = orvdex::make_line_filter("a");
        orvdex::ReaderTuning tuning;
        tuning.parallel_from = 0;
        tuning.section_bytes = kSection;
        tuning.chunk_bytes = 4096;
        tuning.threads = 3;
        TextReader reader;
        ASSERT_TRUE(orvdex::text_reader_open(reader, path.c_str(), tuning));
        TextLine line;
        ASSERT_EQ(orvdex::read_line(reader, &filter, line), ReadStatus::line);
        std::string got = std::string(line.text) + "\n";
        usleep(200'000); // the workers have read what their chunks hold
        const int fd = open(path.c_str(), O_WRONLY);
        ASSERT_EQ(pwrite(fd, "x", 1, kSection - 1), 1);
        close(fd);
        got += read_lines(reader, &filter);
        TextReader fresh;
        ASSERT_TRUE(orvdex::text_reader_open(fresh, path.c_str()));
        EXPECT_TRUE(got == read_lines(fresh, &filter)) << long_line;
        unlink(path.c_str());
    }
}

// The file is cut short while workers have sections mapped, half read: the
// pages past the new end fault under them. The lines read before stay read,
// the rest is read as the shorter file is, and nothing crashes.
TEST(TextReader, AFileCutShortUnderTheWorkersWindows) {
    constexpr std::size_t kSection = 64 << 10;
    std::string content;
    for (int i = 0; content.size() < 16 * kSection; ++i)
        content += "line " + std::to_string(i) + " a\n";
    const std::size_t keep = content.rfind('\n', 5 * kSection + 100) + 1;
    const orvdex::LineFilter filter = orvdex::make_line_filter("a");
    for (const unsigned threads : {1u, 3u}) {
        const std::string path = temp_file(content);
        orvdex::ReaderTuning tuning;
        tuning.parallel_from = 0;
        tuning.section_bytes = kSection;
        tuning.chunk_bytes = 4096;
        tuning.threads = threads;
        TextReader reader;
        ASSERT_TRUE(orvdex::text_reader_open(reader, path.c_str(), tuning));
        TextLine line;
        ASSERT_EQ(orvdex::read_line(reader, &filter, line), ReadStatus::line);
        std::string got = std::string(line.text) + "\n";
        usleep(100'000); // the workers wait with their chunks full
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(keep)), 0);
        got += read_lines(reader, &filter);
        EXPECT_TRUE(content.starts_with(got)) << threads;
        EXPECT_GE(got.size(), keep) << threads;
        EXPECT_LT(got.size(), content.size()) << threads;
        unlink(path.c_str());
    }
}

TEST(TextReader, StripCarriageReturns) {
    char text[] = "\r\ra\rbc\r\r\rd\r";
    EXPECT_EQ(std::string(text, orvdex::strip_carriage_returns(text, sizeof text - 1)), "abcd");
}

} // namespace
