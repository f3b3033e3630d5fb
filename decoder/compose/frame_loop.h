// The frame loop's passes over the frame table.
#pragma once

#include "decoder.h"

namespace kova {

// From the last frame down to frame 1, frame i's rectangle grows to cover frame i - 1's as it
// stood before, clamped to the surface: what a player repaints stepping from frame i - 1 to i.
void UnionDirtyRects(RenderContext& context);

}  // namespace kova
