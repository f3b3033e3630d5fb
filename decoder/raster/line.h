// Straight segments traced into point lists, with the solid, dashed and dotted patterns.
#pragma once

#include <cstdint>

#include "decoder.h"
#include "raster/element_style.h"
#include "raster/work_budget.h"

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

// TraceLine with the style's pattern looked up once by the caller, for the many segments of one
// outline.
int TracePatternedLine(RenderContext& context, const ElementStyle& style,
                       const DashPattern& pattern, Point a, Point b, Point* out, int room,
                       int& dashPhase);

// What TraceLine stores and charges for a solid pattern at phase 0 (which it leaves at 0), inlined
// into callers that trace many short segments.
[[gnu::always_inline]] inline int TraceSolidLine(Point a, Point b, Point* out, int room) {
    if (room <= 0) return 0;
    const int32_t dx = b.x - a.x;
    const int32_t dy = b.y - a.y;
    const int32_t adx = dx < 0 ? -dx : dx;
    const int32_t ady = dy < 0 ? -dy : dy;
    const int32_t sx = dx > 0 ? 1 : -1;
    const int32_t sy = dy > 0 ? 1 : -1;
    const bool x_major = adx >= ady;
    const int32_t major = x_major ? adx : ady;
    if (!ChargeWork(kTraceWork + kTraceStepWork * (static_cast<uint64_t>(major) + 1))) return 0;
    const int32_t n = major < room ? major + 1 : room;
    // Every step moves along the major axis, and along the minor one too once the error turns
    // non-negative.
    const int32_t major_x = x_major ? sx : 0;
    const int32_t major_y = x_major ? 0 : sy;
    const int32_t minor_x = x_major ? 0 : sx;
    const int32_t minor_y = x_major ? sy : 0;
    const int32_t gain = 2 * (x_major ? ady : adx);
    const int32_t loss = 2 * major;
    int32_t x = a.x;
    int32_t y = a.y;
    int32_t err = -major;
    for (int32_t i = 0; i < n; ++i) {
        out[i] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
        x += major_x;
        y += major_y;
        err += gain;
        if (err >= 0) {
            x += minor_x;
            y += minor_y;
            err -= loss;
        }
    }
    return n;
}

}  // namespace kova
