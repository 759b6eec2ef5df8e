// The reader's tests' files and what they read of them.
#pragma once

#include "text/dos_text_reader.h"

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

// Every line as read, with "\n" written back where the line had one, "<EOF>"
// where it had none, and "<FAILED>" for a failure.
inline std::string read_lines(orvdex::TextReader& reader,
                              const orvdex::LineFilter* filter = nullptr) {
    std::string got;
    orvdex::TextLine line;
    orvdex::ReadStatus r;
    while ((r = orvdex::read_line(reader, filter, line)) == orvdex::ReadStatus::line) {
        got.append(line.text);
        got += line.has_newline ? "\n" : "<EOF>";
    }
    if (r == orvdex::ReadStatus::failed) got += "<FAILED>";
    return got;
}

} // namespace reader_support
