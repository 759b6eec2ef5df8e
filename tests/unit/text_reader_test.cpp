#include "platform/memory.h"
#include "support/reader_support.h"
#include "text/line_buffer.h"
#include "text/line_source.h"
#include "text/text_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using orvdex::LineSource;
using orvdex::ReadStatus;
using orvdex::TextItem;
using reader_support::read_lines;
using reader_support::setup;
using reader_support::temp_file;

// The same, read both ways every line can be read: each line looked at, and
// stretches checked at once by the filter.
std::string read_all(const std::string& content) {
    const std::string path = temp_file(content);
    std::string both[2];
    for (int plain = 0; plain < 2; ++plain) {
        LineSource source;
        orvdex::ReaderTuning tuning;
        tuning.plain = plain == 1;
        EXPECT_TRUE(source.open(path.c_str(), setup(tuning)));
        both[plain] = read_lines(source);
    }
    std::remove(path.c_str());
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
        LineSource source;
        ASSERT_TRUE(source.open(path.c_str(), setup()));
        EXPECT_EQ(read_lines(source), "ok\n<FAILED>");
        EXPECT_TRUE(source.failed());
        EXPECT_EQ(source.failure(), "a line is longer than 4194304 bytes");
        std::remove(path.c_str());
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
    LineSource source;
    EXPECT_FALSE(source.open(std::filesystem::temp_directory_path().string().c_str(), setup()));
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
        LineSource source;
        orvdex::ReaderTuning tuning;
        tuning.parallel_from = 0;
        tuning.section_bytes = 700;
        tuning.threads = 3;
        ASSERT_TRUE(source.open(path.c_str(), setup(tuning, &filter)));
        std::filesystem::resize_file(path, c.keep);
        std::FILE* f = std::fopen(path.c_str(), "ab");
        std::fputs(c.appended.c_str(), f);
        std::fclose(f);
        LineSource fresh; // opened now, and small enough to be read in order
        ASSERT_TRUE(fresh.open(path.c_str(), setup({}, &filter)));
        EXPECT_EQ(read_lines(source), read_lines(fresh)) << c.keep;
        std::remove(path.c_str());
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
        LineSource source;
        ASSERT_TRUE(source.open(path.c_str(), setup(tuning, &filter)));
        TextItem item;
        ASSERT_EQ(source.next(item), ReadStatus::item);
        std::string got = std::string(item.line.text) + "\n";
        source.settle(); // the workers have read what their chunks hold
        {
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(static_cast<std::streamoff>(kSection - 1));
            ASSERT_TRUE(f.write("x", 1).good());
        }
        got += read_lines(source);
        // Where sections are mapped, the changed byte is what is read. Where
        // the workers read their windows into memory, they did so before the
        // change: the text is the one before it if no line of the first
        // section was read after, or else the changed one throughout.
        const std::string before = temp_file(content);
        LineSource now_source, before_source;
        ASSERT_TRUE(now_source.open(path.c_str(), setup({}, &filter)));
        ASSERT_TRUE(before_source.open(before.c_str(), setup({}, &filter)));
        const std::string now = read_lines(now_source);
        if (orvdex::maps_files())
            EXPECT_TRUE(got == now) << long_line;
        else
            EXPECT_TRUE(got == now || got == read_lines(before_source)) << long_line;
        std::remove(before.c_str());
        std::remove(path.c_str());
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
        LineSource source;
        ASSERT_TRUE(source.open(path.c_str(), setup(tuning, &filter)));
        TextItem item;
        ASSERT_EQ(source.next(item), ReadStatus::item);
        std::string got = std::string(item.line.text) + "\n";
        source.settle(); // the workers wait with their chunks full
        std::filesystem::resize_file(path, keep);
        got += read_lines(source);
        EXPECT_TRUE(content.starts_with(got)) << threads;
        EXPECT_GE(got.size(), keep) << threads;
        EXPECT_LT(got.size(), content.size()) << threads;
        std::remove(path.c_str());
    }
}

TEST(TextReader, StripCarriageReturns) {
    char text[] = "\r\ra\rbc\r\r\rd\r";
    EXPECT_EQ(std::string(text, orvdex::strip_carriage_returns(text, sizeof text - 1)), "abcd");
}

} // namespace
