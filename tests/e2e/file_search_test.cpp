// The file search: default and short forms, the top section, notices, counts,
// and listings outside the usual format.
#include "harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using e2e::entry;
using e2e::hit;

// What runs over basic.lst are expected to write first on standard error: columns 32 to 43 of the
// listing's own entry. If the date in that fixture changes, this changes with it, and so does the
// literal in the line-end test below.
const std::string kDateNotice = "\n_dir.lst date\tDec 21 04:01\n";

// Gives the path of the fixture, not its text, since run_with puts a path in ORVEL_LST. A test
// that needs the text passes this path to read_file.
std::string basic() {
    return e2e::fixture("basic.lst");
}

TEST(FileSearch, DefaultFormInAndOutsideTheTopSection) {
    e2e::Result r = e2e::run_with({"edit"}, basic());
    // Output, error and status are compared at once. The status 4 counts the directory entry
    // editors as well as the three files. The long name is 27 characters, past its 15 columns, and
    // its size and date are 19 characters, so one blank of padding follows the separating one.
    EXPECT_EQ(r, (e2e::Result{hit("", "editors", "    512 Jan  1  1996") +
                                  hit("editors/", "qedit21.zip", "  12345 Feb  6  2008") +
                                  // a long name is never cut and pushes the size right
                                  "/pc/editors/a_very_long_editor_name.zip  123456 Dec  9 03:32\n" +
                                  hit("editors/dos/", "zevo_edit.zip", "   5000 Apr  1  1999"),
                              kDateNotice, 4}));
}

TEST(FileSearch, ShortFormIsOneLineForTheDownloadScript) {
    e2e::Result r = e2e::run_with({"-s", "edit"}, basic());
    // Each match is a pair of directory and name, with "." for the top section and no slash after
    // a directory. A blank follows each pair, so one also stands before the newline.
    EXPECT_EQ(r, (e2e::Result{". editors editors qedit21.zip editors a_very_long_editor_name.zip "
                              "editors/dos zevo_edit.zip \n",
                              kDateNotice, 4}));
}

TEST(FileSearch, MatchingIsCaseSensitiveAndSkipsTotalLines) {
    struct Case {
        std::string word, out;
    };
    // Each word must find exactly one entry. If case were ignored, Zevo and zevo would find each
    // other's file too, and the status would be wrong as well as the text. The word _dir finds the
    // listing's own entry, which is then printed as a result besides giving the date notice.
    const std::vector<Case> cases = {
        {"Zevo", hit("editors/", "Zevo_Edit.zip", "    999 Mar  5 08:08")},
        // "tzevo_edit_never_seen.zip" starts with 't' and is no entry
        {"zevo", hit("editors/dos/", "zevo_edit.zip", "   5000 Apr  1  1999")},
        {"_dir", hit("", "_dir.lst", "   4096 Dec 21 04:01")},
        {"readme", hit("", "readme.1st", "     77 Feb 29  2000")},
    };
    for (const Case& c : cases) {
        e2e::Result r = e2e::run_with({c.word}, basic());
        EXPECT_EQ(r, (e2e::Result{c.out, kDateNotice, 1})) << c.word;
    }
}

// A header that holds the listing's name notes its columns 32 to 43 as the
// date, as an entry does; a total line never does.
TEST(FileSearch, TheListingsNameOnAHeaderGivesANoticeAndOnATotalLineNone) {
    e2e::TempDir dir;
    // The header is 41 characters long and _dir.lst fills its columns 30 to 37. The notice is cut
    // at the fixed columns all the same: from column 32 on just 9 characters are left, so
    // substr(32, 12) gives "ir.lst.d:".
    const std::string header = "./archive/mirrors/of/the/tree/_dir.lst.d:";
    const std::string lst =
        dir.write("lst", "total 12 _dir.lst\n" + header + "\n" + entry("wanted.zip") + "\n");
    e2e::Result r = e2e::run_with({"wanted"}, lst);
    EXPECT_EQ(r, (e2e::Result{hit("archive/mirrors/of/the/tree/_dir.lst.d/", "wanted.zip"),
                              "\n_dir.lst date\t" + header.substr(32, 12) + "\n", 1}));
}

TEST(FileSearch, NotFoundIsANoticeAndStatusZero) {
    // "QQ" stands in columns 45 and 46 of a top-section line, before its name.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"nothing"}, {"-s", "nothing"}, {"QQ"}, {"-s", "QQ"}}) {
        e2e::Result r = e2e::run_with(args, basic());
        // args.back() is the word in both forms. The date notice comes first and the message
        // second, and -s leaves standard output empty, without the newline that ends its line when
        // there are matches.
        EXPECT_EQ(r, (e2e::Result{"", kDateNotice + args.back() + " not found\n", 0}));
    }
}

