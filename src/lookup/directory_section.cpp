#include "lookup/directory_section.h"

#include "cli/run_state.h"
#include "output/pager.h"

namespace orvdex {

bool names_top_directory(std::string_view name) {
    return name == "/pc/" || name == "/pc" || name == ".";
}

bool copy_section_line(RunState& st, const TextLine& line, LineClass cls) {
    if (cls == LineClass::header) {
        // Headers are never written, so sections run together without a blank line.
        if (st.current_dir == st.search) st.in_target = true;
        return true;
    }
    // The top section starts with the listing itself.
    if (names_top_directory(st.search)) st.in_target = true;
    if (!st.in_target) return true;
    if (cls == LineClass::blank) return false;
    write_copied_line(st, line);
    ++st.match_count;
    return true;
}

} // namespace orvdex
