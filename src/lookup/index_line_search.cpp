#include "lookup/index_line_search.h"

#include "cli/run_driver.h"
#include "cli/run_state.h"
#include "output/pager.h"

namespace orvdex {

std::int64_t search_index_lines(RunState& st) {
    if (open_data_file("ORVEL_IDX", st.index) < 0) return -1;
    TextLine line;
    int got;
    while ((got = next_line(st.index, line)) > 0) {
        if (line.text.find(st.search) == std::string_view::npos) continue;
        write_copied_line(st, line);
        if (st.out.failed) return -1;
    }
    if (got < 0) return -1;
    // Unlike the file search, nothing found is a silent failure.
    return st.match_count == 0 ? -1 : st.match_count;
}

} // namespace orvdex
