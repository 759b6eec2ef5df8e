// Reading a large regular file in sections on several threads, for a filtered
// read: each section's candidate lines are found by a worker, and handed out
// in file order, so that the reader's caller sees exactly what a sequential
// read would give.
#pragma once

#include "text/reader_internal.h"

namespace orvdex {

struct SectionReader {};

// Starts section reading from the reader's position when it is worth it.
void start_sections(TextReader& reader, const LineFilter& filter);

// The next line while sections are read.
SeqStatus next_from_sections(TextReader& reader, const LineFilter* filter, TextLine& line);

} // namespace orvdex
