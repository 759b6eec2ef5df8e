// Compressed copies of the listing and the INDEX: known by their whole header,
// read as the text they hold; a damaged one is a failure on one line.
#include "harness.h"
#include "zip_maker.h"

#include <gtest/gtest.h>

namespace {

std::string packed(const std::string& name) {
    return e2e::fixture("packed/" + name);
}

const std::vector<std::string> kKinds = {"gz", "bz2", "xz", "zst", "Z", "zip"};
const std::string kNotice = "\n_dir.lst date\tDec 21 04:01\n";

using e2e::expect_both_ways;
using e2e::pipe_applies;
using e2e::through_pipe;

// What the build under test makes of a copy of this kind at `path`: what
// `text` gives, or its refusal.
e2e::Result as_text_or_refused(const std::string& kind, const std::string& path,
                               const e2e::Result& text) {
    return e2e::reads_kind(kind) ? text : e2e::refused(path, kind);
}

// A failure: one line that names the file, and 255. A copy cut short gives
// what the whole text gives up to some point first; a changed byte may give
// damaged lines before the check that sees it.
void expect_failure(const e2e::Result& got, const e2e::Result& whole, const std::string& path,
                    const std::string& what, bool cut) {
    EXPECT_EQ(got.status, 255) << what;
    if (cut) {
        EXPECT_TRUE(whole.out.starts_with(got.out)) << what << ": " << got.out;
    }
    const std::string intro = "orvdex: " + path + ": ";
    const std::size_t at = got.err.rfind(intro);
    ASSERT_NE(at, std::string::npos) << what << ": " << got.err;
    EXPECT_TRUE(whole.err.starts_with(got.err.substr(0, at))) << what << ": " << got.err;
    EXPECT_EQ(got.err.find('\n', at), got.err.size() - 1) << what << ": " << got.err;
}

// What the plain text gives for -s "", known: every test that compares a
// copy with the text checks it, so that a build that cannot run at all
// (status 127 on both sides) cannot pass.
const e2e::Result kWholeShort{
    ". INDEX . _dir.lst . editors . readme.1st editors qedit21.zip editors Zevo_Edit.zip "
    "editors a_very_long_editor_name.zip editors dos editors/dos zevo_edit.zip \n",
    kNotice, 9};

TEST(Compressed, EachKindAnswersAsTheText) {
    const std::string lst = e2e::fixture("basic.lst"), idx = e2e::fixture("basic.idx");
    ASSERT_EQ(e2e::run_with({"-s", ""}, lst), kWholeShort);
    const std::vector<std::vector<std::string>> runs = {
        {"-x", "edit"}, {"-s", ""}, {"-d", "editors"}, {"-l"}, {"-op", "e"}};
    for (const std::string& kind : kKinds) {
        const std::string lst_copy = packed("basic.lst." + kind);
        const std::string idx_copy = packed("basic.idx." + kind);
        for (const auto& args : runs) {
            // -o reads the INDEX alone; the others open the listing first,
            // and a refused copy fails there, before -l names the top directory.
            const std::string first = args[0] == "-op" ? idx_copy : lst_copy;
            const e2e::Result want = as_text_or_refused(kind, first, e2e::run_with(args, lst, idx));
            EXPECT_EQ(e2e::run_with(args, lst_copy, idx_copy), want)
                << kind << " " << testing::PrintToString(args);
        }
        // Through a pipe, where nothing can be read twice.
        if (e2e::reads_kind(kind) && pipe_applies()) {
            EXPECT_EQ(through_pipe({"-s", ""}, e2e::read_file(lst_copy)),
                      e2e::run_with({"-s", ""}, lst))
                << kind;
        }
    }
}

TEST(Compressed, KnownByItsWholeHeaderNotByName) {
    e2e::TempDir dir;
    const std::string text = e2e::read_file(e2e::fixture("basic.lst"));
    const e2e::Result whole = e2e::run_with({"-s", ""}, e2e::fixture("basic.lst"));
    ASSERT_EQ(whole, kWholeShort);
    EXPECT_EQ(
        e2e::run_with({"-s", ""}, dir.write("_dir.lst", e2e::read_file(packed("basic.lst.gz")))),
        whole);
    EXPECT_EQ(e2e::run_with({"-s", ""}, dir.write("listing.gz", text)), whole);
    // A text that starts as a format's header does, but holds less of it.
    for (const std::string start : {"BZh9", "BZh91AY&S", "\x1f\x8b\x07",
                                    "\xfd"
                                    "7zX",
                                    "PK\x03", "\x28\xb5\x2f"}) {
        const std::string lst = dir.write("text", start + "\n" + text);
        EXPECT_EQ(e2e::run_with({"-s", ""}, lst), whole) << testing::PrintToString(start);
        if (pipe_applies()) {
            EXPECT_EQ(through_pipe({"-s", ""}, start + "\n" + text), whole);
        }
    }
}

TEST(Compressed, CopiesOfAnEmptyFileAreEmpty) {
    e2e::TempDir dir;
    const e2e::Result empty = e2e::run_with({"-d", "."}, dir.write("empty", ""));
    ASSERT_EQ(empty, (e2e::Result{"", ". not found\n", 0}));
    for (const std::string& kind : kKinds) {
        const std::string copy = packed("empty_text." + kind);
        EXPECT_EQ(e2e::run_with({"-d", "."}, copy), as_text_or_refused(kind, copy, empty)) << kind;
        if (e2e::reads_kind(kind) && pipe_applies()) {
            EXPECT_EQ(through_pipe({"-d", "."}, e2e::read_file(copy)), empty) << kind;
        }
    }
}

TEST(Compressed, StreamsOneAfterAnotherAndGzipsTrailingZeros) {
    e2e::TempDir dir;
    const std::string text = e2e::read_file(e2e::fixture("basic.lst"));
    const e2e::Result twice = e2e::run_with({"-s", "edit"}, dir.write("twice", text + text));
    for (const std::string kind : {"gz", "bz2", "xz", "zst"}) {
        const std::string copy = e2e::read_file(packed("basic.lst." + kind));
        const std::string two = dir.write("two." + kind, copy + copy);
        EXPECT_EQ(e2e::run_with({"-s", "edit"}, two), as_text_or_refused(kind, two, twice)) << kind;
        if (e2e::reads_kind(kind) && pipe_applies()) {
            EXPECT_EQ(through_pipe({"-s", "edit"}, copy + copy), twice) << kind;
        }
    }
    const std::string gz = e2e::read_file(packed("basic.lst.gz"));
    const e2e::Result once = e2e::run_with({"-s", "edit"}, e2e::fixture("basic.lst"));
    EXPECT_EQ(e2e::run_with({"-s", "edit"}, dir.write("zeros.gz", gz + std::string(1000, '\0'))),
              once);
    const std::string junk = dir.write("junk.gz", gz + std::string(10, '\0') + "junk");
    EXPECT_EQ(e2e::run_with({"-s", "edit"}, junk),
              (e2e::Result{once.out.substr(0, once.out.size() - 1),
                           once.err + "orvdex: " + junk +
                               ": compressed data damaged or cut short (bytes other "
                               "than zeros after the gzip data)\n",
                           255}));
}

// Each damage that a format's checks can see, at its start, in its data and in
// its check; .Z carries no check of its data, so only its header is looked at.
TEST(Compressed, ADamagedCopyIsAOneLineFailure) {
    e2e::TempDir dir;
    const std::vector<std::vector<std::string>> runs = {{"-s", "edit"}, {"-d", "."}, {"-l"}};
    struct Kind {
        std::string name;
        std::vector<std::size_t> changed; // bytes changed; SIZE_MAX - k: k from the end
        bool cut;                         // whether a copy cut short is seen
    };
    constexpr std::size_t kEnd = SIZE_MAX;
    const std::vector<Kind> kinds = {
        {"gz", {3, 150, kEnd - 8}, true},  {"bz2", {10, 150, kEnd - 3}, true},
        {"xz", {6, 150, kEnd - 12}, true}, {"zst", {4, 150, kEnd - 1}, true},
        {"zip", {8, 100, 14}, true},       {"Z", {2}, false},
    };
    for (const Kind& k : kinds) {
        const std::string good = e2e::read_file(packed("basic.lst." + k.name));
        struct Copy {
            std::string what, bytes;
            bool cut;
        };
        std::vector<Copy> copies;
        for (std::size_t at : k.changed) {
            if (at > good.size()) at = good.size() - (kEnd - at);
            std::string bad = good;
            bad[at] = static_cast<char>(bad[at] ^ 0x55);
            copies.push_back({"byte " + std::to_string(at) + " changed", bad, false});
        }
        if (k.cut)
            for (std::size_t keep : {std::size_t{12}, good.size() / 2, good.size() - 1})
                copies.push_back({"cut to " + std::to_string(keep), good.substr(0, keep), true});
        for (const Copy& c : copies) {
            const std::string path = dir.write("bad." + k.name, c.bytes);
            for (const auto& args : runs) {
                const std::string case_name = k.name + ", " + c.what + ", " + args[0];
                const e2e::Result whole = e2e::run_with(args, e2e::fixture("basic.lst"));
                expect_failure(e2e::run_with(args, path), whole, path, case_name, c.cut);
                if (pipe_applies())
                    expect_failure(through_pipe(args, c.bytes), whole, "/dev/stdin",
                                   case_name + ", through a pipe", c.cut);
            }
        }
    }
}

// A copy whose text before its fault is wrong, or holds nothing of the word:
// the damage is the one message, in every mode, where whole the copy gives the
// complaint about its text.
TEST(Compressed, ADamagedCopySaysItIsDamagedAndNothingOfItsText) {
    const std::string dirs = ".              editors        ";
    for (const std::string kind : {"bz2", "xz"}) {
        if (!e2e::reads_kind(kind)) continue;
        const std::string whole = packed("nocolon.lst." + kind);
        EXPECT_EQ(e2e::run_with({"-l"}, whole), (e2e::Result{dirs, "Not a directory\n", 255}))
            << kind;
        const std::string damage = std::string(": compressed data damaged or cut short (the ") +
                                   (kind == "bz2" ? "bzip2" : "xz") + " data ends early)\n";
        struct Case {
            std::string file;
            std::vector<std::string> args;
            std::string out, notices; // what is written before the fault is found
        };
        const std::string index_date = "INDEX date\tMon Dec 21 04:00:02 UTC 2026\n\n";
        for (const Case& c :
             std::vector<Case>{{"nocolon_then_cut", {"-l"}, dirs, ""},
                               {"nocolon_then_cut", {"nothing"}, "", ""},
                               {"nocolon_then_cut", {"-d", "nocolon"}, "", ""},
                               {"missing_then_cut", {"-x", "wanted"}, "", index_date},
                               {"missing_then_cut", {"-s", "nothing"}, "", ""}}) {
            const std::string path = packed(c.file + ".lst." + kind);
            EXPECT_EQ(e2e::run_with(c.args, path, e2e::fixture("basic.idx")),
                      (e2e::Result{c.out, c.notices + "orvdex: " + path + damage, 255}))
                << path << " " << c.args[0];
        }
    }
}

// A zip is judged as it must be laid out, the same from a file and through a
// pipe: cut at any of its last 100 bytes, followed by a byte, or followed by
// a second archive, it fails, with one line.
TEST(Compressed, AZipCutShortOrFollowedByMoreFailsBothWays) {
    if (!e2e::reads_kind("zip")) return;
    e2e::TempDir dir;
    const std::string good = e2e::read_file(packed("basic.lst.zip"));
    const std::string other = e2e::read_file(packed("basic.idx.zip"));
    const e2e::Result lst = e2e::run_with({"-s", "edit"}, e2e::fixture("basic.lst"));
    const e2e::Result idx = e2e::run_with({"-s", "edit"}, e2e::fixture("basic.idx"));
    struct Copy {
        std::string what, bytes;
        const e2e::Result& whole; // what the text read first gives
    };
    std::vector<Copy> copies;
    for (std::size_t cut = 1; cut <= 100; ++cut)
        copies.push_back({"cut by " + std::to_string(cut), good.substr(0, good.size() - cut), lst});
    copies.push_back({"a byte after it", good + "x", lst});
    copies.push_back({"another archive after it", good + other, lst});
    copies.push_back({"another archive before it", other + good, idx});
    for (const auto& [what, bytes, whole] : copies) {
        const std::string path = dir.write("bad.zip", bytes);
        expect_failure(e2e::run_with({"-s", "edit"}, path), whole, path, what, false);
        if (pipe_applies())
            expect_failure(through_pipe({"-s", "edit"}, bytes), whole, "/dev/stdin",
                           what + ", through a pipe", false);
    }
}

// pzstd's copies start with a skippable frame: zstd's all the same.
TEST(Compressed, ACopyThatStartsWithASkippableFrameIsZstd) {
    const std::string path = packed("pzstd.lst.zst");
    const e2e::Result text = e2e::run_with({"-s", "edit"}, e2e::fixture("basic.lst"));
    ASSERT_EQ(text,
              (e2e::Result{". editors editors qedit21.zip editors a_very_long_editor_name.zip "
                           "editors/dos zevo_edit.zip \n",
                           kNotice, 4}));
    EXPECT_EQ(e2e::run_with({"-s", "edit"}, path), as_text_or_refused("zst", path, text));
    if (e2e::reads_kind("zst") && pipe_applies()) {
        EXPECT_EQ(through_pipe({"-s", "edit"}, e2e::read_file(path)), text);
    }
}

// A frame whose header states 4 bytes and whose one block, its last, is
// empty, followed by the check of no bytes: libzstd refuses it whole but not
// fed in pieces, as a pipe feeds it.
TEST(Compressed, AZstdFrameShortOfItsStatedSizeIsDamagedBothWays) {
    if (!e2e::reads_kind("zst")) return;
    e2e::TempDir dir;
    const std::string short_frame("\x28\xb5\x2f\xfd\x24\x04\x01\x00\x00\x99\xe9\xd8\x51", 13);
    const e2e::Result text = e2e::run_with({"-s", "edit"}, e2e::fixture("basic.lst"));
    ASSERT_EQ(text.status, 4);
    const std::string message =
        ": compressed data damaged or cut short (Data corruption detected)\n";
    const std::vector<std::pair<std::string, std::string>> copies = {
        {"alone", short_frame},
        {"after a whole frame", e2e::read_file(packed("basic.lst.zst")) + short_frame}};
    for (const auto& [what, bytes] : copies) {
        const std::string path = dir.write("short.zst", bytes);
        const e2e::Result got = e2e::run_with({"-s", "edit"}, path);
        expect_failure(got, text, path, what, true);
        EXPECT_TRUE(got.err.ends_with(message)) << what << ": " << got.err;
        if (!pipe_applies()) continue;
        const e2e::Result piped = through_pipe({"-s", "edit"}, bytes);
        expect_failure(piped, text, "/dev/stdin", what + ", through a pipe", true);
        EXPECT_TRUE(piped.err.ends_with(message)) << what << ": " << piped.err;
    }
}

TEST(Compressed, ExactMessages) {
    struct Case {
        std::string file, out, err;
    };
    const std::string edit = ". editors editors qedit21.zip editors a_very_long_editor_name.zip "
                             "editors/dos zevo_edit.zip ";
    const std::vector<Case> cases = {
        // The check at the end of the data fails after its lines were read.
        {"damaged.gz", "",
         kNotice + "orvdex: " + packed("damaged.gz") +
             ": compressed data damaged or cut short (incorrect data check)\n"},
        {"cut.xz", "",
         kNotice + "orvdex: " + packed("cut.xz") +
             ": compressed data damaged or cut short (the xz data ends early)\n"},
        // Its entry's size is not the one its directory gives.
        {"wrong_size.zip", "",
         "orvdex: " + packed("wrong_size.zip") +
             ": compressed data damaged or cut short (a zip entry whose sizes or check its "
             "directory does not give)\n"},
        // Its entry's zip64 size wraps past 2^64 to end where its directory is.
        {"size_past_directory.zip", "",
         "orvdex: " + packed("size_past_directory.zip") +
             ": compressed data damaged or cut short (a zip entry that runs into its "
             "directory)\n"},
        // A zip is judged whole before its text is read, whichever way it comes.
        {"two.zip", "",
         "orvdex: " + packed("two.zip") + ": a zip archive that holds more than one file\n"},
        {"dir_only.zip", "",
         "orvdex: " + packed("dir_only.zip") + ": a zip archive that holds no file\n"},
        {"no_entry.zip", "",
         "orvdex: " + packed("no_entry.zip") + ": a zip archive that holds no file\n"},
        {"symlink.zip", "",
         "orvdex: " + packed("symlink.zip") +
             ": a zip archive that holds an entry that is neither a file nor a directory\n"},
        // zip -r's layout: the directory entry is passed over.
        {"tree.zip", edit, kNotice},
    };
    for (const Case& c : cases) {
        const int status = c.out.empty() ? 255 : 4;
        const std::string kind = c.file.substr(c.file.rfind('.') + 1);
        const std::string path = packed(c.file);
        const std::vector<std::string> args = {"-s", c.out.empty() ? "nothing" : "edit"};
        const e2e::Result want{c.out.empty() ? "" : c.out + "\n", c.err, status};
        if (!e2e::reads_kind(kind)) {
            EXPECT_EQ(e2e::run_with(args, path), e2e::refused(path, kind)) << c.file;
            continue;
        }
        expect_both_ways(args, path, e2e::read_file(path), want, c.file);
    }
    // In the INDEX: refused at its opening, before the listing is read.
    EXPECT_EQ(
        e2e::run_with({"-x", "edit"}, e2e::fixture("basic.lst"), packed("two.zip")),
        (e2e::Result{"",
                     "orvdex: " + packed("two.zip") + ": " +
                         (e2e::reads_kind("zip") ? "a zip archive that holds more than one file\n"
                                                 : e2e::refusal("zip") + "\n"),
                     255}));
}

// Zips as tools write them, and damaged ones, read the same from a file and
// through a pipe: zip's copy of its standard input (a zip64 end record it
// does not need), Python's written to a stream (a data descriptor), the
// directory entries of other tools (no "/" at the end of their names), a
// local header of the longest name and extra field, over a megabyte and a
// fifth; with a changed byte in each of the places that must agree.
TEST(Compressed, ZipsAsToolsWriteThemReadTheSameBothWays) {
    if (!e2e::reads_kind("zip")) return;
    e2e::TempDir dir;
    const std::string text = e2e::read_file(e2e::fixture("basic.lst"));
    const std::string edit = ". editors editors qedit21.zip editors a_very_long_editor_name.zip "
                             "editors/dos zevo_edit.zip \n";
    const e2e::Result found{edit, kNotice, 4};
    std::string padded = text + "\r\n./padding:\r\n";
    while (padded.size() < (std::size_t{13} << 17))
        padded += e2e::entry("padding.dat") + "\r\n";
    e2e::ZipMember longest = e2e::zip_file(std::string(65535, 'n'), padded);
    longest.local_extra = std::string("\xfe\xca\xfb\xff", 4) + std::string(65531, 'x');
    const std::string in_stream = e2e::read_file(packed("stream.zip"));
    const std::string from_stdin = e2e::read_file(packed("stdin.zip"));
    auto changed = [](std::string bytes, std::size_t at, char to) {
        bytes[at] = to;
        return bytes;
    };
    const std::size_t end = from_stdin.size() - 22, locator = end - 20;
    // An extra block whose length runs past its field, in either header.
    const std::string overlong("UT\x09\x4b\x01\x02\x03\x04", 8);
    e2e::ZipMember bad_local = e2e::zip_file("_dir.lst", text), bad_record = bad_local;
    bad_local.local_extra = overlong;
    bad_record.central_extra = overlong;
    const std::string damage = ": compressed data damaged or cut short (";
    struct Copy {
        std::string what, bytes, err; // err: after the file's name, or nothing for the results
    };
    const std::vector<Copy> copies = {
        {"zip's of its standard input", from_stdin, ""},
        {"Python's to a stream", in_stream, ""},
        {"a directory by its MS-DOS attribute",
         e2e::stored_zip({e2e::dos_directory("docs"), e2e::zip_file("_dir.lst", text)}), ""},
        {"a directory by its Unix mode",
         e2e::stored_zip({e2e::zip_file("_dir.lst", text), e2e::unix_directory("docs")}), ""},
        {"the longest name and extra field", e2e::stored_zip({longest}), ""},
        {"a local header's check that is not zero before a descriptor",
         changed(in_stream, 14, '\x20'),
         damage + "a zip entry whose sizes or check its directory does not give)\n"},
        {"a local header's size that is not its directory's",
         changed(e2e::stored_zip({e2e::zip_file("_dir.lst", text)}), 18, '\x01'),
         damage + "a zip entry whose sizes or check its directory does not give)\n"},
        {"a local header's extra block past its field", e2e::stored_zip({bad_local}),
         damage + "a zip entry whose extra field is damaged)\n"},
        {"a directory record's extra block past its field", e2e::stored_zip({bad_record}),
         damage + "a zip directory that is damaged)\n"},
        {"zip64's locator counting two disks", changed(from_stdin, locator + 16, '\x02'),
         damage + "a zip archive on several disks)\n"},
        {"an end record's count that is not zip64's",
         changed(changed(from_stdin, end + 8, '\x02'), end + 10, '\x02'),
         damage + "a zip archive whose end records disagree)\n"},
        {"two files beside a directory by its MS-DOS attribute",
         e2e::stored_zip(
             {e2e::zip_file("a", text), e2e::dos_directory("docs"), e2e::zip_file("b", text)}),
         ": a zip archive that holds more than one file\n"},
    };
    for (const Copy& c : copies) {
        const std::string path = dir.write("copy.zip", c.bytes);
        const e2e::Result want =
            c.err.empty() ? found : e2e::Result{"", "orvdex: " + path + c.err, 255};
        expect_both_ways({"-s", "edit"}, path, c.bytes, want, c.what);
    }
}

} // namespace
