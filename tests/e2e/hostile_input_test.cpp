// Whatever lies on the disk under the two names, and command lines typed in
// haste: the answer a clean file would give for what it holds, or one clear
// message and status 255.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using e2e::entry;
using e2e::hit;
using namespace std::string_literals;

// One run and what it must give. An ORVEL_ variable left out of env is unset for the run, not
// taken from the test's own environment.
struct Case {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string out, err;
    int status;
};

// A mismatch is reported and the next case still runs. Paths in the cases point into the caller's
// TempDir, so that has to be alive when this is called.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        e2e::Result r = e2e::run_env(c.args, c.env);
        EXPECT_EQ(r, (e2e::Result{c.out, c.err, c.status})) << c.name;
    }
}

TEST(HostileInput, FilesThatAreNoListing) {
    e2e::TempDir dir;
    const std::string empty = dir.write("empty", "");
    const std::string crs = dir.write("crs", std::string(5000, '\r'));
    const std::string ctrl_z = dir.write("ctrlz", "\x1a" + entry("edit.zip") + "\n");
    const std::string lst = e2e::fixture("basic.lst"), idx = e2e::fixture("basic.idx");
    // A directory and an empty value get the same message as a file that is not there. It names
    // the variable and not the path.
    const std::string dir_msg = "File pointed to by ORVEL_LST not found\n";
    const std::string idx_msg = "File pointed to by ORVEL_IDX not found\n";
    // -l prints the top section as "." even when the listing has no lines, and counts it, hence
    // the status 1 below.
    const std::string l_none = ".              \n";
    std::vector<Case> cases = {
        {"listing is a directory", {"edit"}, {{"ORVEL_LST", dir.path()}}, "", dir_msg, 255},
        {"-l on a directory", {"-l"}, {{"ORVEL_LST", dir.path()}}, "", dir_msg, 255},
        {"INDEX is a directory",
         {"-x", "edit"},
         {{"ORVEL_LST", lst}, {"ORVEL_IDX", dir.path()}},
         "",
         idx_msg,
         255},
        {"-o on a directory", {"-o", "edit"}, {{"ORVEL_IDX", dir.path()}}, "", idx_msg, 255},
        {"INDEX missing", {"-o", "x"}, {{"ORVEL_IDX", dir.path() + "/none"}}, "", idx_msg, 255},
        {"INDEX empty value", {"-o", "x"}, {{"ORVEL_IDX", ""}}, "", idx_msg, 255},
        {"-d with an empty value", {"-d", "x"}, {{"ORVEL_LST", ""}}, "", dir_msg, 255},
    };
    // An empty file, /dev/null, carriage returns only, a Ctrl-Z first: no lines at all.
    for (const std::string& f : {empty, "/dev/null"s, crs, ctrl_z}) {
        // No lines also means no date notice. The message begins with the word itself, so for the
        // empty word in the next case it begins with the blank.
        cases.push_back({f + ": search", {"edit"}, {{"ORVEL_LST", f}}, "", "edit not found\n", 0});
        cases.push_back({f + ": -s", {"-s", ""}, {{"ORVEL_LST", f}}, "", " not found\n", 0});
        cases.push_back({f + ": -d", {"-d", "."}, {{"ORVEL_LST", f}}, "", ". not found\n", 0});
        cases.push_back({f + ": -l", {"-l"}, {{"ORVEL_LST", f}}, l_none, "", 1});
        // -o writes no message when it finds nothing; the status 255 alone tells it.
        cases.push_back({f + ": -o", {"-o", ""}, {{"ORVEL_IDX", f}}, "", "", 255});
        // every match's file is missing from an empty INDEX
        cases.push_back({f + ": -x",
                         {"-x", "qedit"},
                         {{"ORVEL_LST", lst}, {"ORVEL_IDX", f}},
                         "",
                         "\n_dir.lst date\tDec 21 04:01\nqedit21.zip not in INDEX\n",
                         255});
    }
    check(cases);
}

