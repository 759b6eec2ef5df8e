// Reads the archive's DOS text files: carriage returns vanish, Ctrl-Z ends the
// file, and each line is handed out as a view into one fixed read buffer.
#pragma once

#include "text/line_filter.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace orvdex {

// 256 KiB: a block is still in the core's cache when the line filter reads it.
inline constexpr std::size_t kReadBlock = std::size_t{1} << 18;
// Longest line accepted; a longer one ends the run instead of being split.
inline constexpr std::size_t kMaxLine = std::size_t{4} << 20;

struct TextLine {
    std::string_view text; // without its newline
    bool has_newline = false;
};

struct TextReader {
    int fd = -1;
    const char* path = ""; // for messages
    std::unique_ptr<char[]> buf;
    std::size_t pos = 0;     // first byte not yet handed out
    std::size_t end = 0;     // end of the bytes read into buf
    bool input_done = false; // end of file, Ctrl-Z or a read error was met
    // Raw: blocks are kept as read, and next_filtered_line cleans only the lines
    // it hands out. Otherwise every block is cleaned as it arrives.
    bool raw = false;
    bool plain_only = false;  // a raw scan met something it leaves to next_line
    std::size_t verified = 0; // raw bytes from pos on that next_raw_line found clean

    TextReader() = default;
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    ~TextReader();
};

// Opens path for reading; false (errno set) when it cannot be opened or is a directory.
bool text_reader_open(TextReader& reader, const char* path);

// Adopts an already open descriptor (tests, fuzzing).
void text_reader_attach(TextReader& reader, int fd, const char* path);

// 1: a line is in `line`; 0: end of file; -1: a line longer than kMaxLine
// (the message is already on standard error).
int next_line(TextReader& reader, TextLine& line);

// Switches to raw blocks; false once the reader has had to leave them.
bool reader_try_raw(TextReader& reader);

// The next line that may hold what `filter` looks for, skipping the rest unread
// by the caller. 1: a line is in `line`, cleaned as next_line would hand it out;
// 0: end of file; 2: the reader met a carriage return inside a line, a Ctrl-Z,
// a line too long or the file's last line without a newline, and has gone back
// to next_line, which the caller must use from here on.
int next_filtered_line(TextReader& reader, const LineFilter& filter, TextLine& line);

// Every line, from raw blocks: each stretch of complete lines is checked for what
// the text rules would change, and its lines are handed out as they stand when
// there is nothing. Returns as next_filtered_line does.
int next_raw_line(TextReader& reader, TextLine& line);

// Removes every '\r' from s[0, n) in place; returns the new length.
std::size_t strip_carriage_returns(char* s, std::size_t n);

} // namespace orvdex
