// Straight segments traced into point lists, with the solid, dashed and dotted patterns.
#pragma once

#include "decoder.h"
#include "raster/element_style.h"

namespace kova {

// Pixels on and off of a line type's pattern. A position is emitted while the running phase is
// below on; the phase returns to 0 when it reaches on + off.
struct DashPattern {
    int on;
    int off;
};

DashPattern LinePattern(const RenderContext& context, const ElementStyle& style);

// Advances the running phase by one position of the pattern.
inline void StepDashPhase(const DashPattern& pattern, int& dashPhase) {
    dashPhase += 1;
    if (dashPhase == pattern.on + pattern.off) dashPhase = 0;
}

// Draws one dot of a dotted line at screen position p: a filled Circle element of diameter
// 2 * pen in the line's colour, handed to the element dispatcher.
void DrawLineDot(RenderContext& context, const ElementStyle& style, Point p);

// Traces a to b (both included) and stores at most room positions at out; returns how many it
// stored. Dotted lines store nothing and draw their dots instead. dashPhase runs on across the
// segments of one element.
int TraceLine(RenderContext& context, const ElementStyle& style, Point a, Point b, Point* out,
              int room, int& dashPhase);

}  // namespace kova
