// The one run-wide record: every mode reads and writes its fields directly.
#pragma once

#include "cli/option_parser.h"
#include "lookup/listing_format.h"
#include "output/pager.h"
#include "output/stdout_writer.h"
#include "text/line_source.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvdex {

struct RunState {
    std::string_view search; // the one word after the options (a directory name with -d)
    bool show_short = false;
    bool show_description = false;
    bool directory_mode = false;
    bool index_search = false;
    bool paging = false;
    std::string_view output_prefix = kArchiveRoot;
    std::string_view separator = "/";
    std::int64_t match_count = 0; // wide on purpose: only the exit status keeps 8 bits
    Pager pager;                  // -p's count and prompt, started once the options are read

    LineSource listing;
    LineSource index;
    OptionParser options;
    StdoutWriter out;

    // Listing scan.
    std::string current_dir; // reused, so a header costs no allocation once it has grown
    // 0 in the top section. Past it, not every header is counted: the headers
    // passed over between two lines the scan looks at count as one.
    std::int64_t header_count = 0;
    bool in_target = false;
    // -d: the section wanted, from `search` as typed (which the notices keep).
    std::string_view wanted_dir;
    bool wanted_top = false;

    // INDEX lookup: lines read by every lookup of the run, for the date check.
    // Past four the count no longer matters.
    std::int64_t index_lines_examined = 0;

    // What the run has to say of the text it read: that it is wrong ("Not a
    // directory", a file not in the INDEX) or holds nothing of the word. Said
    // at the run's end, and only when every compressed copy read passes its
    // checks: a damaged copy's fault is then the one message.
    std::string text_notice;

    // The search string, prepared once for the many searches of it.
    SearchWord word;
};

} // namespace orvdex
