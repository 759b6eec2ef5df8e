// Results formatted by the workers that read the sections, where only their
// order matters: the file search in the short form, or in any form when
// nothing is paged, and -o when nothing is paged. The scan's thread writes
// the batches in file order, and under -x looks each result up in the INDEX
// first, so that what is written, and where a run stops, is what the scan of
// one line at a time gives.
#pragma once

#include "lookup/result_form.h"
#include "text/line_batcher.h"

#include <string_view>

namespace orvdex {

// The file search's: results as the scan's thread writes them; under -x
// (describe) each framed with its name, for the lookup.
struct ListingBatch {
    ResultStyle style;
    SearchWord word;
    bool describe = false;
};
LineBatcher listing_batcher(const ListingBatch& batch);

// -o's: the INDEX lines that hold the word, each with its newline.
LineBatcher index_line_batcher();

// -x: the next result of a batch, its name and its line; false at the batch's end.
bool next_described(std::string_view& batch, std::string_view& name, std::string_view& line);

} // namespace orvdex
