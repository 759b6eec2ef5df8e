// Where a run begins and ends: options, the argument rule, the mode, the result.
#pragma once

#include <cstdint>

namespace orvdex {

class LineSource;
struct LineSourceSetup;
struct ReaderTuning;

// The run's result: a count, or -1 for a failure, -h, or an -o search without a result.
std::int64_t run(int argc, char* argv[]);

// The same run with its files read as `tuning` says (tests, fuzzing).
std::int64_t run_with(const ReaderTuning& tuning, int argc, char* argv[]);

// Only the result's low 8 bits reach the caller: -1 gives 255, 300 gives 44.
int exit_status(std::int64_t result);

// Opens the file named by the environment variable `variable`; 0, or -1 after
// the message, or with the source failed, whose message the run gives at its end.
int open_data_file(const char* variable, LineSource& source, const LineSourceSetup& setup);

} // namespace orvdex
