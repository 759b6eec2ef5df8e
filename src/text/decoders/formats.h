// The compressed formats a catalogue may come in, as one table: how each is
// known by its first bytes (never by the file's name), what messages call it,
// and its decoder. Detection, the messages and a build's refusal of a format
// it cannot read all go by this table; a new format is one row, one file, and
// its name in the build's list of formats (CMakeLists.txt), which the row reads.
#pragma once

#include "text/decoders/decoder.h"

#include <cstddef>
#include <string>

namespace orvdex {

// Enough of a file's start to tell its format (bzip2's header is the longest).
inline constexpr std::size_t kMagicBytes = 10;

// What gives a format's decoder (decoder.h: decoder_of).
using DecoderOf = const Decoder& (*)();

struct FormatRow {
    const char* name;    // "gzip", "xz", ...
    const char* article; // "a" or "an", before the name
    // Whether head[0, n) holds the format's whole header: a text that merely
    // starts like one stays text.
    bool (*matches)(const char* head, std::size_t n);
    // The decoder (decoder.h); nullptr where this build does not read the format.
    DecoderOf decoder;
    // Unpacked slowly (some 30 MB a second): worth keeping what was read of it.
    bool slow = false;
    // Read at offsets (a zip, from its directory): a copy through a pipe is
    // taken whole first.
    bool offsets = false;
};

// The format of a file that starts with head[0, n); nullptr: plain text.
const FormatRow* format_of(const char* head, std::size_t n);

// Why a copy in a format this build cannot read is refused, in one line.
std::string refusal(const FormatRow& row);

// The first unpacked bytes a copy's text is judged by.
inline constexpr std::size_t kTextHead = 512;

// Why a copy in row's format whose text starts with head[0, n) is refused,
// in one line: its text is itself an archive (a tar's whole first header) or
// another compressed copy. Empty for text.
std::string archive_within(const FormatRow& row, const char* head, std::size_t n);

} // namespace orvdex
