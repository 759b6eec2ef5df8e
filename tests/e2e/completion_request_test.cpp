// The completion files' requests (ORVDEX_COMPLETE): the directories a -d word
// completes to, the listing's names where a shell keeps them, and the same
// answers from names given back; a request orvdex does not know is no request.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

e2e::Result ask(const std::string& request, const std::vector<std::string>& args,
                const std::string& listing, const std::string& input = "") {
    e2e::Invocation inv;
    inv.args = args;
    inv.env = {{"ORVEL_LST", listing}, {"ORVDEX_COMPLETE", request}};
    inv.input = input;
    return e2e::run(inv);
}

TEST(CompletionRequest, TheDirectoriesAWordCompletesTo) {
    using namespace std::string_literals;
    e2e::TempDir dir;
    const std::string lst = dir.write(
        "lst", "./set:\r\n./set/a:\r\n./set/a/b:\r\n./set/c:\r\n./sex:\r\n./-rf:\r\n./set:\r\n"
               "./my docs:\r\n./nul\0x:\r\n"s + // no command line's word holds a NUL
                   e2e::entry("./fake:") +
                   "\r\n");
    struct Case {
        std::string word, out;
    };
    const std::vector<Case> cases = {
        {"", "/pc\n/pc/\n.\nset/\nsex\n./-rf\nmy docs\n"},
        {"se", "set/\nsex\n"},
        {"set/", "set/a/\nset/c\n"}, // each once, in the listing's order
        {"set/a", "set/a/\n"},
        {"/p", "/pc\n/pc/\n"},
        {"/pc/s", "/pc/set/\n/pc/sex\n"},
        {"./", "./set/\n./sex\n./-rf\n./my docs\n"},
        {".", ".\n"},
        {"-", "./-rf\n"}, // a bare name that starts with "-" comes as "./NAME"
        {"f", ""},        // an entry is no directory
        {"zzz", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ask("directory", {c.word}, lst), (e2e::Result{c.out, "", 0})) << c.word;
}

TEST(CompletionRequest, NamesAreKeptWhereAskingAgainWouldBeSlow) {
    const std::string names = ".\neditors\neditors/dos\n";
    for (const std::string kind : {"", ".gz", ".bz2", ".xz", ".zst", ".Z", ".zip"}) {
        const std::string lst =
            kind.empty() ? e2e::fixture("basic.lst") : e2e::fixture("packed/basic.lst" + kind);
        if (!kind.empty() && !e2e::reads_kind(kind.substr(1))) continue;
        EXPECT_EQ(ask("directory", {""}, lst), (e2e::Result{"/pc\n/pc/\n.\neditors/\n", "", 0}))
            << kind;
        const bool slow = kind == ".bz2" || kind == ".xz";
        EXPECT_EQ(ask("directory-names", {}, lst),
                  (e2e::Result{slow ? names : "", "", slow ? 0 : 1}))
            << kind;
    }
    EXPECT_EQ(ask("directory-from-names", {"editors/"}, "/nonexistent", names),
              (e2e::Result{"editors/dos\n", "", 0}));
}

TEST(CompletionRequest, AnyOtherValueIsNoRequest) {
    for (const std::string value : {"", "Directory", "directory2", "names"}) {
        e2e::Invocation inv;
        inv.args = {"-s", "zevo_e"};
        inv.env = {{"ORVEL_LST", e2e::fixture("basic.lst")}, {"ORVDEX_COMPLETE", value}};
        EXPECT_EQ(e2e::run(inv), (e2e::Result{"editors/dos zevo_edit.zip \n",
                                              "\n_dir.lst date\tDec 21 04:01\n", 1}))
            << value;
    }
}

} // namespace
