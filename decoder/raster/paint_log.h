// Deferred point-list paints. Nested Groups revisit their followers, so a frame often paints the
// same point list many times over; between two reads of the pixels only the last of those paints
// can show, and the log paints each distinct one once.
#pragma once

#include <cstdint>

#include "raster/point_list.h"

namespace kova {

// While one lives (RenderFrames holds one for its frames), QueuePaint records paints instead of
// painting them, and the decoder flushes the log before anything reads or writes pixels
// otherwise. Paints still recorded when it ends, which only an exception leaves, are dropped
// unpainted: none outlives the buffers it was meant for.
class PaintDeferral {
  public:
    explicit PaintDeferral(DecoderState& state);
    ~PaintDeferral();
    PaintDeferral(const PaintDeferral&) = delete;
    PaintDeferral& operator=(const PaintDeferral&) = delete;

  private:
    DecoderState& state_;
};

// Paints at once, or, while paints are deferred, the straightforward paths are off and the state
// has its paint log memory (AttachPaintLog), records a copy of the paint for FlushPaints.
void QueuePaint(const RenderContext& context, const PointListPaint& paint);

// Paints the last recorded copy of each distinct paint, in the order of those last copies, and
// empties the log.
void FlushPaints(DecoderState& state);

}  // namespace kova
