// Runs the built orvdex binary with a chosen environment and standard streams.
#pragma once

#include "support/listing_lines.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

// data: standard input reads `input` from a file; pipe: from a pipe, written
// by another process, where nothing can be read twice or at an offset.
enum class Stdin { data, pipe, closed };
enum class Stdout { capture, full, closed };

struct Invocation {
    std::vector<std::string> args;
    std::map<std::string, std::string> env; // the whole environment of the run
    std::string input;                      // standard input, when Stdin::data
    Stdin stdin_kind = Stdin::data;
    Stdout stdout_kind = Stdout::capture;
    bool new_session = false; // run without a controlling terminal
    long memory_kib = 0;      // a limit on its address space, when not 0
    long file_kib = 0;        // a limit on the size of a file it writes, when not 0
};

// The build under test is the Windows one (ORVDEX_TEST_SYSTEM=windows, the
// .exe run under wine): among the compressed formats it reads gzip alone, it
// has no /dev/stdin, and its command line stops at 32,767 characters.
bool windows_build();
// Tells, in the test's output, that a part of it does not apply to the build
// under test, and why.
void skip_part(const std::string& why);
// Whether the build under test reads copies of this kind ("gz", "bz2", ...),
// and what it says of one it does not read.
bool reads_kind(const std::string& kind);
// A word of `wanted` characters, or on Windows the longest its command line
// takes whole (what is past the limit never reaches the program).
std::string long_word(std::size_t wanted, char c);
std::string refusal(const std::string& kind);
struct Result;
Result refused(const std::string& path, const std::string& kind);

// Whether the binary runs as built: not under a sanitizer's runtime or a
// wrapper, whose own memory a limit on the address space would take.
bool runs_bare();
// Whether a limit on a process's address space holds here.
bool address_space_limits_apply();

struct Result {
    std::string out;
    std::string err;
    int status = -1; // exit status, or -1 if the process did not exit normally
    bool operator==(const Result&) const = default;
};
// Lets a failed comparison show all three streams, escaped.
void PrintTo(const Result& r, std::ostream* os);
// Whether the system's loader, not orvdex, failed to start the run: under a
// low limit on memory, before main (the libraries, a 32-bit thread's TLS).
bool loader_failed(const Result& r);

Result run(const Invocation& inv);
// In a child process: becomes orvdex with these words and this environment
// (through the wrapper the test run names, if any).
[[noreturn]] void exec_orvdex(std::vector<std::string> args, std::vector<std::string> env);
Result run_env(const std::vector<std::string>& args, const std::map<std::string, std::string>& env);

// Runs with ORVEL_LST (and ORVEL_IDX when given) naming these files.
Result run_with(const std::vector<std::string>& args, const std::string& listing,
                const std::string& index = "");

// A run whose listing is `content`, read through a pipe as /dev/stdin.
Result through_pipe(const std::vector<std::string>& args, const std::string& content);
// Copies through a pipe are read as /dev/stdin, which Windows has no name for.
bool pipe_applies();
// What a run on a copy at `path` gives from the file, and through a pipe the
// same, the file's name aside.
void expect_both_ways(const std::vector<std::string>& args, const std::string& path,
                      const std::string& bytes, const Result& want, const std::string& what);

std::string fixture(const std::string& name);
std::string example(const std::string& name);
std::string read_file(const std::string& path);

// A directory of files made by one test, removed with it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string write(const std::string& name, const std::string& content);
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// An entry line in the listing's fixed columns, and a default-form result.
using listing_lines::entry;
using listing_lines::hit;
using listing_lines::kSizeDate;

// The usage text with the given output prefix.
std::string usage(const std::string& prefix = "/pc");
extern const char* const kIncorrect;
extern const char* const kBadOption;

} // namespace e2e
