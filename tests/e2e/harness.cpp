/*
 * Starts the orvdex binary in a child process with chosen arguments, environment, standard streams
 * and limits, and returns what it wrote and its exit status as a Result. The shorter run helpers
 * fill an Invocation and hand it to run, which forks, sets up the child and ends there in
 * exec_orvdex. Output is captured in files of a TempDir that lives only as long as the call.
 * Variables of the test process choose the binary, the wrapper and the system under test, and
 * predicates such as windows_build and runs_bare read them so that tests can adapt what they
 * expect.
 */
#include "harness.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

const char* const kIncorrect = "Incorrect command line: Invalid argument\n";
const char* const kBadOption = "get command line option: Invalid argument\n";

// A file that cannot be opened reads as an empty string, with no error. run depends on this: with
// standard output full or closed it makes no stdout file, and the result's out is simply empty.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string fixture(const std::string& name) {
    return std::string(FIXTURE_DIR) + "/" + name;
}
std::string example(const std::string& name) {
    return std::string(EXAMPLES_DIR) + "/" + name;
}

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/orvdex-e2e-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // The overload taking an error_code reports failure through it, so a file that cannot be
    // removed does not throw out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& content) {
    std::string p = path_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the content is flushed
    // before the path is handed to a run.
    std::ofstream(p, std::ios::binary) << content;
    return p;
}

std::string usage(const std::string& prefix) {
    return "Usage: orvdex -[hsxldop] [string]\n"
           "-h prints a help message\n"
           "default gives output " +
           prefix +
           "directory/filename<CR>...\n"
           "-s gives output directory filename directory filename ...\n"
           "-x[p] gives description from INDEX ...\n"
           "-l displays directory list only (not description) \n"
           "-d[p] dirname displays files in specified directory\n"
           "-o[p] prints lines of INDEX containing string (includes description)\n"
           "-p causes pause after full screen\n"
           "Index files are read from environment variables ORVEL_LST, ORVEL_IDX\n";
}

[[noreturn]] void exec_orvdex(std::vector<std::string> args, std::vector<std::string> env) {
    // The "=" is part of the comparison, so a name does not match a longer one that starts with
    // it: "A" is compared as "A=" and does not match "AB=1".
    auto has = [&](const std::string& name) {
        for (const auto& e : env)
            if (e.compare(0, name.size() + 1, name + "=") == 0) return true;
        return false;
    };
    // The suite runs at each vector width the filter has.
    if (const char* width = std::getenv("ORVDEX_FORCE_WIDTH"); width && !has("ORVDEX_FORCE_WIDTH"))
        env.push_back(std::string("ORVDEX_FORCE_WIDTH=") + width);
    // ORVDEX_TEST_BINARY is another build of orvdex to run, and
    // ORVDEX_TEST_WRAPPER a program to run it under, such as valgrind or wine;
    // the variables named in ORVDEX_TEST_WRAPPER_ENV are what the wrapper
    // itself needs from this process's environment.
    std::string binary = ORVDEX_BINARY;
    if (const char* b = std::getenv("ORVDEX_TEST_BINARY"); b != nullptr && *b) binary = b;
    args.insert(args.begin(), "orvdex");
    std::string program = binary;
    if (const char* wrapper = std::getenv("ORVDEX_TEST_WRAPPER"); wrapper != nullptr && *wrapper) {
        std::vector<std::string> words;
        std::istringstream in(wrapper);
        for (std::string w; in >> w;)
            words.push_back(w);
        // Under a wrapper the first word must be the binary's path, since the wrapper has to find
        // it. With the wrapper "valgrind -q" and the argument "-l", the words become valgrind, -q,
        // the binary, -l. The wrapper's text is split at white space only, so quotes in it have no
        // effect.
        args[0] = binary;
        args.insert(args.begin(), words.begin(), words.end());
        program = words[0];
        std::istringstream names(
            std::getenv("ORVDEX_TEST_WRAPPER_ENV") ? std::getenv("ORVDEX_TEST_WRAPPER_ENV") : "");
        // A variable the test set itself is kept; the wrapper's list only adds names that are
        // absent from the run's environment.
        for (std::string name; names >> name;)
            if (const char* v = std::getenv(name.c_str()); v != nullptr && !has(name))
                env.push_back(name + "=" + v);
    }
    // These pointers lead into the strings of args and env, so both vectors must have reached
    // their final contents by now: a later insert could move the strings and leave the pointers
    // dangling.
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // A wrapper named without a path is looked for on the PATH.
    if (program.find('/') == std::string::npos)
        execvpe(program.c_str(), argv.data(), envp.data());
    else
        execve(program.c_str(), argv.data(), envp.data());
    // Reached only when the exec failed. _exit leaves out the exit handlers and the buffered
    // output that the child inherited from the test process, which would otherwise run or appear
    // twice.
    _exit(127);
}

