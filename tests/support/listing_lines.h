// The listing's lines as the tests write them, for the unit and the
// end-to-end tests alike: an entry is 24 columns the search never reads, the
// 20-column size and date, a blank, then its name at column 45 (47 in the top
// section).
#pragma once

#include <string>

namespace listing_lines {

inline const std::string kEntryStart = "-rw-r--r--   1 orvel    "; // columns 0 to 23
inline const std::string kSizeDate = "   1234 Jan  2  1996";

// An entry line, without its newline.
inline std::string entry(const std::string& name, const std::string& size_date = kSizeDate,
                         bool top = false) {
    return kEntryStart + size_date + (top ? "   " : " ") + name;
}

// A default-form result: "/pc/" and the directory with its slash, the name
// padded to 15, a blank, the size and date right-aligned in 20.
inline std::string hit(const std::string& where, const std::string& name,
                       const std::string& size_date = kSizeDate) {
    std::string line = "/pc/" + where + name;
    if (name.size() < 15) line.append(15 - name.size(), ' ');
    line += ' ';
    if (size_date.size() < 20) line.append(20 - size_date.size(), ' ');
    return line + size_date + "\n";
}

} // namespace listing_lines
