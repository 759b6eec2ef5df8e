#include "lookup/listing_scan.h"

#include "cli/run_state.h"
#include "lookup/directory_section.h"
#include "lookup/index_lookup.h"
#include "lookup/result_batch.h"
#include "output/diagnostics.h"
#include "output/pager.h"
#include "text/text_rules.h"

#include <algorithm>
#include <cstring>

namespace orvdex {

namespace {

// The listing's own entry carries the date of the local copy.
void note_listing_date(std::string_view text) {
    if (text.find(kListingName) == std::string_view::npos) return;
    err_bytes("\n_dir.lst date\t");
    err_bytes(entry_field(text, kDateColumn, kDateWidth));
    err_bytes("\n");
}

// The columns of a default-form result line, its newline not counted.
std::size_t result_width(const RunState& st, std::string_view name, std::string_view size_date) {
    const bool top = st.header_count == 0;
    const std::size_t dir = top ? 0 : display_width(st.current_dir) + 1;
    return 4 + dir + std::max(display_width(name), kNameWidth) + 1 +
           std::max(display_width(size_date), kSizeDateWidth);
}

// Through the writer, for a result longer than an output block.
struct WriterSink {
    StdoutWriter& out;
    void text(std::string_view t) { out_bytes(out, t); }
    void blanks(std::size_t k) { out_fill(out, ' ', k); }
    void byte(char c) { out_char(out, c); }
};

template <typename Sink>
void form_whole(Sink& to, const RunState& st, std::string_view name, std::string_view size_date,
                const std::string_view* description) {
    const ResultStyle style{st.show_short, st.output_prefix, st.separator};
    form_result(to, style, st.header_count == 0, st.current_dir, name, size_date);
    if (description != nullptr) form_description(to, *description);
}

void write_result(RunState& st, std::string_view name, std::string_view size_date,
                  const std::string_view* description) {
    CountSink count;
    form_whole(count, st, name, size_date, description);
    if (char* at = out_reserve(st.out, count.n)) {
        BlockSink block{at};
        form_whole(block, st, name, size_date, description);
        out_commit(st.out, count.n);
        return;
    }
    WriterSink writer{st.out};
    form_whole(writer, st, name, size_date, description);
}

} // namespace

LineClass classify_line(std::string_view text, bool has_newline) {
    if (!text.empty() && text[0] == 't') return LineClass::total;
    if (text.empty() && has_newline) return LineClass::blank;
    if (text.size() >= 2 && text[0] == '.' && text[1] == '/') return LineClass::header;
    return LineClass::entry;
}

std::string_view header_path(std::string_view text, std::size_t colon) {
    // "./" comes before any colon: the path is what lies between.
    return text.substr(2, colon == std::string_view::npos ? colon : colon - 2);
}

std::string_view header_path(std::string_view text) {
    return header_path(text, text.find(':', 2));
}

std::string_view kept_header_path(const TextLine& line) {
    return line.kept_stop_known ? header_path(line.kept, line.kept_stop) : header_path(line.kept);
}

namespace {

enum class Step { next, stop, fail };

void enter_directory(RunState& st, std::string_view path) {
    st.current_dir.assign(path);
    ++st.header_count;
}

// One line of the listing, in every mode; `stop` ends the scan with match_count.
Step scan_line(RunState& st, const TextLine& line) {
    const std::string_view text = line.text;
    const LineClass cls = classify_line(text, line.has_newline);
    if (cls == LineClass::total) return Step::next;
    if (cls == LineClass::blank && !st.directory_mode) return Step::next;
    if (!line.looked || line.has_listing_name) note_listing_date(text);
    if (cls == LineClass::header) enter_directory(st, header_path(text));
    if (st.directory_mode) {
        if (!copy_section_line(st, line, cls)) return Step::stop;
        return st.out.failed ? Step::fail : Step::next;
    }
    if (cls == LineClass::header) return Step::next;
    const std::size_t name_column = st.header_count != 0 ? kNameColumn : kTopNameColumn;
    std::string_view name;
    if (!name_holds_word(line, name_column, st.search_filter.word, name)) return Step::next;
    ++st.match_count;
    std::string_view description;
    if (st.show_description && !st.show_short) {
        // A file missing from the INDEX means the two copies disagree: the run fails.
        if (find_description(st, name, description) != Lookup::found) return Step::fail;
    }
    const std::string_view size_date = entry_field(text, kSizeDateColumn, kSizeDateWidth);
    if (st.show_short) {
        write_result(st, name, size_date, nullptr);
        return st.out.failed ? Step::fail : Step::next;
    }
    // Widths matter only on a screen of known size. A match with its
    // description and the empty line after it stands on one page, whole.
    const bool screen = screen_known(st.screen);
    const std::size_t width = screen ? result_width(st, name, size_date) : 0;
    const std::int64_t below =
        st.show_description ? rows_taken(screen ? display_width(description) : 0, st.screen) + 1
                            : 0;
    make_room(st, width, below);
    write_result(st, name, size_date, st.show_description ? &description : nullptr);
    count_search_lines(st, width, below);
    return st.out.failed ? Step::fail : Step::next;
}

// Results a worker formatted, then the directory it ends in.
Step write_batch(RunState& st, const TextLine& batch) {
    if (!st.show_description || st.show_short) {
        out_bytes(st.out, batch.text);
        st.match_count += batch.batch_count;
    } else {
        std::string_view rest = batch.text, name, result;
        while (next_described(rest, name, result)) {
            ++st.match_count;
            std::string_view description;
            if (find_description(st, name, description) != Lookup::found) return Step::fail;
            out_bytes(st.out, result);
            WriterSink writer{st.out};
            form_description(writer, description);
            if (st.out.failed) return Step::fail;
        }
    }
    if (batch.has_mark) enter_directory(st, batch.mark);
    return st.out.failed ? Step::fail : Step::next;
}

std::int64_t finish_listing(RunState& st) {
    if (st.show_short && st.match_count != 0) out_char(st.out, '\n');
    if (st.match_count == 0) {
        err_bytes(st.search);
        err_bytes(" not found\n");
    }
    return st.match_count;
}

} // namespace

std::int64_t scan_listing(RunState& st) {
    // -d copies every line of its section, and an empty string matches every
    // entry. Otherwise a line that holds neither the string nor "_dir.lst"
    // matters only as a header, and of those only the last before a match.
    const LineFilter* filter =
        st.directory_mode || st.search.empty() ? nullptr : &st.listing_filter;
    // Where no result waits for a page, workers may format them.
    if (filter != nullptr && (st.show_short || !st.paging)) {
        const ResultStyle style{st.show_short, st.output_prefix, st.separator};
        make_listing_batcher(st.batcher, style, st.search_filter.word,
                             st.show_description && !st.show_short);
        text_reader_set_batcher(st.listing, &st.batcher.batcher);
    }
    TextLine line;
    ReadStatus got;
    while ((got = read_line(st.listing, filter, line)) == ReadStatus::line) {
        if (line.batch) {
            if (write_batch(st, line) == Step::fail) return -1;
            continue;
        }
        if (line.has_kept) enter_directory(st, kept_header_path(line));
        switch (scan_line(st, line)) {
        case Step::next: break;
        case Step::stop: return st.match_count;
        case Step::fail: return -1;
        }
    }
    if (got == ReadStatus::failed) return -1;
    return finish_listing(st);
}

} // namespace orvdex
