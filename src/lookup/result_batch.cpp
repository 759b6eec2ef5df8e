#include "lookup/result_batch.h"

#include <cstdint>
#include <cstring>

namespace orvdex {

namespace {

// Under -x a result goes as the sizes of its name and line, then both.
constexpr std::size_t kFrameHead = 2 * sizeof(std::uint32_t);

void put_size(char* at, std::size_t n) {
    const auto v = static_cast<std::uint32_t>(n);
    std::memcpy(at, &v, sizeof v);
}

std::size_t get_size(const char* at) {
    std::uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// A line of the listing on a worker: the scan's rules for one line, for the
// lines after a header in the same section.
Taken take_listing_line(const ListingBatch& b, const KeptLine* mark, const TextLine& line,
                        char* out, std::size_t room) {
    const LineClass cls = classify_line(line.text, line.has_newline);
    if (cls == LineClass::total || cls == LineClass::blank) return {Take::taken};
    if (line.hint.has_literal) return {Take::hand_out}; // its date goes to standard error
    if (cls == LineClass::header) return {Take::taken}; // the reader marks it
    // The directory of a line before the section's first header is not known here.
    if (mark == nullptr) return {Take::hand_out};
    Entry entry;
    if (!entry_holds_word(line, false, b.word, entry)) return {Take::taken};
    const std::string_view dir = header_path(*mark);
    CountSink count;
    form_result(count, b.style, false, dir, entry);
    const std::size_t n = count.n + (b.describe ? kFrameHead + entry.name.size() : 0);
    if (n > room) return {Take::no_room};
    BlockSink block{out};
    if (b.describe) {
        put_size(out, entry.name.size());
        put_size(out + sizeof(std::uint32_t), count.n);
        block.at += kFrameHead;
        block.text(entry.name);
    }
    form_result(block, b.style, false, dir, entry);
    return {Take::taken, n, 1};
}

// No state: the lines alone say what is done with them.
struct IndexLineBatch {};

// An INDEX line under -o: copied when it holds the word.
Taken take_index_line(const IndexLineBatch&, const KeptLine*, const TextLine& line, char* out,
                      std::size_t room) {
    if (line.hint.needle_at == kNowhere) return {Take::taken};
    const std::size_t n = line.text.size() + 1;
    if (n > room) return {Take::no_room};
    if (!line.text.empty()) std::memcpy(out, line.text.data(), line.text.size());
    out[n - 1] = '\n';
    return {Take::taken, n, 1};
}

} // namespace

LineBatcher listing_batcher(const ListingBatch& batch) {
    return batcher_for<ListingBatch, take_listing_line>(batch);
}

LineBatcher index_line_batcher() {
    static const IndexLineBatch none;
    return batcher_for<IndexLineBatch, take_index_line>(none);
}

bool next_described(std::string_view& batch, std::string_view& name, std::string_view& line) {
    if (batch.size() < kFrameHead) return false;
    const std::size_t name_len = get_size(batch.data());
    const std::size_t line_len = get_size(batch.data() + sizeof(std::uint32_t));
    name = batch.substr(kFrameHead, name_len);
    line = batch.substr(kFrameHead + name_len, line_len);
    batch.remove_prefix(kFrameHead + name_len + line_len);
    return true;
}

} // namespace orvdex
