// Text that stands past 4 GiB in its file, read where a 32-bit size_t or
// long would cut its offsets: a sparse file whose lines start 1 MiB before
// 2^32 and run 1 MiB past it, read from there, with other lines at its start.
#include "support/reader_support.h"
#include "text/line_source.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

using orvdex::LineSource;
using reader_support::read_lines;
using reader_support::setup;

// Each line read, after the last kept line reported before it (the reader
// may report more of them, where its blocks or sections begin).
std::string read_items(LineSource& source) {
    std::string got, kept;
    orvdex::TextItem item;
    orvdex::ReadStatus r;
    while ((r = source.next(item)) == orvdex::ReadStatus::item) {
        if (item.kind == orvdex::ItemKind::kept)
            kept = item.kept.text;
        else if (item.kind == orvdex::ItemKind::line)
            got.append(kept).append(" ").append(item.line.text) += "\n";
    }
    if (r == orvdex::ReadStatus::failed) got += "<FAILED>";
    return got;
}

TEST(TextReader, LinesPastFourGiBInTheirFile) {
    constexpr std::uint64_t kStart = (std::uint64_t{1} << 32) - (1 << 20);
    auto lines = [](const std::string& dir) {
        std::string text;
        for (int i = 0; text.size() < (2u << 20); ++i) {
            if (i % 13 == 0) text += "./" + dir + std::to_string(i) + ":\n";
            text += "line " + std::to_string(i) + (i % 97 == 0 ? " a\n" : " b\n");
        }
        return text;
    };
    const std::string text = lines("d") + "a last line with no newline";
    // At the offsets 2^32 below, where a reader that cuts its offsets to 32
    // bits would look, lines of the same lengths under other names.
    const std::string decoy = lines("w");
    const std::string path = reader_support::temp_file("");
    {
        const int fd = open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const bool written =
            pwrite(fd, text.data(), text.size(), static_cast<off_t>(kStart)) ==
                static_cast<ssize_t>(text.size()) &&
            pwrite(fd, decoy.data(), decoy.size(), 0) == static_cast<ssize_t>(decoy.size());
        close(fd);
        if (!written) {
            std::remove(path.c_str());
            GTEST_SKIP() << "the temporary folder takes no file past 4 GiB";
        }
    }
    // The lines that hold "a", and the last line before each that starts
    // with "./": what the reader finds of it where the bytes are, in
    // whichever window it looks.
    const orvdex::LineFilter filter = orvdex::make_line_filter("a", {}, "./");
    auto read_from_start = [&](const orvdex::ReaderTuning& tuning, const orvdex::LineFilter* f) {
        const int fd = open(path.c_str(), O_RDONLY);
        EXPECT_EQ(lseek(fd, static_cast<off_t>(kStart), SEEK_SET), static_cast<off_t>(kStart));
        LineSource source;
        source.attach(fd, path.c_str(), setup(tuning, f));
        return f == nullptr ? read_lines(source) : read_items(source);
    };
    orvdex::ReaderTuning plain, in_order;
    plain.plain = true;
    in_order.sections_from = UINT64_MAX;
    // Large texts: compared whole, never diffed.
    EXPECT_TRUE(read_from_start(plain, nullptr) == text + "<EOF>");
    const std::string want = read_from_start(in_order, &filter);
    ASSERT_LT(want.size(), text.size() / 2);
    // In sections, by the reader alone and by workers, in windows that start
    // either side of 2^32.
    for (const unsigned threads : {1u, 3u}) {
        orvdex::ReaderTuning sections;
        sections.sections_from = 0;
        sections.parallel_from = 0;
        sections.section_bytes = 96 << 10;
        sections.chunk_bytes = 4096;
        sections.threads = threads;
        EXPECT_TRUE(read_from_start(sections, &filter) == want) << threads << " workers";
    }
    std::remove(path.c_str());
}

} // namespace