// /proc/self/mem opens like a file, and its first read fails: each mode ends
// with the reason, never with "not found", "not in INDEX" or a count.
TEST(HostileInput, AFileThatCannotBeReadIsAFailure) {
    const std::string mem = "/proc/self/mem", lst = e2e::fixture("basic.lst");
    const std::string failed = "orvdex: /proc/self/mem: Input/output error\n";
    // Its first bytes are read at the opening, which fails before any mode
    // writes, as for a file that cannot be opened.
    check({
        {"search", {"zip"}, {{"ORVEL_LST", mem}}, "", failed, 255},
        {"-s", {"-s", "zip"}, {{"ORVEL_LST", mem}}, "", failed, 255},
        {"every entry", {""}, {{"ORVEL_LST", mem}}, "", failed, 255},
        {"-d", {"-d", "."}, {{"ORVEL_LST", mem}}, "", failed, 255},
        {"-l", {"-l"}, {{"ORVEL_LST", mem}}, "", failed, 255},
        {"-x, the listing",
         {"-x", "zip"},
         {{"ORVEL_LST", mem}, {"ORVEL_IDX", mem}},
         "",
         failed,
         255},
        {"-x, the INDEX",
         {"-x", "qedit"},
         {{"ORVEL_LST", lst}, {"ORVEL_IDX", mem}},
         "",
         failed,
         255},
        {"-o", {"-o", "zip"}, {{"ORVEL_IDX", mem}}, "", failed, 255},
        {"-o, every line", {"-o", ""}, {{"ORVEL_IDX", mem}}, "", failed, 255},
    });
}

TEST(HostileInput, RandomBytes) {
    // The standard fixes what mt19937 yields for a seed, so these 65,536 bytes come out the same
    // with each library. Another seed or size must first pass the assertions below, or the
    // expected answers do not hold.
    std::mt19937 rng(2026);
    std::string bytes(1 << 16, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng());
    // This seed's bytes hold no header, nor the listing's name: the answers below are exact.
    ASSERT_EQ(bytes.find("\n./"), std::string::npos);
    // The search above needs a newline before the header, so the very start of the file is checked
    // by itself.
    ASSERT_NE(bytes.substr(0, 2), "./");
    ASSERT_EQ(bytes.find("_dir.lst"), std::string::npos);
    e2e::TempDir dir;
    const std::string f = dir.write("random", bytes);
    // Forty equal bytes in a row are as good as impossible in so few random ones, so this word can
    // be expected to be absent.
    const std::string absent(40, '\x7f');
    check({
        {"search", {absent}, {{"ORVEL_LST", f}}, "", absent + " not found\n", 0},
        {"-s", {"-s", absent}, {{"ORVEL_LST", f}}, "", absent + " not found\n", 0},
        {"-d", {"-d", "none"}, {{"ORVEL_LST", f}}, "", "none not found\n", 0},
        {"-l", {"-l"}, {{"ORVEL_LST", f}}, ".              \n", "", 1},
        {"-o", {"-o", absent}, {{"ORVEL_IDX", f}}, "", "", 255},
    });
    // What a file of random bytes scans to, line by line, the fuzzers compare.
}

TEST(HostileInput, ALineOfTenMegabytes) {
    e2e::TempDir dir;
    // More than twice the limit for a line. The word x stands all through it, yet no match may be
    // printed, and -l again keeps the "." it wrote before reading.
    const std::string f = dir.write("big", std::string(10'000'000, 'x') + "\n");
    const std::string msg = "orvdex: " + f + ": a line is longer than 4194304 bytes\n";
    check({
        {"search", {"x"}, {{"ORVEL_LST", f}}, "", msg, 255},
        {"every entry", {""}, {{"ORVEL_LST", f}}, "", msg, 255},
        {"-l", {"-l"}, {{"ORVEL_LST", f}}, ".              ", msg, 255},
        {"-o", {"-o", "x"}, {{"ORVEL_IDX", f}}, "", msg, 255},
    });
}

