// Shared by the fuzz targets: the in-process run of the tests, and input splitting.
#pragma once

#include "support/in_process_run.h"

#include <string_view>

namespace fuzz {

using in_process::MemFile;
using in_process::Outcome;
using in_process::run;

// Every way of reading, with sections of a size the input picks: false when
// one answers otherwise than the plain one.
inline bool same_every_way(const std::vector<std::string>& words, std::size_t section) {
    const std::vector<in_process::Reading> ways = in_process::every_reading({section});
    const Outcome plain = run(words, ways[0].tuning);
    for (std::size_t i = 1; i < ways.size(); ++i)
        if (!(run(words, ways[i].tuning) == plain)) return false;
    return true;
}

// The same files read as a pipe is, in order, answer the same: a zip is
// taken whole and read as the file is; only a stream decoder's library may
// tell a damaged copy's fault otherwise when its bytes come in other pieces.
inline bool same_through_a_pipe(const std::vector<std::string>& words) {
    orvdex::ReaderTuning pipe;
    pipe.as_pipe = true;
    const Outcome file = run(words, orvdex::ReaderTuning{});
    const Outcome piped = run(words, pipe);
    const auto damaged = [](const Outcome& o) {
        return o.result < 0 && o.err.find("compressed data damaged") != std::string::npos;
    };
    return (damaged(file) && damaged(piped)) || file == piped;
}

// Splits off the text up to the next newline.
inline std::string_view take_line(std::string_view& data) {
    std::size_t nl = data.find('\n');
    std::string_view line = data.substr(0, nl);
    data = nl == std::string_view::npos ? std::string_view() : data.substr(nl + 1);
    return line;
}

} // namespace fuzz
