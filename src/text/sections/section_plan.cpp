/*
 * Pure arithmetic on file offsets: cuts a range into sections and picks the bytes to load for
 * each.
 */
#include "text/sections/section_plan.h"

#include "text/text_rules.h"

namespace orvdex {

namespace {

// A last line that runs further than this past its section is left to the line source.
constexpr std::uint64_t kAfter = std::uint64_t{16} << 10;
constexpr std::uint64_t kLeastWindow = std::uint64_t{256} << 10;

} // namespace

SectionPlan plan_sections(std::uint64_t start, std::uint64_t end, std::size_t section_bytes) {
    SectionPlan p;
    p.start = start;
    p.end = end;
    // No line inside a section is then longer than a line may be.
    p.section_bytes = section_bytes < kMaxLine ? section_bytes : kMaxLine;
    // Rounds up, so a short last section counts: 10 bytes in sections of 4 give 3. section_bytes
    // must not be 0.
    p.count = (end - start + p.section_bytes - 1) / p.section_bytes;
    return p;
}

std::uint64_t section_begin(const SectionPlan& p, std::uint64_t k) {
    return p.start + k * p.section_bytes;
}

std::uint64_t section_end(const SectionPlan& p, std::uint64_t k) {
    const std::uint64_t b = section_begin(p, k) + p.section_bytes;
    return b < p.end ? b : p.end;
}

void section_span(const SectionPlan& p, std::uint64_t k, std::uint64_t& from, std::uint64_t& to) {
    const std::uint64_t a = section_begin(p, k), b = section_end(p, k);
    // Section 0 begins at a line start, and a - 1 would wrap at offset 0.
    from = k == 0 ? a : a - 1;
    to = b + kAfter < p.end ? b + kAfter : p.end;
}

void window_span(const SectionPlan& p, std::uint64_t k, std::uint64_t& from, std::uint64_t& to) {
    section_span(p, k, from, to);
    if (to - from >= kLeastWindow) return;
    // Either way `to` never shrinks, so the window still covers the span.
    to = p.end - from > kLeastWindow ? from + kLeastWindow : p.end;
}

} // namespace orvdex