TEST(HostileInput, NulBytesInNamesAndIndexLines) {
    e2e::TempDir dir;
    // The s suffix makes a string of all 12 bytes. Without it the name would end at "nul" and
    // nothing after the NUL would be tested.
    const std::string name = "nul\0edit.zip"s;
    const std::string lst = dir.write("lst", "./d\0ir:\n"s + entry(name) + "\n");
    const std::string idx_line = name + "    about a\0b"s;
    // The name's 12 bytes and four blanks bring the description to column 16. The first line of
    // this INDEX is no date, so the -x case expects no INDEX date on standard error.
    const std::string idx = dir.write("idx", "no date\n" + idx_line + "\n");
    check({
        {"-x",
         {"-x", "edit"},
         {{"ORVEL_LST", lst}, {"ORVEL_IDX", idx}},
         hit("d\0ir/"s, name) + "about a\0b\n\n"s,
         "",
         1},
        {"-o", {"-o", "about"}, {{"ORVEL_IDX", idx}}, idx_line + "\n", "", 1},
        {"-l", {"-l"}, {{"ORVEL_LST", lst}}, ".              d\0ir           \n"s, "", 2},
    });
}

TEST(HostileInput, FormatDirectivesArePrintedLiterally) {
    e2e::TempDir dir;
    // Directory, name, word and description each carry directives. If one were used as a printf
    // format, %s and %n would read or write through arguments that were never passed. Finding the
    // same characters in the output shows that they were handled as plain text.
    const std::string lst = dir.write("lst", "./%s%n:\n" + entry("%n%s%d.zip") + "\n");
    const std::string idx = dir.write("idx", "%n%s%d.zip      %s%n%x\n");
    check({
        {"in a name", {"%n"}, {{"ORVEL_LST", lst}}, hit("%s%n/", "%n%s%d.zip"), "", 1},
        {"in a word not found", {"%s%n%s"}, {{"ORVEL_LST", lst}}, "", "%s%n%s not found\n", 0},
        {"in a description",
         {"-x", "%d"},
         {{"ORVEL_LST", lst}, {"ORVEL_IDX", idx}},
         hit("%s%n/", "%n%s%d.zip") + "%s%n%x\n\n",
         "",
         1},
        {"in a name missing from the INDEX",
         {"-x", "%d"},
         {{"ORVEL_LST", lst}, {"ORVEL_IDX", "/dev/null"}},
         "",
         "%n%s%d.zip not in INDEX\n",
         255},
        {"in a directory", {"-l"}, {{"ORVEL_LST", lst}}, ".              %s%n           \n", "", 2},
        {"in -o", {"-o", "%x"}, {{"ORVEL_IDX", idx}}, "%n%s%d.zip      %s%n%x\n", "", 1},
    });
}

