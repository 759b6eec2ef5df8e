// -d: one directory's section, exactly as the listing holds it.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

using e2e::entry;

// Goes to stderr, so the cases expect it in err; its date is that of the _dir.lst line in kTop.
const std::string kDateNotice = "\n_dir.lst date\tDec 21 04:01\n";

// Lines of basic.lst, as read: carriage returns dropped.
const std::string kEditors = entry("qedit21.zip", "  12345 Feb  6  2008") + "\n" +
                             entry("Zevo_Edit.zip", "    999 Mar  5 08:08") + "\n" +
                             entry("a_very_long_editor_name.zip", " 123456 Dec  9 03:32") + "\n" +
                             "drwxr-xr-x   1 orvel        512 Jan  1  1996 dos\n";
// Names in the top section stand two characters further right, after blanks or, for readme.1st,
// after QQ. -d keeps those characters, though -s shows the bare name.
const std::string kTop = entry("INDEX", "   2048 Dec 21 04:00", true) + "\n" +
                         entry("_dir.lst", "   4096 Dec 21 04:01", true) + "\n" +
                         "drwxr-xr-x   1 orvel        512 Jan  1  1996   editors\n" +
                         "-rw-r--r--   1 orvel         77 Feb 29  2000 QQreadme.1st\n";

TEST(DirectorySection, SectionsOfTheSampleListing) {
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
        int status;
    };
    // The status is the number of lines written, directories included, so kEditors gives 4; the
    // extra newline that -ds writes at the end is not counted. A word loses one "./", "/pc" or
    // "/pc/" in front and one "/" behind before it is compared, case and all: "/pc/editors/dos/"
    // becomes "editors/dos", but "editors//" still ends in a slash and matches no header.
    const std::vector<Case> cases = {
        {{"-d", "editors"}, kEditors, kDateNotice, 4},
        {{"-d", "."}, kTop, kDateNotice, 4},
        {{"-d", "/pc"}, kTop, kDateNotice, 4},
        {{"-d", "/pc/"}, kTop, kDateNotice, 4},
        // the last section, with no blank line after it, runs to the end of the file
        {{"-d", "editors/dos"},
         entry("zevo_edit.zip", "   5000 Apr  1  1999") + "\n",
         kDateNotice,
         1},
        {{"-ds", "editors/dos"},
         entry("zevo_edit.zip", "   5000 Apr  1  1999") + "\n\n",
         kDateNotice,
         1},
        {{"-d", "Editors"}, "", kDateNotice + "Editors not found\n", 0},
        // as results show it, or as a header has it
        {{"-d", "editors/"}, kEditors, kDateNotice, 4},
        {{"-d", "/pc/editors"}, kEditors, kDateNotice, 4},
        {{"-d", "/pc/editors/"}, kEditors, kDateNotice, 4},
        {{"-d", "./editors"}, kEditors, kDateNotice, 4},
        {{"-d", "./"}, kTop, kDateNotice, 4},
        {{"-d", "/pc/editors/dos/"},
         entry("zevo_edit.zip", "   5000 Apr  1  1999") + "\n",
         kDateNotice,
         1},
        // one of each taken off, no more; the notice keeps the word as typed
        {{"-d", "editors//"}, "", kDateNotice + "editors// not found\n", 0},
        {{"-d", "/pc/./editors"}, "", kDateNotice + "/pc/./editors not found\n", 0},
        {{"-d", "/"}, "", kDateNotice + "/ not found\n", 0},
    };
    for (const Case& c : cases) {
        e2e::Result r = e2e::run_with(c.args, e2e::fixture("basic.lst"));
        EXPECT_EQ(r, (e2e::Result{c.out, c.err, c.status})) << testing::PrintToString(c.args);
    }
}

TEST(DirectorySection, SectionBoundaries) {
    const std::string a = entry("a.zip"), b = entry("b.zip"), c = entry("c.zip");
    const std::string long_entry = entry(std::string(300, 'L'));
    // 45 characters stand before the name in an entry, as in the dos line of kEditors, so 82 more
    // make a line of exactly 127.
    const std::string exact_127 = entry(std::string(127 - 45, 'e'));
    struct Case {
        std::string name, listing, wanted, out, err;
        int status;
    };
    // Only a blank line or the end of the file closes a section. A header met before that is
    // dropped like a total line, neither written nor counted, so "a" runs on into b.zip and gives
    // 2. A section that exists but is empty gives 0 with nothing in err, where a missing one is
    // reported as not found. The header without a colon, which stops -l, is accepted here.
    const std::vector<Case> cases = {
        {"only a total line", "./a:\ntotal 0\n\n./b:\n" + b + "\n", "a", "", "", 0},
        {"no blank line before the next header",
         "./a:\n" + a + "\n./b:\n" + b + "\n\n./c:\n" + c + "\n", "a", a + "\n" + b + "\n", "", 2},
        {"header without a colon", "./nocolon\n" + a + "\n", "nocolon", a + "\n", "", 1},
        {"long lines are whole and end nothing",
         "./a:\n" + long_entry + "\n" + exact_127 + "\n" + c + "\n\n./b:\n" + b + "\n", "a",
         long_entry + "\n" + exact_127 + "\n" + c + "\n", "", 3},
        {"last line without a newline", "./a:\n" + a, "a", a, "", 1},
        {"the top section ends at the first blank line", "\n" + a + "\n", ".", "", "", 0},
        {"a total line within the section", "./a:\n" + a + "\ntotal 3\n" + b + "\n\n", "a",
         a + "\n" + b + "\n", "", 2},
    };
    e2e::TempDir dir;
    for (const Case& k : cases) {
        // The output must match byte for byte: a last line that lacks its newline in the listing
        // is written without one.
        e2e::Result r = e2e::run_with({"-d", k.wanted}, dir.write("lst", k.listing));
        EXPECT_EQ(r, (e2e::Result{k.out, k.err, k.status})) << k.name;
    }
}

TEST(DirectorySection, WithDescriptionsTheIndexIsOpenedButNotRead) {
    const std::string lst = e2e::fixture("basic.lst");
    // The missing variable is reported before any of the listing shows: there is no section and no
    // date notice.
    e2e::Result r = e2e::run_with({"-d", "-x", "editors"}, lst);
    EXPECT_EQ(r, (e2e::Result{"", "Environment variable ORVEL_IDX not defined\n", 255}));

    r = e2e::run_with({"-dx", "editors"}, lst, e2e::fixture("basic.idx"));
    // An INDEX that was read would add its own date line to err, as -x does in a search; only the
    // listing's notice is there.
    EXPECT_EQ(r, (e2e::Result{kEditors, kDateNotice, 4}));
}

} // namespace
