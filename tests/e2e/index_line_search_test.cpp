// -o: every INDEX line that holds the string, written exactly as read.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

TEST(IndexLineSearch, LinesThatHoldTheString) {
    struct Case {
        std::string word, out;
        int status;
    };
    const std::vector<Case> cases = {
        // found in a description only, and in a name
        {"qedit21",
         "qedit21.zip     Quick editor 2.1\n"
         "Zevo_Edit.zip   Zevo editor, successor of qedit21.zip\n",
         2},
        {"Zevo",
         "Zevo_Edit.zip   Zevo editor, successor of qedit21.zip\n"
         "zevo_edit.zip   Zevo editor for DOS\n",
         2},
        {"04:00", "Date:           Mon Dec 21 04:00:02 UTC 2026\n",
         1}, // the date line is a line too
    };
    for (const Case& c : cases) {
        // The listing is never opened: ORVEL_LST need not be defined, and -s, -x, -d change
        // nothing.
        for (const auto& opts :
             std::vector<std::vector<std::string>>{{"-o"}, {"-o", "-x", "-s", "-d"}}) {
            std::vector<std::string> args = opts;
            args.push_back(c.word);
            e2e::Result r = e2e::run_env(args, {{"ORVEL_IDX", e2e::fixture("basic.idx")}});
            EXPECT_EQ(r, (e2e::Result{c.out, "", c.status})) << c.word;
        }
    }
}

TEST(IndexLineSearch, NothingFoundIsASilentFailure) {
    e2e::Result r = e2e::run_env({"-o", "zzz"}, {{"ORVEL_IDX", e2e::fixture("basic.idx")}});
    EXPECT_EQ(r, (e2e::Result{"", "", 255}));

    r = e2e::run_env({"-o", "zzz"}, {{"ORVEL_LST", e2e::fixture("basic.lst")}});
    EXPECT_EQ(r.err, "Environment variable ORVEL_IDX not defined\n");
    EXPECT_EQ(r.status, 255);
}

TEST(IndexLineSearch, WholeLinesAsRead) {
    e2e::TempDir dir;
    std::string dos = e2e::read_file(e2e::fixture("basic.idx"));
    std::string as_read = dos;
    std::erase(as_read, '\r');
    // The empty string writes the whole INDEX, without its carriage returns.
    e2e::Result r = e2e::run_env({"-o", ""}, {{"ORVEL_IDX", e2e::fixture("basic.idx")}});
    EXPECT_EQ(r.out, as_read);
    EXPECT_EQ(r.status, 11);

    // A long line is tested and written whole; a last line without newline stays so.
    const std::string long_line = "big.zip         " + std::string(5000, 'd') + " needle";
    const std::string idx =
        dir.write("idx", "a               x\n" + long_line + "\nz needle at the end");
    r = e2e::run_env({"-o", "needle"}, {{"ORVEL_IDX", idx}});
    EXPECT_EQ(r.out, long_line + "\nz needle at the end");
    EXPECT_EQ(r.status, 2);
}

} // namespace
