#include "lookup/directory_list.h"

#include "cli/run_state.h"
#include "lookup/listing_scan.h"
#include "output/diagnostics.h"

namespace orvdex {

namespace {

// Padded to 14 and a blank: a name of 15 or more never runs into the next.
void write_name(RunState& st, std::string_view name) {
    out_left(st.out, name, kNameWidth - 1);
    out_char(st.out, ' ');
}

} // namespace

std::int64_t list_directories(RunState& st) {
    write_name(st, ".");
    st.match_count = 1;
    TextLine line;
    ReadStatus got;
    while ((got = read_line(st.listing, nullptr, line)) == ReadStatus::line) {
        if (classify_line(line.text, line.has_newline) != LineClass::header) continue;
        const std::size_t colon = line.text.find(':');
        if (colon == std::string_view::npos) {
            err_bytes("Not a directory\n");
            return -1;
        }
        write_name(st, line.text.substr(2, colon - 2));
        ++st.match_count;
        if (st.match_count % kDirectoriesPerRow == 0) out_char(st.out, '\n');
        if (st.out.failed) return -1;
    }
    if (got == ReadStatus::failed) return -1;
    out_char(st.out, '\n');
    return st.match_count;
}

} // namespace orvdex
