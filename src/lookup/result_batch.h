// Results formatted by the workers that read the sections, where only their
// order matters: the file search in the short form, or in any form when
// nothing is paged, and -o when nothing is paged. The scan's thread writes
// the batches in file order, and under -x looks each result up in the INDEX
// first, so that what is written, and where a run stops, is what the scan of
// one line at a time gives.
#pragma once

#include "lookup/result_form.h"
#include "text/dos_text_reader.h"

#include <cstdint>
#include <string_view>

namespace orvdex {

struct ResultBatcher {
    LineBatcher batcher; // its context is this
    ResultStyle style;
    SearchWord word;
    bool describe = false; // -x: each result framed with its name, for the lookup
};

// The file search's batcher, and -o's.
void make_listing_batcher(ResultBatcher& b, const ResultStyle& style, const SearchWord& word,
                          bool describe);
void make_index_line_batcher(ResultBatcher& b);

// -x: the next result of a batch, its name and its line; false at the batch's end.
bool next_described(std::string_view& batch, std::string_view& name, std::string_view& line);

} // namespace orvdex
