#include "lookup/index_lookup.h"

#include "cli/run_state.h"
#include "lookup/index_format.h"
#include "output/diagnostics.h"

namespace orvdex {

namespace {

// Over the whole run the first four INDEX lines are examined, whichever lookup
// reads them (the INDEX hands them out whatever its filter asks).
void check_date(RunState& st, std::string_view text, bool& date_seen) {
    const std::int64_t noted = st.index_lines_examined++;
    if (noted < static_cast<std::int64_t>(kDateLines) && is_date_line(text)) {
        err_bytes("INDEX date\t");
        err_bytes(index_date(text));
        err_bytes("\n\n"); // the date's own newline, then the format's
        date_seen = true;
        st.index_lines_examined = kDateLines;
    }
    if (st.index_lines_examined == static_cast<std::int64_t>(kDateLines) && !date_seen)
        err_bytes("INDEX date\tnot found\n");
}

} // namespace

Lookup find_description(RunState& st, std::string_view name, std::string_view& description) {
    bool date_seen = false;
    TextItem item;
    ReadStatus got;
    while ((got = st.index.next(item)) == ReadStatus::item) {
        if (item.kind != ItemKind::line) continue;
        const std::string_view text = item.line.text;
        if (st.index_lines_examined < static_cast<std::int64_t>(kDateLines))
            check_date(st, text, date_seen);
        if (is_line_of(text, name)) {
            description = description_of(text, name.size());
            return Lookup::found;
        }
    }
    if (got == ReadStatus::failed) return Lookup::failed;
    st.text_notice.assign(name).append(" not in INDEX\n");
    return Lookup::missing;
}

} // namespace orvdex
