// Animated drawing: the frame's state of an Animation element's target.
#pragma once

#include <cstdint>

#include "decoder.h"

namespace kova {

// Applies anim to one Stroke or Shape and draws it; returns element.next.
const DrawingElement* AnimateElement(RenderContext& context, const DrawingElement& element,
                                     const DrawingElement& anim);

// Animates count members from first; returns the element after them, or null when the list
// ends first.
const DrawingElement* AnimateGroup(RenderContext& context, const DrawingElement* first,
                                   unsigned count, const DrawingElement& anim);

// Draw the frame's copy of a Shape or a Stroke.
void AnimateShape(RenderContext& context, const DrawingElement& anim, const DrawingElement& element);
void AnimateStroke(RenderContext& context, const DrawingElement& anim, const DrawingElement& element);

// The frame's copy of a Shape: moved, turned, orbiting and scaled.
DrawingElement AnimatedShape(const RenderContext& context, const AnimationRecord& anim,
                             const DrawingElement& element);

// Writes the frame's points of a Stroke to out (room for 1024); returns their number.
int AnimatedStrokePoints(const RenderContext& context, const AnimationRecord& anim,
                         const StrokeRecord& stroke, Point* out);

// Timing of frame f of F frames.
bool InTimeWindow(const AnimationRecord& anim, int32_t f, int32_t frame_count);
Point MotionPosition(const AnimationRecord& anim, Point start, int32_t f, int32_t frame_count);
int32_t RotationStep(int32_t f, int32_t range, int32_t frame_count);
// pulse: strokes pulse in scale modes 2 and 3; shapes shrink in every mode but 0.
double ScaleFactor(const AnimationRecord& anim, int32_t f, int32_t frame_count, bool pulse);

}  // namespace kova
