// Finds, in a stretch of raw lines, the lines a reader must look at: those that
// may hold the needle or the literal, and those the DOS text rules change (a
// carriage return not before a newline, a Ctrl-Z). It may report a line that
// holds none of them; it never misses one that does. What the filter asks for
// is data its user sets; it knows nothing of the files' formats.
#pragma once

#include "text/filter/filter_spec.h"
#include "text/filter/line_filter_widths.h"

#include <cstddef>
#include <string_view>

namespace orvdex {

// A position in s[from, end) inside the first line that may hold what the filter
// asks for, or `end` when there is none. `from` is a line start, and `end` a line
// start or the end of the data. Reads nothing at or beyond s + end. Takes time
// linear in end - from, whatever the needle. An empty needle asks only for the
// bytes of the text rules. `line_by_line` (tests): every stretch goes line by
// line, as a dense one does, so that the way a crafted needle takes is
// checked on every input.
std::size_t find_candidate(const char* s, std::size_t from, std::size_t end, const LineFilter& f,
                           bool line_by_line = false);

// The start of the last line in s[from, to) that begins with the two bytes of
// `prefix`, or npos; `from` and `to` are line starts.
std::size_t find_last_prefixed_line(const char* s, std::size_t from, std::size_t to,
                                    std::string_view prefix);

// The same line, as its offset and its length without its newline or a
// carriage return before it; false when there is none (or the prefix is not
// 2 bytes). `to` ends a line.
bool last_prefixed_line(const char* s, std::size_t from, std::size_t to, std::string_view prefix,
                        std::size_t& at, std::size_t& len);

// Copies s[0, n) to `to` up to its first newline, which it does not copy:
// where that stands, or n when there is none. For bytes another program may
// change meanwhile (a mapped file): the copy holds no newline, whatever they
// become. May write the bytes after the newline too, but nothing at or past
// to + n.
std::size_t copy_to_newline(char* to, const char* s, std::size_t n);

// What a line copied out of the bytes, s[0, n) without its newline, holds of
// what the filter asks for (LineLook), in one pass over it.
LineLook look_at_line(const char* s, std::size_t n, const LineFilter& f);

// The vector widths the filter may use, from the least to the most preferred;
// the most preferred this machine has unless ORVDEX_FORCE_WIDTH (portable,
// sse2, avx2, neon) names one for the whole run.
enum class FilterWidth { portable, sse2, avx2, neon };
inline constexpr FilterWidth kFilterWidths[] = {FilterWidth::portable, FilterWidth::sse2,
                                                FilterWidth::avx2, FilterWidth::neon};
bool filter_width_supported(FilterWidth width);
const char* filter_width_name(FilterWidth width);
// Chooses the width for the run, from ORVDEX_FORCE_WIDTH or the widest here;
// false when it names no width this machine has. Until it is called the
// widest is used.
bool select_filter_width();

// The searches and the copy at one width (tests compare the widths).
std::size_t find_candidate_at_width(FilterWidth width, const char* s, std::size_t from,
                                    std::size_t end, const LineFilter& f,
                                    bool line_by_line = false);
std::size_t find_last_prefixed_line_at_width(FilterWidth width, const char* s, std::size_t from,
                                             std::size_t to, std::string_view prefix);
std::size_t copy_to_newline_at_width(FilterWidth width, char* to, const char* s, std::size_t n);
LineLook look_at_line_at_width(FilterWidth width, const char* s, std::size_t n,
                               const LineFilter& f);

} // namespace orvdex
