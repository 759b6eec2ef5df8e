// -p: the More prompt after each screenful, waiting for one character.
#include "harness.h"

#include <gtest/gtest.h>
#include <regex>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using e2e::entry;
using e2e::hit;

const std::string kPrompt = "-- More --    <CR> to continue, ^C to quit";

std::string numbered(int i) {
    return "f" + std::to_string(100 + i);
}

std::string listing(int n) {
    std::string text = "./d:\n";
    for (int i = 0; i < n; ++i)
        text += entry(numbered(i)) + "\n";
    return text;
}

std::string hits(int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i)
        out += hit("d/", numbered(i));
    return out;
}

std::string copied(int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i)
        out += entry(numbered(i)) + "\n";
    return out;
}

std::string index_for(int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += numbered(i) + "            about " + numbered(i) + "\n";
    return text;
}

// An INDEX of n files that all have the one description.
std::string index_all(int n, const std::string& description) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += numbered(i) + "            " + description + "\n";
    return text;
}

TEST(Pager, ThresholdsOfBothRules) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        int entries;
        std::string out;
    };
    std::string x8;
    for (int i = 0; i < 8; ++i)
        x8 += hit("d/", numbered(i)) + "about " + numbered(i) + "\n\n";
    const std::vector<Case> cases = {
        {"22 results", {"-p", "f"}, 22, hits(0, 22)},
        {"23 results", {"-p", "f"}, 23, hits(0, 23) + kPrompt},
        {"47 results",
         {"-p", "f"},
         47,
         hits(0, 23) + kPrompt + hits(23, 46) + kPrompt + hits(46, 47)},
        {"no paging", {"f"}, 47, hits(0, 47)},
        {"short form never pauses",
         {"-ps", "f"},
         30,
         [] {
             std::string s;
             for (int i = 0; i < 30; ++i)
                 s += "d " + numbered(i) + " ";
             return s + "\n";
         }()},
        {"descriptions: after the eighth",
         {"-xp", "f"},
         9,
         x8 + kPrompt + hit("d/", numbered(8)) + "about " + numbered(8) + "\n\n"},
        {"-d 23 lines", {"-dp", "d"}, 23, copied(0, 23)},
        {"-d 24 lines", {"-dp", "d"}, 24, copied(0, 24) + kPrompt},
        {"-d 49 lines",
         {"-pd", "d"},
         49,
         copied(0, 24) + kPrompt + copied(24, 48) + kPrompt + copied(48, 49)},
        {"-d -s pauses too", {"-dps", "d"}, 25, copied(0, 24) + kPrompt + copied(24, 25) + "\n"},
    };
    e2e::TempDir dir;
    for (const Case& c : cases) {
        e2e::Result r = e2e::run_with(c.args, dir.write("lst", listing(c.entries)),
                                      dir.write("idx", index_for(c.entries)));
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.status, c.entries) << c.name;
    }
}

TEST(Pager, IndexLineSearchAndClosedInput) {
    e2e::TempDir dir;
    const std::string idx = dir.write("idx", index_for(25));
    const std::string all = e2e::read_file(idx);
    const std::string first24 = all.substr(0, all.find("f124"));
    for (e2e::Stdin kind : {e2e::Stdin::data, e2e::Stdin::closed}) {
        e2e::Invocation inv;
        inv.args = {"-op", "about"};
        inv.env = {{"ORVEL_IDX", idx}};
        inv.stdin_kind = kind;
        e2e::Result r = e2e::run(inv);
        EXPECT_EQ(r.out, first24 + kPrompt + all.substr(first24.size()));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 25);
    }
}

// A running orvdex with its standard input and output on descriptors of ours.
struct Child {
    pid_t pid = -1;
    int to_child = -1;   // its standard input
    int from_child = -1; // its standard output (and, on a terminal, the echo)
};

