/*
 * Prepares a word once and then finds its first place in any number of texts. Preparation splits
 * the word at a critical position and settles how far a failed left part may shift it; the Two-Way
 * search compares the right part forwards, then the left part backwards, and relies on both
 * values. Short words skip that and go by memchr and memcmp. The prepared word only views its
 * bytes, so they must outlive it.
 */
#include "text/filter/substring_search.h"

#include <cstring>

namespace orvdex {

namespace {

using Byte = unsigned char;

// The maximal suffix of x under one order of the bytes, and its period
// (Crochemore and Perrin). `swap` reverses the order.
void maximal_suffix(const Byte* x, std::ptrdiff_t m, bool swap, std::ptrdiff_t& start,
                    std::ptrdiff_t& period) {
    // ms is the index before the best suffix so far, hence -1 for the whole word; j + k reads the
    // rival suffix starting at j + 1.
    std::ptrdiff_t ms = -1, j = 0, k = 1;
    period = 1;
    while (j + k < m) {
        const Byte a = x[j + k], b = x[ms + k];
        if (swap ? a > b : a < b) {
            j += k;
            k = 1;
            period = j - ms;
        } else if (a == b) {
            if (k != period) {
                ++k;
            } else {
                j += period;
                k = 1;
            }
        } else {
            // The rival wins: it becomes the best suffix, and its period is counted afresh.
            ms = j;
            j = ms + 1;
            k = period = 1;
        }
    }
    start = ms;
}

std::size_t find_short(std::string_view text, std::string_view word) {
    const std::size_t m = word.size();
    if (m == 0) return 0;
    if (m > text.size()) return std::string_view::npos;
    const char* p = text.data();
    const char* last = p + (text.size() - m); // last place the word can start
    while (p <= last) {
        p = static_cast<const char*>(
            std::memchr(p, word[0], static_cast<std::size_t>(last - p) + 1));
        if (p == nullptr) return std::string_view::npos;
        // The second byte first: most places of the first are no match.
        if (m == 1 || (p[1] == word[1] && std::memcmp(p + 2, word.data() + 2, m - 2) == 0))
            return static_cast<std::size_t>(p - text.data());
        // A one-byte word never gets here, and for longer ones p[1] stays inside the text because
        // p <= last.
        ++p;
    }
    return std::string_view::npos;
}

std::size_t find_two_way(std::string_view text, const SearchWord& w) {
    const Byte* x = reinterpret_cast<const Byte*>(w.word.data());
    const Byte* y = reinterpret_cast<const Byte*>(text.data());
    const std::ptrdiff_t m = static_cast<std::ptrdiff_t>(w.word.size());
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(text.size());
    // Signed, since ell is -1 when the left part is empty.
    const std::ptrdiff_t ell = static_cast<std::ptrdiff_t>(w.critical) - 1;
    const std::ptrdiff_t per = static_cast<std::ptrdiff_t>(w.period);
    std::ptrdiff_t j = 0;
    if (w.periodic) {
        std::ptrdiff_t memory = -1; // how much of the left part is known to match
        while (j <= n - m) {
            std::ptrdiff_t i = (ell > memory ? ell : memory) + 1;
            while (i < m && x[i] == y[i + j])
                ++i;
            if (i < m) {
                // A mismatch in the right part rules out the starts up to the byte that failed, so
                // whatever was remembered is void.
                j += i - ell;
                memory = -1;
                continue;
            }
            i = ell;
            while (i > memory && x[i] == y[i + j])
                --i;
            if (i <= memory) return static_cast<std::size_t>(j);
            j += per;
            // After a shift by the period the word's first m - per bytes already match. "abab"
            // (ell 0, per 2) in "cbabab" fails on 'c', moves to 2 with memory 1, and compares only
            // the last two bytes there.
            memory = m - per - 1;
        }
        return std::string_view::npos;
    }
    while (j <= n - m) {
        std::ptrdiff_t i = ell + 1;
        while (i < m && x[i] == y[i + j])
            ++i;
        if (i < m) {
            j += i - ell;
            continue;
        }
        i = ell;
        while (i >= 0 && x[i] == y[i + j])
            --i;
        if (i < 0) return static_cast<std::size_t>(j);
        j += per;
    }
    return std::string_view::npos;
}

} // namespace

SearchWord prepare_word(std::string_view word) {
    SearchWord w;
    w.word = word;
    if (word.empty()) return w;
    const Byte* x = reinterpret_cast<const Byte*>(word.data());
    const std::ptrdiff_t m = static_cast<std::ptrdiff_t>(word.size());
    std::ptrdiff_t s1, p1, s2, p2;
    maximal_suffix(x, m, false, s1, p1);
    maximal_suffix(x, m, true, s2, p2);
    // The later of the two starts, under opposite byte orders, is the critical split.
    const std::ptrdiff_t ell = s1 > s2 ? s1 : s2;
    std::ptrdiff_t per = s1 > s2 ? p1 : p2;
    // The suffix is at least per long, so this stays inside the word.
    w.periodic = std::memcmp(x, x + per, static_cast<std::size_t>(ell + 1)) == 0;
    if (!w.periodic) {
        const std::ptrdiff_t left = ell + 1, right = m - ell - 1;
        // No shorter shift can match: "aab" splits after "aa", giving 3.
        per = (left > right ? left : right) + 1;
    }
    w.critical = static_cast<std::size_t>(ell + 1);
    w.period = static_cast<std::size_t>(per);
    return w;
}

std::size_t find_word(std::string_view text, const SearchWord& w) {
    if (w.word.empty()) return 0;
    if (w.word.size() <= kShortWord) return find_short(text, w.word);
    if (w.word.size() > text.size()) return std::string_view::npos;
    return find_two_way(text, w);
}

std::size_t find_word_linear(std::string_view text, const SearchWord& w) {
    if (w.word.size() <= 1) return find_short(text, w.word);
    if (w.word.size() > text.size()) return std::string_view::npos;
    return find_two_way(text, w);
}

} // namespace orvdex
