// The reader's tests' files and what they read of them.
#pragma once

#include "text/line_source.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace reader_support {

// A new file in the temporary folder, holding `content`.
inline std::string temp_file(const std::string& content) {
    static std::atomic<int> made{0};
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("orvdex-reader-" + std::to_string(getpid()) + "-" + std::to_string(made++)))
            .string();
    std::ofstream out(path, std::ios::binary);
    out << content;
    EXPECT_TRUE(out.good());
    return path;
}

// What a source of `tuning` reads with `filter` (nullptr: every line).
inline orvdex::LineSourceSetup setup(const orvdex::ReaderTuning& tuning = {},
                                     const orvdex::LineFilter* filter = nullptr) {
    orvdex::LineSourceSetup s;
    s.tuning = tuning;
    if (filter != nullptr) s.filter = *filter;
    return s;
}

// Every line as read, with "\n" written back where the line had one, "<EOF>"
// where it had none, and "<FAILED>" for a failure.
inline std::string read_lines(orvdex::LineSource& source) {
    std::string got;
    orvdex::TextItem item;
    orvdex::ReadStatus r;
    while ((r = source.next(item)) == orvdex::ReadStatus::item) {
        if (item.kind != orvdex::ItemKind::line) continue;
        got.append(item.line.text);
        got += item.line.has_newline ? "\n" : "<EOF>";
    }
    if (r == orvdex::ReadStatus::failed) got += "<FAILED>";
    return got;
}

} // namespace reader_support