// Reads what arrives within `ms` milliseconds of quiet.
std::string read_for(int fd, int ms) {
    std::string got;
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, ms) > 0) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// Reads until `count` prompts have arrived, or 10 s have passed.
std::string read_prompts(int fd, int count) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto prompts = [&] {
        int n = 0;
        for (std::size_t at = got.find(kPrompt); at != std::string::npos;
             at = got.find(kPrompt, at + 1))
            ++n;
        return n;
    };
    while (prompts() < count && std::chrono::steady_clock::now() < deadline)
        got += read_for(fd, 100);
    return got;
}

[[noreturn]] void exec_orvdex(std::vector<std::string> args, std::vector<std::string> env) {
    e2e::exec_orvdex(std::move(args), std::move(env));
}

// In a child: becomes `orvdex -p WORD` on the listing `lst`.
[[noreturn]] void exec_paged_search(const std::string& lst, const char* word = "f") {
    exec_orvdex({"-p", word}, {"ORVEL_LST=" + lst});
}

bool still_running(pid_t pid) {
    int status;
    return waitpid(pid, &status, WNOHANG) == 0;
}

int wait_exit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A pseudo-terminal of `rows` x `cols` as the controlling terminal and
// standard output, with `stdin_data` on standard input through a pipe (or the
// terminal too, when empty), running orvdex with `args`.
struct Terminal {
    pid_t pid = -1;
    int master = -1;
    Terminal(int rows, int cols, const std::vector<std::string>& args,
             const std::vector<std::string>& env, const std::string& stdin_data) {
        int feed[2] = {-1, -1};
        if (!stdin_data.empty() && pipe(feed) != 0) return;
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(cols);
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            if (feed[0] >= 0) {
                dup2(feed[0], 0);
                close(feed[0]);
                close(feed[1]);
            }
            exec_orvdex(args, env);
        }
        if (feed[0] >= 0) {
            close(feed[0]);
            // The pipe holds the whole of a small file: written before anything is read.
            EXPECT_EQ(write(feed[1], stdin_data.data(), stdin_data.size()),
                      static_cast<ssize_t>(stdin_data.size()));
            close(feed[1]);
        }
    }
    ~Terminal() {
        if (master >= 0) close(master);
    }
};

std::string unix_ends(std::string s) {
    std::erase(s, '\r');
    return s;
}

// wine draws a console on the terminal itself: its escape sequences, its
// line wraps, its tabs and the size it gives a terminal of unknown size are
// wine's own, not what a Windows console shows.
#define SKIP_EXACT_SCREENS_ON_WINE()                                                               \
    if (e2e::windows_build())                                                                      \
    GTEST_SKIP() << "wine draws its console with its own escape sequences and line wraps"

// The lines on a screen, without the escape sequences that draw it.
std::string screen_text(std::string s) {
    s = unix_ends(std::move(s));
    return std::regex_replace(s, std::regex("\x1B\\[[0-9;?]*[A-Za-z]"), "");
}

int prompts_in(const std::string& s) {
    int n = 0;
    for (std::size_t at = s.find(kPrompt); at != std::string::npos; at = s.find(kPrompt, at + 1))
        ++n;
    return n;
}

// `orvdex -p f` on the listing, its standard input and output pipes of ours.
struct Piped {
    pid_t pid = -1;
    int in = -1, out = -1;
};

Piped start_paged_search(const std::string& lst) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        exec_paged_search(lst);
    }
    close(in[0]);
    close(out[1]);
    return {pid, in[1], out[0]};
}

TEST(Pager, EachPromptTakesOneCharacter) {
    e2e::TempDir dir;
    const std::string lst = dir.write("lst", listing(200));
    const Piped run = start_paged_search(lst);
    ASSERT_GE(run.pid, 0);
    // "abc" and Enter at the first prompt satisfy it and the next three.
    ASSERT_EQ(write(run.in, "abc\n", 4), 4);
    std::string got = read_prompts(run.out, 5);
    EXPECT_EQ(got, hits(0, 23) + kPrompt + hits(23, 46) + kPrompt + hits(46, 69) + kPrompt +
                       hits(69, 92) + kPrompt + hits(92, 115) + kPrompt);
    got += read_for(run.out, 300);
    EXPECT_TRUE(still_running(run.pid)) << "the fifth prompt should wait";
    close(run.in); // end of input satisfies every prompt at once
    got += read_for(run.out, 5000);
    close(run.out);
    EXPECT_EQ(wait_exit(run.pid), 200);
    EXPECT_EQ(got.size(), hits(0, 200).size() + 8 * kPrompt.size());
}

