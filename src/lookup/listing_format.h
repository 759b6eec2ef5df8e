// The listing (_dir.lst), a recursive long-format listing of the archive's
// /pc/ tree: its line classes, its headers, the fixed columns of its entries,
// and the filter a search reads it with. Every rule of the format is here.
#pragma once

#include "text/filter/line_filter.h"
#include "text/text_item.h"

#include <cstddef>
#include <string_view>

namespace orvdex {

// The tree the listing lists, as results and -d words name it.
inline constexpr std::string_view kArchiveRoot = "/pc";
// The listing's entry for itself, whose date is the local copy's.
inline constexpr std::string_view kListingName = "_dir.lst";
// A header line starts a directory's section: "./", the directory's path,
// then ':' (the first one ends the path).
inline constexpr std::string_view kHeaderPrefix = "./";
inline constexpr char kHeaderStop = ':';

enum class LineClass { total, blank, header, entry };

// In this order: a line that starts with 't' is a total line, a line that is
// only a newline is blank, a line that starts "./" is a header, anything
// else an entry. `text` is the line without its newline.
LineClass classify_line(std::string_view text, bool has_newline);

// A header line's directory: its path runs from the third character up to
// its first ':', or to the end of the line when it has none (which -l
// refuses). A kept header says where its ':' stands already.
struct Header {
    std::string_view path;
    bool has_stop = false;
};
Header header_of(std::string_view text);
Header header_of(const KeptLine& kept);

// Fixed columns of an entry line, counted from 0.
inline constexpr std::size_t kSizeDateColumn = 24; // size and date, one field
inline constexpr std::size_t kSizeDateWidth = 20;
inline constexpr std::size_t kDateColumn = 32; // the date alone
inline constexpr std::size_t kDateWidth = 12;
inline constexpr std::size_t kNameColumn = 45;    // the name, after the first header
inline constexpr std::size_t kTopNameColumn = 47; // in the top section, before it

// A size wider than its 7 columns pushes the date and the name right, and so
// does a short size right-aligned under a wide one, as `ls -l` aligns a
// directory's sizes. Where columns 32 to 43 hold no date ("Mmm dd  yyyy" or
// "Mmm dd hh:mm", English months), but one stands `push` columns further
// right (1 to kMostPush), followed by a blank or the line's end, and columns
// 24 to 30 + push hold a number alone (blanks, then digits) followed by a
// blank, the line is read as pushed: its name starts push columns later, and
// its size and date field runs from column 24 to the date's end. Any other
// line is read at the fixed columns.
inline constexpr std::size_t kMostPush = 16;
std::size_t push_of(std::string_view text);

// What an entry line holds.
struct Entry {
    std::string_view name;      // to the end of the line
    std::string_view size_date; // what the line has of the field
};

// The entry of `text` (in the top section when `top`); false when the line
// is too short to hold a name, which is outside the format.
bool read_entry(std::string_view text, bool top, Entry& entry);

// Whether an entry line holds `word` in its name; `entry` is then its entry.
// A line the reader looked at already says where the word first stands,
// sparing a second search. Inline: every entry of a search passes here.
inline bool entry_holds_word(const TextLine& line, bool top, const SearchWord& word, Entry& entry) {
    const LineHint& h = line.hint;
    if (h.looked && h.needle_at == kNoPlace) return false;
    if (!read_entry(line.text, top, entry)) return false;
    const std::size_t column = static_cast<std::size_t>(entry.name.data() - line.text.data());
    return (h.looked && h.needle_at >= column) ||
           find_word(entry.name, word) != std::string_view::npos;
}

// The date a line holding the listing's name gives its local copy: an
// entry's own, where its size pushed it, and any other line's columns 32 to 43.
std::string_view listing_date(std::string_view text, LineClass cls);

// Whether a line holds the listing's own name, whose date it then gives.
inline bool holds_listing_name(const TextLine& line) {
    return line.hint.looked ? line.hint.has_literal
                            : line.text.find(kListingName) != std::string_view::npos;
}

// The steps one line of the listing takes in a search, in the scan's order:
// a total line is passed over, and a blank one but under -d; a line that
// holds the listing's name gives the local copy's date; a header starts a
// directory's section; under -d the line goes to the section's test; any
// other header is done with, and an entry's name is tested. `to` says what
// each step does where the line is read (on the scan's thread, or on a
// worker, which hands a line with the notice out whole), as:
//   Result passed();
//   bool notice(std::string_view text, LineClass cls, Result& r); // true: done, with r
//   void header(const Header& h);
//   Result section_line(const TextLine& line, LineClass cls);     // under -d
//   Result entry(const TextLine& line);
template <typename Steps>
typename Steps::Result take_steps(Steps& to, const TextLine& line, bool directory_mode) {
    const LineClass cls = classify_line(line.text, line.has_newline);
    if (cls == LineClass::total || (cls == LineClass::blank && !directory_mode)) return to.passed();
    if (holds_listing_name(line)) {
        typename Steps::Result r;
        if (to.notice(line.text, cls, r)) return r;
    }
    if (cls == LineClass::header) to.header(header_of(line.text));
    if (directory_mode) return to.section_line(line, cls);
    if (cls == LineClass::header) return to.passed();
    return to.entry(line);
}

// The filter a search for `word` reads the listing with: lines that may hold
// the word or the listing's name, each header passed over kept for the
// directory of the next match.
LineFilter listing_filter(std::string_view word);

} // namespace orvdex