TEST(HostileInput, AHundredKilobyteWord) {
    const std::string word = e2e::long_word(100'000, 'w');
    const std::string lst = e2e::fixture("basic.lst"), idx = e2e::fixture("basic.idx");
    // The three modes that look in the listing report the whole word as not found, with status 0.
    // -x does so without an INDEX date, which it gives in the next test, where there are matches.
    // -o searches the INDEX and stays silent, with 255.
    check({
        {"search",
         {word},
         {{"ORVEL_LST", lst}},
         "",
         "\n_dir.lst date\tDec 21 04:01\n" + word + " not found\n",
         0},
        {"-x",
         {"-x", word},
         {{"ORVEL_LST", lst}, {"ORVEL_IDX", idx}},
         "",
         "\n_dir.lst date\tDec 21 04:01\n" + word + " not found\n",
         0},
        {"-d",
         {"-d", word},
         {{"ORVEL_LST", lst}},
         "",
         "\n_dir.lst date\tDec 21 04:01\n" + word + " not found\n",
         0},
        {"-o", {"-o", word}, {{"ORVEL_IDX", idx}}, "", "", 255},
    });
}

TEST(HostileInput, StandardOutputThatCannotBeWritten) {
    const std::string lst = e2e::fixture("basic.lst"), idx = e2e::fixture("basic.idx");
    const std::string notice = "\n_dir.lst date\tDec 21 04:01\n";
    struct Out {
        e2e::Stdout kind;
        std::string why;
    };
    // /dev/full can be opened, but each write to it fails for lack of space. With the descriptor
    // closed, the write fails because there is nothing to write to.
    for (const Out& o : {Out{e2e::Stdout::full, "No space left on device"},
                         Out{e2e::Stdout::closed, "Bad file descriptor"}}) {
        const std::string failed = "orvdex: write error on standard output: " + o.why + "\n";
        struct Run {
            std::vector<std::string> args;
            std::string err;
        };
        // Each of these commands has something to print, so each must meet the error. The notices
        // go to standard error and are not lost: they come first and the failure comes last.
        for (const Run& run :
             {Run{{"-s", "edit"}, notice + failed},
              Run{{"-x", "edit"}, notice + "INDEX date\tMon Dec 21 04:00:02 UTC 2026\n\n" + failed},
              Run{{"-d", "editors"}, notice + failed}, Run{{"-l"}, failed},
              Run{{"-o", "zip"}, failed}, Run{{"-p", "edit"}, notice + failed}}) {
            e2e::Invocation inv;
            inv.args = run.args;
            inv.env = {{"ORVEL_LST", lst}, {"ORVEL_IDX", idx}};
            inv.stdout_kind = o.kind;
            e2e::Result r = e2e::run(inv);
            EXPECT_EQ(r.err, run.err) << o.why << " " << testing::PrintToString(run.args);
            // 255 takes the place of the count, which would be 4 for edit, so lost output does not
            // look like a good run.
            EXPECT_EQ(r.status, 255) << o.why << " " << testing::PrintToString(run.args);
        }
        // Nothing to write, nothing failed.
        e2e::Invocation inv;
        // The same two kinds of output, but with no match there is nothing to write. The ordinary
        // message and status 0 show that a bad stream alone is not a failure.
        inv.args = {"nothing"};
        inv.env = {{"ORVEL_LST", lst}};
        inv.stdout_kind = o.kind;
        e2e::Result r = e2e::run(inv);
        EXPECT_EQ(r.err, notice + "nothing not found\n");
        EXPECT_EQ(r.status, 0);
    }
}

// Little memory: the sections that cannot be had mean reading in order, with
// the same answer; too little for the reader itself is one message and 255,
// never an abort that loses the output.
TEST(HostileInput, LittleMemory) {
    if (!e2e::runs_bare()) GTEST_SKIP() << "a sanitizer or a wrapper needs the memory itself";
    if (!e2e::address_space_limits_apply())
        GTEST_SKIP()
            << "this system takes a limit on the address space and keeps none (an emulator)";
    e2e::TempDir dir;
    // Both large enough to be read in sections on several threads.
    std::string block = "./d:\n";
    // About 57 KB for each block. The loop below repeats it, header included, until the text
    // reaches 34 MiB, so the same names come up again and again under ./d:.
    for (int i = 0; i < 1000; ++i)
        block += entry("file" + std::to_string(i) + ".zip") + "\n";
    std::string text;
    while (text.size() < (std::size_t{34} << 20))
        text += block;
    // The one match is the last line here, and its description is the last line of the INDEX. A
    // run that stopped early or lost its final section could not give the right answer.
    const std::string lst = dir.write("lst", text + entry("wanted.zip") + "\n");
    std::string filler;
    for (int i = 0; i < 1000; ++i)
        filler += "file" + std::to_string(i) + ".zip     a file of no interest\n";
    std::string index;
    while (index.size() < (std::size_t{34} << 20))
        index += filler;
    const std::string idx = dir.write("idx", index + "wanted.zip      found\n");
    e2e::Invocation inv;
    inv.args = {"-x", "wanted"};
    inv.env = {{"ORVEL_LST", lst}, {"ORVEL_IDX", idx}};
    // The run without a limit supplies the answer to compare with. Its status is checked, because
    // otherwise the limited runs could agree with it on a failure.
    const e2e::Result want = e2e::run(inv);
    ASSERT_EQ(want.status, 1);
    // Each file is at least 34 MiB, which is 34,816 KiB. 60000 has no room for both at once, 40000
    // has room for one, and 30000 and 22000 cannot hold even one whole.
    for (const long kib : {60000L, 40000L, 30000L, 22000L}) {
        inv.memory_kib = kib;
        EXPECT_EQ(e2e::run(inv), want) << kib << " KiB";
    }
    inv.memory_kib = 9000;
    EXPECT_EQ(e2e::run(inv), (e2e::Result{"", "orvdex: out of memory\n", 255}));
}

// Under any limit on its address space a run answers right, or says that
// memory ran out and fails, from the first allocation on; only the loader,
// which comes before orvdex, cannot start it below about 3.7 MiB.
TEST(HostileInput, AnyLimitOnMemory) {
    if (!e2e::runs_bare()) GTEST_SKIP() << "a sanitizer or a wrapper needs the memory itself";
    if (!e2e::address_space_limits_apply())
        GTEST_SKIP()
            << "this system takes a limit on the address space and keeps none (an emulator)";
    const e2e::Result out_of_memory{"", "orvdex: out of memory\n", 255};
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"zevo1"}, {"-x", "edit"}, {"-o", "zevo"}}) {
        e2e::Invocation inv;
        inv.args = args;
        inv.env = {{"ORVEL_LST", e2e::example("_dir.lst")}, {"ORVEL_IDX", e2e::example("INDEX")}};
        const e2e::Result want = e2e::run(inv);
        // A real run's answer: the matches counted, a line or more of them.
        ASSERT_TRUE(want.status > 0 && want.status < 100 && !want.out.empty())
            << testing::PrintToString(want);
        for (long kib = 3072; kib <= 16384; kib += 256) {
            inv.memory_kib = kib;
            const e2e::Result got = e2e::run(inv);
            if (e2e::loader_failed(got)) continue;
            EXPECT_TRUE(got == want || got == out_of_memory)
                << kib << " KiB, " << args[0] << ": " << testing::PrintToString(got);
        }
    }
}

