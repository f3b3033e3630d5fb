// The frame loop's passes over the frame table.
#pragma once

#include <cstdint>

#include "decoder.h"

namespace kova {

// True when the state's surface buffers hold what a decode of the context's surface and drawing
// needs.
bool SurfaceBuffersFit(const DecoderState& state, const RenderContext& context);

}  // namespace kova
