// What the text reader's sequential and section-reading parts share.
#pragma once

#include "text/dos_text_reader.h"

#include <cstddef>
#include <cstdint>

namespace orvdex {

inline constexpr std::size_t kPage = 4096;

// `boundary`: the next line starts at the reader's stop_off.
enum class SeqStatus { line, end, failed, boundary };

// The next line from the reader's own buffer, read in order from its offset.
SeqStatus next_sequential(TextReader& reader, const LineFilter* filter, TextLine& line);

// Forgets the buffer; the next read starts at `offset`, a line start.
void restart_at(TextReader& reader, std::uint64_t offset);

// Kept lines: looks back over the passed lines before `upto` for the last one
// the filter keeps, into reader.kept (keep_passed), or into line (attach_kept,
// with reader.kept when there is none).
void keep_passed(TextReader& reader, const LineFilter* filter, std::size_t upto);
void attach_kept(TextReader& reader, const LineFilter* filter, std::size_t start, TextLine& line);
// The kept line a line handed out carries: the one `found` among the lines
// passed just before it, or else the one carried from an earlier stretch;
// nothing is carried past it.
void carry_kept(TextReader& reader, bool found, std::string_view kept, TextLine& line);

// The last line in s[from, to) that starts with the 2-byte `prefix`, as its
// offset and length without its newline or a carriage return before it; false
// when there is none (or the prefix is not 2 bytes). `to` ends a line.
bool last_prefixed_line(const char* s, std::size_t from, std::size_t to, std::string_view prefix,
                        std::size_t& at, std::size_t& len);

// Where the line that holds s[at] starts, looking back no further than from.
std::size_t line_start(const char* s, std::size_t from, std::size_t at);

} // namespace orvdex
