// The INDEX line search (-o, with or without -p) on any INDEX and search
// string. Input: a line with the search string, then the INDEX. The default
// reading and the reading in sections must answer exactly as the plain one.
#include "fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const fuzz::MemFile index("index");
    static const bool env_set = [] {
        unsetenv("ORVEL_LST");
        setenv("ORVEL_IDX", index.path.c_str(), 1);
        return true;
    }();
    (void)env_set;
    std::string_view data(reinterpret_cast<const char*>(bytes), size);
    const std::string search(fuzz::take_line(data));
    index.set(data);
    const std::vector<std::string> words = {size % 2 == 0 ? "-o" : "-op", search};
    if (!fuzz::same_every_way(words, 1 + size % 97)) __builtin_trap();
    return 0;
}
