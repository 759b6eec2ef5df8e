// Writes a large listing and an INDEX in step with it, in the archive's format
// (CR LF line ends), deterministic from a seed.
//
//   make_listing SEED ENTRIES LISTING INDEX [dense]
//
// "dense" shapes it like a real file tree: a header every 10 to 15 entries,
// paths four to seven levels deep; otherwise about 330 entries a directory.
//
// Every file name is made of everyday words; the word "xylophonique" stands in
// exactly 3 names (a rare search) and "moonrake" in exactly 5000 (a common one).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A 64-bit xorshift generator. Each draw changes s, so adding, dropping or reordering a draw
// shifts those after it and gives other files for the same seed. A state of 0 would stay 0 for
// good.
struct Rng {
    std::uint64_t s;
    std::uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    // n must not be 0. The remainder runs from 0 to n - 1, so callers add their own lower bound: 1
    // + below(28) is a day from 1 to 28.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

const char* const kWords[] = {
    "edit",    "zip",    "util",  "game",  "font",   "calc",     "disk",    "file",  "text",
    "view",    "tool",   "net",   "mail",  "term",   "draw",     "paint",   "music", "play",
    "sound",   "word",   "base",  "data",  "chess",  "star",     "win",     "dos",   "mini",
    "mega",    "super",  "quick", "fast",  "easy",   "smart",    "free",    "open",  "test",
    "demo",    "help",   "info",  "read",  "setup",  "install",  "patch",   "fix",   "driver",
    "print",   "scan",   "copy",  "move",  "sort",   "find",     "list",    "tree",  "dump",
    "hex",     "bin",    "code",  "lib",   "src",    "doc",      "man",     "faq",   "guide",
    "ref",     "tips",   "news",  "log",   "pad",    "note",     "card",    "clock", "timer",
    "alarm",   "date",   "time",  "cal",   "map",    "geo",      "math",    "stat",  "plot",
    "graph",   "chart",  "grid",  "cell",  "sheet",  "ledger",   "tax",     "bank",  "cash",
    "pay",     "shop",   "store", "stock", "trade",  "vga",      "ega",     "cga",   "mouse",
    "key",     "board",  "menu",  "shell", "boot",   "memory",   "cache",   "speed", "bench",
    "check",   "virus",  "guard", "lock",  "pass",   "crypt",    "archive", "pack",  "unpack",
    "convert", "image",  "photo", "gif",   "pcx",    "bmp",      "wave",    "midi",  "tracker",
    "player",  "radio",  "modem", "fax",   "bbs",    "door",     "chat",    "ansi",  "ascii",
    "basic",   "pascal", "forth", "lisp",  "prolog", "compiler", "linker",  "debug", "trace",
    "profile",
};
const char* const kExtensions[] = {".zip",    ".exe", ".txt", ".lzh", ".arj", ".gz",
                                   ".tar.gz", ".doc", ".com", ".arc", ".zoo", ".bat"};
// The empty string stands twice, so about half the joins run two words together, as in "zipfile".
const char* const kSeparators[] = {"", "_", "-", ""};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

std::string word(Rng& r) {
    return kWords[r.below(kWordCount)];
}

// Builds the stem, then perhaps a number, then the extension. special, when not null, goes into
// the stem unbroken, so a search for it finds the name.
std::string file_name(Rng& r, const char* special) {
    std::string name;
    // 1 to 7 words: from "zip" to long descriptive names
    std::size_t words = 1 + r.below(4) + (r.below(3) == 0 ? r.below(6) : 0);
    for (std::size_t i = 0; i < words; ++i) {
        if (i != 0) name += kSeparators[r.below(4)];
        name += word(r);
    }
    // The + 1 lets the word land at the very end too. It may also split another word: "disk" can
    // become "dimoonrakesk".
    if (special != nullptr) name.insert(r.below(name.size() + 1), special);
    if (r.below(2) == 0) name += std::to_string(r.below(400));
    name += kExtensions[r.below(sizeof kExtensions / sizeof kExtensions[0])];
    return name;
}

// Both forms come to 20 characters: the size padded to 7, month and day, then a time or a year in
// the last 6. This keeps the names in one column. The largest size, 9,000,099, still fits in 7.
std::string size_date(Rng& r, bool directory) {
    char buf[32];
    unsigned size = directory ? 512u : static_cast<unsigned>(100 + r.below(9'000'000));
    const char* month = kMonths[r.below(12)];
    // Stops at 28, so that the date exists in every month.
    unsigned day = static_cast<unsigned>(1 + r.below(28));
    if (r.below(4) == 0)
        std::snprintf(buf, sizeof buf, "%7u %s %2u %02u:%02u", size, month, day,
                      static_cast<unsigned>(r.below(24)), static_cast<unsigned>(r.below(60)));
    else
        std::snprintf(buf, sizeof buf, "%7u %s %2u  %4u", size, month, day,
                      static_cast<unsigned>(1991 + r.below(35)));
    return buf;
}

// Both prefixes are 24 characters and size_date adds 20, so a name starts after 47 characters in
// the top section and after 45 in the others.
std::string entry(Rng& r, const std::string& name, bool directory, bool top) {
    std::string line = directory ? "drwxr-xr-x   2 orvel    " : "-rw-r--r--   1 orvel    ";
    line += size_date(r, directory);
    line += top ? "   " : " ";
    line += name;
    return line;
}

std::string description(Rng& r) {
    std::string d;
    std::size_t words = 2 + r.below(6);
    for (std::size_t i = 0; i < words; ++i) {
        if (i != 0) d += ' ';
        d += word(r);
    }
    return d;
}

// Adds the line end itself, so line comes without one. The streams must be binary: a text stream
// on some platforms would put another CR before the LF.
void put(std::FILE* f, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputs("\r\n", f);
}

// Pads the name to 15, then adds one space: "INDEX" is followed by 11 spaces, and a name of 20
// characters still gets one, so name and description stay apart.
void put_index(std::FILE* f, Rng& r, const std::string& name) {
    std::string line = name;
    if (line.size() < 15) line.append(15 - line.size(), ' ');
    line += ' ';
    line += description(r);
    put(f, line);
}

} // namespace

