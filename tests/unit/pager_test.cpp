#include "output/pager.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

// Runs a sequence of counts through a rule; 'P' marks where a prompt falls.
std::string search_pauses(const std::vector<int>& counts, bool paging) {
    std::int64_t page_lines = 0;
    std::string marks;
    for (int n : counts) {
        marks += std::to_string(n);
        if (orvdex::search_rule_due(page_lines, paging, n)) {
            marks += 'P';
            page_lines = 0;
        }
    }
    return marks;
}

TEST(Pager, FileSearchRulePausesAtTwentyThreeOrMore) {
    EXPECT_EQ(search_pauses(std::vector<int>(22, 1), true), std::string(22, '1'));
    EXPECT_EQ(search_pauses(std::vector<int>(23, 1), true), std::string(23, '1') + "P");
    EXPECT_EQ(search_pauses(std::vector<int>(46, 1), true),
              std::string(23, '1') + "P" + std::string(23, '1') + "P");
    // With descriptions a match counts 1 and 2: 22, then 24 after the eighth.
    std::vector<int> x;
    for (int i = 0; i < 9; ++i)
        x.insert(x.end(), {1, 2});
    EXPECT_EQ(search_pauses(x, true), "1212121212121212P12");
    EXPECT_EQ(search_pauses(x, false), "121212121212121212");
}

TEST(Pager, LineCopyRuleCountsAlwaysAndPausesAtExactlyTwentyFour) {
    std::int64_t page_lines = 0;
    int due = 0;
    for (int i = 0; i < 23; ++i)
        due += orvdex::copy_rule_due(page_lines, true);
    EXPECT_EQ(due, 0);
    EXPECT_TRUE(orvdex::copy_rule_due(page_lines, true));

    // Without paging the count runs on past 24 and never comes due.
    page_lines = 0;
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(orvdex::copy_rule_due(page_lines, false));
    EXPECT_EQ(page_lines, 100);
}

// A line's columns as a terminal shows it in the locale: a table of lines,
// in a UTF-8 locale and in the C one, where every byte past ASCII is no text,
// and on Windows, whose console takes UTF-8 whatever the C runtime's locale
// and where each character counts one.
TEST(Pager, ColumnsOfALineInTheLocale) {
    struct Case {
        const char* text;
        std::size_t utf8, c, windows;
    };
    const std::vector<Case> cases = {
        {"", 0, 0, 0},
        {"abc", 3, 3, 3},
        {"a\tb", 9, 9, 9},                     // a tab runs to column 8
        {"ab\x07c", 3, 3, 3},                  // a control byte shows nothing
        {"\xc3\xa9t\xc3\xa9", 3, 5, 3},        // one column a character
        {"\xe6\x97\xa5\xe6\x9c\xac", 4, 6, 2}, // two for a wide one
        {"e\xcc\x81", 1, 3, 2},                // none for a combining one
        {"a\xff\xfe"
         "b",
         4, 4, 4},                    // one for a byte that is no text
        {"\xe6\x97", 2, 2, 2},        // a character cut short: its bytes
        {"\xe6\x97\xa5\tx", 9, 9, 9}, // a tab after a wide character
    };
#ifdef _WIN32
    for (const Case& c : cases)
        EXPECT_EQ(orvdex::display_width(c.text), c.windows) << c.text;
#else
    const std::string was = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(orvdex::display_width(c.text), c.utf8) << "UTF-8: " << c.text;
    std::setlocale(LC_CTYPE, "C");
    for (const Case& c : cases)
        EXPECT_EQ(orvdex::display_width(c.text), c.c) << "C: " << c.text;
    std::setlocale(LC_CTYPE, was.c_str());
#endif
}

TEST(Pager, ColumnsAndRowsOfALine) {
    const orvdex::Screen s{25, 80};
    struct Case {
        std::size_t width;
        std::int64_t rows;
    };
    for (const Case& c :
         {Case{0, 1}, Case{1, 1}, Case{80, 1}, Case{81, 2}, Case{160, 2}, Case{161, 3}})
        EXPECT_EQ(orvdex::rows_taken(c.width, s), c.rows) << c.width;
    EXPECT_EQ(orvdex::rows_taken(500, orvdex::Screen{}), 1); // unknown: one a line
    // The prompt takes a row, or two when the screen is narrower than it.
    EXPECT_EQ(orvdex::page_rows(s), 24);
    EXPECT_EQ(orvdex::page_rows(orvdex::Screen{40, 100}), 39);
    EXPECT_EQ(orvdex::page_rows(orvdex::Screen{25, 30}), 23);
    EXPECT_EQ(orvdex::page_rows(orvdex::Screen{1, 80}), 1);
    EXPECT_EQ(orvdex::page_rows(orvdex::Screen{}), 24);
}

// A file search writing lines of these widths (each one result) on a screen:
// the number of lines before each prompt.
std::vector<int> search_pages(const std::vector<std::size_t>& widths, const orvdex::Screen& s) {
    std::int64_t page_lines = 0;
    std::vector<int> pages;
    int lines = 0;
    for (std::size_t w : widths) {
        const std::int64_t rows = orvdex::rows_taken(w, s);
        if (orvdex::prompt_first(page_lines, rows, s)) {
            pages.push_back(lines);
            page_lines = lines = 0;
        }
        ++lines;
        if (orvdex::search_rule_due(page_lines, true, rows, s)) {
            pages.push_back(lines);
            page_lines = lines = 0;
        }
    }
    return pages;
}

TEST(Pager, PagesByTheScreen) {
    const std::vector<std::size_t> short_lines(50, 60);
    // 80x25 with lines that fit: exactly the counted rule.
    EXPECT_EQ(search_pages(short_lines, {25, 80}), (std::vector<int>{23, 23}));
    EXPECT_EQ(search_pages(short_lines, {25, 80}), search_pages(short_lines, {}));
    // A taller window uses its rows.
    EXPECT_EQ(search_pages(short_lines, {40, 100}), (std::vector<int>{38}));
    // On 60 columns a line of 100 takes two rows: the rule (23 rows or more)
    // is due after the twelfth line, at 24 rows, which still fit.
    EXPECT_EQ(search_pages(std::vector<std::size_t>(30, 100), {25, 60}),
              (std::vector<int>{12, 12}));
    // A line longer than the rest of the page (8 rows after 3, of 9) goes to
    // the next page, which it fills.
    EXPECT_EQ(search_pages({10, 10, 10, 600}, {10, 80}), (std::vector<int>{3, 1}));
}

TEST(Pager, CopyRuleOnAScreenStepsOverItsLastRow) {
    const orvdex::Screen s{25, 80};
    std::int64_t page_lines = 22;
    EXPECT_FALSE(orvdex::prompt_first(page_lines, 2, s)); // 24 rows fit
    EXPECT_TRUE(orvdex::copy_rule_due(page_lines, true, 2, s));
    page_lines = 23;
    EXPECT_TRUE(orvdex::prompt_first(page_lines, 2, s)); // 25 would not
}

} // namespace
