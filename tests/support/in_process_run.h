// Runs the real driver inside the calling process, on files held in memory,
// with standard input at its end and both outputs caught: for the tests that
// compare the filtered scans with the plain ones, and for the fuzz targets.
#pragma once

#include "cli/run_driver.h"
#include "cli/run_state.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace in_process {

// A file in memory, reachable by a path as ORVEL_LST and ORVEL_IDX need.
struct MemFile {
    int fd = -1;
    std::string path;
    explicit MemFile(const char* name) {
        fd = memfd_create(name, 0);
        if (fd < 0) std::abort();
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;
    ~MemFile() { close(fd); }

    void set(std::string_view content) const {
        if (ftruncate(fd, 0) != 0) std::abort();
        for (std::size_t at = 0; at < content.size();) {
            ssize_t n =
                pwrite(fd, content.data() + at, content.size() - at, static_cast<off_t>(at));
            if (n <= 0) std::abort();
            at += static_cast<std::size_t>(n);
        }
    }
    std::string get() const {
        std::string s;
        char buf[65536];
        ssize_t n;
        while ((n = pread(fd, buf, sizeof buf, static_cast<off_t>(s.size()))) > 0)
            s.append(buf, static_cast<std::size_t>(n));
        return s;
    }
};

struct Outcome {
    std::int64_t result;
    std::string out, err;
    bool operator==(const Outcome&) const = default;
};

// orvdex with these words after its name, its files read as `tuning` says.
inline Outcome run(const std::vector<std::string>& words, const orvdex::ReaderTuning& tuning) {
    static const MemFile out("out"), err("err");
    static const int null_in = open("/dev/null", O_RDONLY);
    out.set("");
    err.set("");
    std::vector<std::string> w = words;
    w.insert(w.begin(), "orvdex");
    std::vector<char*> argv;
    for (auto& s : w)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    const int saved[3] = {dup(0), dup(1), dup(2)};
    dup2(null_in, 0);
    // orvdex writes from where the descriptor stands: at the start of the emptied file.
    dup2(out.fd, 1);
    dup2(err.fd, 2);
    lseek(1, 0, SEEK_SET);
    lseek(2, 0, SEEK_SET);
    Outcome o;
    {
        orvdex::RunState st;
        st.tuning = tuning;
        o.result = orvdex::run_with(st, static_cast<int>(w.size()), argv.data());
    }
    for (int fd = 0; fd < 3; ++fd) {
        dup2(saved[fd], fd);
        close(saved[fd]);
    }
    o.out = out.get();
    o.err = err.get();
    return o;
}

// Every line looked at, one at a time: what the fast paths must answer like.
inline orvdex::ReaderTuning plain_reading() {
    orvdex::ReaderTuning t;
    t.plain = true;
    return t;
}

// Every stretch line by line, the way the filter takes for a dense one.
inline orvdex::ReaderTuning line_by_line() {
    orvdex::ReaderTuning t;
    t.line_by_line = true;
    return t;
}

// Sections of a few bytes on three threads, from any size of file: every
// section boundary falls somewhere a small file can show.
inline orvdex::ReaderTuning tiny_sections(std::size_t bytes) {
    orvdex::ReaderTuning t;
    t.parallel_from = 0;
    t.section_bytes = bytes;
    t.threads = 3;
    return t;
}

// The same in chunks of a few lines, by the reader alone as on one core, or
// on three workers: a section's work is handed over in many pieces, each
// worker's queue fills, and a long line fits in no chunk.
inline orvdex::ReaderTuning tiny_chunks(std::size_t bytes, unsigned threads = 1) {
    orvdex::ReaderTuning t = tiny_sections(bytes);
    t.threads = threads;
    t.chunk_bytes = 200;
    return t;
}

} // namespace in_process
