#include "text/section_reader.h"

namespace orvdex {

void start_sections(TextReader&, const LineFilter&) {}

SeqStatus next_from_sections(TextReader& r, const LineFilter* f, TextLine& line) {
    return next_sequential(r, f, line);
}

} // namespace orvdex
