/*
 * Weighs the bytes left against the tuning's thresholds, keeping no state.
 */
#include "text/reader_tuning.h"

#include "platform/process.h"

namespace orvdex {

unsigned section_workers(const ReaderTuning& t) {
    const unsigned n = t.threads != 0 ? t.threads : usable_cores();
    // A core count of 0 becomes 1; 12 becomes 8.
    return n > kMaxWorkers ? kMaxWorkers : n == 0 ? 1 : n;
}

bool worth_sections(const ReaderTuning& t, std::uint64_t left) {
    // Either threshold is enough: a parallel_from below sections_from still brings sections.
    return !t.plain && t.section_bytes != 0 && left != 0 &&
           (left >= t.sections_from || worth_workers(t, left));
}

bool worth_workers(const ReaderTuning& t, std::uint64_t left) {
    return left >= t.parallel_from;
}

} // namespace orvdex