TEST(FileSearch, EmptyStringMatchesEveryEntry) {
    e2e::Result r = e2e::run_with({"-s", ""}, basic());
    EXPECT_EQ(r.out, ". INDEX . _dir.lst . editors . readme.1st editors qedit21.zip editors "
                     "Zevo_Edit.zip editors a_very_long_editor_name.zip editors dos "
                     "editors/dos zevo_edit.zip \n");
    // Four entries in the top section, four in editors and one in editors/dos. The directories
    // editors and dos count as entries of the section that lists them.
    EXPECT_EQ(r.status, 9);
}

TEST(FileSearch, UnixLineEndsReadLikeDosOnes) {
    e2e::TempDir dir;
    std::string text = e2e::read_file(basic());
    // read_file opens in binary, so the carriage returns are still there to erase, and the copy
    // differs from the fixture in nothing else.
    std::erase(text, '\r');
    const std::string unix_lst = dir.write("unix.lst", text);
    for (const std::string word : {"edit", ""}) {
        e2e::Result dos = e2e::run_with({word}, basic());
        // The DOS side known: 4 and 9 matches, and the listing's date.
        EXPECT_EQ(dos.status, word.empty() ? 9 : 4) << word;
        EXPECT_EQ(dos.err, "\n_dir.lst date\tDec 21 04:01\n") << word;
        e2e::Result unix = e2e::run_with({word}, unix_lst);
        EXPECT_EQ(unix.out, dos.out);
        EXPECT_EQ(unix.err, dos.err);
        EXPECT_EQ(unix.status, dos.status);
    }
}

TEST(FileSearch, ExitStatusIsTheCountModulo256) {
    e2e::TempDir dir;
    // A process's exit status keeps 8 bits: 255 stays 255, 256 becomes 0 and 300 becomes 44. So 0
    // can also stand for 256 matches, and 255 for a count as well as a failure. Standard error
    // tells them apart.
    for (int n : {255, 256, 300}) {
        std::string text = "./many:\n";
        for (int i = 0; i < n; ++i)
            text += entry("file" + std::to_string(i) + ".zip") + "\n";
        e2e::Result r = e2e::run_with({"-s", "file"}, dir.write("many", text));
        EXPECT_EQ(r.status, n % 256) << n;
        // No line holds _dir.lst, so there is no date notice. The 256 matches end in status 0 but
        // must not bring the "not found" message.
        EXPECT_EQ(r.err, "");
    }
}

TEST(FileSearch, LinesOutsideTheFormat) {
    using namespace std::string_literals;
    struct Case {
        std::string name, listing, word, out;
        int status;
    };
    // entry("") fills columns 0 to 44, so a section entry made of it has no name. Two more blanks
    // reach column 46, still short of the top section's 47. Even the empty word must not count
    // these. A carriage return is dropped before matching, so edit finds "qed\rit.zip". Literals
    // with a NUL need the s suffix, or they would end at it.
    const std::vector<Case> cases = {
        {"header without a colon", "./nocolon\n" + entry("a.zip") + "\n", "a",
         hit("nocolon/", "a.zip"), 1},
        {"entry that ends at its name column", "./d:\n" + entry("") + "\n" + entry("b") + "\n", "",
         hit("d/", "b"), 1},
        {"top entry that ends before column 47", entry("") + "  \n", "", "", 0},
        {"entry shorter than its size column", "./d:\nshort line\n", "", "", 0},
        {"last line without a newline", "./d:\n" + entry("last.zip"), "zip", hit("d/", "last.zip"),
         1},
        {"carriage return inside a name", "./d:\r\n" + entry("qed\rit.zip") + "\r\n", "edit",
         hit("d/", "qedit.zip"), 1},
        {"Ctrl-Z ends the listing", "./d:\n" + entry("a.zip") + "\n\x1a" + entry("b.zip") + "\n",
         "zip", hit("d/", "a.zip"), 1},
        {"NUL is an ordinary byte", "./d:\n" + entry("nul\0edit.zip"s) + "\n", "edit",
         hit("d/", "nul\0edit.zip"s), 1},
        {"NUL in a header", "./d\0e:\n"s + entry("a.zip") + "\n", "a", hit("d\0e/"s, "a.zip"), 1},
    };
    e2e::TempDir dir;
    for (const Case& c : cases) {
        // Each case overwrites the same file. Standard error is left out of the comparison, since
        // a case without a match also writes its message there.
        e2e::Result r = e2e::run_with({c.word}, dir.write("lst", c.listing));
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
    }
}

