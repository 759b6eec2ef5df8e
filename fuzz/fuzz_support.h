// Shared by the fuzz targets: the in-process run of the tests, and input splitting.
#pragma once

#include "support/in_process_run.h"

#include <string_view>

namespace fuzz {

using in_process::MemFile;
using in_process::Outcome;
using in_process::run;

// The plain reading, the default one, every stretch line by line, and sections
// of a size the input picks, on workers and by the reader alone in small
// chunks: false when they answer differently.
inline bool same_every_way(const std::vector<std::string>& words, std::size_t section) {
    const Outcome plain = run(words, in_process::plain_reading());
    return plain == run(words, orvdex::ReaderTuning{}) &&
           plain == run(words, in_process::line_by_line()) &&
           plain == run(words, in_process::tiny_sections(section)) &&
           plain == run(words, in_process::tiny_chunks(section)) &&
           plain == run(words, in_process::tiny_chunks(section, 3));
}

// Splits off the text up to the next newline.
inline std::string_view take_line(std::string_view& data) {
    std::size_t nl = data.find('\n');
    std::string_view line = data.substr(0, nl);
    data = nl == std::string_view::npos ? std::string_view() : data.substr(nl + 1);
    return line;
}

} // namespace fuzz
