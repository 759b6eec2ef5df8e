// The filtered scans (search, -x lookups, -o) must answer exactly as the scans
// that look at every line: same output, notices and result on any input.
#include "support/in_process_run.h"
#include "support/listing_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The plain reading against every other, with sections of `section` bytes.
void expect_same(const std::vector<std::string>& args, const std::string& what,
                 std::size_t section = 0) {
    const std::vector<in_process::Reading> ways = in_process::every_reading(
        section != 0 ? std::vector<std::size_t>{section} : std::vector<std::size_t>{});
    const in_process::Outcome plain = in_process::run(args, ways[0].tuning);
    for (std::size_t i = 1; i < ways.size(); ++i) {
        const std::string how = what + ", " + ways[i].name;
        const in_process::Outcome fast = in_process::run(args, ways[i].tuning);
        EXPECT_EQ(fast.result, plain.result) << how;
        EXPECT_EQ(fast.err, plain.err) << how;
        ASSERT_EQ(fast.out, plain.out) << how;
    }
}

// Makes listings and INDEXes of every kind of line, in step or not.
struct Maker {
    std::mt19937_64 rng;
    explicit Maker(std::uint64_t seed) : rng(seed) {}
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(rng() % n); }
    bool one_in(std::size_t n) { return below(n) == 0; }

    std::string name() {
        static const char* const parts[] = {"edit",  "zip", "ed", "it",  "_dir.lst",
                                            "a",     "b",   "/",  "x",   "qedit",
                                            "tab\t", "dir", "_d", "lst", "t"};
        std::string n;
        for (std::size_t i = 0, k = 1 + below(4); i < k; ++i)
            n += parts[below(15)];
        if (one_in(30)) n += std::string(1, '\0');
        if (one_in(200)) n += std::string(100 + below(300), 'n'); // past 127
        return n;
    }

    // Now and then a size of 8 to 10 digits, or a short one right-aligned
    // under such a size, which push the date and the name right, and a date
    // in another form, which does not.
    std::string entry(const std::string& n, bool top) {
        std::string line = listing_lines::kEntryStart + listing_lines::kSizeDate;
        if (one_in(15)) {
            const std::size_t width = 8 + below(3);
            std::string size(width, '7');
            if (one_in(2)) std::fill_n(size.begin(), width - 1 - below(2), ' ');
            const std::string date = one_in(4) ? " Okt  2  1996" : " Jan  2 10:07";
            line = listing_lines::kEntryStart + size + date;
        }
        line += top ? "   " : " ";
        return line + n;
    }

    // A stray carriage return or Ctrl-Z here and there, when the file allows damage.
    std::string damage(std::string line, bool damaged) {
        if (!damaged) return line;
        if (one_in(40)) line.insert(below(line.size() + 1), "\r");
        if (one_in(3000)) line.insert(below(line.size() + 1), "\x1a");
        return line;
    }

    void make(std::size_t lines, bool dos, bool damaged, std::string& lst, std::string& idx) {
        const std::string eol = dos ? "\r\n" : "\n";
        idx = one_in(2) ? "header\n" : "";
        idx += "Date:           Mon Dec 21 04:00:02 2026" + eol;
        bool top = true;
        for (std::size_t i = 0; i < lines; ++i) {
            std::string line;
            const std::size_t kind = below(100);
            if (kind < 3) {
                // One draw after the other: the operands of + may be
                // evaluated in either order, and each system would make
                // another listing of the same seed.
                line = "./" + name();
                line += one_in(20) ? "" : ":";
                top = false;
            } else if (kind < 5) {
                line = "total " + std::to_string(below(1000));
            } else if (kind < 7) {
                line = "";
            } else if (kind < 8) {
                line = std::string(below(50), 'q'); // too short for a name
            } else {
                const std::string n = name();
                line = entry(n, top);
                if (!one_in(50))
                    idx += n + (one_in(3) ? "\t" : "            ") + "about " + n + eol;
            }
            lst += damage(line, damaged) + eol;
        }
        if (one_in(3)) lst += entry("last_line_without_newline_edit", top);
        if (one_in(2)) idx += "unterminated edit line";
    }
};

const std::vector<std::string> kNeedles = {
    "",      "edit", "e",   "it", "_dir.lst",           "/",   "_",     "t",    "zip",
    "qedit", "\t",   "x",   "ed", std::string(70, 'n'), "lst", "a_dir", "dir.", "ab",
    ".",     "/pc",  "6 ed"}; // across the start of the name column

#ifdef _WIN32
// Under wine, where this build's tests run, every hand-over between threads
// is a call to the wine server, and the sections' ways hand over thousands of
// times a run: the first few needles do there.
constexpr std::size_t kMostNeedles = 3, kLongNeedles = 1;
#else
constexpr std::size_t kMostNeedles = SIZE_MAX, kLongNeedles = 5;
#endif

class ScanPaths : public testing::TestWithParam<std::uint64_t> {};

