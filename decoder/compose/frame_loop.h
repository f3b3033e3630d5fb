// The frame loop's passes over the frame table.
#pragma once

#include <cstdint>

#include "decoder.h"

namespace kova {

// From the last frame down to frame 1, frame i's rectangle grows to cover frame i - 1's as it
// stood before, clamped to the surface: what a player repaints stepping from frame i - 1 to i.
void UnionDirtyRects(RenderContext& context);

// What the frames of the last RenderFrames call on this thread charged to their work budgets.
struct DecodeWork {
    uint64_t first_charged;       // units the first frame charged
    uint64_t most_later_charged;  // the most units a later frame charged
    int32_t frames_cut;           // frames whose drawing the budget ended
};
const DecodeWork& LastDecodeWork();

}  // namespace kova