// The listing is cut short while the run waits at a prompt, large enough to
// be read in mapped sections with the sections past the cut not yet read:
// the run goes on to the new end, with no crash and nothing from past it.
TEST(Pager, AListingCutShortWhileTheRunWaitsAtAPrompt) {
    e2e::TempDir dir;
    std::string text = listing(30);
    // Lines that hold the word outside their names: every one is handed on.
    std::string filler = entry("x");
    filler.replace(filler.find("orvel"), 5, "offel");
    filler += "\n";
    while (text.size() < (std::size_t{40} << 20))
        text += filler;
    const std::size_t cut = text.size() / 2 - (text.size() / 2 - 5) % filler.size();
    for (int i = 30; i < 35; ++i)
        text += entry(numbered(i)) + "\n";
    const std::string lst = dir.write("lst", text);
    const Piped run = start_paged_search(lst);
    ASSERT_GE(run.pid, 0);
    std::string got = read_prompts(run.out, 1);
    ASSERT_EQ(truncate(lst.c_str(), static_cast<off_t>(cut)), 0);
    close(run.in); // every prompt from now on is satisfied
    got += read_for(run.out, 10000);
    close(run.out);
    EXPECT_EQ(got, hits(0, 23) + kPrompt + hits(23, 30));
    EXPECT_EQ(wait_exit(run.pid), 30);
}

TEST(PagerOnATerminal, PagesItsScreen) {
    SKIP_EXACT_SCREENS_ON_WINE();
    e2e::TempDir dir;
    const std::string lst = dir.write("lst", listing(30));
    Terminal t(0, 0, {"-p", "f"}, {"ORVEL_LST=" + lst}, ""); // a size the system does not know
    ASSERT_GE(t.pid, 0);
    // The prompt is on the screen while the program waits.
    std::string screen = read_prompts(t.master, 1);
    screen += read_for(t.master, 300);
    EXPECT_EQ(unix_ends(screen), hits(0, 23) + kPrompt);
    EXPECT_TRUE(still_running(t.pid));

    // Enter continues; its echo ends the prompt's line.
    ASSERT_EQ(write(t.master, "\r", 1), 1);
    std::string rest = read_for(t.master, 5000);
    EXPECT_EQ(unix_ends(rest), "\n" + hits(23, 30));
    EXPECT_EQ(wait_exit(t.pid), 30);
}

// Result lines of 117 columns: two rows on a screen of 60 or 100 columns.
TEST(PagerOnATerminal, OfAnySizeWithLinesThatWrap) {
    SKIP_EXACT_SCREENS_ON_WINE();
    e2e::TempDir dir;
    std::string text = "./d:\n", want;
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "w" + std::to_string(10 + i) + std::string(88, 'n');
        text += entry(name) + "\n";
        lines.push_back(hit("d/", name));
    }
    auto join = [&](int from, int to) {
        std::string s;
        for (int i = from; i < to; ++i)
            s += lines[static_cast<std::size_t>(i)];
        return s;
    };
    const std::string lst = dir.write("lst", text);
    Terminal t(25, 60, {"-p", "w"}, {"ORVEL_LST=" + lst}, "");
    ASSERT_GE(t.pid, 0);
    // 60x25: 12 lines of two rows, 24 rows, above the prompt.
    std::string screen = read_prompts(t.master, 1);
    EXPECT_EQ(unix_ends(screen), join(0, 12) + kPrompt);

    // The window grows to 100x40 while the prompt waits: the next page has 19
    // lines, 38 of its 39 rows.
    winsize big{};
    big.ws_row = 40;
    big.ws_col = 100;
    ASSERT_EQ(ioctl(t.master, TIOCSWINSZ, &big), 0);
    ASSERT_EQ(write(t.master, "\r", 1), 1);
    screen = read_prompts(t.master, 1);
    EXPECT_EQ(unix_ends(screen), "\n" + join(12, 31) + kPrompt);
    ASSERT_EQ(write(t.master, "\r", 1), 1);
    screen = read_for(t.master, 5000);
    EXPECT_EQ(unix_ends(screen), "\n" + join(31, 40));
    EXPECT_EQ(wait_exit(t.pid), 40);
}

