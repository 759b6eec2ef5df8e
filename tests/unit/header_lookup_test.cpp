// The directory of a match when the reader passes over the headers: the last
// header before it, wherever that header stands, in blocks and in sections.
#include "support/in_process_run.h"
#include "support/listing_lines.h"
#include "text/line_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using listing_lines::hit;
using listing_lines::kSizeDate;

std::string entry(const std::string& name, bool top = false) {
    return listing_lines::entry(name, kSizeDate, top) + "\n";
}

// Entries that never match, up to `bytes`.
std::string filler(std::size_t bytes) {
    std::string f;
    for (int i = 0; f.size() + entry("f").size() + 8 <= bytes; ++i)
        f += entry("f" + std::to_string(i % 100000));
    return f;
}

struct Case {
    std::string name, listing, out;
};

std::vector<Case> cases() {
    const std::size_t block = orvdex::kReadBlock;
    std::vector<Case> c = {
        {"the first line after its header", "./a/b:\n" + entry("match.zip"),
         hit("a/b/", "match.zip")},
        {"before any header", entry("match.zip", true) + "./later:\n", hit("", "match.zip")},
        {"a header without ':'", "./nocolon\n" + entry("match.zip"), hit("nocolon/", "match.zip")},
        {"CR LF lines", "./dos:\r\n" + listing_lines::entry("a") + "\r\n" + entry("match.zip"),
         hit("dos/", "match.zip")},
        {"the later of two headers", "./first:\n./second:\n" + entry("match.zip"),
         hit("second/", "match.zip")},
        {"a header that holds the word", "./match_dir:\n" + entry("x") + entry("match.zip"),
         hit("match_dir/", "match.zip")},
        {"a header with a stray carriage return", "./cr\rdir:\n" + entry("match.zip"),
         hit("crdir/", "match.zip")},
        {"a total line with the word, its header carried from before",
         "./d:\n" + filler(300) + "total match\n" + filler(300) + entry("match.zip"),
         hit("d/", "match.zip")},
        {"two matches, a header between",
         "./one:\n" + entry("match1") + filler(5000) + "./two:\n" + filler(3000) + entry("match2"),
         hit("one/", "match1") + hit("two/", "match2")},
    };
    // A header that is the last line of the first block read, or the first of the next.
    for (std::size_t shift : {0, 1, 6, 7, 8}) {
        std::string head = "./edge:\n";
        std::string fill = filler(block - head.size() - 200);
        fill.append(block - head.size() - fill.size() - shift, '\n'); // blank lines to the byte
        c.push_back(
            {"a header ending " + std::to_string(shift) + " bytes before a block's end",
             "./start:\n" + fill.substr(9) + head + std::string(shift, '\n') + entry("match.zip"),
             hit("edge/", "match.zip")});
    }
    c.push_back({"a header several blocks back",
                 "./far:\n" + filler(3 * block + 1234) + entry("match.zip"),
                 hit("far/", "match.zip")});
    std::string top;
    while (top.size() < 2 * block)
        top += entry("f", true);
    c.push_back({"a top section several blocks long", top + entry("match.zip", true),
                 hit("", "match.zip")});
    return c;
}

TEST(HeaderLookup, TheLastHeaderBeforeAMatchNamesItsDirectory) {
    const in_process::MemFile listing("listing");
    in_process::set_variable("ORVEL_LST", listing.path.c_str());
    for (const Case& c : cases()) {
        listing.set(c.listing);
        // Sections of a few bytes on the short listings; on the long ones, sections
        // whose boundaries fall where the blocks' do, and a few bytes before.
        const std::size_t block = orvdex::kReadBlock;
        for (const in_process::Reading& way : in_process::every_reading(
                 c.listing.size() < 65536 ? std::vector<std::size_t>{1, 5, 64, 4096}
                                          : std::vector<std::size_t>{4096, block, block - 3})) {
            const std::string how = c.name + ", " + way.name;
            const in_process::Outcome o = in_process::run({"match"}, way.tuning);
            EXPECT_EQ(o.out, c.out) << how;
            EXPECT_EQ(o.err, "") << how;
            EXPECT_EQ(o.result,
                      static_cast<std::int64_t>(std::count(c.out.begin(), c.out.end(), '\n')))
                << how;
        }
    }
    in_process::clear_variable("ORVEL_LST");
}

} // namespace
