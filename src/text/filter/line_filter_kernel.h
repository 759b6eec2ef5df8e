// The line filter's algorithms, written once over a vector type V that offers
// load, store, splat, eq, and_, or_, andnot, none, mask (a bit a byte, lane i
// at bit i), `width` and `cheap_mask` (a mask is one instruction); and, where
// has_lookup, xor_, table (16 bytes in each lane's group of 16) and lookup (a
// table's byte at each byte's four low bits; 0 or that byte where the high
// bit is set). Each instruction set's file includes it and instantiates it
// with its own V, compiled with its own target flags. Everything here sits in
// an unnamed namespace on purpose: each such file gets its own copy, so that
// the linker can never pick code built for a wider machine where a narrower
// one runs.
#pragma once

#include "text/filter/line_filter_widths.h"
#include "text/text_rules.h"

#include <cstdint>
#include <cstring>

namespace orvdex {
namespace {

// A long needle is confirmed on this many bytes; the reader's caller checks the rest.
constexpr std::size_t kConfirmBytes = 16;

// Whether s[q] starts what the filter asks for (a long needle on its first bytes only).
inline bool event_at(const char* s, std::size_t q, std::size_t end, const LineFilter& f) {
    const char c = s[q];
    const std::size_t m = f.needle.size();
    if (m != 0 && c == f.needle[0] && m <= end - q &&
        std::memcmp(s + q, f.needle.data(), m < kConfirmBytes ? m : kConfirmBytes) == 0)
        return true;
    if (c == '\r') return q + 1 == end || s[q + 1] != '\n';
    if (c == kCtrlZ) return true;
    // The literal has two bytes or more: the second is looked at before a call.
    const std::size_t k = f.literal.size();
    return k != 0 && c == f.literal[0] && end - q >= k && s[q + 1] == f.literal[1] &&
           std::memcmp(s + q, f.literal.data(), k) == 0;
}

// Places that looked like the needle's but were not, allowed before the search
// goes line by line (a crafted word): one in 16 bytes. Without a needle every
// confirm is short, and the search never needs to.
inline bool too_dense(const LineFilter& f, std::size_t misses, std::size_t from, std::size_t q) {
    return !f.needle.empty() && misses > 64 + ((q - from) >> 4);
}

inline FilterStop find_event_bytewise(const char* s, std::size_t q, std::size_t from,
                                      std::size_t end, const LineFilter& f, std::size_t misses) {
    for (; q < end; ++q) {
        const char c = s[q];
        if (c != '\r' && c != kCtrlZ && (f.literal.empty() || c != f.literal[0]) &&
            (f.needle.empty() || c != f.needle[0]))
            continue;
        if (event_at(s, q, end, f)) return {q, false};
        if (too_dense(f, ++misses, from, q)) return {q + 1, true};
    }
    return {end, false};
}

// A round's events as bits, 0 for none. Where a mask is one instruction the
// two masks are the test, a fold and a test fewer a round; elsewhere the
// vectors are folded and tested first, and most rounds make no mask.
template <typename V, typename Vec> std::uint64_t round_bits(Vec low, Vec high) {
    if constexpr (!V::cheap_mask) {
        if (V::none(V::or_(low, high))) return 0;
    }
    return V::mask(low) | V::mask(high) << V::width;
}

// Two vectors a round; every load of a round ends before `end`.
template <typename V, bool Needle, bool Literal>
FilterStop find_event(const char* s, std::size_t from, std::size_t end, const LineFilter& f) {
    const std::size_t last = Needle ? f.needle.size() - 1 : 0;
    const std::size_t lit_last = Literal ? f.literal.size() - 1 : 0;
    std::size_t ahead = 1; // the byte after a carriage return
    if (Needle && last > ahead) ahead = last;
    if (Literal && lit_last > ahead) ahead = lit_last;
    constexpr std::size_t round = 2 * V::width;
    const auto cr = V::splat('\r'), nl = V::splat('\n'), ctrl_z = V::splat(kCtrlZ);
    const auto first = V::splat(Needle ? f.needle.front() : 0);
    const auto last_b = V::splat(Needle ? f.needle.back() : 0);
    const auto lit_first = V::splat(Literal ? f.literal.front() : 0);
    const auto lit_last_b = V::splat(Literal ? f.literal.back() : 0);
    auto events = [&](const char* p) {
        const auto v = V::load(p);
        auto m = V::or_(V::andnot(V::eq(v, cr), V::eq(V::load(p + 1), nl)), V::eq(v, ctrl_z));
        if constexpr (Needle)
            m = V::or_(m, V::and_(V::eq(v, first), V::eq(V::load(p + last), last_b)));
        if constexpr (Literal)
            m = V::or_(m, V::and_(V::eq(v, lit_first), V::eq(V::load(p + lit_last), lit_last_b)));
        return m;
    };
    std::size_t q = from, misses = 0;
    for (; end - q >= round + ahead; q += round) {
        std::uint64_t bits = round_bits<V>(events(s + q), events(s + q + V::width));
        if (bits == 0) [[likely]]
            continue;
        while (bits != 0) {
            const std::size_t at = q + static_cast<std::size_t>(__builtin_ctzll(bits));
            if (event_at(s, at, end, f)) return {at, false};
            if (too_dense(f, ++misses, from, at)) return {at + 1, true};
            bits &= bits - 1;
        }
    }
    return find_event_bytewise(s, q, from, end, f, misses);
}

// Two vectors a round, each event a pair of bytes side by side (PairTables):
// per vector two loads, three lookups, two compares and two bit operations.
// A pair flags where it stands; the event it tells of starts there, or for a
// word's pair that many bytes before, in the same line.
template <typename V, bool Needle, bool Literal>
FilterStop find_event_paired(const char* s, std::size_t from, std::size_t end,
                             const LineFilter& f) {
    const PairTables& t = f.pairs;
    const std::size_t na = Needle ? t.needle_at : 0, la = Literal ? t.literal_at : 0;
    const auto first = V::table(t.first), second = V::table(t.second), flip = V::table(t.flip);
    auto events = [&](const char* p) {
        const auto v = V::load(p), after = V::load(p + 1);
        const auto is_first = V::eq(V::lookup(first, v), v);
        const auto wanted = V::xor_(V::eq(after, V::lookup(second, v)), V::lookup(flip, v));
        return V::and_(is_first, wanted);
    };
    constexpr std::size_t round = 2 * V::width;
    std::size_t q = from, misses = 0;
    for (; end - q >= round + 1; q += round) {
        std::uint64_t bits = round_bits<V>(events(s + q), events(s + q + V::width));
        if (bits == 0) [[likely]]
            continue;
        while (bits != 0) {
            const std::size_t at = q + static_cast<std::size_t>(__builtin_ctzll(bits));
            if (event_at(s, at, end, f)) return {at, false};
            if (Needle && na != 0 && at - from >= na && event_at(s, at - na, end, f))
                return {at - na, false};
            if (Literal && la != 0 && at - from >= la && event_at(s, at - la, end, f))
                return {at - la, false};
            if (too_dense(f, ++misses, from, at)) return {at + 1, true};
            bits &= bits - 1;
        }
    }
    // A word that starts before q with its pair at q or after is looked for here.
    const std::size_t back = na > la ? na : la;
    return find_event_bytewise(s, q - from > back ? q - back : from, from, end, f, misses);
}

template <typename V>
FilterStop find_event_any(const char* s, std::size_t from, std::size_t end, const LineFilter& f) {
    const bool needle = !f.needle.empty();
    const bool literal = !f.literal.empty();
    if constexpr (V::has_lookup) {
        if (f.pairs.usable) {
            if (needle && literal) return find_event_paired<V, true, true>(s, from, end, f);
            if (needle) return find_event_paired<V, true, false>(s, from, end, f);
            if (literal) return find_event_paired<V, false, true>(s, from, end, f);
            return find_event_paired<V, false, false>(s, from, end, f);
        }
    }
    if (needle && literal) return find_event<V, true, true>(s, from, end, f);
    if (needle) return find_event<V, true, false>(s, from, end, f);
    if (literal) return find_event<V, false, true>(s, from, end, f);
    return find_event<V, false, false>(s, from, end, f);
}

inline bool prefixed_line_at(const char* s, std::size_t i, std::size_t from, std::size_t to,
                             char c0, char c1) {
    return (i == from || s[i - 1] == '\n') && to - i >= 2 && s[i] == c0 && s[i + 1] == c1;
}

inline std::size_t find_last_prefixed_bytewise(const char* s, std::size_t from, std::size_t to,
                                               char c0, char c1) {
    for (std::size_t i = to; i > from;) {
        --i;
        if (prefixed_line_at(s, i, from, to, c0, c1)) return i;
    }
    return std::string_view::npos;
}

// Backwards, a vector at a time: the newline before a line and its first two bytes.
template <typename V>
std::size_t find_last_prefixed(const char* s, std::size_t from, std::size_t to, char c0, char c1) {
    if (to - from < 2) return std::string_view::npos;
    const auto nl = V::splat('\n'), a = V::splat(c0), b = V::splat(c1);
    // Every line start in [k, to) has been looked at; one at to - 1 is too short.
    std::size_t k = to - 1;
    while (k >= from + V::width + 1) {
        const std::size_t at = k - V::width - 1; // the newlines before starts [k - width, k)
        const char* p = s + at;
        const std::uint64_t bits = V::mask(V::and_(
            V::and_(V::eq(V::load(p), nl), V::eq(V::load(p + 1), a)), V::eq(V::load(p + 2), b)));
        if (bits != 0) return at + 1 + static_cast<std::size_t>(63 - __builtin_clzll(bits));
        k -= V::width;
    }
    return find_last_prefixed_bytewise(s, from, k + 1, c0, c1);
}

inline std::size_t copy_to_newline_bytewise(char* to, const char* s, std::size_t i, std::size_t n) {
    for (; i < n; ++i) {
        const char c = s[i]; // read once: the bytes may change under the copy
        if (c == '\n') return i;
        to[i] = c;
    }
    return n;
}

// A vector at a time, each tested for a newline as it is stored: the copy up
// to the place returned holds no newline, whatever the bytes become meanwhile.
template <typename V> std::size_t copy_to_newline(char* to, const char* s, std::size_t n) {
    const auto nl = V::splat('\n');
    std::size_t i = 0;
    for (; n - i >= V::width; i += V::width) {
        const auto v = V::load(s + i);
        V::store(to + i, v);
        const auto at = V::eq(v, nl);
        if (!V::none(at)) return i + static_cast<std::size_t>(__builtin_ctzll(V::mask(at)));
    }
    return copy_to_newline_bytewise(to, s, i, n);
}

// Whether w, whose first two bytes stand at s[p], stands there whole in s[0, n).
inline bool word_at(const char* s, std::size_t p, std::size_t n, std::string_view w) {
    if (w.size() > n - p) return false;
    for (std::size_t k = 2; k < w.size(); ++k) // a few bytes: no call
        if (s[p + k] != w[k]) return false;
    return true;
}

// A vector at a time over the copy: the text rules' bytes, and the needle's
// and the literal's first two bytes side by side, each place they stand then
// compared whole. Words of 2 to 16 bytes, at most that many compares a byte;
// other words, and a line shorter than two vectors' loads, are searched.
template <typename V> LineLook look_at_line(const char* s, std::size_t n, const LineFilter& f) {
    const std::string_view nw = f.needle, lw = f.literal;
    if (n < V::width + 1 || nw.size() == 1 || nw.size() > kShortWord || lw.size() > kShortWord)
        return look_at_line_portable(s, n, f);
    LineLook l;
    if (s[n - 1] == '\r' || s[n - 1] == kCtrlZ) { // no pair starts at the last byte
        l.dos = true;
        return l;
    }
    const bool want_needle = !nw.empty(), want_literal = !lw.empty();
    std::size_t needle_at = want_needle ? std::string_view::npos : 0;
    const auto cr = V::splat('\r'), ctrl_z = V::splat(kCtrlZ);
    const auto n0 = V::splat(want_needle ? nw[0] : 0), n1 = V::splat(want_needle ? nw[1] : 0);
    const auto l0 = V::splat(want_literal ? lw[0] : 0), l1 = V::splat(want_literal ? lw[1] : 0);
    // Pairs start in [0, n - 1); the last vector ends the line, over places
    // looked at already, which say again what they said.
    for (std::size_t done = 0; done + 1 < n;) {
        const std::size_t at = n - done >= V::width + 1 ? done : n - V::width - 1;
        const auto v = V::load(s + at), after = V::load(s + at + 1);
        const auto dos = V::or_(V::eq(v, cr), V::eq(v, ctrl_z));
        const auto nm = V::and_(V::eq(v, n0), V::eq(after, n1));
        const auto lm = V::and_(V::eq(v, l0), V::eq(after, l1));
        done = at + V::width;
        if (V::none(V::or_(dos, V::or_(nm, lm)))) continue;
        if (!V::none(dos)) {
            l.dos = true;
            return l;
        }
        for (std::uint64_t bits = needle_at == std::string_view::npos ? V::mask(nm) : 0;
             bits != 0 && needle_at == std::string_view::npos; bits &= bits - 1) {
            const std::size_t p = at + static_cast<std::size_t>(__builtin_ctzll(bits));
            if (word_at(s, p, n, nw)) needle_at = p;
        }
        for (std::uint64_t bits = want_literal && !l.hint.has_literal ? V::mask(lm) : 0;
             bits != 0 && !l.hint.has_literal; bits &= bits - 1)
            l.hint.has_literal =
                word_at(s, at + static_cast<std::size_t>(__builtin_ctzll(bits)), n, lw);
    }
    l.hint.looked = true;
    l.hint.needle_at = place_of(needle_at);
    return l;
}

} // namespace
} // namespace orvdex