TEST(Pager, AFailedWriteEndsTheRunWithoutWaiting) {
    e2e::TempDir dir;
    const std::string lst = dir.write("lst", listing(30));
    const std::string err_path = dir.path() + "/err";
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0); // held open, and nothing ever comes
        int full = open("/dev/full", O_WRONLY);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(full, 1);
        dup2(err, 2);
        exec_paged_search(lst);
    }
    close(in[0]);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) usleep(50'000);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(in[1]);
    ASSERT_TRUE(ended) << "it waited for a key at a prompt nobody sees";
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(e2e::read_file(err_path),
              "orvdex: write error on standard output: No space left on device\n");
}

// The data read from standard input: a prompt never takes its character
// there, so the output is that of the same run on the file. Without a
// controlling terminal the prompts never wait.
TEST(Pager, DataOnStandardInputIsNeverTakenByAPrompt) {
    if (e2e::windows_build()) GTEST_SKIP() << "Windows has no /dev/stdin to name the data by";
    e2e::TempDir dir;
    // Larger than a read: a prompt comes before the whole file is in.
    const std::string lst = dir.write("lst", listing(20000));
    const std::string idx = dir.write("idx", index_for(20000));
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string piped; // "lst" or "idx": the file given through standard input
    };
    const std::vector<Case> cases = {
        {"every entry", {"-p", ""}, "lst"},     {"a search", {"-p", "f1"}, "lst"},
        {"-d", {"-p", "-d", "d"}, "lst"},       {"-x, the listing", {"-xp", "f"}, "lst"},
        {"-x, the INDEX", {"-xp", "f"}, "idx"}, {"-o", {"-op", "about"}, "idx"},
    };
    for (const Case& c : cases) {
        e2e::Invocation on_file;
        on_file.args = c.args;
        on_file.env = {{"ORVEL_LST", lst}, {"ORVEL_IDX", idx}};
        on_file.new_session = true;
        e2e::Invocation piped = on_file;
        piped.env[c.piped == "lst" ? "ORVEL_LST" : "ORVEL_IDX"] = "/dev/stdin";
        piped.input = e2e::read_file(c.piped == "lst" ? lst : idx);
        piped.stdin_kind = e2e::Stdin::pipe;
        const e2e::Result want = e2e::run(on_file);
        EXPECT_NE(want.out.find(kPrompt), std::string::npos) << c.name;
        EXPECT_EQ(e2e::run(piped), want) << c.name;
    }
}

TEST(PagerOnATerminal, GivesTheKeysWhenTheDataIsOnStandardInput) {
    SKIP_EXACT_SCREENS_ON_WINE();
    e2e::TempDir dir;
    const std::string text = listing(30);
    Terminal t(0, 0, {"-p", "f"}, {"ORVEL_LST=/dev/stdin"}, text);
    ASSERT_GE(t.pid, 0);
    std::string screen = read_prompts(t.master, 1);
    screen += read_for(t.master, 300);
    EXPECT_EQ(unix_ends(screen), hits(0, 23) + kPrompt);
    EXPECT_TRUE(still_running(t.pid)) << "the prompt should wait for the terminal";
    ASSERT_EQ(write(t.master, "\r", 1), 1);
    EXPECT_EQ(unix_ends(read_for(t.master, 5000)), "\n" + hits(23, 30));
    EXPECT_EQ(wait_exit(t.pid), 30);
}

