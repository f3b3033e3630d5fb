// The renderers of the element kinds, called by the dispatcher. Each returns the element at
// which the caller's walk continues.
#pragma once

#include "decoder.h"
#include "raster/element_style.h"

namespace kova {

// copy is the element to draw (a placed copy, or the element itself) and style its resolved style.
const DrawingElement* DrawStroke(RenderContext& context, const DrawingElement& copy, ElementStyle& style);
const DrawingElement* DrawShape(RenderContext& context, const DrawingElement& copy, ElementStyle& style);
// The two shape types DrawShape draws itself; both return 0.
int DrawDot(RenderContext& context, const DrawingElement& copy, ElementStyle& style);
int DrawGrid(RenderContext& context, const DrawingElement& copy, ElementStyle& style);

const DrawingElement* DrawInstance(RenderContext& context, const DrawingElement& element);
// first is the element after the MaskedGroup element; null when the masks cannot be obtained.
const DrawingElement* DrawMaskedGroup(RenderContext& context, const DrawingElement* first,
                                      unsigned count);
const DrawingElement* DrawAnimation(RenderContext& context, const DrawingElement& anim);

}  // namespace kova
