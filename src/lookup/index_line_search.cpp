#include "lookup/index_line_search.h"

#include "cli/run_driver.h"
#include "cli/run_state.h"
#include "output/pager.h"

namespace orvdex {

namespace {

// False when standard output has failed.
bool copy_if_holds(RunState& st, const TextLine& line) {
    if (line.text.find(st.search) != std::string_view::npos) write_copied_line(st, line);
    return !st.out.failed;
}

} // namespace

std::int64_t search_index_lines(RunState& st) {
    if (open_data_file("ORVEL_IDX", st.index) < 0) return -1;
    TextLine line;
    int got = 2; // 2: every line from here on comes through next_line
    // Only lines that hold the string, or bytes the text rules change, need a look.
    if (!st.plain_scan && !st.search.empty() && reader_try_raw(st.index)) {
        const LineFilter filter{st.search};
        while ((got = next_filtered_line(st.index, filter, line)) == 1)
            if (!copy_if_holds(st, line)) return -1;
    }
    if (got == 2) {
        while ((got = next_line(st.index, line)) > 0)
            if (!copy_if_holds(st, line)) return -1;
        if (got < 0) return -1;
    }
    // Unlike the file search, nothing found is a silent failure.
    return st.match_count == 0 ? -1 : st.match_count;
}

} // namespace orvdex
