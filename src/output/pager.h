// Paging for a 25-line screen: the More prompt and the two counting rules.
#pragma once

#include <cstdint>

namespace orvdex {

struct RunState;
struct TextLine;

inline constexpr std::int64_t kSearchPageLines = 23; // file search: pause at this many or more
inline constexpr std::int64_t kCopyPageLines = 24;   // copied lines: pause at exactly this many

// Writes the prompt, flushes standard output and waits for one character.
void pause_prompt(RunState& state);

// The file-search rule after n lines (1 for a result, 2 for a description);
// true when a prompt is due. Lines count only while paging.
bool search_rule_due(std::int64_t& page_lines, bool paging, int n);
// The line-copy rule after one copied line: counted whether or not paging is on.
bool copy_rule_due(std::int64_t& page_lines, bool paging);

// The file-search rule applied to the run, prompting when due.
void count_search_lines(RunState& state, int n);

// -d and -o: writes a line exactly as read (its newline only if it had one)
// and counts it by the line-copy rule.
void write_copied_line(RunState& state, const TextLine& line);

} // namespace orvdex
