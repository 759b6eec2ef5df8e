// The completion of a -d word, answered by orvdex itself for the shells'
// completion files, which ask through ORVDEX_COMPLETE and hand the answer
// to their own quoting. A request orvdex does not know is no request: the run
// goes on as any other.
//
//   ORVDEX_COMPLETE=directory orvdex WORD
//       The directories WORD may complete to, one a line: those one level
//       under what WORD names, in the forms a -d word takes ("/pc/NAME",
//       "./NAME" or "NAME", as WORD starts), each once, in the listing's
//       order, with a "/" where directories lie under them; "." and "/pc"
//       where they apply. A bare name that starts with "-" is offered as
//       "./NAME", which no option takes for its letters.
//   ORVDEX_COMPLETE=directory-names orvdex
//       Where the listing is a copy slow to unpack (bzip2, xz): every
//       directory of the listing, one a line, "." first, for a shell to keep
//       while the file stays the same; status 0. Elsewhere nothing, status 1:
//       asking each time is as fast.
//   ORVDEX_COMPLETE=directory-from-names orvdex WORD
//       As `directory`, from those names on standard input instead of the
//       listing.
#pragma once

#include "output/stdout_writer.h"
#include "text/reader_tuning.h"

#include <cstdint>

namespace orvdex {

// The answer when ORVDEX_COMPLETE names a request (`answered` true), written
// to `out` and flushed: a status, 0 for success. Not answered: the run goes on.
std::int64_t answer_completion(const ReaderTuning& tuning, int argc, char* argv[],
                               StdoutWriter& out, bool& answered);

} // namespace orvdex
