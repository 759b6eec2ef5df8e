/*
 * Copies the INDEX lines that hold the search string to standard output. Without paging, workers
 * may copy matches into batches, written here whole; with paging, lines come singly and go through
 * the pager. Both routes add to the same match_count.
 */
#include "lookup/index_line_search.h"

#include "cli/run_state.h"
#include "lookup/result_batch.h"
#include "output/pager.h"

namespace orvdex {

LineSourceSetup index_line_setup(RunState& st, const ReaderTuning& tuning) {
    LineSourceSetup setup;
    setup.tuning = tuning;
    setup.filter = make_line_filter(st.search);
    if (!st.paging)
        setup.batcher = index_line_batcher(); // no line waits for a page: workers copy them
    return setup;
}

std::int64_t search_index_lines(RunState& st) {
    TextItem item;
    ReadStatus got;
    while ((got = st.index.next(item)) == ReadStatus::item) {
        if (item.kind == ItemKind::batch) {
            out_bytes(st.out, item.batch.bytes);
            // One batch may carry several lines, so its own count is added.
            st.match_count += item.batch.count;
            if (st.out.failed) return -1;
            continue;
        }
        if (item.kind != ItemKind::line) continue;
        const TextLine& line = item.line;
        // A line the reader has looked at is not searched again: its hint already says whether the
        // word stands in it.
        const bool holds = line.hint.looked
                               ? line.hint.needle_at != kNoPlace
                               : find_word(line.text, st.word) != std::string_view::npos;
        if (!holds) continue;
        st.pager.write_copied_line(line.text, line.has_newline);
        ++st.match_count;
        if (st.out.failed) return -1;
    }
    if (got == ReadStatus::failed) return -1;
    // Unlike the file search, nothing found is a silent failure.
    return st.match_count == 0 ? -1 : st.match_count;
}

} // namespace orvdex
