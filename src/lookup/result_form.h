// The one statement of how a file search result is written, for the scan's
// own thread and for the workers that format results where they read them;
// a sink counts its bytes, its columns on a screen, or writes it.
#pragma once

#include "lookup/listing_format.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace orvdex {

inline constexpr std::size_t kNameWidth = 15; // a result's name, padded, never cut

// What the options make of every result of a run.
struct ResultStyle {
    bool short_form = false;
    std::string_view prefix = kArchiveRoot; // the short form's (-s empties it)
    std::string_view separator = "/";
};

// Where a result's bytes go: counted, or formatted straight into memory
// (printf would stop at a NUL byte in a name).
struct CountSink {
    std::size_t n = 0;
    void text(std::string_view t) { n += t.size(); }
    void blanks(std::size_t k) { n += k; }
    void byte(char) { ++n; }
};
struct BlockSink {
    char* at;
    void text(std::string_view t) {
        if (!t.empty()) std::memcpy(at, t.data(), t.size());
        at += t.size();
    }
    void blanks(std::size_t k) {
        if (k != 0) std::memset(at, ' ', k);
        at += k;
    }
    void byte(char c) { *at++ = c; }
};

// A match, in one of its three forms:
//   short:   prefix, directory, separator, name and a blank, all on one line
//            ("." for the directory of the top section);
//   default: "/pc/", directory and "/" (neither in the top section), the name
//            padded to 15, a blank, the size and date right-aligned in 20;
//   -x:      the default line, then form_description.
template <typename Sink>
void form_result(Sink& to, const ResultStyle& style, bool top, std::string_view dir,
                 const Entry& entry) {
    const std::string_view name = entry.name, size_date = entry.size_date;
    if (style.short_form) {
        to.text(style.prefix);
        to.text(top ? std::string_view(".") : dir);
        to.text(style.separator);
        to.text(name);
        to.byte(' ');
        return;
    }
    to.text(kArchiveRoot);
    to.byte('/');
    if (!top) {
        to.text(dir);
        to.byte('/');
    }
    to.text(name);
    to.blanks(name.size() < kNameWidth ? kNameWidth - name.size() : 0);
    to.byte(' ');
    to.blanks(size_date.size() < kSizeDateWidth ? kSizeDateWidth - size_date.size() : 0);
    to.text(size_date);
    to.byte('\n');
}

// Under -x, after the result's line: the description, its newline, an empty line.
template <typename Sink> void form_description(Sink& to, std::string_view description) {
    to.text(description);
    to.byte('\n');
    to.byte('\n');
}

} // namespace orvdex