bool windows_build() {
    const char* system = std::getenv("ORVDEX_TEST_SYSTEM");
    return system != nullptr && std::string(system) == "windows";
}

void skip_part(const std::string& why) {
    // Once for each test.
    static std::set<std::string> told;
    // There is no current test outside a running one, so this may be called only from within a
    // test.
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    if (!told.insert(test + ": " + why).second) return;
    std::cout << "[ SKIPPED PART ] "
              << testing::UnitTest::GetInstance()->current_test_info()->name() << ": " << why
              << "\n";
}

bool reads_kind(const std::string& kind) {
    return !windows_build() || kind == "gz";
}

std::string long_word(std::size_t wanted, char c) {
    constexpr std::size_t kWindowsWord = 30000; // with the rest of its command line, under 32,767
    // Callers must build their expected output from the returned word, not from the wanted length:
    // 100,000 characters come back as 30,000 on Windows.
    if (!windows_build() || wanted <= kWindowsWord) return std::string(wanted, c);
    skip_part("a word of " + std::to_string(wanted) +
              " characters, past the 32,767 of a Windows command line: " +
              std::to_string(kWindowsWord) + " instead");
    return std::string(kWindowsWord, c);
}

std::string refusal(const std::string& kind) {
    const std::map<std::string, std::string> names = {{"bz2", "a bzip2"},
                                                      {"xz", "an xz"},
                                                      {"zst", "a zstd"},
                                                      {"Z", "a compress (.Z)"},
                                                      {"zip", "a zip"}};
    // at throws for a kind that is not in the table, "gz" included, as that one is never refused.
    return names.at(kind) + " copy, which this build cannot read: it reads gzip only";
}

Result refused(const std::string& path, const std::string& kind) {
    return {"", "orvdex: " + path + ": " + refusal(kind) + "\n", 255};
}

bool runs_bare() {
    const char* wrapper = std::getenv("ORVDEX_TEST_WRAPPER");
    return !ORVDEX_SANITIZED && (wrapper == nullptr || *wrapper == '\0');
}

