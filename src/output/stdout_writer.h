// Standard output: written through at once to a terminal, otherwise gathered
// in one large block and written when it fills and at exit.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace orvdex {

inline constexpr std::size_t kOutputBlock = std::size_t{1} << 20;

struct StdoutWriter {
    std::unique_ptr<char[]> buf;
    std::size_t len = 0;
    bool to_terminal = false;
    bool failed = false; // a write failed; later output is dropped
    int error = 0;       // errno of that failure
};

void writer_init(StdoutWriter& out);
void out_bytes(StdoutWriter& out, std::string_view text);
void out_char(StdoutWriter& out, char c);
void out_fill(StdoutWriter& out, char c, std::size_t count);
// `text` left-aligned in `width`, never cut.
void out_left(StdoutWriter& out, std::string_view text, std::size_t width);
void out_flush(StdoutWriter& out);

// Room for n more bytes in the block, to format into directly; nullptr when n
// does not fit in a block at all (or output has failed). out_commit(n) keeps them.
char* out_reserve(StdoutWriter& out, std::size_t n);
void out_commit(StdoutWriter& out, std::size_t n);

} // namespace orvdex
