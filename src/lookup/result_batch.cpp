#include "lookup/result_batch.h"

#include "lookup/listing_scan.h"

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

// A line of the listing on a worker: the rules of the scan of one line at a
// time, for the lines that come after a header in the same section.
Take take_listing_line(const void* context, BatchScratch& scratch, const TextLine& line, char* out,
                       std::size_t room, std::size_t& used) {
    const ResultBatcher& b = *static_cast<const ResultBatcher*>(context);
    if (line.has_kept) {
        scratch.mark = kept_header_path(line);
        scratch.marked = scratch.mark_new = true;
    }
    const std::string_view text = line.text;
    const LineClass cls = classify_line(text, line.has_newline);
    if (cls == LineClass::total || cls == LineClass::blank) return Take::taken;
    if (cls == LineClass::header) {
        scratch.mark = header_path(text);
        scratch.marked = scratch.mark_new = true;
    }
    if (line.has_listing_name) return Take::hand_out; // its date goes to standard error
    if (cls == LineClass::header) return Take::taken;
    // The directory of a line before the section's first header is not known here.
    if (!scratch.marked) return Take::hand_out;
    std::string_view name;
    if (!name_holds_word(line, kNameColumn, b.word, name)) return Take::taken;
    const std::string_view size_date = entry_field(text, kSizeDateColumn, kSizeDateWidth);
    CountSink count;
    form_result(count, b.style, false, scratch.mark, name, size_date);
    const std::size_t n = count.n + (b.describe ? kFrameHead + name.size() : 0);
    if (n > room) return Take::no_room;
    BlockSink block{out};
    if (b.describe) {
        put_size(out, name.size());
        put_size(out + sizeof(std::uint32_t), count.n);
        block.at += kFrameHead;
        block.text(name);
    }
    form_result(block, b.style, false, scratch.mark, name, size_date);
    used = n;
    ++scratch.count;
    return Take::taken;
}

// An INDEX line under -o: copied when it holds the word.
Take take_index_line(const void*, BatchScratch& scratch, const TextLine& line, char* out,
                     std::size_t room, std::size_t& used) {
    if (line.word_at == std::string_view::npos) return Take::taken;
    const std::size_t n = line.text.size() + 1;
    if (n > room) return Take::no_room;
    if (!line.text.empty()) std::memcpy(out, line.text.data(), line.text.size());
    out[n - 1] = '\n';
    used = n;
    ++scratch.count;
    return Take::taken;
}

} // namespace

void make_listing_batcher(ResultBatcher& b, const ResultStyle& style, const SearchWord& word,
                          bool describe) {
    b.style = style;
    b.word = word;
    b.describe = describe;
    b.batcher.context = &b;
    b.batcher.take = take_listing_line;
}

void make_index_line_batcher(ResultBatcher& b) {
    b.batcher.context = &b;
    b.batcher.take = take_index_line;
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