// Memory that runs out inside a format's library is the same one message:
// a zstd frame whose window cannot be had, and every kind of copy and every
// method of a zip's file under any limit, which answers right or runs out.
// The loader has its own say: it cannot start orvdex at all under the lowest
// limits, nor load the archive library for a .Z copy (with the libraries it
// brings, some 45 MiB) under the next ones, which orvdex tells as memory
// that ran out loading it. The highest limit answers right.
TEST(HostileInput, AnyLimitOnMemoryInsideALibrary) {
    if (!e2e::runs_bare()) GTEST_SKIP() << "a sanitizer or a wrapper needs the memory itself";
    if (!e2e::address_space_limits_apply())
        GTEST_SKIP()
            << "this system takes a limit on the address space and keeps none (an emulator)";
    const e2e::Result out_of_memory{"", "orvdex: out of memory\n", 255};
    e2e::Invocation inv;
    inv.args = {"-s", "nothing"};
    if (e2e::reads_kind("zst")) {
        inv.env = {{"ORVEL_LST", e2e::fixture("packed/large_window.zst")}};
        ASSERT_EQ(e2e::run(inv), (e2e::Result{"", "nothing not found\n", 0}));
        inv.memory_kib = 10000;
        EXPECT_EQ(e2e::run(inv), out_of_memory);
    }
    inv.args = {"-s", "edit"};
    std::vector<std::string> copies;
    for (const std::string kind : {"gz", "bz2", "xz", "zst", "Z", "zip"})
        if (e2e::reads_kind(kind)) copies.push_back("basic.lst." + kind);
    if (e2e::reads_kind("zip"))
        for (const std::string method : {"deflate", "bzip2", "lzma", "zstd", "xz"})
            copies.push_back("method_" + method + ".lst.zip");
    constexpr long kLowest = 3072, kHighest = 65536;
    for (const std::string& copy : copies) {
        const std::string path = e2e::fixture("packed/" + copy);
        inv.env = {{"ORVEL_LST", path}};
        inv.memory_kib = 0;
        const e2e::Result want = e2e::run(inv);
        ASSERT_EQ(want.status, 4) << copy;
        const std::string no_library = "orvdex: " + path + ": out of memory loading ";
        int right = 0, runs = 0;
        for (long kib = kLowest; kib <= kHighest; kib += 256) {
            inv.memory_kib = kib;
            const e2e::Result got = e2e::run(inv);
            ++runs;
            right += got == want;
            if (kib == kHighest) {
                EXPECT_EQ(got, want) << copy << " at the highest limit";
            }
            if (e2e::loader_failed(got) || got == want || got == out_of_memory) continue;
            EXPECT_TRUE(copy.ends_with(".Z") && got.status == 255 && got.out.empty() &&
                        got.err.starts_with(no_library) &&
                        got.err.ends_with(": failed to map segment from shared object)\n"))
                << kib << " KiB, " << copy << ": " << testing::PrintToString(got);
        }
        std::cout << copy << ": " << right << " of " << runs << " limits answered right\n";
    }
}

