// Compressed copies of the listing and the INDEX: known by their first bytes,
// read as the text they hold; a damaged one is a failure.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

std::string packed(const std::string& name) {
    return e2e::fixture("packed/" + name);
}

TEST(Compressed, EachKindAnswersAsTheText) {
    const std::string lst = e2e::fixture("basic.lst"), idx = e2e::fixture("basic.idx");
    const std::vector<std::vector<std::string>> runs = {
        {"-x", "edit"}, {"-s", ""}, {"-d", "editors"}, {"-l"}, {"-op", "e"}};
    for (const std::string kind : {"gz", "bz2", "xz", "zst", "Z", "zip"}) {
        for (const auto& args : runs) {
            EXPECT_EQ(e2e::run_with(args, packed("basic.lst." + kind), packed("basic.idx." + kind)),
                      e2e::run_with(args, lst, idx))
                << kind << " " << testing::PrintToString(args);
        }
    }
}

TEST(Compressed, KnownByContentNotByName) {
    e2e::TempDir dir;
    const std::string gz = e2e::read_file(packed("basic.lst.gz"));
    const std::string text = e2e::run_with({"edit"}, e2e::fixture("basic.lst")).out;
    EXPECT_EQ(e2e::run_with({"edit"}, dir.write("_dir.lst", gz)).out, text);
    // Through a pipe, where nothing can be read twice.
    e2e::Invocation inv;
    inv.args = {"edit"};
    inv.env = {{"ORVEL_LST", "/dev/stdin"}};
    inv.input = gz;
    EXPECT_EQ(e2e::run(inv).out, text);
    // A text file is text, whatever its name.
    const std::string lst = dir.write("listing.gz", e2e::read_file(e2e::fixture("basic.lst")));
    EXPECT_EQ(e2e::run_with({"edit"}, lst).out, text);
}

TEST(Compressed, ADamagedCopyIsAFailure) {
    const std::string notice = "\n_dir.lst date\tDec 21 04:01\n";
    struct Case {
        std::string name, file, err;
    };
    const std::vector<Case> cases = {
        // The check at the end of the data fails after its lines were read.
        {"a changed byte", "damaged.gz",
         notice + "orvdex: " + packed("damaged.gz") +
             ": compressed data damaged or cut short (incorrect data check)\n"},
        {"cut short", "cut.xz",
         "orvdex: " + packed("cut.xz") +
             ": compressed data damaged or cut short (Lzma library error:  No progress is "
             "possible)\n"},
        {"a zip of two files", "two.zip",
         "orvdex: " + packed("two.zip") + ": a zip archive that holds more than one file\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(e2e::run_with({"nothing"}, packed(c.file)), (e2e::Result{"", c.err, 255}))
            << c.name;
    // In the INDEX: the lines found before stay written.
    e2e::Result r = e2e::run_with({"-x", "edit"}, e2e::fixture("basic.lst"), packed("two.zip"));
    EXPECT_EQ(r, (e2e::Result{"",
                              notice + "orvdex: " + packed("two.zip") +
                                  ": a zip archive that holds more than one file\n",
                              255}));
}

} // namespace