// A name begins at column 45, so 127 - 45 = 82 letters fill a line to 127 characters. The first
// name puts "./trap:" right after that point, the second puts the line end there, and the third
// shows that reading goes on in the right section.
TEST(FileSearch, LongLinesAreReadWhole) {
    e2e::TempDir dir;
    // Cut into 127-character pieces, this entry's tail would read as the header "./trap:".
    std::string long_name =
        std::string(127 - 45, 'n') + "./trap:" + std::string(200000, 'x') + "needle";
    std::string exact_127 = std::string(127 - 45, 'e'); // the line is exactly 127 characters
    const std::string lst =
        dir.write("lst", "./d:\r\n" + entry(long_name) + "\r\n" + entry(exact_127) + "\r\n" +
                             entry("after.zip") + "\r\n");
    e2e::Result r = e2e::run_with({"-s", ""}, lst);
    // All three names stand under d. Had the tail been taken for a header, the later ones would
    // stand under trap.
    EXPECT_EQ(r.out, "d " + long_name + " d " + exact_127 + " d after.zip \n");
    EXPECT_EQ(r.status, 3);

    // The word is the very end of a line of over 200,000 characters, so finding it shows that the
    // search gets that far.
    r = e2e::run_with({"needle"}, lst);
    EXPECT_EQ(r.out, hit("d/", long_name));
    EXPECT_EQ(r.status, 1);
}

TEST(FileSearch, LineLongerThanTheCapEndsTheRun) {
    e2e::TempDir dir;
    // The middle line has 4 * 1048576 = 4194304 letters and one more, so it is one byte over the
    // limit named in the message.
    const std::string lst =
        dir.write("lst", "./d:\n" + entry("a.zip") + "\n" + std::string(4u << 20, 'x') + "y\n" +
                             entry("b.zip") + "\n");
    e2e::Result r = e2e::run_with({"zip"}, lst);
    // The match before the long line is still printed and b.zip after it is not. The status is 255
    // in place of the count 1.
    EXPECT_EQ(r.out, hit("d/", "a.zip"));
    EXPECT_EQ(r.err, "orvdex: " + lst + ": a line is longer than 4194304 bytes\n");
    EXPECT_EQ(r.status, 255);
}

TEST(FileSearch, LongSearchWordAndLongFileName) {
    e2e::TempDir dir;
    // On Windows the word comes back shorter than asked for, so everything below is built from the
    // word itself and not from the number 100000.
    const std::string word = e2e::long_word(100000, 'w');
    std::string long_dir = dir.path() + "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(long_dir.c_str(), 0700), 0);
    // The file is called _dir.lst, but its text does not hold that name. No date notice is
    // expected, because the notice comes from the lines of a listing and not from its path.
    std::string lst = long_dir + "/_dir.lst";
    { std::ofstream(lst) << "./d:\n" << entry(word + ".zip") << "\n"; }
    e2e::Result r = e2e::run_with({word}, lst);
    EXPECT_EQ(r.out, hit("d/", word + ".zip"));
    EXPECT_EQ(r.status, 1);
    // One letter more than the name has in a row, so the word must be compared to its last
    // character, and the message must repeat it whole.
    r = e2e::run_with({word + "w"}, lst);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, word + "w not found\n");
    EXPECT_EQ(r.status, 0);
}

// Names in UTF-8 outside any one code page, in a word and in a path of over
// 300 characters, past the 260 that Windows once stopped at.
TEST(FileSearch, NamesOutsideAnyCodePageAndAPathPastTheOldLimit) {
    e2e::TempDir dir;
    std::string deep = dir.path();
    // A Cyrillic letter takes two bytes, so each level adds 51 characters but 58 bytes. Six levels
    // give 306 characters or 348 bytes on top of the temporary directory. The size() checked below
    // counts bytes.
    for (int i = 0; i < 6; ++i)
        deep += "/каталог-" + std::to_string(i) + "-" + std::string(40, 'd');
    std::filesystem::create_directories(deep);
    ASSERT_GT(deep.size(), 300u);
    const std::string lst = deep + "/список.lst";
    { std::ofstream(lst, std::ios::binary) << "./игры:\r\n" << entry("шахматы.zip") << "\r\n"; }
    // Widths count bytes: шахматы.zip is 11 characters but 18 bytes, so it is already past the 15
    // columns and gets no padding.
    EXPECT_EQ(e2e::run_with({"шахм"}, lst), (e2e::Result{hit("игры/", "шахматы.zip"), "", 1}));
    EXPECT_EQ(e2e::run_with({"-s", "zip"}, lst), (e2e::Result{"игры шахматы.zip \n", "", 1}));
}