// A listing and an INDEX rewritten in place, again and again, by another
// program while runs read them (the same bytes, but "lib" written "LIB"):
// every result a run prints holds the word, in the default form, with -s and
// with -o, for files read in sections by the reader alone (5 MiB) and by
// workers (40 MiB).
TEST(HostileInput, FilesRewrittenUnderTheRunGiveOnlyResultsThatHoldTheWord) {
    // A result's name: the first word of a default-form line, every second
    // word of the short form, and any -o line whole.
    auto bad_results = [](const std::string& mode, const std::string& out) {
        std::vector<std::string> names;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            const std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
            if (mode == "-o")
                names.push_back(line);
            else if (mode == "-s")
                for (std::size_t i = 1; i < w.size(); i += 2)
                    names.push_back(w[i]);
            else if (!w.empty())
                names.push_back(w[0]);
        }
        return std::count_if(names.begin(), names.end(), [](const std::string& n) {
            return n.find("lib") == std::string::npos;
        });
    };
    auto upper = [](std::string s) {
        for (std::size_t at = 0; (at = s.find("lib", at)) != std::string::npos; at += 3)
            s.replace(at, 3, "LIB");
        return s;
    };
    for (const std::size_t mib : {5, 40}) {
        std::string lst, idx;
        for (int i = 0; lst.size() < (mib << 20); ++i) {
            if (i % 13 == 0) lst += "./d" + std::to_string(i % 97) + ":\n";
            const std::string name = "lib" + std::to_string(1000000 + i) + ".a";
            lst += e2e::entry(name) + "\n";
            idx += name + "    about " + name + "\n";
        }
        const std::string versions[2][2] = {{lst, upper(lst)}, {idx, upper(idx)}};
        e2e::TempDir dir;
        const std::string paths[2] = {dir.write("lst", lst), dir.write("idx", idx)};
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) { // rewrites both files, a mebibyte at a time, until it is stopped
            const int fds[2] = {open(paths[0].c_str(), O_WRONLY), open(paths[1].c_str(), O_WRONLY)};
            const std::size_t step = std::size_t{1} << 20;
            for (std::size_t round = 1;; ++round) {
                for (int f = 0; f < 2; ++f) {
                    const std::string& v = versions[f][round % 2];
                    for (std::size_t at = 0; at < v.size(); at += step)
                        if (pwrite(fds[f], v.data() + at, std::min(step, v.size() - at),
                                   static_cast<off_t>(at)) < 0)
                            _exit(1);
                }
            }
        }
        for (const std::string mode : {"", "-s", "-o"}) {
            std::vector<std::string> args = {"lib"};
            if (!mode.empty()) args.insert(args.begin(), mode);
            for (int run = 0; run < 12; ++run) {
                e2e::Invocation inv;
                inv.args = args;
                inv.env = {{"ORVEL_LST", paths[0]}, {"ORVEL_IDX", paths[1]}};
                EXPECT_EQ(bad_results(mode, e2e::run(inv).out), 0)
                    << mode << " on " << mib << " MiB, run " << run;
            }
        }
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
}

} // namespace
