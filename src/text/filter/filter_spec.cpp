#include "text/filter/filter_spec.h"

#include "text/text_rules.h"

namespace orvdex {

namespace {

// How often each byte stands in a listing: 8 log2 of its share in 2^24 bytes
// (0: never seen), counted over listings shaped like real ones.
constexpr std::uint8_t kByteRank[256] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   149, 0,   0,   149, 0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   175, 0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   163, 144, 132, 150, 156, 152, 143, 142, 143, 141, 139, 140,
    146, 135, 0,   0,   0,   0,   0,   0,   121, 0,   0,   126, 118, 119, 0,   0,   106, 127, 0,
    0,   124, 118, 108, 75,  114, 93,  109, 103, 0,   75,  0,   110, 0,   107, 0,   0,   0,   0,
    138, 0,   147, 129, 140, 144, 156, 124, 131, 126, 147, 104, 119, 150, 132, 139, 153, 143, 111,
    162, 141, 149, 132, 147, 144, 138, 123, 139, 0,   0,   0,   0,   0,
};

// Puts a pair in the tables; false when its first byte's four low bits are
// another pair's.
bool put_pair(PairTables& t, std::uint8_t first, std::uint8_t second, std::uint8_t flip) {
    const unsigned k = first & 15u;
    if (t.first[k] == first) return t.second[k] == second && t.flip[k] == flip;
    if (t.first[k] != (k == 0 ? 1 : 0)) return false;
    t.first[k] = first;
    t.second[k] = second;
    t.flip[k] = flip;
    return true;
}

// The rarest pair of a word's bytes side by side that the tables can hold, in
// its first 16 bytes; false when none.
bool put_word(PairTables& t, std::string_view w, std::uint8_t& at) {
    int best = -1, best_rank = 0;
    const std::size_t last = w.size() < 17 ? w.size() : 17;
    for (std::size_t i = 0; i + 1 < last; ++i) {
        const auto a = static_cast<std::uint8_t>(w[i]), b = static_cast<std::uint8_t>(w[i + 1]);
        PairTables trial = t;
        if (a >= 0x80 || a == '\r' || a == kCtrlZ || !put_pair(trial, a, b, 0)) continue;
        // A q is nearly always followed by a u: the pair is as common as the q.
        const bool qu = (a | 0x20) == 'q' && (b | 0x20) == 'u';
        const int rank = kByteRank[a] + (qu ? kByteRank[std::uint8_t{'e'}] : kByteRank[b]);
        if (best < 0 || rank < best_rank) {
            best = static_cast<int>(i);
            best_rank = rank;
        }
    }
    if (best < 0) return false;
    at = static_cast<std::uint8_t>(best);
    return put_pair(t, static_cast<std::uint8_t>(w[at]), static_cast<std::uint8_t>(w[at + 1u]), 0);
}

PairTables pair_tables(std::string_view needle, std::string_view literal) {
    PairTables t;
    t.first[0] = 1; // no byte with four low bits of 0 is 1
    put_pair(t, '\r', '\n', 0xFF);
    put_pair(t, kCtrlZ, kCtrlZ, 0xFF);
    // A needle of one byte has no pair: the other kernel.
    t.usable = (needle.empty() || put_word(t, needle, t.needle_at)) &&
               (literal.empty() || put_word(t, literal, t.literal_at));
    return t;
}

} // namespace

LineFilter make_line_filter(std::string_view needle, std::string_view literal,
                            std::string_view keep_prefix, char keep_stop) {
    LineFilter f;
    f.needle = needle;
    f.literal = literal.size() >= 2 ? literal : std::string_view();
    f.keep_prefix = keep_prefix;
    f.keep_stop = keep_stop;
    f.word = prepare_word(needle);
    f.literal_word = prepare_word(f.literal);
    f.pairs = pair_tables(f.needle, f.literal);
    return f;
}

LinePlace keep_stop_in(const LineFilter& f, std::string_view kept) {
    return f.keep_stop == '\0' ? kNoPlace : place_of(kept.find(f.keep_stop));
}

} // namespace orvdex
