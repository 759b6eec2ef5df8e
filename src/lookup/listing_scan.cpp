#include "lookup/listing_scan.h"

#include "cli/run_state.h"
#include "lookup/directory_section.h"
#include "lookup/index_lookup.h"
#include "output/diagnostics.h"
#include "output/pager.h"

namespace orvdex {

namespace {

std::string_view columns(std::string_view text, std::size_t from, std::size_t width) {
    if (from >= text.size()) return {};
    return text.substr(from, width);
}

// The listing's own entry carries the date of the local copy.
void note_listing_date(std::string_view text) {
    if (text.find("_dir.lst") == std::string_view::npos) return;
    err_bytes("\n_dir.lst date\t");
    err_bytes(columns(text, kDateColumn, kDateWidth));
    err_bytes("\n");
}

void write_result(RunState& st, std::string_view name, std::string_view size_date) {
    StdoutWriter& out = st.out;
    const bool top = st.header_count == 0;
    if (st.show_short) {
        out_bytes(out, st.output_prefix);
        out_bytes(out, top ? std::string_view(".") : std::string_view(st.current_dir));
        out_bytes(out, st.separator);
        out_bytes(out, name);
        out_char(out, ' ');
        return;
    }
    out_bytes(out, "/pc/");
    if (!top) {
        out_bytes(out, st.current_dir);
        out_char(out, '/');
    }
    out_left(out, name, kNameWidth);
    out_char(out, ' ');
    out_right(out, size_date, kSizeDateWidth);
    out_char(out, '\n');
}

} // namespace

LineClass classify_line(std::string_view text, bool has_newline) {
    if (!text.empty() && text[0] == 't') return LineClass::total;
    if (text.empty() && has_newline) return LineClass::blank;
    if (text.size() >= 2 && text[0] == '.' && text[1] == '/') return LineClass::header;
    return LineClass::entry;
}

std::string_view header_path(std::string_view text) {
    std::string_view rest = text.substr(2);
    std::size_t colon = rest.find(':');
    return colon == std::string_view::npos ? rest : rest.substr(0, colon);
}

std::int64_t scan_listing(RunState& st) {
    TextLine line;
    int got;
    while ((got = next_line(st.listing, line)) > 0) {
        const std::string_view text = line.text;
        const LineClass cls = classify_line(text, line.has_newline);
        if (cls == LineClass::total) continue;
        if (cls == LineClass::blank && !st.directory_mode) continue;
        note_listing_date(text);
        if (cls == LineClass::header) {
            st.current_dir.assign(header_path(text));
            ++st.header_count;
        }
        if (st.directory_mode) {
            if (!copy_section_line(st, line, cls)) return st.match_count;
            if (st.out.failed) return -1;
            continue;
        }
        if (cls == LineClass::header) continue;
        const std::size_t name_column = st.header_count != 0 ? kNameColumn : kTopNameColumn;
        if (text.size() <= name_column) continue; // no name: outside the format
        const std::string_view name = text.substr(name_column);
        if (name.find(st.search) == std::string_view::npos) continue;
        ++st.match_count;
        std::string_view description;
        if (st.show_description && !st.show_short) {
            // A file missing from the INDEX means the two copies disagree: the run fails.
            if (find_description(st, name, description) <= 0) return -1;
        }
        write_result(st, name, columns(text, kSizeDateColumn, kSizeDateWidth));
        if (!st.show_short) count_search_lines(st, 1);
        if (st.show_description && !st.show_short) {
            out_bytes(st.out, description);
            out_bytes(st.out, "\n\n"); // the description's own newline, then an empty line
            count_search_lines(st, 2);
        }
        if (st.out.failed) return -1;
    }
    if (got < 0) return -1;
    if (st.show_short && st.match_count != 0) out_char(st.out, '\n');
    if (st.match_count == 0) {
        err_bytes(st.search);
        err_bytes(" not found\n");
    }
    return st.match_count;
}

} // namespace orvdex
