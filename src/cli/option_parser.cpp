/*
 * Hands out one option letter per call, keeping its place in the OptionParser between calls. A
 * null cluster_pos means the next call starts on the word at option_index; otherwise it goes on
 * inside the same cluster. Once -1 comes back, option_index stands at the first word that is not
 * an option.
 */
#include "cli/option_parser.h"

#include "output/diagnostics.h"

#include <cstring>

namespace orvdex {

namespace {

int options_end(OptionParser& p) {
    p.cluster_pos = nullptr;
    p.option_argument = nullptr;
    return -1;
}

int bad_option(OptionParser& p) {
    p.option_argument = nullptr;
    if (p.option_errors) err_printf("%s: %s\n", "get command line option", "Invalid argument");
    return '?';
}

} // namespace

int next_option(OptionParser& p, int argc, char* const argv[], const char* option_letters) {
    if (argc <= p.option_index) return options_end(p);
    if (p.cluster_pos == nullptr) {
        const char* word = argv[p.option_index];
        if (word == nullptr || word[0] != p.switch_char) return options_end(p);
        if (word[1] == p.switch_char) { // "--" and anything that starts with it
            ++p.option_index;
            return options_end(p);
        }
        p.cluster_pos = word + 1;
    }
    char c = *p.cluster_pos++;
    if (c == '\0') { // a lone switch character
        ++p.option_index;
        return options_end(p);
    }
    // ':' is the argument mark in option_letters, so as an option it must not match.
    const char* found = c == ':' ? nullptr : std::strchr(option_letters, c);
    if (found == nullptr) return bad_option(p);
    if (found[1] == ':') {
        // With "a:" as the letters, "-afile" takes the rest of its word and "-a file" the next
        // word.
        ++p.option_index;
        if (*p.cluster_pos != '\0') {
            p.option_argument = p.cluster_pos;
        } else if (argc <= p.option_index) {
            return bad_option(p);
        } else {
            p.option_argument = argv[p.option_index++];
        }
        p.cluster_pos = nullptr;
        return static_cast<unsigned char>(c);
    }
    if (*p.cluster_pos == '\0') {
        ++p.option_index;
        p.cluster_pos = nullptr;
    }
    p.option_argument = nullptr;
    return static_cast<unsigned char>(c);
}

} // namespace orvdex
