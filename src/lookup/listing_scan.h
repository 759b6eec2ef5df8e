// The listing (_dir.lst): line classes, fixed columns and the file search.
#pragma once

#include "text/substring_search.h"
#include "text/text_line.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvdex {

struct RunState;

enum class LineClass { total, blank, header, entry };

// Fixed columns of an entry line, counted from 0.
inline constexpr std::size_t kSizeDateColumn = 24;
inline constexpr std::size_t kSizeDateWidth = 20;
inline constexpr std::size_t kDateColumn = 32;
inline constexpr std::size_t kDateWidth = 12;
inline constexpr std::size_t kNameColumn = 45;
inline constexpr std::size_t kTopNameColumn = 47; // before the first header
inline constexpr std::size_t kNameWidth = 15;

// The field of an entry at a fixed column: what the line has of it.
inline std::string_view entry_field(std::string_view text, std::size_t from, std::size_t width) {
    return from < text.size() ? text.substr(from, width) : std::string_view();
}

// `text` is the line without its newline; a line is blank when it is only a newline.
LineClass classify_line(std::string_view text, bool has_newline);

// The path of a header line: from the third character up to its first ':',
// or to the end of the line when it has none.
std::string_view header_path(std::string_view text);
// The same, with the header's first colon already found at `colon` (its size
// or npos: none).
std::string_view header_path(std::string_view text, std::size_t colon);

// The path of the header a line carries as its kept line, whose first colon
// the reader may have found already.
std::string_view kept_header_path(const TextLine& line);

// Whether an entry line holds the word in its name, which starts at
// `name_column`; `name` is then that name. A line the reader looked at
// already says where the word first stands, sparing a second search.
// Inline: every entry of a search passes here.
inline bool name_holds_word(const TextLine& line, std::size_t name_column, const SearchWord& word,
                            std::string_view& name) {
    if (line.text.size() <= name_column) return false; // no name: outside the format
    if (line.looked && line.word_at == std::string_view::npos) return false;
    name = line.text.substr(name_column);
    const bool in_name = line.looked && line.word_at >= name_column;
    return in_name || find_word(name, word) != std::string_view::npos;
}

// Reads the whole listing; the run's result.
std::int64_t scan_listing(RunState& state);

} // namespace orvdex
