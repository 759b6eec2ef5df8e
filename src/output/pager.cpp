#include "output/pager.h"

#include "cli/run_state.h"

#include <cerrno>
#include <unistd.h>

namespace orvdex {

void pause_prompt(RunState& st) {
    out_bytes(st.out, "-- More --    <CR> to continue, ^C to quit");
    out_flush(st.out); // on the screen (or in the file, in order) before the wait
    char c;
    // End of input, or an error, counts as the character.
    while (::read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
    }
    st.page_lines = 0;
}

bool search_rule_due(std::int64_t& page_lines, bool paging, int n) {
    if (!paging) return false;
    page_lines += n;
    return page_lines >= kSearchPageLines;
}

bool copy_rule_due(std::int64_t& page_lines, bool paging) {
    ++page_lines;
    return page_lines == kCopyPageLines && paging;
}

void count_search_lines(RunState& st, int n) {
    if (search_rule_due(st.page_lines, st.paging, n)) pause_prompt(st);
}

void write_copied_line(RunState& st, const TextLine& line) {
    out_bytes(st.out, line.text);
    if (line.has_newline) out_char(st.out, '\n');
    if (copy_rule_due(st.page_lines, st.paging)) pause_prompt(st);
}

} // namespace orvdex
