// A line as the text reader hands it out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvdex {

// 256 KiB: a block is still in the core's cache when the line filter reads it.
inline constexpr std::size_t kReadBlock = std::size_t{1} << 18;
// Longest line accepted; a longer one ends the run instead of being split.
inline constexpr std::size_t kMaxLine = std::size_t{4} << 20;

struct TextLine {
    std::string_view text; // without its newline and carriage returns
    bool has_newline = false;
    // With a filter that has a keep_prefix: the last line passed over since
    // the line before that starts with it (clean, without its newline).
    std::string_view kept;
    bool has_kept = false;
    // With a filter, from a reader that looked already (a worker, for lines
    // read in sections): where the filter's needle first stands in the text
    // (npos: nowhere), and whether "_dir.lst" does. Spares the caller a
    // second search on its own thread.
    bool looked = false;
    std::size_t word_at = std::string_view::npos;
    bool has_listing_name = false;
    // With a filter that has a keep_stop, when the reader looked: where the
    // first of it stands in `kept` (its size: nowhere).
    bool kept_stop_known = false;
    std::size_t kept_stop = 0;
    // With a batcher: lines a worker took instead of handing them out. `text`
    // is what the batcher made of them, `batch_count` the results it counted
    // there, and `mark` (when has_mark) the last mark it set.
    bool batch = false;
    bool has_mark = false;
    std::uint32_t batch_count = 0;
    std::string_view mark;
};

} // namespace orvdex
