#include "lookup/index_lookup.h"

#include "cli/run_state.h"
#include "output/diagnostics.h"

namespace orvdex {

namespace {

std::string_view from_description_column(std::string_view text) {
    return text.size() > kDescriptionColumn ? text.substr(kDescriptionColumn) : std::string_view();
}

bool is_blank_or_tab(char c) {
    return c == ' ' || c == '\t';
}

// In the aligned layout a name shorter than the column is followed by blanks up
// to it, and the description starts there, its own leading blanks kept. Any
// other line (a long name, a tab, a shorter gap) has it after the name and the
// blanks and tabs that follow.
std::string_view description_of(std::string_view text, std::size_t name_len) {
    if (name_len < kDescriptionColumn) {
        const std::string_view gap = text.substr(name_len, kDescriptionColumn - name_len);
        if (gap.find_first_not_of(' ') == std::string_view::npos)
            return from_description_column(text);
    }
    std::size_t at = name_len;
    while (at < text.size() && is_blank_or_tab(text[at]))
        ++at;
    return text.substr(at);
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
    return is_blank_or_tab(after);
}

Lookup find_description(RunState& st, std::string_view name, std::string_view& description) {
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
            description = description_of(line.text, name.size());
            return Lookup::found;
        }
    }
    if (got == ReadStatus::failed) return Lookup::failed;
    err_bytes(name);
    err_bytes(" not in INDEX\n");
    return Lookup::missing;
}

} // namespace orvdex
