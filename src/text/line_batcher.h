// Work the caller gives to whoever reads a section, worker or reader. It sees
// the section's candidate lines in order, as a line source hands them out but
// knowing nothing of the text before the section, and either takes one,
// writing what it makes of it to out[0, room), or has it handed out as it is.
// `no_room`: the bytes do not fit; it is asked again with more room. A line is
// taken only when what was read before the section cannot change what is made
// of it. The section's reader keeps the mark, the last kept line it met in the
// section (passed over or a candidate), and gives it to the batcher to read;
// the lines taken in a stretch come out as one batch, then the mark, when it
// was set since the batch before.
//
// A batcher runs on the workers' threads at once, inside run_guarded
// (platform/memory.h), where a page that cannot be read jumps out of it: it may not
// allocate, lock, throw, or make anything with a destructor. Its context is
// therefore trivially copyable, as batcher_for checks. The lines and the
// mark it is given are the reader's own copies, not the file's bytes, so that
// what it tests is what it writes.
#pragma once

#include "text/text_item.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace orvdex {

enum class Take { taken, hand_out, no_room };

// What a batcher made of a line: `bytes` of out, holding `results` results.
struct Taken {
    Take what = Take::hand_out;
    std::size_t bytes = 0;
    std::uint32_t results = 0;
};

// A batcher holds its context, a copy of what it was made with: whoever
// holds the batcher holds all it needs, for as long as it holds it.
inline constexpr std::size_t kBatcherContext = 128;

class LineBatcher {
  public:
    // `mark`: the section's last kept line before this one; nullptr when the
    // section has had none yet.
    Taken take(const KeptLine* mark, const TextLine& line, char* out, std::size_t room) const {
        return take_(context_, mark, line, out, room);
    }

  private:
    template <typename Context, auto take> friend LineBatcher batcher_for(const Context& context);
    alignas(std::max_align_t) unsigned char context_[kBatcherContext];
    Taken (*take_)(const void* context, const KeptLine* mark, const TextLine& line, char* out,
                   std::size_t room) = nullptr;
};

template <typename Context>
using TakeFunction = Taken (*)(const Context& context, const KeptLine* mark, const TextLine& line,
                               char* out, std::size_t room);

// The batcher that calls `take` with a copy of `context`.
template <typename Context, auto take> LineBatcher batcher_for(const Context& context) {
    static_assert(std::is_trivially_copyable_v<Context> && sizeof(Context) <= kBatcherContext &&
                      alignof(Context) <= alignof(std::max_align_t),
                  "a batcher's context is copied with it, and used where nothing may need undoing");
    static_assert(std::is_same_v<decltype(take), TakeFunction<Context>>);
    LineBatcher b;
    new (b.context_) Context(context);
    b.take_ = [](const void* c, const KeptLine* mark, const TextLine& line, char* out,
                 std::size_t room) {
        return take(*std::launder(static_cast<const Context*>(c)), mark, line, out, room);
    };
    return b;
}

} // namespace orvdex
