// -l: every directory of the listing, "." first, in rows of five.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

// Gives a name as -l prints it: blanks up to 14 characters, then one more. The size check keeps
// the unsigned subtraction from wrapping on longer names.
std::string pad(const std::string& name) {
    return name + std::string(name.size() < 14 ? 14 - name.size() : 0, ' ') + " ";
}

// Builds a listing with one entry at the top, then a blank line, a "./path:" header, a total line
// and one file for each path, so only the headers differ between cases.
std::string headers(const std::vector<std::string>& paths) {
    std::string text = e2e::entry("top", e2e::kSizeDate, true) + "\n";
    for (const auto& p : paths)
        text += "\n./" + p + ":\ntotal 1\n" + e2e::entry("f") + "\n";
    return text;
}

TEST(DirectoryList, RowsOfFive) {
    struct Case {
        std::string name;
        std::vector<std::string> paths;
        std::string out;
        int status;
    };
    // The status counts the directories with "." among them: four headers give 5. The fifth name
    // ends its row with a newline and the end of the list writes another, hence "\n\n"; with five
    // headers that last newline closes the row holding "e".
    const std::vector<Case> cases = {
        {"no headers", {}, pad(".") + "\n", 1},
        // a full last row leaves an empty line
        {"four headers",
         {"a", "b", "c", "d"},
         pad(".") + pad("a") + pad("b") + pad("c") + pad("d") + "\n\n",
         5},
        {"five headers",
         {"a", "b", "c", "d", "e"},
         pad(".") + pad("a") + pad("b") + pad("c") + pad("d") + "\n" + pad("e") + "\n",
         6},
        // 14 characters pad to 15; 15 and more get one blank, never running into the next
        {"long names",
         {"fourteen_chars", "fifteen_chars_x", "a/much/longer/directory/name"},
         pad(".") + "fourteen_chars fifteen_chars_x a/much/longer/directory/name \n",
         4},
    };
    e2e::TempDir dir;
    for (const Case& c : cases) {
        e2e::Result r = e2e::run_with({"-l"}, dir.write("lst", headers(c.paths)));
        EXPECT_EQ(r, (e2e::Result{c.out, "", c.status})) << c.name;
    }
}

TEST(DirectoryList, ActsAtOnceAndIgnoresTheRest) {
    e2e::TempDir dir;
    const std::string lst = dir.write("lst", headers({"a", "b"}));
    const std::string out = pad(".") + pad("a") + pad("b") + "\n";
    // No INDEX is given, yet -lx and -xl succeed, where -d with -x fails for want of ORVEL_IDX.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-l"}, {"-l", "word", "more"}, {"-lx"}, {"-lq"}, {"-xl"}, {"-p", "-l"}, {"-sl"}}) {
        e2e::Result r = e2e::run_with(args, lst);
        EXPECT_EQ(r, (e2e::Result{out, "", 3})) << testing::PrintToString(args);
    }
}

TEST(DirectoryList, Failures) {
    e2e::TempDir dir;
    // A header without ':' stops the list; what was written stays, with no closing newline.
    e2e::Result r = e2e::run_with({"-l"}, dir.write("lst", "./a:\n./b\n./c:\n"));
    EXPECT_EQ(r, (e2e::Result{pad(".") + pad("a"), "Not a directory\n", 255}));

    // With no listing named, not even "." is written, unlike the failure above, which comes after
    // output has begun.
    r = e2e::run_env({"-l"}, {});
    EXPECT_EQ(r, (e2e::Result{"", "Environment variable ORVEL_LST not defined\n", 255}));
}

TEST(DirectoryList, SampleListing) {
    e2e::Result r = e2e::run_with({"-l"}, e2e::fixture("basic.lst"));
    EXPECT_EQ(r.out, pad(".") + pad("editors") + pad("editors/dos") + "\n");
    EXPECT_EQ(r.err, ""); // no date notice
    EXPECT_EQ(r.status, 3);
}

} // namespace
