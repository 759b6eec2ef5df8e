/*
 * Checks orvdex::next_option, the parser of single-letter options, on argument vectors built in
 * memory. The tables of plain and bad letters go through scan, which gathers the returned letters,
 * the final option_index and what reached standard error. The tests for silenced errors and for
 * option arguments mostly drive the parser themselves, as they need its other fields. Each run
 * takes a fresh OptionParser, because that object carries the place in argv from one call to the
 * next.
 */
#include "cli/option_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Scan {
    std::string returned; // the letters, '?' for a bad option
    int option_index;
    std::string stderr_text;
};

// Calls the parser until it returns -1 or '?', as the driver does.
Scan scan(std::vector<std::string> words, const char* letters = "sdlxpoh") {
    // These pointers go into the words' own buffers, so `words` must stay unchanged while argv is
    // in use.
    std::vector<char*> argv;
    static char program[] = "orvdex";
    argv.push_back(program);
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    orvdex::OptionParser parser;
    Scan result;
    testing::internal::CaptureStderr();
    int c;
    // The closing null is not counted: for {"-x", "-p", "name"} argv holds five pointers and argc
    // is 4.
    const int argc = static_cast<int>(argv.size()) - 1;
    while ((c = orvdex::next_option(parser, argc, argv.data(), letters)) != -1) {
        result.returned += static_cast<char>(c);
        if (c == '?') break;
    }
    result.stderr_text = testing::internal::GetCapturedStderr();
    result.option_index = parser.option_index;
    return result;
}

struct Case {
    std::vector<std::string> words;
    std::string returned;
    // After a full scan, the place in argv of the first word left over. The program name is
    // argv[0], so {"-x", "--", "-p"} ends at 3, on "-p".
    int option_index;
};

TEST(OptionParser, LettersClustersAndTheEndOfTheOptions) {
    const std::vector<Case> cases = {
        {{"-xp", "name"}, "xp", 2},
        {{"-x", "-p", "name"}, "xp", 3},
        {{"name"}, "", 1},
        {{"name", "-x"}, "", 1},       // later words are never looked at
        {{"--", "-x"}, "", 2},         // "--" is used up
        {{"--anything", "-x"}, "", 2}, // so is any word that starts with it
        {{"-", "-x"}, "", 2},          // a lone "-" too
        {{"-sdlxpoh"}, "sdlxpoh", 2},
        {{}, "", 1},
        {{""}, "", 1}, // an empty word is not an option
        {{"-x", "--", "-p"}, "x", 3},
    };
    for (const Case& c : cases) {
        Scan s = scan(c.words);
        EXPECT_EQ(s.returned, c.returned) << testing::PrintToString(c.words);
        EXPECT_EQ(s.option_index, c.option_index) << testing::PrintToString(c.words);
        EXPECT_EQ(s.stderr_text, "");
    }
}

TEST(OptionParser, BadLettersAreReportedAndStopWhereTheyStand) {
    const std::string message = "get command line option: Invalid argument\n";
    // The index stays on the word with the bad letter, even when that letter is its last: "-xq"
    // leaves 1, while "-x", "-qs" leaves 2 because "-x" was finished first.
    const std::vector<Case> cases = {
        {{"-q"}, "?", 1},
        {{"-:"}, "?", 1}, // ':' marks arguments in the letter string, it is no letter
        {{"-xq", "name"}, "x?", 1},
        {{"-x", "-qs"}, "x?", 2},
    };
    for (const Case& c : cases) {
        Scan s = scan(c.words);
        EXPECT_EQ(s.returned, c.returned) << testing::PrintToString(c.words);
        EXPECT_EQ(s.option_index, c.option_index) << testing::PrintToString(c.words);
        EXPECT_EQ(s.stderr_text, message);
    }
}

TEST(OptionParser, SilentWhenErrorsAreOff) {
    char program[] = "orvdex", word[] = "-q";
    char* argv[] = {program, word, nullptr};
    orvdex::OptionParser parser;
    // Only the message goes away; the bad letter must still come back as '?'.
    parser.option_errors = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(orvdex::next_option(parser, 2, argv, "x"), '?');
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(OptionParser, LettersThatTakeAnArgument) {
    struct ArgCase {
        std::vector<std::string> words;
        std::string argument; // of the letter 'a'
        int option_index;
    };
    const std::vector<ArgCase> cases = {
        {{"-afile", "name"}, "file", 2},
        {{"-a", "file", "name"}, "file", 3},
        {{"-xafile"}, "file", 2},
        {{"-xa", "-p"}, "-p", 3}, // the next word is the argument whatever it holds
    };
    for (const ArgCase& c : cases) {
        std::vector<std::string> words = c.words;
        std::vector<char*> argv{const_cast<char*>("orvdex")};
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        const int argc = static_cast<int>(argv.size()) - 1;
        orvdex::OptionParser parser;
        std::string argument;
        int c2;
        while ((c2 = orvdex::next_option(parser, argc, argv.data(), "a:xp")) != -1) {
            ASSERT_NE(c2, '?');
            // Copied at once, since the pointer is null again after the next call.
            if (c2 == 'a')
                argument = parser.option_argument;
            else
                EXPECT_EQ(parser.option_argument, nullptr);
        }
        EXPECT_EQ(argument, c.argument) << testing::PrintToString(c.words);
        EXPECT_EQ(parser.option_index, c.option_index) << testing::PrintToString(c.words);
        // The call that returns -1 clears the argument too, even straight after an option that had
        // one.
        EXPECT_EQ(parser.option_argument, nullptr);
    }
    // A missing argument is a bad option.
    Scan s = scan({"-xa"}, "a:x");
    // The x before it still counts; the a, with no word after it, becomes the '?'.
    EXPECT_EQ(s.returned, "x?");
    EXPECT_EQ(s.stderr_text, "get command line option: Invalid argument\n");
}

} // namespace
