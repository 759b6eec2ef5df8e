#include "lookup/listing_scan.h"

#include "cli/run_state.h"
#include "lookup/directory_section.h"
#include "lookup/index_format.h"
#include "lookup/index_lookup.h"
#include "lookup/listing_format.h"
#include "lookup/result_batch.h"
#include "output/diagnostics.h"
#include "output/pager.h"

namespace orvdex {

namespace {

ResultStyle style_of(const RunState& st) {
    return ResultStyle{st.show_short, st.output_prefix, st.separator};
}

// The listing's own entry carries the date of the local copy.
void note_listing_date(std::string_view text, LineClass cls) {
    err_bytes("\n_dir.lst date\t");
    err_bytes(listing_date(text, cls));
    err_bytes("\n");
}

// Through the writer, for a result longer than an output block.
struct WriterSink {
    StdoutWriter& out;
    void text(std::string_view t) { out_bytes(out, t); }
    void blanks(std::size_t k) { out_fill(out, ' ', k); }
    void byte(char c) { out_char(out, c); }
};

template <typename Sink>
void form_whole(Sink& to, const RunState& st, const Entry& entry,
                const std::string_view* description) {
    form_result(to, style_of(st), st.header_count == 0, st.current_dir, entry);
    if (description != nullptr) form_description(to, *description);
}

void write_result(RunState& st, const Entry& entry, const std::string_view* description) {
    CountSink count;
    form_whole(count, st, entry, description);
    if (char* at = out_reserve(st.out, count.n)) {
        BlockSink block{at};
        form_whole(block, st, entry, description);
        out_commit(st.out, count.n);
        return;
    }
    WriterSink writer{st.out};
    form_whole(writer, st, entry, description);
}

// The columns a default-form result line takes on the screen.
std::size_t result_width(const RunState& st, const Entry& entry) {
    ColumnSink columns;
    form_result(columns, style_of(st), st.header_count == 0, st.current_dir, entry);
    return columns.width;
}

enum class Step { next, stop, fail };

void enter_directory(RunState& st, std::string_view path) {
    st.current_dir.assign(path);
    ++st.header_count;
}

// A match of the file search, written in its form (under -x with its
// description, after the lookup that may end the run).
Step write_match(RunState& st, const Entry& entry) {
    ++st.match_count;
    std::string_view description;
    if (st.show_description && !st.show_short) {
        // A file missing from the INDEX means the two copies disagree: the run fails.
        if (find_description(st, entry.name, description) != Lookup::found) return Step::fail;
    }
    if (st.show_short) {
        write_result(st, entry, nullptr);
        return st.out.failed ? Step::fail : Step::next;
    }
    // Widths matter only on a screen of known size, measured again after a
    // prompt, which reads the size again. A match with its description and
    // the empty line after it stands on one page, whole.
    std::size_t width = 0;
    std::int64_t below = 0;
    auto measure = [&] {
        const Screen& on = st.pager.screen();
        const bool screen = screen_known(on);
        width = screen ? result_width(st, entry) : 0;
        below =
            st.show_description ? rows_taken(screen ? display_width(description) : 0, on) + 1 : 0;
    };
    measure();
    if (st.pager.make_room(width, below)) measure();
    write_result(st, entry, st.show_description ? &description : nullptr);
    st.pager.count_search_lines(width, below);
    return st.out.failed ? Step::fail : Step::next;
}

// One line's steps on the scan's thread, in every mode; `stop` ends the scan
// with match_count.
struct ScanSteps {
    using Result = Step;
    RunState& st;
    Step passed() { return Step::next; }
    bool notice(std::string_view text, LineClass cls, Step&) {
        note_listing_date(text, cls);
        return false;
    }
    void header(const Header& h) { enter_directory(st, h.path); }
    Step section_line(const TextLine& line, LineClass cls) {
        if (!copy_section_line(st, line, cls)) return Step::stop;
        return st.out.failed ? Step::fail : Step::next;
    }
    Step entry(const TextLine& line) {
        Entry entry;
        if (!entry_holds_word(line, st.header_count == 0, st.word, entry)) return Step::next;
        return write_match(st, entry);
    }
};

Step scan_line(RunState& st, const TextLine& line) {
    ScanSteps steps{st};
    return take_steps(steps, line, st.directory_mode);
}

// Results a worker formatted.
Step write_batch(RunState& st, const LineBatch& batch) {
    if (!st.show_description || st.show_short) {
        out_bytes(st.out, batch.bytes);
        st.match_count += batch.count;
        return st.out.failed ? Step::fail : Step::next;
    }
    std::string_view rest = batch.bytes, name, result;
    while (next_described(rest, name, result)) {
        ++st.match_count;
        std::string_view description;
        if (find_description(st, name, description) != Lookup::found) return Step::fail;
        out_bytes(st.out, result);
        WriterSink writer{st.out};
        form_description(writer, description);
        if (st.out.failed) return Step::fail;
    }
    return Step::next;
}

std::int64_t finish_listing(RunState& st) {
    if (st.show_short && st.match_count != 0) out_char(st.out, '\n');
    if (st.match_count == 0) st.text_notice.assign(st.search).append(" not found\n");
    return st.match_count;
}

} // namespace

LineSourceSetup listing_setup(RunState& st, const ReaderTuning& tuning) {
    LineSourceSetup setup;
    setup.tuning = tuning;
    // -d copies every line of its section, and an empty string matches every
    // entry. Otherwise a line that holds neither the string nor the listing's
    // name matters only as a header, and of those only the last before a match.
    if (st.directory_mode || st.search.empty()) return setup;
    setup.filter = listing_filter(st.search);
    // Where no result waits for a page, workers may format them.
    if (st.show_short || !st.paging)
        setup.batcher = listing_batcher(
            ListingBatch{style_of(st), st.word, st.show_description && !st.show_short});
    return setup;
}

LineSourceSetup description_setup(const RunState& st, const ReaderTuning& tuning) {
    // Past the date lines, only a line that holds the name, and so the
    // search string, can be a match's line.
    LineSourceSetup setup;
    setup.tuning = tuning;
    setup.filter = make_line_filter(st.search);
    setup.every_first = kDateLines;
    return setup;
}

std::int64_t scan_listing(RunState& st) {
    TextItem item;
    ReadStatus got;
    while ((got = st.listing.next(item)) == ReadStatus::item) {
        Step step = Step::next;
        switch (item.kind) {
        case ItemKind::kept: enter_directory(st, header_of(item.kept).path); break;
        case ItemKind::batch: step = write_batch(st, item.batch); break;
        case ItemKind::line: step = scan_line(st, item.line); break;
        }
        if (step == Step::stop) return st.match_count;
        if (step == Step::fail) return -1;
    }
    if (got == ReadStatus::failed) return -1;
    return finish_listing(st);
}

} // namespace orvdex
