#include "lookup/index_lookup.h"

#include "cli/run_state.h"
#include "output/diagnostics.h"

namespace orvdex {

namespace {

std::string_view from_description_column(std::string_view text) {
    return text.size() > kDescriptionColumn ? text.substr(kDescriptionColumn) : std::string_view();
}

bool has_two_colons(std::string_view text) {
    std::size_t first = text.find(':');
    return first != std::string_view::npos && text.rfind(':') != first;
}

// Over the whole run the first four INDEX lines are examined, whichever lookup reads them.
void check_date(RunState& st, std::string_view text, bool& date_seen) {
    const std::int64_t noted = st.index_lines_examined++;
    if (noted < kDateLines && has_two_colons(text)) {
        err_bytes("INDEX date\t");
        err_bytes(from_description_column(text));
        err_bytes("\n\n"); // the date's own newline, then the format's
        date_seen = true;
        st.index_lines_examined = kDateLines;
    }
    if (st.index_lines_examined == kDateLines && !date_seen) err_bytes("INDEX date\tnot found\n");
}

} // namespace

bool is_line_of(std::string_view text, std::string_view name) {
    if (!text.starts_with(name)) return false;
    if (text.size() == name.size()) return true;
    const char after = text[name.size()];
    return after == ' ' || after == '\t';
}

int find_description(RunState& st, std::string_view name, std::string_view& description) {
    bool date_seen = false;
    TextLine line;
    ReadStatus got;
    for (;;) {
        // Past the date lines, only a line that holds the name, and so the
        // search string, can be its line.
        const bool dated = st.index_lines_examined >= kDateLines;
        got = read_line(st.index, dated ? &st.search_filter : nullptr, line);
        if (got != ReadStatus::line) break;
        if (!dated) check_date(st, line.text, date_seen);
        if (is_line_of(line.text, name)) {
            description = from_description_column(line.text);
            return 1;
        }
    }
    if (got == ReadStatus::failed) return -1;
    err_bytes(name);
    err_bytes(" not in INDEX\n");
    return 0;
}

} // namespace orvdex