// One generated listing and INDEX a seed, in every mode with every needle.
TEST_P(ScanPaths, FastReadingAnswersAsPlainReading) {
    const in_process::MemFile listing("listing"), index("index");
    in_process::set_variable("ORVEL_LST", listing.path.c_str());
    in_process::set_variable("ORVEL_IDX", index.path.c_str());
    const std::uint64_t seed = GetParam();
    Maker m(seed);
    std::string lst, idx;
    const bool dos = seed % 2 == 0, damaged = seed % 3 == 0;
    // Some listings span several read blocks; one holds a line longer than a block.
    // Sections of a byte or a few, a section for nearly every line, take short ones.
    const std::size_t sizes[] = {1, 7, 64, 333, 4096, 65536};
    const std::size_t section = seed % 8 == 0 ? 4096 : sizes[seed % 6];
    const std::size_t lines =
        seed % 8 == 0 ? 60000 : (section < 64 ? 100 : 300) + m.below(section < 64 ? 200 : 2000);
    m.make(lines, dos, damaged, lst, idx);
    if (seed == 16) lst.insert(lst.size() / 2, "./" + std::string(1u << 21, 'L') + ":\n");
    listing.set(lst);
    index.set(idx);
    // The long listings take a few needles only: each run reads them whole thrice.
    const std::size_t needles =
        lines > 10000 ? kLongNeedles : std::min(kNeedles.size(), kMostNeedles);
    for (std::size_t n = 0; n < needles; ++n) {
        const std::string& needle = kNeedles[n];
        for (const auto& opts : std::vector<std::vector<std::string>>{
                 {}, {"-s"}, {"-x"}, {"-xs"}, {"-o"}, {"-xp"}, {"-d"}, {"-dp"}}) {
            std::vector<std::string> args = opts;
            args.push_back(needle);
            expect_same(args, "seed " + std::to_string(seed) + " " + testing::PrintToString(args),
                        section);
        }
    }
    in_process::clear_variable("ORVEL_LST");
    in_process::clear_variable("ORVEL_IDX");
}

INSTANTIATE_TEST_SUITE_P(Seeds, ScanPaths, testing::Range<std::uint64_t>(1, 17));

// A header that a carriage return inside it makes the reader clean comes
// after a header that the batcher marked but handed out (it holds the
// listing's name): the entries after it are in its directory, and the mark
// from before it must never come out again, even after a line the batcher
// took without a result (a total line).
TEST(ScanPathsOnSamples, AHeaderCleanedOfACarriageReturnOutranksTheMarkBeforeIt) {
    const in_process::MemFile listing("listing");
    in_process::set_variable("ORVEL_LST", listing.path.c_str());
    listing.set("./_dzip_dir.lst:\n./aited\ritb:\n" + listing_lines::entry("balstqedit") +
                "\ntotal 823\n" + listing_lines::entry("tab") + "\n");
    orvdex::ReaderTuning plain;
    plain.plain = true;
    const in_process::Outcome known = in_process::run({"t"}, plain);
    EXPECT_EQ(known.out, "/pc/aiteditb/balstqedit         1234 Jan  2  1996\n"
                         "/pc/aiteditb/tab                1234 Jan  2  1996\n");
    expect_same({"t"}, "cleaned header", 1000);
    in_process::clear_variable("ORVEL_LST");
}

TEST(ScanPathsOnSamples, SampleFiles) {
    in_process::set_variable("ORVEL_LST", EXAMPLES_DIR "/_dir.lst");
    in_process::set_variable("ORVEL_IDX", EXAMPLES_DIR "/INDEX");
    for (const std::string needle : {"edit", "zevo", "Zevo", ".zip", "INDEX", "_dir.lst", "s", ""})
        for (const std::string opt : {"-x", "-s", "-o", "-p"})
            for (std::size_t section : {50, 1000})
                expect_same({opt, needle}, opt + " " + needle, section);
    for (const std::string dir : {".", "/pc", "utils/file", "zevo", "none"})
        expect_same({"-dp", dir}, dir);
    in_process::clear_variable("ORVEL_LST");
    in_process::clear_variable("ORVEL_IDX");
}

} // namespace

// Where the system reads a window into memory it keeps, a window must be the
// file's bytes to its last. The last section's window is shorter than the
// one before it and reuses its memory, where a newline stands at its last
// byte: left there, it would end the file's last line, which has none, a
// byte short.
TEST(ScanPathsOnSamples, AWindowHoldsTheFilesBytesToItsLast) {
    constexpr std::size_t S = std::size_t{256} << 10, tail = 100000;
    const std::string entry = listing_lines::entry("", listing_lines::kSizeDate, true);
    std::string lst;
    std::size_t n = 0;
    // Entries up to `at`, the last one's name padded to end its line there.
    auto fill_to = [&](std::size_t at) {
        while (lst.size() + 2 * (entry.size() + 20) < at)
            lst += entry + "f" + std::to_string(n++) + ".zip\n";
        lst += entry + std::string(at - lst.size() - entry.size() - 1, 'f') + "\n";
    };
    fill_to(2 * S + tail); // the third window's byte where the last one ends
    fill_to(3 * S + 50);
    const std::string name = "lib" + std::string(3 * S + tail - lst.size() - entry.size() - 3, 'x');
    lst += entry + name; // to the file's end, with no newline
    const in_process::MemFile listing("listing");
    listing.set(lst);
    in_process::set_variable("ORVEL_LST", listing.path.c_str());
    orvdex::ReaderTuning plain, sections;
    plain.plain = true;
    sections.parallel_from = 0;
    sections.section_bytes = S;
    sections.threads = 1; // one window, loaded again for each section
    // Compared whole, reported by size: the line is 100 KB.
    const in_process::Outcome known = in_process::run({"-s", "lib"}, plain);
    EXPECT_TRUE(known.out == ". " + name + " \n") << known.out.size() << " bytes";
    const in_process::Outcome fast = in_process::run({"-s", "lib"}, sections);
    EXPECT_TRUE(fast.out == known.out) << fast.out.size() << " bytes, not " << known.out.size();
    EXPECT_EQ(fast.result, known.result);
    in_process::clear_variable("ORVEL_LST");
}
