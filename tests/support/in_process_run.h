// Runs the real driver inside the calling process, on files held in memory,
// with standard input at its end and both outputs caught: for the tests that
// compare the filtered scans with the plain ones, and for the fuzz targets.
#pragma once

#include "cli/run_driver.h"
#include "cli/run_state.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace in_process {

// A file of the test's, reachable by a path as ORVEL_LST and ORVEL_IDX need,
// and by a descriptor to stand in for a standard stream. A file on disk, so
// that every system has one; removed with it.
struct MemFile {
    int fd = -1;
    std::string path;
    std::FILE* file = nullptr;
    explicit MemFile(const char* name) {
        static std::atomic<int> made{0};
        const auto dir = std::filesystem::temp_directory_path();
        path = (dir / ("orvdex-" + std::string(name) + "-" + std::to_string(getpid()) + "-" +
                       std::to_string(made++)))
                   .string();
        file = std::fopen(path.c_str(), "w+b"); // binary: the bytes as they are, on any system
        if (file == nullptr) std::abort();
        fd = fileno(file);
    }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;
    ~MemFile() {
        std::fclose(file);
        std::remove(path.c_str());
    }

    void set(std::string_view content) const {
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
        for (std::size_t at = 0; at < content.size();) {
            const auto n =
                write(fd, content.data() + at, static_cast<unsigned>(content.size() - at));
            if (n <= 0) std::abort();
            at += static_cast<std::size_t>(n);
        }
    }
    std::string get() const {
        std::string s;
        char buf[65536];
        if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
        for (auto n = read(fd, buf, sizeof buf); n > 0; n = read(fd, buf, sizeof buf))
            s.append(buf, static_cast<std::size_t>(n));
        return s;
    }
};

// An environment variable for the runs, set or removed. The test support's
// one difference between systems: Windows has no setenv.
inline void set_variable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}
inline void clear_variable(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

// What a run wrote, with the line ends of Linux: on Windows each must have
// been CR LF, and one that was not shows as "<LF alone>".
inline std::string unix_line_ends(const std::string& s) {
#ifdef _WIN32
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += "<LF alone>";
        out += s[i];
    }
    return out;
#else
    return s;
#endif
}

struct Outcome {
    std::int64_t result;
    std::string out, err;
    bool operator==(const Outcome&) const = default;
};

// orvdex with these words after its name, its files read as `tuning` says.
inline Outcome run(const std::vector<std::string>& words, const orvdex::ReaderTuning& tuning) {
    // Standard input: an empty file, at its end from the start.
    static const MemFile in("in"), out("out"), err("err");
    out.set("");
    err.set("");
    std::vector<std::string> w = words;
    w.insert(w.begin(), "orvdex");
    std::vector<char*> argv;
    for (auto& s : w)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    const int saved[3] = {dup(0), dup(1), dup(2)};
    dup2(in.fd, 0);
    // orvdex writes from where the descriptor stands: at the start of the emptied file.
    dup2(out.fd, 1);
    dup2(err.fd, 2);
    lseek(1, 0, SEEK_SET);
    lseek(2, 0, SEEK_SET);
    Outcome o;
    o.result = orvdex::run_with(tuning, static_cast<int>(w.size()), argv.data());
    for (int fd = 0; fd < 3; ++fd) {
        dup2(saved[fd], fd);
        close(saved[fd]);
    }
    o.out = unix_line_ends(out.get());
    o.err = unix_line_ends(err.get());
    return o;
}

// One way the sources may read the files, named for a failure's message.
struct Reading {
    std::string name;
    orvdex::ReaderTuning tuning;
};

// Every way of reading, the plain one first, which looks at every line one at
// a time and is what the others must answer like: the default, every stretch
// line by line (the way the filter takes for a dense one), and for each size
// in `sections`, sections of that many bytes on three threads, and in chunks
// of a few lines by the reader alone (as on one core) and on three workers,
// from any size of file, so that every section boundary falls somewhere a
// small file can show, a section's work is handed over in many pieces, each
// worker's queue fills, and a long line fits in no chunk.
inline std::vector<Reading> every_reading(const std::vector<std::size_t>& sections) {
    std::vector<Reading> ways;
    orvdex::ReaderTuning t;
    t.plain = true;
    ways.push_back({"plain", t});
    ways.push_back({"default", orvdex::ReaderTuning{}});
    t = orvdex::ReaderTuning{};
    t.line_by_line = true;
    ways.push_back({"line by line", t});
    for (const std::size_t bytes : sections) {
        t = orvdex::ReaderTuning{};
        t.parallel_from = 0;
        t.section_bytes = bytes;
        t.threads = 3;
        const std::string of = " of " + std::to_string(bytes);
        ways.push_back({"sections" + of, t});
        t.chunk_bytes = 200;
        t.threads = 1;
        ways.push_back({"small chunks alone, sections" + of, t});
        t.threads = 3;
        ways.push_back({"small chunks on 3, sections" + of, t});
    }
    return ways;
}

} // namespace in_process
