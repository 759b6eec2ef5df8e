#include "output/pager.h"

#include <gtest/gtest.h>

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

} // namespace
