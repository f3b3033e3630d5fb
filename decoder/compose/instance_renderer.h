// Placing copies of elements: instances, and the animated copies of the animation renderer.
#pragma once

#include <cstdint>

#include "decoder.h"

namespace kova {

// Room for the points of a stroke's working copy: the decode arena keeps every stroke below it.
constexpr int StrokeCopyRoom = 1024;

// How placed copies are drawn: callback is called once per copy, with the copy and animation
// (an Animation element record, or null).
using VisitorCallback = int32_t (*)(RenderContext& context, const DrawingElement& element,
                                    const DrawingElement* animation);

struct ElementVisitor {
    VisitorCallback callback;
    const DrawingElement* animation;
};

// The plain callback: draws the copy through the dispatcher and ignores animation. Returns 0.
int32_t DrawElementVisitor(RenderContext& context, const DrawingElement& element,
                           const DrawingElement* animation);

// Places copies of the instance's target, or of every member of a target Group. Returns
// instance.next, or null when a target Group's members run past the end of the list.
const DrawingElement* ExpandInstance(RenderContext& context, const DrawingElement& instance,
                                     const ElementVisitor& visitor);

// Draws every copy of one target element through the visitor.
void PlaceCopies(RenderContext& context, const DrawingElement& instance,
                 const DrawingElement& target, const ElementVisitor& visitor);

// The point by which a group member is placed: a stroke's first point, a shape's centre. False
// for a stroke without points and for other kinds.
bool ReferencePoint(const DrawingElement& member, Point& ref);

// Multiplies a shape's size fields by sx (horizontal) and sy (vertical), rounding half away from
// zero into each field's own width.
void ScaleShapeSizes(ShapeRecord& shape, double sx, double sy);

}  // namespace kova
