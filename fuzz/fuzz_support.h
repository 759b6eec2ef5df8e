// Shared by the fuzz targets: data files held in memory, and runs of the real
// driver with standard input empty and both outputs caught.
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

namespace fuzz {

// A file in memory, reachable by a path as ORVEL_LST and ORVEL_IDX need.
struct MemFile {
    int fd = -1;
    std::string path;
    explicit MemFile(const char* name) {
        fd = memfd_create(name, 0);
        if (fd < 0) std::abort();
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    void set(std::string_view content) const {
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
        for (std::size_t at = 0; at < content.size();) {
            ssize_t n = write(fd, content.data() + at, content.size() - at);
            if (n <= 0) std::abort();
            at += static_cast<std::size_t>(n);
        }
    }
    std::string get() const {
        std::string s;
        char buf[65536];
        if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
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

// Runs orvdex with these words after its name, standard input at its end and
// the outputs caught; `plain` makes every scan look at every line.
inline Outcome run(const std::vector<std::string>& words, bool plain) {
    static const MemFile out("out"), err("err");
    static const int saved_err = dup(2);
    static const int null_in = open("/dev/null", O_RDONLY);
    out.set("");
    err.set("");
    std::vector<std::string> w = words;
    w.insert(w.begin(), "orvdex");
    std::vector<char*> argv;
    for (auto& s : w)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    dup2(null_in, 0);
    dup2(out.fd, 1);
    dup2(err.fd, 2);
    Outcome o;
    {
        orvdex::RunState st;
        st.plain_scan = plain;
        o.result = orvdex::run_with(st, static_cast<int>(w.size()), argv.data());
    }
    dup2(saved_err, 2); // the fuzzer's own reports go to the real standard error
    o.out = out.get();
    o.err = err.get();
    return o;
}

// Splits off the text up to the next newline.
inline std::string_view take_line(std::string_view& data) {
    std::size_t nl = data.find('\n');
    std::string_view line = data.substr(0, nl);
    data = nl == std::string_view::npos ? std::string_view() : data.substr(nl + 1);
    return line;
}

} // namespace fuzz
