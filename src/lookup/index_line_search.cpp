#include "lookup/index_line_search.h"

#include "cli/run_state.h"
#include "output/pager.h"

namespace orvdex {

std::int64_t search_index_lines(RunState& st) {
    if (!st.paging) { // no line waits for a page: workers may copy them
        make_index_line_batcher(st.batcher);
        text_reader_set_batcher(st.index, &st.batcher.batcher);
    }
    TextLine line;
    ReadStatus got;
    while ((got = read_line(st.index, &st.search_filter, line)) == ReadStatus::line) {
        if (line.batch) {
            out_bytes(st.out, line.text);
            st.match_count += line.batch_count;
            if (st.out.failed) return -1;
            continue;
        }
        const std::size_t at =
            line.looked ? line.word_at : find_word(line.text, st.search_filter.word);
        if (at == std::string_view::npos) continue;
        write_copied_line(st, line);
        ++st.match_count;
        if (st.out.failed) return -1;
    }
    if (got == ReadStatus::failed) return -1;
    // Unlike the file search, nothing found is a silent failure.
    return st.match_count == 0 ? -1 : st.match_count;
}

} // namespace orvdex
