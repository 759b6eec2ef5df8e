// The classic one-letter option scanner: clusters (-xp), "--" and a lone "-"
// end the options, and a letter followed by ':' in the letter string takes an argument.
#pragma once

namespace orvdex {

struct OptionParser {
    int option_index = 1;      // next word to look at; after the options, the first non-option
    bool option_errors = true; // report a bad letter on standard error
    const char* cluster_pos = nullptr; // next letter inside the word in progress
    char switch_char = '-';
    const char* option_argument = nullptr;
};

// A letter of option_letters, '?' for a bad option, or -1 when the options are over.
int next_option(OptionParser& parser, int argc, char* const argv[], const char* option_letters);

} // namespace orvdex