// Each key answers one prompt, and so does Enter, which a Windows console
// gives as CR LF: "abc" and Enter answer four, and the fifth waits.
TEST(PagerOnATerminal, EachKeyAndEnterAnswerOnePromptEach) {
    e2e::TempDir dir;
    const std::string lst = dir.write("lst", listing(23 * 5 + 10));
    Terminal t(25, 80, {"-p", "f"}, {"ORVEL_LST=" + lst}, "");
    ASSERT_GE(t.pid, 0);
    std::string screen = read_prompts(t.master, 1);
    ASSERT_EQ(write(t.master, "abc\r", 4), 4);
    screen += read_prompts(t.master, 4);
    screen += read_for(t.master, 500);
    EXPECT_EQ(prompts_in(screen), 5);
    // Lines are looked for by name: wine breaks a line that wraps.
    const std::string text = screen_text(screen);
    EXPECT_NE(text.find(numbered(114)), std::string::npos) << text;
    EXPECT_EQ(text.find(numbered(115)), std::string::npos) << text;
    EXPECT_TRUE(still_running(t.pid)) << "the fifth prompt should wait";
    ASSERT_EQ(write(t.master, "\r", 1), 1);
    const std::string rest = screen_text(read_for(t.master, 5000));
    EXPECT_NE(rest.find(numbered(124)), std::string::npos) << rest;
    EXPECT_EQ(prompts_in(rest), 0);
    EXPECT_EQ(wait_exit(t.pid), 125);
}

// 80x24: a page of 23 rows holds 7 matches of three rows; the eighth goes to
// the next page whole, never its result line alone. 80x25 keeps 8 a page.
TEST(PagerOnATerminal, AMatchAndItsDescriptionStandOnOnePage) {
    SKIP_EXACT_SCREENS_ON_WINE();
    e2e::TempDir dir;
    const std::string lst = dir.write("lst", listing(20));
    const std::string idx = dir.write("idx", index_for(20));
    auto matches = [](int from, int to) {
        std::string s;
        for (int i = from; i < to; ++i)
            s += hit("d/", numbered(i)) + "about " + numbered(i) + "\n\n";
        return s;
    };
    for (const int rows : {24, 25}) {
        const int page = rows == 24 ? 7 : 8;
        Terminal t(rows, 80, {"-xp", "f"}, {"ORVEL_LST=" + lst, "ORVEL_IDX=" + idx}, "");
        ASSERT_GE(t.pid, 0);
        std::string screen = unix_ends(read_prompts(t.master, 1));
        // The notice on standard error comes in the middle of the first page.
        const std::string notice = "INDEX date\tnot found\n";
        screen.erase(screen.find(notice), notice.size());
        EXPECT_EQ(screen.substr(screen.find("/pc/")), matches(0, page) + kPrompt) << rows;
        ASSERT_EQ(write(t.master, "\r", 1), 1);
        screen = unix_ends(read_prompts(t.master, 1));
        EXPECT_EQ(screen, "\n" + matches(page, 2 * page) + kPrompt) << rows;
        ASSERT_EQ(write(t.master, "\r", 1), 1);
        EXPECT_EQ(unix_ends(read_for(t.master, 5000)), "\n" + matches(2 * page, 20)) << rows;
        EXPECT_EQ(wait_exit(t.pid), 20);
    }
}

} // namespace

namespace {

// The rows that the lines of `text` take on a screen `cols` wide, each
// character one column but the wide ones of the tests (three bytes from
// 0xE4 to 0xE9: two).
int rows_on(const std::string& text, int cols) {
    int rows = 0;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t nl = text.find('\n', from);
        if (nl == std::string::npos) nl = text.size();
        int width = 0;
        for (std::size_t i = from; i < nl; ++i) {
            const auto b = static_cast<unsigned char>(text[i]);
            if (b >= 0xE4 && b <= 0xE9)
                width += 2;
            else if ((b & 0xC0) != 0x80 && b != '\r')
                width += 1;
        }
        rows += width == 0 ? 1 : (width + cols - 1) / cols;
        from = nl + 1;
    }
    return rows;
}

