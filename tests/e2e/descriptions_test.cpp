// -x: each match followed by its description, read forward through the INDEX.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

using e2e::entry;
using e2e::hit;

const std::string kDateNotice = "\n_dir.lst date\tDec 21 04:01\n";
const std::string kIndexDate = "INDEX date\tMon Dec 21 04:00:02 UTC 2026\n\n";

TEST(Descriptions, EachMatchIsFollowedByItsDescription) {
    e2e::Result r =
        e2e::run_with({"-x", "edit"}, e2e::fixture("basic.lst"), e2e::fixture("basic.idx"));
    EXPECT_EQ(r,
              (e2e::Result{hit("", "editors", "    512 Jan  1  1996") + "Directory of editors\n\n" +
                               hit("editors/", "qedit21.zip", "  12345 Feb  6  2008") +
                               "Quick editor 2.1\n\n" +
                               "/pc/editors/a_very_long_editor_name.zip  123456 Dec  9 03:32\n" +
                               "A long name\n\n" + // after a long name and its blank
                               hit("editors/dos/", "zevo_edit.zip", "   5000 Apr  1  1999") +
                               "Zevo editor for DOS\n\n",
                           kDateNotice + kIndexDate, 4}));
}

TEST(Descriptions, ShortFormReadsNoIndexAndNoMatchReadsNone) {
    const std::string lst = e2e::fixture("basic.lst"), idx = e2e::fixture("basic.idx");
    e2e::Result r = e2e::run_with({"-s", "-x", "qedit"}, lst, idx);
    EXPECT_EQ(r, (e2e::Result{"editors qedit21.zip \n", kDateNotice, 1}));

    r = e2e::run_with({"-x", "nothing"}, lst, idx);
    EXPECT_EQ(r, (e2e::Result{"", kDateNotice + "nothing not found\n", 0}));
}

// A listing of the given names in one directory, searched with -x for "f".
e2e::Result lookup(const std::vector<std::string>& names, const std::string& index) {
    e2e::TempDir dir;
    std::string lst = "./d:\n";
    for (const auto& n : names)
        lst += entry(n) + "\n";
    return e2e::run_with({"-x", "f"}, dir.write("lst", lst), dir.write("idx", index));
}

TEST(Descriptions, TheDateAmongTheFirstFourLines) {
    struct Case {
        std::string name, index, err;
    };
    const std::string files = "f1              one\nf2              two\n";
    const std::vector<Case> cases = {
        {"date on line 1", "Date:           12:00:00\n" + files, "INDEX date\t12:00:00\n\n"},
        // line 3 holds colons too, but the search for the date stopped at line 2
        {"date on line 2, colons on line 3", "head\nDate:           12:00:00\nx:y:z\n" + files,
         "INDEX date\t12:00:00\n\n"},
        {"date on line 4", "a\nb\nc\nDate:           1:2\n" + files, "INDEX date\t1:2\n\n"},
        // a date line shorter than its column has an empty date
        {"short date line", "a:b:c\n" + files, "INDEX date\t\n\n"},
        {"one colon is no date, line 5 is too late",
         "a: b\nc\nd: e\nf\nDate:           1:2\n" + files, "INDEX date\tnot found\n"},
        // the four lines may be read by different lookups; the notice is still written once
        {"fourth line read by the second lookup",
         "x\nf1              one\ny\nf2              two\n", "INDEX date\tnot found\n"},
        // fewer than four lines read: nothing to say about the date
        {"only two lines read", files, ""},
    };
    for (const Case& c : cases) {
        e2e::Result r = lookup({"f1", "f2"}, c.index);
        EXPECT_EQ(
            r, (e2e::Result{hit("d/", "f1") + "one\n\n" + hit("d/", "f2") + "two\n\n", c.err, 2}))
            << c.name;
    }
}

TEST(Descriptions, TheLookupFindsTheFilesOwnLine) {
    struct Case {
        std::string name, index, out;
    };
    const std::vector<Case> cases = {
        // abcd's line is not abc's: the name must be followed by a blank, a tab or the end
        {"longer name passed over", "fabcd           wrong\nfabc            right\n", "right\n\n"},
        {"last line without newline", "fabc            last", "last\n\n"},
        {"carriage returns dropped", "fabc            dos\r\n", "dos\n\n"},
    };
    for (const Case& c : cases) {
        e2e::Result r = lookup({"fabc"}, "no date\n" + c.index);
        EXPECT_EQ(r, (e2e::Result{hit("d/", "fabc") + c.out, "", 1})) << c.name;
    }
}

TEST(Descriptions, WhereTheDescriptionStarts) {
    const std::string name16 = "f_sixteen_chars_";
    const std::string name20 = "f_twenty_characters_";
    struct Case {
        std::string name, file, line, description;
    };
    const std::vector<Case> cases = {
        // blanks up to column 16 after a shorter name: column 16 on, its blanks kept
        {"aligned", "fabc", "fabc            text", "text"},
        {"aligned, leading blanks kept", "fabc", "fabc               text", "   text"},
        // anywhere else: after the name and the blanks and tabs that follow it
        {"long name", name20, name20 + " File manager", "File manager"},
        {"exactly 16 characters", name16, name16 + "  text", "text"},
        {"a tab", "fabc", "fabc\ttext at 5", "text at 5"},
        {"blanks and a tab", "fabc", "fabc  \t  text", "text"},
        {"a short gap", "fabc", "fabc short", "short"},
        {"a name alone", "fabc", "fabc", ""},
        {"a name and blanks", "fabc", "fabc   ", ""},
        {"a long name alone", name20, name20, ""},
    };
    for (const Case& c : cases) {
        e2e::Result r = lookup({c.file}, "no date\n" + c.line + "\n");
        EXPECT_EQ(r, (e2e::Result{hit("d/", c.file) + c.description + "\n\n", "", 1})) << c.name;
    }
}

TEST(Descriptions, AFileMissingFromTheIndexEndsTheRunAsAFailure) {
    struct Case {
        std::string name, index;
    };
    const std::vector<Case> cases = {
        {"missing", "f1              one\nf3              three\n"},
        // the INDEX is read forward only: f2 listed before f1 has been passed
        {"out of order", "f2              two\nf1              one\n"},
        {"only a longer name", "f1              one\nf22             other\n"},
        {"name not at column 0", "f1              one\n f2             two\n"},
    };
    for (const Case& c : cases) {
        e2e::Result r = lookup({"f1", "f2", "f3"}, c.index);
        EXPECT_EQ(r.out, hit("d/", "f1") + "one\n\n") << c.name; // written lines stay written
        EXPECT_EQ(r.err, "f2 not in INDEX\n") << c.name;
        EXPECT_EQ(r.status, 255) << c.name;
    }
}

} // namespace
