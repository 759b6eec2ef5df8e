/*
 * Writes the path of each listing header in padded columns, in one forward pass. A failed read or
 * write, or a header without its ':', ends it with -1, leaving the names already written.
 */
#include "lookup/directory_list.h"

#include "cli/run_state.h"
#include "lookup/listing_format.h"

namespace orvdex {

namespace {

constexpr std::size_t kColumnWidth = 15;

// Padded to 14 and a blank: a name of 15 or more never runs into the next.
void write_name(RunState& st, std::string_view name) {
    out_left(st.out, name, kColumnWidth - 1);
    out_char(st.out, ' ');
}

} // namespace

std::int64_t list_directories(RunState& st) {
    write_name(st, ".");
    st.match_count = 1;
    TextItem item;
    ReadStatus got;
    // The item's kind is not looked at, so the listing must be read without a filter or batcher,
    // which could yield kept headers or batches.
    while ((got = st.listing.next(item)) == ReadStatus::item) {
        const TextLine& line = item.line;
        if (classify_line(line.text, line.has_newline) != LineClass::header) continue;
        const Header header = header_of(line.text);
        if (!header.has_stop) {
            st.text_notice = "Not a directory\n";
            return -1;
        }
        write_name(st, header.path);
        ++st.match_count;
        // The count includes ".", so the first row is "." and four headers.
        if (st.match_count % kDirectoriesPerRow == 0) out_char(st.out, '\n');
        if (st.out.failed) return -1;
    }
    if (got == ReadStatus::failed) return -1;
    out_char(st.out, '\n');
    return st.match_count;
}

} // namespace orvdex
