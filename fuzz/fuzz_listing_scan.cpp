// The listing scan in every mode (search, -s, -x, -d, -l, -p) on any listing,
// INDEX and search string. Input: a line of option letters, a line with the
// search string, then the listing, "\0INDEX\0", and the INDEX. The default
// reading and the reading in sections must answer exactly as the plain one,
// and the reading as through a pipe as the reading of the file.
#include "fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const fuzz::MemFile listing("listing"), index("index");
    static const bool env_set = [] {
        setenv("ORVEL_LST", listing.path.c_str(), 1);
        setenv("ORVEL_IDX", index.path.c_str(), 1);
        return true;
    }();
    (void)env_set;
    std::string_view data(reinterpret_cast<const char*>(bytes), size);
    std::string options = "-";
    for (char c : fuzz::take_line(data))
        if (c == 's' || c == 'x' || c == 'd' || c == 'p' || c == 'l') options += c;
    const std::string search(fuzz::take_line(data));
    const std::size_t mark = data.find(std::string_view("\0INDEX\0", 7));
    listing.set(data.substr(0, mark));
    index.set(mark == std::string_view::npos ? std::string_view() : data.substr(mark + 7));

    std::vector<std::string> words;
    if (options.size() > 1) words.push_back(options);
    words.push_back(search);
    if (!fuzz::same_every_way(words, 1 + size % 97)) __builtin_trap();
    if (!fuzz::same_through_a_pipe(words)) __builtin_trap();
    return 0;
}
