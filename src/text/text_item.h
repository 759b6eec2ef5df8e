// What a line source hands out, one item at a time, in the order of the text:
// a line, a kept line (the last line passed over since the previous item that
// starts with the filter's keep prefix), or a batch of lines a batcher took.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace orvdex {

// A place in a line, or none. A line is at most 4 MiB (text_rules.h), which
// 32 bits hold: a section's chunk carries places as its items hand them out.
using LinePlace = std::uint32_t;
inline constexpr LinePlace kNoPlace = UINT32_MAX;

// A search's answer (npos: not found) as a place in a line.
inline LinePlace place_of(std::size_t found) {
    return found == std::string_view::npos ? kNoPlace : static_cast<LinePlace>(found);
}

// What a reader that looked at a line already found in it (a worker, for a
// line read in sections), sparing its caller a second search.
struct LineHint {
    bool looked = false;
    LinePlace needle_at = kNoPlace; // where the filter's needle first stands
    bool has_literal = false;       // the filter's literal stands in the line
};

struct TextLine {
    std::string_view text; // without its newline and carriage returns
    bool has_newline = false;
    LineHint hint;
};

struct KeptLine {
    std::string_view text; // clean, without its newline
    // Where the filter's keep stop first stands in it; kNoPlace: nowhere, or
    // the filter asks for none.
    LinePlace stop_at = kNoPlace;
};

struct LineBatch {
    std::string_view bytes;  // what the batcher made of the lines it took
    std::uint32_t count = 0; // the results it counted there
};

enum class ItemKind { line, kept, batch };

struct TextItem {
    ItemKind kind = ItemKind::line;
    TextLine line;   // kind line
    KeptLine kept;   // kind kept
    LineBatch batch; // kind batch
};

// Items are made where mapped bytes are read (platform/memory.h: run_guarded).
static_assert(std::is_trivially_destructible_v<TextItem>);

} // namespace orvdex
