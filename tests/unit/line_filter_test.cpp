// The line filter at every width this machine has: the candidates it finds,
// against a search line by line, and its copy of a line.
#include "text/filter/line_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>
#if defined(__arm__)
#include <sys/auxv.h>
#endif

namespace {

// The first line of s[from, end) with what the filter asks for, looked for
// line by line: the needle whole, the literal, a carriage return not before a
// newline, a Ctrl-Z.
std::size_t first_wanted_line(const std::string& s, std::size_t from, std::size_t end,
                              const orvdex::LineFilter& f) {
    for (std::size_t start = from; start < end;) {
        std::size_t stop = s.find('\n', start);
        stop = stop == std::string::npos || stop >= end ? end : stop;
        const std::string_view line(s.data() + start, stop - start);
        const bool stray_cr = [&] {
            for (std::size_t i = 0; i < line.size(); ++i)
                if (line[i] == '\r' && (i + 1 < line.size() || stop == end)) return true;
            return false;
        }();
        if ((!f.needle.empty() && line.find(f.needle) != std::string_view::npos) ||
            (!f.literal.empty() && line.find(f.literal) != std::string_view::npos) || stray_cr ||
            line.find('\x1a') != std::string_view::npos)
            return start;
        start = stop + 1;
    }
    return end;
}

std::size_t line_of(const std::string& s, std::size_t from, std::size_t at) {
    const std::size_t nl = at == from ? std::string::npos : s.rfind('\n', at - 1);
    return nl == std::string::npos || nl < from ? from : nl + 1;
}

// The widths this machine has: the portable one and at least one vector width
// on the processors built for (x86-64, 64-bit ARM).
std::vector<orvdex::FilterWidth> machine_widths() {
    std::vector<orvdex::FilterWidth> widths;
    for (auto width : orvdex::kFilterWidths)
        if (orvdex::filter_width_supported(width)) widths.push_back(width);
    return widths;
}

TEST(LineFilter, TheMachineHasAVectorWidth) {
    const std::vector<orvdex::FilterWidth> widths = machine_widths();
    ASSERT_FALSE(widths.empty());
    EXPECT_EQ(widths.front(), orvdex::FilterWidth::portable);
    auto has = [&](orvdex::FilterWidth w) {
        return std::find(widths.begin(), widths.end(), w) != widths.end();
    };
#if defined(__x86_64__) || defined(__aarch64__)
    EXPECT_GE(widths.size(), 2u);
#endif
#if defined(__aarch64__)
    EXPECT_EQ(widths.back(), orvdex::FilterWidth::neon);
#endif
    // The 32-bit systems' vector files are built, and chosen where the
    // processor has them.
#if defined(__i386__)
    __builtin_cpu_init();
    EXPECT_EQ(has(orvdex::FilterWidth::sse2), __builtin_cpu_supports("sse2") != 0);
    EXPECT_EQ(has(orvdex::FilterWidth::avx2), __builtin_cpu_supports("avx2") != 0);
#endif
#if defined(__arm__)
    EXPECT_EQ(has(orvdex::FilterWidth::neon), (getauxval(AT_HWCAP) & (1ul << 12)) != 0);
#endif
    EXPECT_FALSE(has(orvdex::FilterWidth::neon) && has(orvdex::FilterWidth::sse2));
}

// Every width finds the line a line-by-line search finds; with a needle over
// 16 bytes it may stop at a line that holds only its first 16.
TEST(LineFilter, EveryWidthFindsTheFirstWantedLine) {
    std::mt19937_64 rng(7);
    const std::string alphabet = "ab_dirt.ls/\r\n\x1ax";
    for (int round = 0; round < 3000; ++round) {
        std::string s(1 + rng() % 700, ' ');
        for (char& c : s)
            c = alphabet[rng() % alphabet.size()];
        if (round % 4 == 0) s.insert(rng() % s.size(), "_dir.lst");
        // Needles of the letters only, long ones among them, some planted.
        std::string needle(round % 3 == 0 ? rng() % 40 : rng() % 6, ' ');
        for (char& c : needle)
            c = "ab_dt"[rng() % 5];
        if (round % 5 == 0 && !needle.empty()) s.insert(rng() % s.size(), needle);
        const orvdex::LineFilter f =
            orvdex::make_line_filter(needle, rng() % 2 == 0 ? "_dir.lst" : "", "./");
        for (std::size_t from = 0; from < s.size(); from = s.find('\n', from) + 1) {
            const std::size_t end = line_of(s, from, from + rng() % (s.size() - from + 1));
            const std::size_t wanted = first_wanted_line(s, from, end, f);
            for (auto width : machine_widths()) {
                const std::size_t at =
                    orvdex::find_candidate_at_width(width, s.data(), from, end, f);
                const std::size_t line = at == end ? end : line_of(s, from, at);
                const std::string what = std::string("width ") + orvdex::filter_width_name(width) +
                                         " round " + std::to_string(round);
                if (needle.size() <= 16) {
                    ASSERT_EQ(line, wanted) << what;
                    continue;
                }
                ASSERT_LE(line, wanted) << what; // never passes over a wanted line
                if (line == wanted) continue;
                const std::string text = s.substr(line, s.find('\n', line) - line);
                ASSERT_NE(text.find(needle.substr(0, 16)), std::string::npos) << what;
            }
            if (s.find('\n', from) == std::string::npos) break;
        }
        for (std::size_t from = 0; from < s.size(); from = s.find('\n', from) + 1) {
            const std::size_t to = line_of(s, from, from + rng() % (s.size() - from + 1));
            const std::size_t expected = orvdex::find_last_prefixed_line_at_width(
                orvdex::FilterWidth::portable, s.data(), from, to, "./");
            for (auto width : machine_widths()) {
                ASSERT_EQ(orvdex::find_last_prefixed_line_at_width(width, s.data(), from, to, "./"),
                          expected)
                    << orvdex::filter_width_name(width) << " round " << round;
            }
            if (s.find('\n', from) == std::string::npos) break;
        }
    }
}

// Each rule of the filter on its own, at every place in a round of vectors
// and about the end of the search: the one line that holds the case (with
// lines that hold nothing before and after it), found where it must be and
// nowhere else, at every width, with the kernels each filter takes.
TEST(LineFilter, EachCaseAtEveryPlace) {
    struct Case {
        const char* text;
        bool wanted; // by a search for zlibqq that also wants _dir.lst
    };
    const Case cases[] = {
        {"a\rb", true},     {"a\r\n", false},   {"\r\r", true},      {"a\x1a", true},
        {"\x1a\x1a", true}, {"_dir.lst", true}, {"_dir.ls_", false}, {"zlibqq", true},
        {"zli\rbqq", true}, {"zlibq", false},   {"\x1a\rx", true},   {"ls.rid_", false},
    };
    const char* needles[] = {"zlibqq", "q", ""};
    for (const char* needle : needles) {
        // The listing's name is found by a pair inside it, "lst" by its first.
        for (const char* literal : {"_dir.lst", "lst", ""}) {
            const orvdex::LineFilter f = orvdex::make_line_filter(needle, literal, "./");
            if (f.pairs.usable) {
                ASSERT_EQ(f.pairs.literal_at == 0, f.literal.size() <= 3) << literal;
            }
            for (const Case& c : cases) {
                for (std::size_t before = 0; before < 150; ++before) {
                    for (std::size_t after_lines = 0; after_lines < 8; ++after_lines) {
                        // Lines of 11 bytes before, then the case's line, then more.
                        std::string s;
                        for (std::size_t i = 0; i < before / 11; ++i)
                            s += "yyyyyyyyy\r\n";
                        const std::size_t line = s.size();
                        s += std::string(before % 11, 'y') + c.text;
                        if (!s.ends_with('\n')) s += "yy\r\n";
                        for (std::size_t i = 0; i < after_lines; ++i)
                            s += "yyyyyyyyy\r\n";
                        const std::size_t want = first_wanted_line(s, 0, s.size(), f);
                        if (f.needle == "zlibqq" && !f.literal.empty()) {
                            ASSERT_EQ(want, c.wanted ? line : s.size()) << c.text;
                        }
                        for (auto width : machine_widths()) {
                            const std::size_t at =
                                orvdex::find_candidate_at_width(width, s.data(), 0, s.size(), f);
                            ASSERT_EQ(at == s.size() ? at : line_of(s, 0, at), want)
                                << orvdex::filter_width_name(width) << ", needle \"" << needle
                                << "\", literal \"" << literal << "\", case "
                                << testing::PrintToString(std::string(c.text)) << " at " << before
                                << ", " << after_lines << " lines after";
                        }
                    }
                }
            }
        }
    }
}

// Every width copies up to the first newline, at every length and place, and
// writes nothing at or past the end it is given.
// Every width looks at a copied line as its searches would: the text rules'
// bytes anywhere in it, else the needle's first place and the literal, for
// words short and long and lines about a vector's length. Each line stands
// alone on the heap, so that a read past it is caught under a sanitizer.
TEST(LineFilter, EveryWidthLooksAtALineAsItsSearchesWould) {
    const std::string needles[] = {
        "", "q", "li", "lib", "libqq", "abcdefghijklmnop", "abcdefghijklmnopq"};
    std::mt19937_64 rng(17);
    for (const std::string& needle : needles) {
        for (const char* literal : {"_dir.lst", "dir.lst", ""}) {
            const orvdex::LineFilter f = orvdex::make_line_filter(needle, literal, "./");
            const std::string bytes = needle + literal + "x_";
            for (int round = 0; round < 3000; ++round) {
                const std::size_t n = rng() % 150;
                std::vector<char> line(n);
                for (char& c : line)
                    c = bytes[rng() % bytes.size()];
                // Whole words at random places, and now and then a text rule's byte.
                for (int k = static_cast<int>(rng() % 3); k > 0 && n != 0; --k) {
                    const std::string& w = rng() % 2 != 0 ? needle : std::string(literal);
                    const std::size_t at = rng() % n;
                    for (std::size_t i = 0; i < w.size() && at + i < n; ++i)
                        line[at + i] = w[i];
                }
                if (rng() % 4 == 0 && n != 0) line[rng() % n] = rng() % 2 != 0 ? '\r' : '\x1a';
                const std::string_view text(line.data(), n);
                const bool dos = text.find_first_of("\r\x1a") != std::string_view::npos;
                for (auto width : machine_widths()) {
                    const orvdex::LineLook got =
                        orvdex::look_at_line_at_width(width, line.data(), n, f);
                    const std::string what = std::string(orvdex::filter_width_name(width)) +
                                             ", needle \"" + needle + "\", literal \"" + literal +
                                             "\", line " +
                                             testing::PrintToString(std::string(text));
                    ASSERT_EQ(got.dos, dos) << what;
                    if (dos) continue;
                    ASSERT_TRUE(got.hint.looked) << what;
                    ASSERT_EQ(got.hint.needle_at, orvdex::place_of(text.find(needle))) << what;
                    ASSERT_EQ(got.hint.has_literal,
                              *literal != '\0' && text.find(literal) != std::string_view::npos)
                        << what;
                }
            }
        }
    }
}

TEST(LineFilter, EveryWidthCopiesALineToItsNewline) {
    std::mt19937_64 rng(11);
    for (int round = 0; round < 4000; ++round) {
        const std::size_t n = rng() % 100;
        std::string s(n + 8, 'x');
        for (char& c : s)
            c = "ab\r\x1a "[rng() % 5];
        if (rng() % 3 != 0 && n != 0) s[rng() % n] = '\n';
        const std::size_t want = std::min(s.find('\n'), n);
        for (auto width : machine_widths()) {
            std::string to(n + 8, '#');
            const std::size_t got = orvdex::copy_to_newline_at_width(width, to.data(), s.data(), n);
            const std::string what = std::string("width ") + orvdex::filter_width_name(width) +
                                     " round " + std::to_string(round);
            ASSERT_EQ(got, want) << what;
            ASSERT_EQ(to.substr(0, got), s.substr(0, got)) << what;
            ASSERT_EQ(to.substr(n), std::string(8, '#')) << what;
        }
    }
}

} // namespace
