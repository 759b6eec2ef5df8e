#include "output/pager.h"

#include "cli/run_state.h"
#include "platform/files.h"
#include "platform/streams.h"

namespace orvdex {

bool screen_known(const Screen& s) {
    return s.rows > 0 && s.cols > 0;
}

void read_screen_size(RunState& st) {
    st.screen = Screen{};
    if (!st.paging || !st.out.to_terminal) return;
    int rows = 0, cols = 0;
    if (!terminal_size(kStdoutFd, rows, cols)) return;
    st.screen.rows = rows;
    st.screen.cols = cols;
    use_user_locale();
}

std::size_t advance_columns(std::size_t w, std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const auto b = static_cast<unsigned char>(*p);
        if (b == '\t') {
            w = (w / 8 + 1) * 8;
            ++p;
        } else if (b < 0x80) {
            w += b >= 0x20 && b != 0x7f ? 1 : 0;
            ++p;
        } else {
            std::size_t len = 1;
            w += character_columns(p, static_cast<std::size_t>(end - p), len);
            p += len;
        }
    }
    return w;
}

std::int64_t rows_taken(std::size_t width, const Screen& s) {
    if (!screen_known(s) || width == 0) return 1;
    const auto cols = static_cast<std::size_t>(s.cols);
    return static_cast<std::int64_t>((width + cols - 1) / cols);
}

std::int64_t page_rows(const Screen& s) {
    if (!screen_known(s)) return kCopyPageLines;
    const std::int64_t rows = s.rows - rows_taken(kMorePrompt.size(), s);
    return rows > 1 ? rows : 1;
}

bool prompt_first(std::int64_t page_lines, std::int64_t rows, const Screen& s) {
    return screen_known(s) && page_lines > 0 && page_lines + rows > page_rows(s);
}

bool search_rule_due(std::int64_t& page_lines, bool paging, std::int64_t rows, const Screen& s) {
    if (!paging) return false;
    page_lines += rows;
    // One row short of the page, as 23 is on a 25-line screen.
    const std::int64_t due = screen_known(s) ? page_rows(s) - 1 : kSearchPageLines;
    return page_lines >= (due > 1 ? due : 1);
}

bool copy_rule_due(std::int64_t& page_lines, bool paging, std::int64_t rows, const Screen& s) {
    page_lines += rows;
    if (!paging) return false;
    // A wrapped line can step over the page's last row.
    return screen_known(s) ? page_lines >= page_rows(s) : page_lines == kCopyPageLines;
}

PromptInput::~PromptInput() {
    if (owned_) close_file(fd_);
}

void PromptInput::choose(int listing_fd, int index_fd) {
    // A regular file opened again reads from its own offset: no byte of the
    // data is taken from it.
    if (is_regular_file(kStdinFd)) return;
    if (!same_file(listing_fd, kStdinFd) && !same_file(index_fd, kStdinFd)) return;
    const int tty = open_terminal_for_keys();
    fd_ = tty;
    owned_ = tty >= 0;
}

void PromptInput::wait_for_key() const {
    if (fd_ >= 0) read_key(fd_);
}

void pause_prompt(RunState& st) {
    out_bytes(st.out, kMorePrompt);
    out_flush(st.out); // on the screen (or in the file, in order) before the wait
    // Nobody sees a prompt that could not be written: the run ends with the error.
    if (st.out.failed) return;
    st.prompt_input.wait_for_key();
    st.page_lines = 0;
    read_screen_size(st);
}

bool make_room(RunState& st, std::size_t width, std::int64_t extra) {
    if (!st.paging || !prompt_first(st.page_lines, rows_taken(width, st.screen) + extra, st.screen))
        return false;
    pause_prompt(st);
    return true;
}

void count_search_lines(RunState& st, std::size_t width, std::int64_t extra) {
    const std::int64_t rows = rows_taken(width, st.screen) + extra;
    if (search_rule_due(st.page_lines, st.paging, rows, st.screen)) pause_prompt(st);
}

void write_copied_line(RunState& st, const TextLine& line) {
    // Widths matter only on a screen of known size, which a prompt reads again.
    auto width_now = [&] { return screen_known(st.screen) ? display_width(line.text) : 0; };
    std::size_t width = width_now();
    if (make_room(st, width)) width = width_now();
    const std::int64_t rows = rows_taken(width, st.screen);
    if (st.out.failed) return;
    out_bytes(st.out, line.text);
    if (line.has_newline) out_char(st.out, '\n');
    if (copy_rule_due(st.page_lines, st.paging, rows, st.screen)) pause_prompt(st);
}

} // namespace orvdex
