// The command line: the argument rule, bad letters, usage and help, and the
// environment and file failures.
#include "harness.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using e2e::kBadOption;
using e2e::kIncorrect;
using e2e::usage;

// Compared byte for byte with standard error, the empty first line and the last newline included.
const std::string kHelp =
    "\n"
    "*************************************************************************\n"
    "orvdex reads the file orvel.example:/pc/_dir.lst, given by environment variable\n"
    "ORVEL_LST, and searches for a filename which contains a string given on\n"
    "the command line.\n"
    "Some of the options (-o and -x) also require the file orvel.example:/pc/INDEX,\n"
    "given by environment variable ORVEL_IDX.\n"
    "By default, output is of the form /pc/directory/filename  size  date<CR>.\n"
    "The switch -s produces output of the form directory filename ...,\n"
    "as is used by the script deridevi, for automated downloading.\n"
    "The switch -p does \"paging\" for a 25 line screen. Output can also\n"
    "be redirected to a file, or be piped to more, a lister, or any program\n"
    "which accepts input from stdin\n"
    "The switch -x appends a file description line, derived from INDEX.\n"
    "The switch -o prints *all* lines of INDEX which contain the search string.\n"
    "The search is case-sensitive. (Try \"Zevo\", \"zevo\", \"-s zevo\",\n"
    " \"-x zevo\", \"-o zevo\", \"-o Zevo\", etc.)\n"
    "The dates of the copies of _dir.lst and INDEX are printed to stderr,\n"
    "and the program exits if a file found in _dir.lst is not in INDEX,\n"
    "as might occur if the dates are different.\n"
    "*************************************************************************\n";

// The arguments and the whole of standard error; the output (empty) and the status (255) are the
// same for each case, so they are not stored.
struct Case {
    std::vector<std::string> args;
    std::string err;
};

// Letters are taken from left to right, and the first fault decides the message. The usage text
// depends on whether an -s came before that fault: "-sq" gives usage(""), while "-q -s" gives
// usage().
TEST(CommandLine, FaultsGiveTheirMessageAndTheUsageText) {
    // In {"-x", "--"} the options end with no word left to search for, which is as wrong as two
    // words. In {"-q", "-h"} the bad letter ends the run before the help is reached.
    const std::vector<Case> cases = {
        {{}, kIncorrect + usage()},
        {{"one", "two"}, kIncorrect + usage()},
        {{"name", "-x"}, kIncorrect + usage()}, // a word ends the options
        {{"-x", "--"}, kIncorrect + usage()},
        {{"-s"}, kIncorrect + usage("")}, // -s before the fault empties the prefix
        {{"-s", "a", "b"}, kIncorrect + usage("")},
        {{"-q"}, kBadOption + usage()},
        {{"-q", "-s", "name"}, kBadOption + usage()}, // -s never seen
        {{"-s", "-q", "name"}, kBadOption + usage("")},
        {{"-sq", "name"}, kBadOption + usage("")},
        {{"-:", "name"}, kBadOption + usage()},
        {{"-q", "-h"}, kBadOption + usage()},
    };
    for (const Case& c : cases) {
        // No environment at all: a faulty command line never reaches the files.
        e2e::Result r = e2e::run_env(c.args, {});
        EXPECT_EQ(r, (e2e::Result{"", c.err, 255})) << testing::PrintToString(c.args);
    }
}

TEST(CommandLine, HelpActsAtOnce) {
    // The help wins over what stands after it: the -q behind -h is never judged, nor are the two
    // words behind -xh counted.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-h"}, {"-h", "name"}, {"-h", "-q"}, {"-xh", "a", "b"}, {"-sh"}}) {
        // The empty environment shows that the help needs neither file.
        e2e::Result r = e2e::run_env(args, {});
        EXPECT_EQ(r, (e2e::Result{"", kHelp, 255})) << testing::PrintToString(args);
    }
    // Every line fits an 80-column screen.
    std::istringstream lines(kHelp);
    // getline drops the newline, so the 80 columns are counted without it.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
}

TEST(CommandLine, EnvironmentAndFileFailures) {
    const std::string lst = e2e::fixture("basic.lst");
    // env names the variables the run is given: one left out is "not defined", while one set to ""
    // is defined and fails later, as a file not found.
    struct EnvCase {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string err;
    };
    // Each row leaves one fault to be met first. /tmp exists but is a directory, and gets the
    // message of a missing file. The row with the nonexistent INDEX has a good listing, so that
    // the run gets as far as the INDEX; the avx9 row has two files that exist, so only the width
    // can fail.
    const std::vector<EnvCase> cases = {
        {{"edit"}, {}, "Environment variable ORVEL_LST not defined\n"},
        {{"edit"},
         {{"ORVEL_LST", "/nonexistent/_dir.lst"}},
         "File pointed to by ORVEL_LST not found\n"},
        {{"edit"}, {{"ORVEL_LST", ""}}, "File pointed to by ORVEL_LST not found\n"},
        {{"edit"}, {{"ORVEL_LST", "/tmp"}}, "File pointed to by ORVEL_LST not found\n"},
        // -x needs the INDEX even in the short form.
        {{"-s", "-x", "edit"},
         {{"ORVEL_LST", lst}},
         "Environment variable ORVEL_IDX not defined\n"},
        {{"-x", "-s", "edit"},
         {{"ORVEL_LST", lst}, {"ORVEL_IDX", "/nonexistent/INDEX"}},
         "File pointed to by ORVEL_IDX not found\n"},
        // The listing is opened before the INDEX.
        {{"-sx", "edit"}, {{"ORVEL_IDX", lst}}, "Environment variable ORVEL_LST not defined\n"},
        // The tests' switch of vector width, set to one that does not exist.
        {{"edit"},
         {{"ORVEL_LST", lst}, {"ORVEL_IDX", lst}, {"ORVDEX_FORCE_WIDTH", "avx9"}},
         "orvdex: ORVDEX_FORCE_WIDTH=avx9: no such width on this machine\n"},
    };
    for (const EnvCase& c : cases) {
        e2e::Result r = e2e::run_env(c.args, c.env);
        EXPECT_EQ(r, (e2e::Result{"", c.err, 255})) << testing::PrintToString(c.args);
    }
}

// After either word, "-x" is the string to search for. Taken as a switch it would leave no word,
// and the run would end with the usage text and 255.
TEST(CommandLine, DoubleDashAndALoneDashEndTheOptions) {
    e2e::TempDir dir;
    // One directory with one entry, whose name holds "-x" and itself starts with a dash.
    const std::string lst = dir.write("lst", "./d:\n" + e2e::entry("-x-files.zip") + "\n");
    // The plain form of a result, without the description line that the switch -x would append.
    const std::string hit = e2e::hit("d/", "-x-files.zip");
    for (const auto& args : std::vector<std::vector<std::string>>{{"--", "-x"}, {"-", "-x"}}) {
        e2e::Result r = e2e::run_with(args, lst);
        // The status is the number of names found, here 1.
        EXPECT_EQ(r, (e2e::Result{hit, "", 1}));
    }
}

} // namespace
