// Plain, case-sensitive substring search in time linear in the text, whatever
// the word: short words are compared directly, longer ones with Two-Way.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvdex {

// Up to this length a word is compared at each place its first bytes stand:
// at most this many compares a byte of text.
inline constexpr std::size_t kShortWord = 16;

// A word prepared once for many searches.
struct SearchWord {
    std::string_view word;
    std::size_t critical = 0; // where Two-Way splits the word
    std::size_t period = 1;
    bool periodic = false; // the left part repeats with that period
};

SearchWord prepare_word(std::string_view word);

// Where `w` first starts in `text`, or npos. An empty word is at 0.
std::size_t find_word(std::string_view text, const SearchWord& w);

// The same, with Two-Way for every word longer than a byte: fewer compares a
// byte of text where a crafted word's first bytes stand everywhere.
std::size_t find_word_linear(std::string_view text, const SearchWord& w);

} // namespace orvdex
