#include "output/pager.h"

#include "platform/files.h"
#include "platform/streams.h"

namespace orvdex {

bool screen_known(const Screen& s) {
    return s.rows > 0 && s.cols > 0;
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

void Pager::start(StdoutWriter& out, bool paging) {
    out_ = &out;
    paging_ = paging;
    read_screen_size();
}

void Pager::read_screen_size() {
    screen_ = Screen{};
    if (!paging_ || !out_->to_terminal) return;
    int rows = 0, cols = 0;
    if (!terminal_size(kStdoutFd, rows, cols)) return;
    screen_.rows = rows;
    screen_.cols = cols;
    use_user_locale();
}

void Pager::pause() {
    out_bytes(*out_, kMorePrompt);
    out_flush(*out_); // on the screen (or in the file, in order) before the wait
    // Nobody sees a prompt that could not be written: the run ends with the error.
    if (out_->failed) return;
    input_.wait_for_key();
    page_lines_ = 0;
    // A resized window takes effect on the next page.
    read_screen_size();
}

bool Pager::make_room(std::size_t width, std::int64_t extra) {
    if (!paging_ || !prompt_first(page_lines_, rows_taken(width, screen_) + extra, screen_))
        return false;
    pause();
    return true;
}

void Pager::count_search_lines(std::size_t width, std::int64_t extra) {
    const std::int64_t rows = rows_taken(width, screen_) + extra;
    if (search_rule_due(page_lines_, paging_, rows, screen_)) pause();
}

void Pager::write_copied_line(std::string_view text, bool newline) {
    // Widths matter only on a screen of known size, which a prompt reads again.
    auto width_now = [&] { return screen_known(screen_) ? display_width(text) : 0; };
    std::size_t width = width_now();
    if (make_room(width)) width = width_now();
    const std::int64_t rows = rows_taken(width, screen_);
    if (out_->failed) return;
    out_bytes(*out_, text);
    if (newline) out_char(*out_, '\n');
    if (copy_rule_due(page_lines_, paging_, rows, screen_)) pause();
}

} // namespace orvdex
