// A zip's one file is read from where its checked directory puts it, by the
// decoder of its method, and must unpack to what that directory says; what
// this build cannot read says so; a copy whose text is itself an archive is
// refused. Each the same from a file and through a pipe.
#include "harness.h"
#include "zip_maker.h"

#include <gtest/gtest.h>

namespace {

std::string packed(const std::string& name) {
    return e2e::fixture("packed/" + name);
}

const std::string kNotice = "\n_dir.lst date\tDec 21 04:01\n";
const e2e::Result kEdit{". editors editors qedit21.zip editors a_very_long_editor_name.zip "
                        "editors/dos zevo_edit.zip \n",
                        kNotice, 4};

std::string text() {
    return e2e::read_file(e2e::fixture("basic.lst"));
}

// Two bytes of a number, little-endian.
std::string le16(std::size_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

struct Copy {
    std::string what, bytes;
    std::string err; // after "orvdex: PATH": the one line; empty: the text's results
};

// Each copy gives `found`, or the notices written before its fault and its line.
void expect_each(const std::vector<Copy>& copies, const std::vector<std::string>& args,
                 const e2e::Result& found, const std::string& notices = "") {
    e2e::TempDir dir;
    for (const Copy& c : copies) {
        const std::string path = dir.write("copy", c.bytes);
        const e2e::Result want =
            c.err.empty() ? found : e2e::Result{"", notices + "orvdex: " + path + c.err, 255};
        e2e::expect_both_ways(args, path, c.bytes, want, c.what);
    }
}

TEST(ZipEntry, EachMethodAndLayoutToolsWriteReadsAsTheText) {
    if (!e2e::reads_kind("zip")) return;
    ASSERT_EQ(e2e::run_with({"-s", "edit"}, e2e::fixture("basic.lst")), kEdit);
    const std::string lst = text();
    // Another archive after the end record, inside the comment that its
    // length gives, where the last end record's own length stops short.
    const std::string other = e2e::stored_zip(
        {e2e::zip_file("other", "./elsewhere:\n" + e2e::entry("edit_other.zip") + "\n")}, "x");
    const std::string hidden = e2e::stored_zip({e2e::zip_file("_dir.lst", lst)}, other + "yz");
    // An extra field that some readers take to make the entry a link or a
    // directory, and a name ending in a backslash: the directory's record
    // says what the entry is.
    e2e::ZipMember marked = e2e::zip_file("_dir.lst\\", lst);
    marked.central_extra = "xl" + le16(5) + std::string("\x01\x00\x00\x00\xa0", 5);
    marked.local_extra = marked.central_extra;
    std::vector<Copy> copies = {
        {"another archive in the comment", hidden, ""},
        {"a long comment",
         e2e::stored_zip({e2e::zip_file("_dir.lst", lst)}, std::string(20000, 'c')), ""},
        {"an entry marked otherwise by an extra field", e2e::stored_zip({marked}), ""},
        {"zip's of a pipe, in a FIFO's mode", e2e::read_file(packed("fifo.zip")), ""},
    };
    for (const std::string method : {"deflate", "bzip2", "lzma", "zstd", "xz"})
        copies.push_back({method, e2e::read_file(packed("method_" + method + ".lst.zip")), ""});
    expect_each(copies, {"-s", "edit"}, kEdit);
}

TEST(ZipEntry, AnEntryThatDoesNotUnpackToItsDirectorysWordIsDamaged) {
    if (!e2e::reads_kind("zip")) return;
    const std::string lst = text();
    auto with = [&](auto change) {
        e2e::ZipMember m = e2e::zip_file("_dir.lst", lst);
        change(m);
        return e2e::stored_zip({m});
    };
    const std::string damage = ": compressed data damaged or cut short (a zip entry ";
    // Known at the end of the data, after its lines were read.
    expect_each(
        {
            {"its check", with([](e2e::ZipMember& m) { m.crc_flip = 1; }),
             damage + "whose data fails its CRC-32)\n"},
            {"larger", with([](e2e::ZipMember& m) { m.grown = 1; }),
             damage + "that unpacks to less than its directory says)\n"},
            {"smaller", with([](e2e::ZipMember& m) { m.grown = -1; }),
             damage + "that unpacks to more than its directory says)\n"},
            {"bytes after its deflated data", e2e::read_file(packed("deflate_then_more.lst.zip")),
             damage + "with bytes after its packed data)\n"},
        },
        {"-s", "nothing"}, {}, kNotice);
}

TEST(ZipEntry, WhatThisBuildCannotReadSaysSoAndWhy) {
    const std::string lst = text();
    auto packed_by = [&](std::uint16_t method, std::uint16_t flags = 0) {
        e2e::ZipMember m = e2e::zip_file("_dir.lst", lst);
        m.method = method;
        m.flags = flags;
        return e2e::stored_zip({m});
    };
    // Over 1 MiB of directory: records of empty directories, then the file.
    std::vector<e2e::ZipMember> many;
    for (int i = 0; many.size() < 6000; ++i)
        many.push_back(e2e::unix_directory("d" + std::to_string(i) + std::string(150, 'n')));
    many.push_back(e2e::zip_file("_dir.lst", lst));
    const std::string cannot = ", which this build cannot read\n";
    std::vector<Copy> copies = {
        {"a zstd frame of a 2 GiB window", e2e::read_file(packed("long_window.lst.zst")),
         ": a zstd frame whose window is over 128 MiB" + cannot},
        {"a tar archive", e2e::read_file(packed("both.tar.gz")),
         ": a gzip copy of a tar archive, not of a text: unpack it first\n"},
        {"a gzip copy", e2e::read_file(packed("basic.lst.gz.gz")),
         ": a gzip copy of a gzip copy, not of a text: unpack it first\n"},
    };
    if (e2e::reads_kind("zip")) {
        const std::string zipped = e2e::read_file(packed("basic.lst.zip"));
        const std::vector<Copy> zips = {
            {"implode", packed_by(6), ": a zip entry packed by implode (method 6)" + cannot},
            {"deflate64", packed_by(9), ": a zip entry packed by deflate64 (method 9)" + cannot},
            {"an unknown method", packed_by(42), ": a zip entry packed by method 42" + cannot},
            {"AES", packed_by(99), ": an encrypted zip entry" + cannot},
            {"encrypted", packed_by(0, 1), ": an encrypted zip entry" + cannot},
            {"zip's encrypted", e2e::read_file(packed("encrypted.zip")),
             ": an encrypted zip entry" + cannot},
            {"a zstd window of 2 GiB", e2e::read_file(packed("long_window.lst.zip")),
             ": a zstd frame whose window is over 128 MiB" + cannot},
            {"a directory over 1 MiB", e2e::stored_zip(many),
             ": a zip directory of over 1 MiB" + cannot},
            {"a zip in a zip", e2e::stored_zip({e2e::zip_file("in.zip", zipped)}),
             ": a zip copy of a zip copy, not of a text: unpack it first\n"},
        };
        copies.insert(copies.end(), zips.begin(), zips.end());
    }
    if (!e2e::reads_kind("zst")) copies.erase(copies.begin());
    expect_each(copies, {"-s", "edit"}, {});
}

// What is known of a copy at its opening fails it before any mode writes:
// -l writes nothing of its table.
TEST(ZipEntry, AVerdictKnownAtTheOpeningComesBeforeAnyOutput) {
    if (!e2e::reads_kind("zip")) return;
    const std::string good = e2e::read_file(packed("basic.lst.zip"));
    const std::string cut = good.substr(0, good.size() - 1);
    e2e::TempDir dir;
    const std::string path = dir.write("cut.zip", cut);
    const std::string line = ": compressed data damaged or cut short (the zip end record is not at "
                             "the archive's end: cut short, or bytes after it)\n";
    for (const auto& args : std::vector<std::vector<std::string>>{{"-l"}, {"-d", "."}, {"x"}})
        e2e::expect_both_ways(args, path, cut, {"", "orvdex: " + path + line, 255}, args[0]);
    // A stream that fails before it gives any text, as the first of it is unpacked.
    const std::string gz = e2e::read_file(packed("basic.lst.gz")).substr(0, 12);
    const std::string gz_path = dir.write("cut.gz", gz);
    e2e::expect_both_ways(
        {"-l"}, gz_path, gz,
        {"",
         "orvdex: " + gz_path +
             ": compressed data damaged or cut short (the gzip data ends early)\n",
         255},
        "gzip");
}

// -o without a result reads the rest of its INDEX copy, past a Ctrl-Z, and
// says what is wrong with it.
TEST(ZipEntry, OWithoutAResultChecksItsWholeCopy) {
    if (!e2e::reads_kind("zip")) return;
    e2e::ZipMember m = e2e::zip_file("INDEX", "a.zip  a file\n\x1a" + std::string(5000, 'z'));
    m.crc_flip = 0x100;
    e2e::TempDir dir;
    const std::string idx = dir.write("INDEX.zip", e2e::stored_zip({m}));
    e2e::Invocation inv;
    inv.args = {"-o", "absent"};
    inv.env = {{"ORVEL_IDX", idx}};
    EXPECT_EQ(e2e::run(inv), (e2e::Result{"",
                                          "orvdex: " + idx +
                                              ": compressed data damaged or cut short (a zip entry "
                                              "whose data fails its CRC-32)\n",
                                          255}));
}

// Past a limit on a file's size, a write fails with the run's own message:
// standard output, and a zip's copy of a pipe.
TEST(ZipEntry, ALimitOnAFilesSizeIsTheRunsOwnMessage) {
    if (e2e::windows_build()) GTEST_SKIP() << "Windows has no limit on a file's size";
    e2e::Invocation inv;
    inv.args = {""};
    inv.env = {{"ORVEL_LST", e2e::example("_dir.lst")}};
    inv.file_kib = 1;
    const e2e::Result got = e2e::run(inv);
    EXPECT_EQ(got.status, 255);
    EXPECT_TRUE(got.err.ends_with("orvdex: write error on standard output: File too large\n"))
        << got.err;
    if (!e2e::reads_kind("zip")) return;
    std::string big = text();
    while (big.size() < 4096)
        big += e2e::entry("more.zip") + "\n";
    inv.args = {"-s", "edit"};
    inv.env = {{"ORVEL_LST", "/dev/stdin"}};
    inv.input = e2e::stored_zip({e2e::zip_file("_dir.lst", big)});
    inv.stdin_kind = e2e::Stdin::pipe;
    EXPECT_EQ(e2e::run(inv), (e2e::Result{"",
                                          "orvdex: /dev/stdin: a zip read through a pipe is copied "
                                          "whole first, and its copy could not be written: File "
                                          "too large\n",
                                          255}));
}

} // namespace
