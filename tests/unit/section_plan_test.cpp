// Where a reading in sections cuts a file, and the windows its readers load.
#include "text/sections/section_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// A section's window holds its span (the byte before it, its bytes, 16 KiB
// after), a small one's runs on to 256 KiB, and none passes the plan's end,
// past which a file grown since it was opened is not to be seen.
TEST(SectionPlan, AWindowHoldsItsSpanAndEndsInsideThePlan) {
    constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB;
    struct Case {
        std::uint64_t start, end, section_bytes, k, from, to;
    };
    const std::vector<Case> cases = {
        {10, 1 * MiB, 4 * KiB, 0, 10, 10 + 256 * KiB}, // the first: no byte before
        {10, 1 * MiB, 4 * KiB, 5, 10 + 20 * KiB - 1, 10 + 276 * KiB - 1}, // a small one
        {10, 1 * MiB, 4 * KiB, 250, 10 + 1000 * KiB - 1, 1 * MiB},        // near the end
        {0, 100 * KiB, 1, 7, 6, 100 * KiB},                               // a file under 256 KiB
        {0, 16 * MiB, 4 * MiB, 1, 4 * MiB - 1, 8 * MiB + 16 * KiB},       // a real one: its span
        {0, 16 * MiB, 4 * MiB, 3, 12 * MiB - 1, 16 * MiB},                // the last
    };
    for (const Case& c : cases) {
        const orvdex::SectionPlan plan = orvdex::plan_sections(c.start, c.end, c.section_bytes);
        std::uint64_t from = 0, to = 0;
        orvdex::window_span(plan, c.k, from, to);
        EXPECT_EQ(from, c.from) << c.end << " " << c.section_bytes << " " << c.k;
        EXPECT_EQ(to, c.to) << c.end << " " << c.section_bytes << " " << c.k;
    }
}