// What stood on the screen before the first prompt, and between it and the
// second, standard error's notices taken out.
void two_pages(std::string screen, std::string& first, std::string& second) {
    screen = unix_ends(std::move(screen));
    const std::string notice = "INDEX date\tnot found\n";
    if (const std::size_t at = screen.find(notice); at != std::string::npos)
        screen.erase(at, notice.size());
    const std::size_t one = screen.find(kPrompt);
    const std::size_t two = screen.find(kPrompt, one + 1);
    first = screen.substr(screen.find("/pc/"), one - screen.find("/pc/"));
    // After the first prompt, the echo of Enter ends its line.
    second = screen.substr(one + kPrompt.size() + 1, two - one - kPrompt.size() - 1);
}

// The window is made narrower at a prompt that came before a match: the
// match after it is measured at the new width, and the page fits the screen.
TEST(PagerOnATerminal, AWindowResizedAtAPromptBeforeAMatch) {
    SKIP_EXACT_SCREENS_ON_WINE();
    e2e::TempDir dir;
    const std::string lst = dir.write("lst", listing(20));
    const std::string idx = dir.write("idx", index_all(20, std::string(165, 'd')));
    // At 80x24 four matches of five rows fill the page, and the fifth
    // would not fit whole: the prompt comes before it.
    Terminal t(24, 80, {"-xp", "f"}, {"ORVEL_LST=" + lst, "ORVEL_IDX=" + idx}, "");
    ASSERT_GE(t.pid, 0);
    std::string screen = read_prompts(t.master, 1);
    winsize narrow{};
    narrow.ws_row = 24;
    narrow.ws_col = 40;
    ASSERT_EQ(ioctl(t.master, TIOCSWINSZ, &narrow), 0);
    ASSERT_EQ(write(t.master, "\r", 1), 1);
    screen += read_prompts(t.master, 1);
    std::string first, second;
    two_pages(screen, first, second);
    EXPECT_EQ(rows_on(first, 80), 20);
    // 40 columns: the prompt takes two rows of the 24, and a match eight.
    EXPECT_EQ(rows_on(second, 40), 16) << second;
    kill(t.pid, SIGTERM);
    wait_exit(t.pid);
}

// Descriptions of 50 wide characters take two rows each at 80 columns: a
// page holds six matches of four rows, and none scrolls away.
TEST(PagerOnATerminal, WideCharactersTakeTwoColumns) {
    SKIP_EXACT_SCREENS_ON_WINE();
    e2e::TempDir dir;
    const std::string lst = dir.write("lst", listing(20));
    std::string wide;
    for (int i = 0; i < 50; ++i)
        wide += "\xe6\x97\xa5";
    const std::string idx = dir.write("idx", index_all(20, wide));
    Terminal t(25, 80, {"-xp", "f"}, {"ORVEL_LST=" + lst, "ORVEL_IDX=" + idx, "LC_ALL=C.UTF-8"},
               "");
    ASSERT_GE(t.pid, 0);
    std::string screen = read_prompts(t.master, 1);
    ASSERT_EQ(write(t.master, "\r", 1), 1);
    screen += read_prompts(t.master, 1);
    std::string first, second;
    two_pages(screen, first, second);
    EXPECT_EQ(rows_on(first, 80), 24) << first;
    EXPECT_NE(first.find(numbered(5)), std::string::npos);
    EXPECT_EQ(first.find(numbered(6)), std::string::npos);
    EXPECT_EQ(rows_on(second, 80), 24) << second;
    kill(t.pid, SIGTERM);
    wait_exit(t.pid);
}

} // namespace