int main(int argc, char** argv) {
    const bool dense = argc == 6 && std::string(argv[5]) == "dense";
    if (argc != 5 && !dense) {
        std::fprintf(stderr, "usage: make_listing SEED ENTRIES LISTING INDEX [dense]\n");
        return 2;
    }
    // The + 1 turns seed 0 into state 1, as the generator cannot leave state 0.
    Rng r{std::strtoull(argv[1], nullptr, 10) * 2654435761u + 1};
    const std::size_t entries = std::strtoull(argv[2], nullptr, 10);
    std::FILE* lst = std::fopen(argv[3], "wb");
    std::FILE* idx = std::fopen(argv[4], "wb");
    if (lst == nullptr || idx == nullptr) {
        std::perror("make_listing");
        return 1;
    }
    // Static because each buffer must outlive its stream's last use, and 2 MiB is a lot for a
    // stack. setvbuf has to come before the first write.
    static char lbuf[1 << 20], ibuf[1 << 20];
    std::setvbuf(lst, lbuf, _IOFBF, sizeof lbuf);
    std::setvbuf(idx, ibuf, _IOFBF, sizeof ibuf);

    // About 330 entries a directory, in a tree three levels deep; or 12.5.
    const std::size_t directories = entries / (dense ? 12 : 330) + 1;
    // The running number keeps the 40 names distinct even when word() draws the same word twice.
    std::vector<std::string> tops;
    for (std::size_t i = 0; tops.size() < 40; ++i)
        tops.push_back(word(r) + std::to_string(i));

    put(idx, "INDEX of the /pc/ tree of archive.example.org");
    put(idx, "Generated:      Mon Dec 21 04:00:02 UTC 2026");
    // The 40 directories and the two files written by hand below, so 42.
    put(lst, "total " + std::to_string(tops.size() + 2));
    put(lst, "-rw-r--r--   1 orvel    " + std::string("  51234 Dec 21 04:00") + "   INDEX");
    put_index(idx, r, "INDEX");
    put(lst, "-rw-r--r--   1 orvel    " + std::string("  91234 Dec 21 04:01") + "   _dir.lst");
    put_index(idx, r, "_dir.lst");
    for (const auto& t : tops) {
        put(lst, entry(r, t, true, true));
        put_index(idx, r, t);
    }

    // Which entries get the rare and the common word: fixed counts, spread evenly.
    const std::size_t rare_every = entries / 3 + 1, common_every = entries / 5000;
    std::size_t written = 0, rare = 0, common = 0;
    // May stop before the last directory: dense sections average 12.5 entries, but directories is
    // reckoned at 12 each.
    for (std::size_t d = 0; d < directories && written < entries; ++d) {
        // The tops come round again every 40 sections; d in the second part keeps the paths
        // distinct.
        std::string path = tops[d % tops.size()] + "/" + word(r) + std::to_string(d);
        if (d % 3 == 0) path += "/" + word(r) + "_" + word(r);
        // deeper is drawn once, before the first level, so the draws in the body do not move the
        // bound.
        for (std::size_t level = 0, deeper = dense ? 2 + r.below(4) : 0; level < deeper; ++level)
            path += "/" + word(r) + (r.below(2) ? std::to_string(r.below(100)) : "");
        put(lst, "");
        put(lst, "./" + path + ":");
        std::size_t n = std::min(entries - written, dense ? 10 + r.below(6) : 130 + r.below(400));
        // The last section takes whatever is left, so written ends at entries exactly. With 1000
        // entries there are at most 4 sections: if the first three draw 130 each, the fourth holds
        // 610.
        if (d + 1 == directories) n = entries - written;
        put(lst, "total " + std::to_string(n * 4));
        for (std::size_t i = 0; i < n; ++i, ++written) {
            const char* special = nullptr;
            // With 1,000,000 entries rare_every is 333,334, which picks entries 166,667, 500,001
            // and 833,335, counted from 0; common_every is 200, which picks 66, 266, 466 and so
            // on. Below 5000 entries common_every is 0, and testing it first avoids a division by
            // zero.
            if (written % rare_every == rare_every / 2 && rare < 3) {
                special = "xylophonique";
                ++rare;
            } else if (common_every != 0 && written % common_every == common_every / 3 &&
                       common < 5000) {
                special = "moonrake";
                ++common;
            }
            // An entry due a special word is kept a file, since a directory's name has no place
            // for it and the count would fall short.
            const bool directory = special == nullptr && r.below(40) == 0;
            std::string name = directory ? word(r) + std::to_string(i) : file_name(r, special);
            // The same name goes to both files, directories included, which keeps the INDEX in
            // step and in order.
            put(lst, entry(r, name, directory, false));
            put_index(idx, r, name);
        }
    }
    // The last output may still sit in the stream buffers, so a full disk may show only when
    // fclose writes them out.
    if (std::fclose(lst) != 0 || std::fclose(idx) != 0) {
        std::perror("make_listing");
        return 1;
    }
    return 0;
}
