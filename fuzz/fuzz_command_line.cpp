// The option parser and driver on any argument vector: the input's NUL bytes
// separate the words. The listing and INDEX are the sample files, unless the
// first byte says to leave a variable undefined.
#include "fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    if (bytes[0] & 1)
        setenv("ORVEL_LST", EXAMPLES_DIR "/_dir.lst", 1);
    else
        unsetenv("ORVEL_LST");
    if (bytes[0] & 2)
        setenv("ORVEL_IDX", EXAMPLES_DIR "/INDEX", 1);
    else
        unsetenv("ORVEL_IDX");
    std::vector<std::string> words;
    std::string_view rest(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    while (!rest.empty() && words.size() < 16) {
        const std::size_t nul = rest.find('\0');
        words.emplace_back(rest.substr(0, nul));
        rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    }
    fuzz::run(words, orvdex::ReaderTuning{});
    return 0;
}
