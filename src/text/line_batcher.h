// Work the caller gives to whoever reads a section, worker or reader. It sees
// the section's candidate lines in order, as a line source hands them out but
// knowing nothing of the text before the section, and either takes one,
// writing what it makes of it to out[0, room) (`used` bytes), or has it
// handed out as it is. `no_room`: the bytes do not fit; it is asked again
// with more room. A line is taken only when what was read before the section
// cannot change what is made of it. The section's reader keeps the last kept
// line in the scratch's mark as it meets each (the batcher may set the mark
// from a line too); the lines taken in a stretch come out as one batch, then
// the mark, when it was set since the batch before.
//
// A batcher runs on the workers' threads at once, inside run_guarded
// (system.h), where a page that cannot be read jumps out of it: it may not
// allocate, lock, throw, or make anything with a destructor. Its context and
// scratch are therefore trivially destructible, as batcher_for checks.
#pragma once

#include "text/text_item.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace orvdex {

// What a batcher keeps through one section, on the thread that reads it.
struct BatchScratch {
    KeptLine mark;           // the last kept line, a view into the section
    bool marked = false;     // set since the section began
    bool mark_new = false;   // since the last batch was closed
    std::uint32_t count = 0; // results in the open batch
};

enum class Take { taken, hand_out, no_room };

struct LineBatcher {
    const void* context = nullptr;
    Take (*take)(const void* context, BatchScratch& scratch, const TextLine& line, char* out,
                 std::size_t room, std::size_t& used) = nullptr;
};

template <typename Context>
using TakeFunction = Take (*)(const Context& context, BatchScratch& scratch, const TextLine& line,
                              char* out, std::size_t room, std::size_t& used);

// The batcher that calls `take` with `context`, which must outlive it.
template <typename Context, TakeFunction<Context> take>
LineBatcher batcher_for(const Context& context) {
    static_assert(std::is_trivially_destructible_v<Context>,
                  "a batcher's context is used where nothing may need undoing");
    return {&context, [](const void* c, BatchScratch& s, const TextLine& line, char* out,
                         std::size_t room, std::size_t& used) {
                return take(*static_cast<const Context*>(c), s, line, out, room, used);
            }};
}

static_assert(std::is_trivially_destructible_v<BatchScratch>);

} // namespace orvdex
