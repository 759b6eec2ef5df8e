#include "cli/run_driver.h"

#include "cli/run_state.h"
#include "cli/usage_text.h"
#include "lookup/directory_completion.h"
#include "lookup/directory_list.h"
#include "lookup/directory_section.h"
#include "lookup/index_line_search.h"
#include "lookup/listing_format.h"
#include "lookup/listing_scan.h"
#include "output/diagnostics.h"
#include "output/pager.h"
#include "platform/process.h"
#include "platform/streams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace orvdex {

namespace {

constexpr const char* kOptionLetters = "sdlxpoh";

// The run's standard output, for the one failure that can strike anywhere.
StdoutWriter* g_out = nullptr;

// Memory ran out: the results written so far stay written, as after any
// other failure, and the run ends at once rather than aborting.
void out_of_memory() {
    if (g_out != nullptr) out_flush(*g_out);
    err_printf("orvdex: out of memory\n");
    std::_Exit(255);
}

std::int64_t run_mode(RunState& st, const ReaderTuning& read_as, int argc, char* argv[]) {
    int c;
    while ((c = next_option(st.options, argc, argv, kOptionLetters)) != -1) {
        switch (c) {
        case 'd': st.directory_mode = true; break;
        case 'h': print_help(); return -1;
        case 'l': {
            LineSourceSetup every_line;
            every_line.tuning = read_as;
            if (open_data_file("ORVEL_LST", st.listing, every_line) < 0) return -1;
            return list_directories(st);
        }
        case 'o': st.index_search = true; break;
        case 'p': st.paging = true; break;
        case 's':
            st.separator = " ";
            st.output_prefix = "";
            st.show_short = true;
            break;
        case 'x': st.show_description = true; break;
        default: return print_usage(st);
        }
    }
    if (st.options.option_index != argc - 1) {
        err_printf("%s: %s\n", "Incorrect command line", "Invalid argument");
        return print_usage(st);
    }
    st.search = argv[argc - 1];
    st.pager.start(st.out, st.paging);
    st.word = prepare_word(st.search);
    if (st.index_search) {
        if (open_data_file("ORVEL_IDX", st.index, index_line_setup(st, read_as)) < 0) return -1;
        if (st.paging) st.pager.choose_input(-1, st.index.fd());
        return search_index_lines(st);
    }
    const bool reads_index = st.show_description && !st.show_short && !st.directory_mode;
    // The listing and the INDEX take turns: a lookup waits for the INDEX, and
    // the listing for the lookup. Each has every worker (two at the least, or
    // neither would read in sections).
    ReaderTuning tuning = read_as;
    if (reads_index && tuning.threads == 0) tuning.threads = std::max(2u, section_workers(read_as));
    if (open_data_file("ORVEL_LST", st.listing, listing_setup(st, tuning)) < 0) return -1;
    st.current_dir.assign(1, '.');
    if (st.directory_mode) st.wanted_dir = wanted_section(st.search, st.wanted_top);
    // Opened even when -s or -d will not read it.
    if (st.show_description &&
        open_data_file("ORVEL_IDX", st.index, description_setup(st, tuning)) < 0)
        return -1;
    if (st.paging) st.pager.choose_input(st.listing.fd(), reads_index ? st.index.fd() : -1);
    return scan_listing(st);
}

} // namespace

int exit_status(std::int64_t result) {
    return static_cast<int>(result & 0xFF);
}

int open_data_file(const char* variable, LineSource& source, const LineSourceSetup& setup) {
    const char* path = environment_value(variable);
    if (path == nullptr) {
        err_printf("Environment variable %s not defined\n", variable);
        return -1;
    }
    if (!source.open(path, setup)) {
        err_printf("File pointed to by %s not found\n", variable);
        return -1;
    }
    // A copy already known not to be read (the run says why at its end)
    // fails here, before the mode writes anything.
    return source.failed() ? -1 : 0;
}

std::int64_t run(int argc, char* argv[]) {
    // Before anything is allocated: memory running out is one message and 255.
    std::set_new_handler(out_of_memory);
    return run_with(ReaderTuning{}, argc, utf8_arguments(argc, argv));
}

std::int64_t run_with(const ReaderTuning& tuning, int argc, char* argv[]) {
    const std::new_handler previous = std::set_new_handler(out_of_memory);
    RunState st;
    hold_standard_streams();
    writer_init(st.out);
    g_out = &st.out;
    std::int64_t result = -1;
    bool completion = false;
    if (select_filter_width()) {
        // A shell's completion file asking, which answers on its own.
        result = answer_completion(tuning, argc, argv, st.out, completion);
        if (completion) {
            std::set_new_handler(previous);
            g_out = nullptr;
            return result;
        }
        result = run_mode(st, tuning, argc, argv);
    } else
        err_printf("orvdex: ORVDEX_FORCE_WIDTH=%s: no such width on this machine\n",
                   environment_value("ORVDEX_FORCE_WIDTH"));
    // A compressed copy is whole only if all of it passes its checks, even
    // where the run stopped early: asked before anything is said of its text,
    // and after any run that did not fail with a message of its own (-o
    // without a result ends silently).
    const bool read_failed = st.listing.failed() || st.index.failed();
    if (!read_failed && (result >= 0 || !st.text_notice.empty() || st.index_search) &&
        !(st.listing.check_rest() && st.index.check_rest()))
        result = -1;
    // One message where the run stops: a file that could not be read, or else
    // what the run found of the text.
    bool reported = false;
    for (const LineSource* source : {&st.listing, &st.index}) {
        if (!source->failed() || reported) continue;
        report_read_failure(source->path(), source->failure());
        reported = true;
    }
    if (!reported) err_bytes(st.text_notice);
    out_flush(st.out);
    if (st.out.failed) {
        err_printf("orvdex: write error on standard output: %s\n", std::strerror(st.out.error));
        result = -1;
    }
    std::set_new_handler(previous);
    g_out = nullptr;
    return result;
}

} // namespace orvdex