// A result longer than the output block goes through the writer, in the same form.
TEST(FileSearch, AResultLongerThanTheOutputBlock) {
    e2e::TempDir dir;
    // Two MiB of letters still leave the entry, and the INDEX line with the same name, under the
    // limit of 4194304 bytes for a line.
    const std::string name = std::string(2u << 20, 'n') + "needle.zip";
    const std::string lst =
        dir.write("lst", "./d:\n" + entry(name) + "\n" + entry("needle.txt") + "\n");
    const std::string idx =
        dir.write("idx", name + " the long one\nneedle.txt      the short one\n");
    EXPECT_EQ(e2e::run_with({"needle"}, lst).out, hit("d/", name) + hit("d/", "needle.txt"));
    EXPECT_EQ(e2e::run_with({"-s", "needle"}, lst).out, "d " + name + " d needle.txt \n");
    EXPECT_EQ(e2e::run_with({"-x", "needle"}, lst, idx).out,
              hit("d/", name) + "the long one\n\n" + hit("d/", "needle.txt") + "the short one\n\n");
}

} // namespace

namespace {

// Sizes of 8 digits and more push the date and the name right, by as many
// columns as the size ran on, in the top section and in a section, and in a
// directory aligned to its widest size. A field whose date is in another form
// reads at the fixed columns, as before, whatever its name holds.
TEST(FileSearch, ASizeWiderThanItsColumnsPushesTheDateAndTheName) {
    const std::string p = listing_lines::kEntryStart;
    e2e::TempDir dir;
    const std::string lst = dir.write(
        "lst", p + "1234567890 Dec 21 04:01   _dir.lst\n" + p +
                   "12345678 Jan  6  2018   bigtop.iso\n" + "./iso:\n" + p +
                   "12345678 Jan  6  2018 bigfile.iso\n" + p + "123456789 Jan  6  2018 nine.iso\n" +
                   p + "1234567890 Mar  5 08:08 ten.iso\n" + "./aligned:\n" + p +
                   "       512 Jan  6  2018 small.iso\n" + p +
                   "1234567890 Jan  6  2018 wide.iso\n\n" + "./asbefore:\n" + p +
                   "12345678 Okt  6  2018 okt.iso\n" + p + "12345678 2018-01-06 dash.iso\n" + p +
                   "   1234 Jan  2  1996 Jan  6  2018 x.iso\n");
    const std::string idx =
        dir.write("idx", "bigtop.iso      the top's\nbigfile.iso     an image\n");
    const std::string notice = "\n_dir.lst date\tDec 21 04:01\n"; // the pushed date
    const std::string results = hit("", "bigtop.iso", "12345678 Jan  6  2018") +
                                hit("iso/", "bigfile.iso", "12345678 Jan  6  2018") +
                                hit("iso/", "nine.iso", "123456789 Jan  6  2018") +
                                hit("iso/", "ten.iso", "1234567890 Mar  5 08:08") +
                                hit("aligned/", "small.iso", "       512 Jan  6  2018") +
                                hit("aligned/", "wide.iso", "1234567890 Jan  6  2018") +
                                hit("asbefore/", " okt.iso", "12345678 Okt  6  201") +
                                hit("asbefore/", "ash.iso", "12345678 2018-01-06 ") +
                                hit("asbefore/", "Jan  6  2018 x.iso", "   1234 Jan  2  1996");
    struct Case {
        std::vector<std::string> args;
        e2e::Result want;
    };
    const std::vector<Case> cases = {
        {{"iso"}, {results, notice, 9}},
        {{"-s", "iso"},
         {". bigtop.iso iso bigfile.iso iso nine.iso iso ten.iso aligned small.iso aligned "
          "wide.iso asbefore  okt.iso asbefore ash.iso asbefore Jan  6  2018 x.iso \n",
          notice, 9}},
        {{"-x", "big"},
         {hit("", "bigtop.iso", "12345678 Jan  6  2018") + "the top's\n\n" +
              hit("iso/", "bigfile.iso", "12345678 Jan  6  2018") + "an image\n\n",
          notice, 2}},
        {{"_dir"}, {hit("", "_dir.lst", "1234567890 Dec 21 04:01"), notice, 1}},
        // The blank before a pushed name is no part of it.
        {{" bigfile"}, {"", notice + " bigfile not found\n", 0}},
        // -d copies the lines as they stand.
        {{"-d", "aligned"},
         {p + "       512 Jan  6  2018 small.iso\n" + p + "1234567890 Jan  6  2018 wide.iso\n",
          notice, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(e2e::run_with(c.args, lst, idx), c.want) << c.args.back();
}

} // namespace

namespace {

// A size right-aligned in `width` columns from column 24, as `ls -l` aligns
// a directory's sizes to its widest; a width of 7 fits the columns.
std::string aligned(const std::string& size, std::size_t width, const std::string& name,
                    bool top = false, const std::string& date = "Jan  4  2018") {
    return listing_lines::kEntryStart + std::string(width - size.size(), ' ') + size + " " + date +
           (top ? "   " : " ") + name;
}
std::string aligned_field(const std::string& size, std::size_t width,
                          const std::string& date = "Jan  4  2018") {
    return std::string(width - size.size(), ' ') + size + " " + date;
}

// Short sizes under a wide one stand where the wide one pushed the date and
// the name, whatever column 31 holds: sizes of 1 and 2 digits under 8, 9 and
// 10 (under 8 the short size reaches column 31, as it always did), in the top
// section and in sections, in a small listing and after a megabyte of other
// directories, which is read in sections; with -s, -x and the listing's notice.
TEST(FileSearch, ShortSizesUnderAWideOneStandWhereItPushedThem) {
    std::string cases, index = "Date:           Sat Jan  2 20:00:00 UTC 2027\n", results,
                       short_form;
    int count = 0;
    // The top section: the listing's own entry, with a short size, gives its pushed date.
    cases += aligned("1234567890", 10, "big.iso", true) + "\n" +
             aligned("55", 10, "_dir.lst", true, "Dec 21 04:01") + "\n" +
             aligned("7", 10, "README.top", true) + "\n";
    index += "README.top      the top's\n";
    results += hit("", "README.top", aligned_field("7", 10)) + "the top's\n\n";
    short_form += ". README.top ";
    ++count;
    for (const std::size_t width : {8, 9, 10}) {
        for (const std::string size : {"5", "42"}) {
            const std::string dir = "w" + std::to_string(width) + "s" + size;
            const std::string name = "README." + dir;
            cases += "./";
            cases += dir + ":\n" + aligned(std::string(width, '9'), width, "huge.iso") + "\n" +
                     aligned(size, width, name) + "\n\n";
            index += name + " of " + dir + "\n";
            results += hit(dir + "/", name, aligned_field(size, width)) + "of " + dir + "\n\n";
            short_form += dir + " " + name + " ";
            ++count;
        }
    }
    std::string filler;
    for (int d = 0; filler.size() < (std::size_t{3} << 19); ++d) {
        filler += "./filler/" + std::to_string(d) + ":\n";
        for (int i = 0; i < 12; ++i)
            filler += entry("other" + std::to_string(i) + ".dat") + "\n";
        filler += "\n";
    }
    e2e::TempDir dir;
    const std::string idx = dir.write("idx", index);
    const std::string notice = "\n_dir.lst date\tDec 21 04:01\n";
    for (const bool large : {false, true}) {
        // The top section stays first; the filler goes after it.
        const std::size_t top_end = cases.find("./");
        const std::string lst =
            dir.write(large ? "large" : "small",
                      large ? cases.substr(0, top_end) + filler + cases.substr(top_end) : cases);
        const std::string where = large ? "large" : "small";
        std::string plain;
        for (std::size_t at = 0; at < results.size();) { // the results without descriptions
            const std::size_t end = results.find('\n', at);
            plain += results.substr(at, end + 1 - at);
            at = results.find("\n\n", end) + 2;
        }
        EXPECT_EQ(e2e::run_with({"README"}, lst), (e2e::Result{plain, notice, count})) << where;
        EXPECT_EQ(e2e::run_with({"-s", "README"}, lst),
                  (e2e::Result{short_form + "\n", notice, count}))
            << where;
        EXPECT_EQ(
            e2e::run_with({"-x", "README"}, lst, idx),
            (e2e::Result{results, notice + "INDEX date\tSat Jan  2 20:00:00 UTC 2027\n\n", count}))
            << where;
    }
}

} // namespace
