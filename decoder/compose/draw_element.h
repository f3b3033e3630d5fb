// Element dispatch: style resolution and the renderer of each kind.
#pragma once

#include "decoder.h"
#include "raster/element_style.h"

namespace kova {

// Draws one element (and whatever elements it consumes) into frame current_frame; returns the
// element at which the caller's walk continues, null to end it.
const DrawingElement* DrawElement(RenderContext& context, const DrawingElement* element);

// Fills every field of style but kind from the element.
void ResolveStyle(const RenderContext& context, const DrawingElement& element, ElementStyle& style);

// Draws count elements from first; returns the element reached after count steps.
const DrawingElement* DrawGroup(RenderContext& context, const DrawingElement* first, unsigned count);

// Frame-loop flags: Stroke and Shape elements are drawn only while DrawEnabled is set;
// AnimationSeen is set once the first Animation element is reached in frame 0.
inline uint8_t& DrawEnabled(const RenderContext& context) { return context.state->draw_enabled; }
inline uint8_t& AnimationSeen(const RenderContext& context) { return context.state->animation_seen; }

}  // namespace kova
