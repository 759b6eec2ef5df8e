/*
 * Checks two substring searches, which share one prepared word, against std::string::find on
 * seeded random texts, then checks one of them on fixed edge cases.
 */
#include "text/filter/substring_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Words of every length over a two- and three-letter alphabet, where the
// periodic and non-periodic cases of Two-Way and every near miss occur.
TEST(SubstringSearch, FindsWhatTheLibrarySearchFinds) {
    std::mt19937_64 rng(11);
    for (int round = 0; round < 20000; ++round) {
        const std::string alphabet = round % 2 ? "ab" : "abc";
        // Words run to 40 letters, or 8 in every third round, and texts from 0 to 199, so a word
        // can be longer than its text.
        std::string text(rng() % 200, ' '), word(1 + rng() % (round % 3 ? 40 : 8), ' ');
        for (char& c : text)
            c = alphabet[rng() % alphabet.size()];
        for (char& c : word)
            c = alphabet[rng() % alphabet.size()];
        // The size test keeps the unsigned subtraction from wrapping; a 4-letter word in a
        // 10-letter text lands at 0 to 6, leaving the length unchanged.
        if (round % 5 == 0 && word.size() < text.size()) // plant it
            text.replace(rng() % (text.size() - word.size() + 1), word.size(), word);
        const orvdex::SearchWord w = orvdex::prepare_word(word);
        ASSERT_EQ(orvdex::find_word(text, w), text.find(word)) << text << " " << word;
        ASSERT_EQ(orvdex::find_word_linear(text, w), text.find(word)) << text << " " << word;
    }
}

TEST(SubstringSearch, EdgeCases) {
    auto contains = [](std::string_view t, std::string_view w) {
        return orvdex::find_word(t, orvdex::prepare_word(w)) != std::string_view::npos;
    };
    EXPECT_TRUE(contains("anything", ""));
    EXPECT_TRUE(contains("", ""));
    EXPECT_FALSE(contains("", "a"));
    EXPECT_FALSE(contains("short", "longer than it"));
    // Starts 0 to 49 each match fifty letters and fail on the last; only 50 fits.
    EXPECT_TRUE(contains(std::string(100, 'a') + "b", std::string(50, 'a') + "b"));
    // Without the length, the string would end at the NUL.
    const std::string nul("a\0b", 3);
    EXPECT_TRUE(contains("xx" + nul + "yy", nul));
    EXPECT_TRUE(contains(std::string(40, '\xff') + "\x80", std::string(20, '\xff') + "\x80"));
}

} // namespace
