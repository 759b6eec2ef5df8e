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

// One line's steps on a worker, for the lines of a section after its first
// header: a line with the listing's name goes out whole (its date goes to
// standard error), and so does an entry before the section's first header,
// whose directory is not known here.
struct BatchSteps {
    using Result = Taken;
    const ListingBatch& b;
    const KeptLine* mark;
    char* out;
    std::size_t room;
    Taken passed() { return {Take::taken}; }
    bool notice(std::string_view, LineClass, Taken& r) {
        r = {Take::hand_out};
        return true;
    }
    void header(const Header&) {} // the reader marks it
    Taken section_line(const TextLine&, LineClass) { return {Take::hand_out}; } // never batched
    Taken entry(const TextLine& line) {
        if (mark == nullptr) return {Take::hand_out};
        Entry entry;
        if (!entry_holds_word(line, false, b.word, entry)) return {Take::taken};
        const std::string_view dir = header_of(*mark).path;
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
};

Taken take_listing_line(const ListingBatch& b, const KeptLine* mark, const TextLine& line,
                        char* out, std::size_t room) {
    BatchSteps steps{b, mark, out, room};
    return take_steps(steps, line, false);
}

// No state: the lines alone say what is done with them.
struct IndexLineBatch {};

// An INDEX line under -o: copied when it holds the word.
Taken take_index_line(const IndexLineBatch&, const KeptLine*, const TextLine& line, char* out,
                      std::size_t room) {
    if (line.hint.needle_at == kNoPlace) return {Take::taken};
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
    return batcher_for<IndexLineBatch, take_index_line>(IndexLineBatch{});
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