// Asked of the system in a child: under a 64 MiB limit, a 256 MiB mapping
// must fail. An emulator that takes the limit and keeps none (qemu-user,
// where these tests run through binfmt for another processor) passes it.
bool address_space_limits_apply() {
    // The static makes the probe run once per test process; later calls return the stored answer.
    static const bool apply = [] {
        const pid_t child = fork();
        // If no child can be made, the limits are taken to hold, so the tests run instead of being
        // skipped.
        if (child < 0) return true;
        if (child == 0) {
            const rlimit limit{rlim_t{64} << 20, rlim_t{64} << 20};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
            void* m = mmap(nullptr, std::size_t{256} << 20, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            _exit(m == MAP_FAILED ? 0 : 1);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // Only exit status 0, the refused mapping, counts as yes. A limit that could not be set
        // (2), a mapping that succeeded (1) or death by a signal all mean no.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }();
    return apply;
}

// Status 127 alone is not enough, because the child in run also uses it when its own setup or the
// exec fails. Those paths write no message, so the loader's text tells the two apart.
bool loader_failed(const Result& r) {
    return r.status == 127 && r.out.empty() &&
           (r.err.find("error while loading shared libraries") != std::string::npos ||
            r.err.find("cannot allocate TLS data structures for initial thread") !=
                std::string::npos ||
            r.err.find("cannot allocate memory for find-object data") != std::string::npos);
}

Result run(const Invocation& inv) {
    TempDir dir;
    const std::string in_path = dir.write("stdin", inv.input);
    const std::string out_path = dir.path() + "/stdout";
    const std::string err_path = dir.path() + "/stderr";

    std::vector<std::string> env_strings;
    for (const auto& [k, v] : inv.env)
        env_strings.push_back(k + "=" + v);
    int feed[2] = {-1, -1};
    // The pipe has to exist before the first fork, so that both the program and the later writer
    // inherit it.
    if (inv.stdin_kind == Stdin::pipe && pipe(feed) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        auto redirect = [](const char* path, int flags, int target) {
            int fd = open(path, flags, 0600);
            if (fd < 0 || dup2(fd, target) < 0) _exit(127);
            // If the file opened directly on the target descriptor, closing it would undo the
            // redirection. Otherwise the extra one must go: with standard input closed, the output
            // file opens as 0, is copied to 1, and closing 0 leaves standard input closed again
            // for the program.
            if (fd != target) close(fd);
        };
        if (inv.stdin_kind == Stdin::closed) {
            close(0);
        } else if (inv.stdin_kind == Stdin::pipe) {
            if (dup2(feed[0], 0) < 0) _exit(127);
            close(feed[0]);
            // A write end left open in the reader itself would keep it from ever seeing the end of
            // its input.
            close(feed[1]);
        } else {
            redirect(in_path.c_str(), O_RDONLY, 0);
        }
        if (inv.stdout_kind == Stdout::closed)
            close(1);
        else if (inv.stdout_kind == Stdout::full)
            redirect("/dev/full", O_WRONLY, 1);
        else
            redirect(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 1);
        redirect(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2);
        if (inv.new_session && setsid() < 0) _exit(127);
        // Limits survive the exec, so they hold from the program's start. This one also covers the
        // captured stdout and stderr, which are regular files.
        if (inv.file_kib > 0) {
            const rlimit limit{static_cast<rlim_t>(inv.file_kib) * 1024,
                               static_cast<rlim_t>(inv.file_kib) * 1024};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        if (inv.memory_kib > 0) {
            const rlimit limit{static_cast<rlim_t>(inv.memory_kib) * 1024,
                               static_cast<rlim_t>(inv.memory_kib) * 1024};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        exec_orvdex(inv.args, env_strings);
    }
    pid_t writer = -1;
    if (inv.stdin_kind == Stdin::pipe) {
        // Closed before the writer is forked, so that the program holds the last read end. Once
        // the program exits, a writer blocked on a full pipe is ended instead of waiting forever.
        close(feed[0]);
        // Its own process, so that a run that stops reading early ends only the writer.
        writer = fork();
        if (writer == 0) {
            for (std::size_t at = 0; at < inv.input.size();) {
                const ssize_t n = write(feed[1], inv.input.data() + at, inv.input.size() - at);
                if (n <= 0) _exit(0);
                // A write to a pipe may take only part of the data, so the loop goes on from where
                // the last one stopped.
                at += static_cast<std::size_t>(n);
            }
            _exit(0);
        }
        // The parent's copy must be closed before waiting, or the program would never reach the
        // end of its input and the wait below would not return.
        close(feed[1]);
    }
    Result r;
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    int ignored = 0;
    if (writer > 0)
        while (waitpid(writer, &ignored, 0) < 0 && errno == EINTR) {
        }
    // Death by a signal gives -1, which no normal exit can produce, so a crash never equals an
    // expected status.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

void PrintTo(const Result& r, std::ostream* os) {
    *os << "{out " << testing::PrintToString(r.out) << ", err " << testing::PrintToString(r.err)
        << ", status " << r.status << "}";
}

Result run_env(const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env) {
    Invocation inv;
    inv.args = args;
    inv.env = env;
    return run(inv);
}

Result run_with(const std::vector<std::string>& args, const std::string& listing,
                const std::string& index) {
    Invocation inv;
    inv.args = args;
    inv.env["ORVEL_LST"] = listing;
    // An empty index leaves ORVEL_IDX out of the environment altogether. To run with the variable
    // set but empty, use run_env.
    if (!index.empty()) inv.env["ORVEL_IDX"] = index;
    return run(inv);
}

Result through_pipe(const std::vector<std::string>& args, const std::string& content) {
    Invocation inv;
    inv.args = args;
    inv.env = {{"ORVEL_LST", "/dev/stdin"}};
    inv.input = content;
    inv.stdin_kind = Stdin::pipe;
    return run(inv);
}

bool pipe_applies() {
    if (!windows_build()) return true;
    skip_part("a copy through a pipe: Windows has no /dev/stdin");
    return false;
}

void expect_both_ways(const std::vector<std::string>& args, const std::string& path,
                      const std::string& bytes, const Result& want, const std::string& what) {
    EXPECT_EQ(run_with(args, path), want) << what;
    if (!pipe_applies()) return;
    // Only the error text is adapted: "orvdex: /tmp/a: reason" is expected as "orvdex: /dev/stdin:
    // reason". Output and status must be the same both ways.
    Result piped = want;
    for (std::size_t at; (at = piped.err.find(path)) != std::string::npos;)
        piped.err.replace(at, path.size(), "/dev/stdin");
    EXPECT_EQ(through_pipe(args, bytes), piped) << what << ", through a pipe";
}

} // namespace e2e
