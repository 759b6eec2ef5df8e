/*
 * Writes the two texts a run can give instead of results, both through err_printf, so standard
 * output stays free for results. The short usage is built from the run's state as option parsing
 * left it, and its -1 goes straight back as the run's result. The long help is fixed text that
 * needs no state and returns nothing, so its caller supplies the -1 itself.
 */
#include "cli/usage_text.h"

#include "cli/run_state.h"
#include "output/diagnostics.h"

#include <string>

namespace orvdex {

namespace {

constexpr const char* kArchiveHost = "orvel.example";

} // namespace

// The constant -1 lets run_mode end with "return print_usage(st)"; exit_status then turns it into
// 255.
int print_usage(const RunState& state) {
    const char sw = state.options.switch_char;
    // The prefix may be empty after -s; it is our own text, never data.
    const std::string prefix(state.output_prefix);
    // These seven letters repeat kOptionLetters in the run driver by hand, so a new option has to
    // be added in both places.
    err_printf("Usage: orvdex %c[hsxldop] [string]\n", sw);
    err_printf("%ch prints a help message\n", sw);
    // %s needs a terminated string, which a string_view does not promise, hence the copy. With
    // -sq, the s has already emptied the prefix when q is refused, so this line reads "output
    // directory/filename<CR>...".
    err_printf("default gives output %sdirectory/filename<CR>...\n", prefix.c_str());
    err_printf("%cs gives output directory filename directory filename ...\n", sw);
    err_printf("%cx[p] gives description from INDEX ...\n", sw);
    err_printf("%cl displays directory list only (not description) \n", sw);
    err_printf("%cd[p] dirname displays files in specified directory\n", sw);
    err_printf("%co[p] prints lines of INDEX containing string (includes description)\n", sw);
    err_printf("%cp causes pause after full screen\n", sw);
    err_printf("Index files are read from environment variables ORVEL_LST, ORVEL_IDX\n");
    return -1;
}

void print_help() {
    // All one format string: its two %s take the two arguments at the end in order, and a literal
    // percent sign added to the text must be doubled.
    err_printf("\n"
               "*************************************************************************\n"
               "orvdex reads the file %s:/pc/_dir.lst, given by environment variable\n"
               "ORVEL_LST, and searches for a filename which contains a string given on\n"
               "the command line.\n"
               "Some of the options (-o and -x) also require the file %s:/pc/INDEX,\n"
               "given by environment variable ORVEL_IDX.\n"
               "By default, output is of the form /pc/directory/filename  size  date<CR>.\n"
               "The switch -s produces output of the form directory filename ...,\n"
               "as is used by the script deridevi, for automated downloading.\n"
               "The switch -p does \"paging\" for a 25 line screen. Output can also\n"
               "be redirected to a file, or be piped to more, a lister, or any program\n"
               "which accepts input from stdin\n"
               "The switch -x appends a file description line, derived from INDEX.\n"
               "The switch -o prints *all* lines of INDEX which contain the search string.\n"
               "The search is case-sensitive. (Try \"Zevo\", \"zevo\", \"-s zevo\",\n"
               " \"-x zevo\", \"-o zevo\", \"-o Zevo\", etc.)\n"
               "The dates of the copies of _dir.lst and INDEX are printed to stderr,\n"
               "and the program exits if a file found in _dir.lst is not in INDEX,\n"
               "as might occur if the dates are different.\n"
               "*************************************************************************\n",
               kArchiveHost, kArchiveHost);
}

} // namespace orvdex
