// Paging: the More prompt and the two counting rules. Output to a terminal
// whose size the system reports is paged by that screen, counting the rows a
// long line wraps to; anywhere else the rules count lines for a 25-line screen.
#pragma once

#include "output/stdout_writer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvdex {

inline constexpr std::int64_t kSearchPageLines = 23; // file search: pause at this many or more
inline constexpr std::int64_t kCopyPageLines = 24;   // copied lines: pause at exactly this many
inline constexpr std::string_view kMorePrompt = "-- More --    <CR> to continue, ^C to quit";

// The terminal standard output shows; 0 rows and columns when it is not a
// terminal or its size is unknown.
struct Screen {
    int rows = 0;
    int cols = 0;
};
bool screen_known(const Screen& screen);

// The column after `text` written from column `column`, as a terminal shows
// it in the user's locale: a tab runs to the next multiple of 8, a wide
// character takes two columns, a combining one and a control byte none, and
// a byte that is no text there one.
std::size_t advance_columns(std::size_t column, std::string_view text);
// The columns a line takes on the screen.
inline std::size_t display_width(std::string_view text) {
    return advance_columns(0, text);
}
// A sink (lookup/result_form.h) that counts the columns a line takes.
struct ColumnSink {
    std::size_t width = 0;
    void text(std::string_view t) { width = advance_columns(width, t); }
    void blanks(std::size_t k) { width += k; }
    void byte(char c) {
        if (c != '\n') width = advance_columns(width, std::string_view(&c, 1));
    }
};
// The rows a line of `width` columns takes: at least one, one more for every
// full screen width. One per line on an unknown screen.
std::int64_t rows_taken(std::size_t width, const Screen& screen);
// The rows the output may use above the prompt.
std::int64_t page_rows(const Screen& screen);
// Whether writing `rows` more rows would scroll away the first line written
// since the last prompt (never on an unknown screen).
bool prompt_first(std::int64_t page_lines, std::int64_t rows, const Screen& screen);

// The file-search rule after `rows` counted rows (1 for a result, 2 for a
// description, on an unknown screen); true when a prompt is due. Rows count
// only while paging.
bool search_rule_due(std::int64_t& page_lines, bool paging, std::int64_t rows,
                     const Screen& screen = {});
// The line-copy rule after one copied line of `rows` rows: counted whether or
// not paging is on.
bool copy_rule_due(std::int64_t& page_lines, bool paging, std::int64_t rows = 1,
                   const Screen& screen = {});

// Where the prompt takes its character. Standard input, unless a data file is
// read from it and it is no regular file (a pipe, a FIFO, a socket or a
// terminal reached through /dev/stdin and the like), where a character taken
// would be a byte of the data: then the controlling terminal, and without one
// nowhere, so that prompts are written and never wait.
class PromptInput {
  public:
    PromptInput() = default;
    PromptInput(const PromptInput&) = delete;
    PromptInput& operator=(const PromptInput&) = delete;
    ~PromptInput();
    // Chooses the source for data read from these descriptors (-1: none).
    void choose(int listing_fd, int index_fd);
    // Waits for one character; the end of the input, or an error, counts as one.
    void wait_for_key() const;

  private:
    int fd_ = 0;         // standard input, the terminal opened for it, or -1: never waits
    bool owned_ = false; // fd_ is ours to close
};

// A run's paging, and the one owner of its count: whether the run pages, the
// screen it pages for, the lines (or rows) written since the last prompt, and
// where the prompt's key comes from. The file search and the line copies go
// through it, each by its rule.
class Pager {
  public:
    // For output through `out`, paged when `paging`; the screen is read when
    // standard output is a terminal.
    void start(StdoutWriter& out, bool paging);
    // Chooses where the prompt's key comes from, for data read from these
    // descriptors (-1: none).
    void choose_input(int listing_fd, int index_fd) { input_.choose(listing_fd, index_fd); }

    bool paging() const { return paging_; }
    const Screen& screen() const { return screen_; }

    // The file search, before writing a line of `width` columns (and `extra`
    // rows after it): prompts first when it would not fit on the page. True
    // when it prompted: the screen may have another size since, and the
    // caller measures its line again.
    bool make_room(std::size_t width, std::int64_t extra = 0);
    // And after writing it: the file-search rule, which prompts when due.
    void count_search_lines(std::size_t width, std::int64_t extra = 0);

    // -d and -o: writes a line exactly as read (its newline only if it had
    // one) and counts it by the line-copy rule.
    void write_copied_line(std::string_view text, bool newline);

  private:
    void read_screen_size();
    // Writes the prompt, flushes standard output and waits for one character;
    // never waits once standard output has failed.
    void pause();

    StdoutWriter* out_ = nullptr;
    bool paging_ = false;
    Screen screen_;
    std::int64_t page_lines_ = 0;
    PromptInput input_;
};

} // namespace orvdex
