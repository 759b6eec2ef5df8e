// Where a reading in sections cuts a text: sections of section_bytes from
// `start` (a line start) to `end`, each owning the lines that start in it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvdex {

struct SectionPlan {
    std::uint64_t start = 0, end = 0;
    std::size_t section_bytes = 0;
    std::uint64_t count = 0;
};

SectionPlan plan_sections(std::uint64_t start, std::uint64_t end, std::size_t section_bytes);

std::uint64_t section_begin(const SectionPlan& plan, std::uint64_t k);
std::uint64_t section_end(const SectionPlan& plan, std::uint64_t k);

// The stretch of the file a section's reader needs in memory: from the byte
// before the section (which tells whether a line starts at it) to a little
// past its end (for the end of its last line).
void section_span(const SectionPlan& plan, std::uint64_t k, std::uint64_t& from, std::uint64_t& to);
// The stretch to load for a section that no window holds: its span, run on
// to 256 KiB from its start (never past the plan's end) when it is shorter.
// Sections that small are the tests' (real ones are 4 MiB): a worker's later
// ones, every n-th for n workers, then often fall in the same window, and a
// load costs a call or two (a mapping, a read) whatever its size.
void window_span(const SectionPlan& plan, std::uint64_t k, std::uint64_t& from, std::uint64_t& to);

} // namespace orvdex
