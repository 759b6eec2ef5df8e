#include "text/dos_text_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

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

// Every line as read, with "\n" written back where the line had one.
std::string read_all(const std::string& content, int* status = nullptr) {
    std::string path = temp_file(content);
    TextReader reader;
    EXPECT_TRUE(orvdex::text_reader_open(reader, path.c_str()));
    std::string got;
    TextLine line;
    int r;
    while ((r = orvdex::next_line(reader, line)) > 0) {
        got.append(line.text);
        if (line.has_newline)
            got += '\n';
        else
            got += "<EOF>";
    }
    if (status != nullptr) *status = r;
    unlink(path.c_str());
    return got;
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

    // A line as long as the cap is still a line.
    std::string at_cap(orvdex::kMaxLine, 'y');
    EXPECT_EQ(read_all(at_cap + "\n"), at_cap + "\n");
}

TEST(TextReader, LineLongerThanTheCapFailsNamingTheFile) {
    std::string path = temp_file("ok\n" + std::string(orvdex::kMaxLine + 1, 'z') + "\nafter\n");
    TextReader reader;
    ASSERT_TRUE(orvdex::text_reader_open(reader, path.c_str()));
    TextLine line;
    ASSERT_EQ(orvdex::next_line(reader, line), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(orvdex::next_line(reader, line), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orvdex: " + path + ": a line is longer than 4194304 bytes\n");
    unlink(path.c_str());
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

TEST(TextReader, ADirectoryIsNotOpenedAndAReadErrorEndsTheFile) {
    TextReader reader;
    EXPECT_FALSE(orvdex::text_reader_open(reader, "/tmp"));
    // Reading a directory's descriptor fails: the file simply ends.
    orvdex::text_reader_attach(reader, open("/tmp", O_RDONLY), "/tmp");
    TextLine line;
    EXPECT_EQ(orvdex::next_line(reader, line), 0);
}

TEST(TextReader, StripCarriageReturns) {
    char text[] = "\r\ra\rbc\r\r\rd\r";
    EXPECT_EQ(std::string(text, orvdex::strip_carriage_returns(text, sizeof text - 1)), "abcd");
}

} // namespace
