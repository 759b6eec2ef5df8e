#include "lookup/directory_section.h"

#include "cli/run_state.h"
#include "output/pager.h"

namespace orvdex {

std::string_view wanted_section(std::string_view word, bool& top) {
    // The root as results write it ("/pc/"), bare, or as the listing does (".", "./").
    const bool root_form = word.starts_with(kArchiveRoot) &&
                           (word.size() == kArchiveRoot.size() ||
                            (word.size() == kArchiveRoot.size() + 1 && word.back() == '/'));
    top = root_form || word == "." || word == kHeaderPrefix;
    if (top) return {};
    // No header path starts with "/" or "./" or ends with "/": taking them off
    // changes no section that a header path itself names.
    word.remove_prefix(directory_word_form(word).size());
    if (word.size() > 1 && word.ends_with('/')) word.remove_suffix(1);
    return word;
}

std::string_view directory_word_form(std::string_view word) {
    if (word.starts_with(kArchiveRoot) && word.size() > kArchiveRoot.size() &&
        word[kArchiveRoot.size()] == '/')
        return word.substr(0, kArchiveRoot.size() + 1);
    if (word.starts_with(kHeaderPrefix)) return word.substr(0, kHeaderPrefix.size());
    return {};
}

bool copy_section_line(RunState& st, const TextLine& line, LineClass cls) {
    if (cls == LineClass::header) {
        // Headers are never written, so sections run together without a blank line.
        if (!st.wanted_top && st.current_dir == st.wanted_dir) st.in_target = true;
        return true;
    }
    // The top section starts with the listing itself.
    if (st.wanted_top) st.in_target = true;
    if (!st.in_target) return true;
    if (cls == LineClass::blank) return false;
    st.pager.write_copied_line(line.text, line.has_newline);
    ++st.match_count;
    return true;
}

} // namespace orvdex
