// Circular arcs through two points with a bulge, traced into point lists like straight lines.
#pragma once

#include <cstdint>

#include "decoder.h"
#include "raster/element_style.h"

namespace kova {

// The circle through an arc's end points, in screen coordinates.
struct ArcCircle {
    float cx;
    float cy;
    float r;
};

// The stretch of the arc in each quadrant of its circle (0 right-upper, 1 right-lower, 2
// left-lower, 3 left-upper, clockwise on screen). Entries 2q and 2q + 1 hold the far and the near
// bound of quadrant q: in y the distance from the horizontal line through the centre, in x from
// the vertical one. on_arc[q] is set for exactly the quadrants the arc passes through.
struct QuadrantBounds {
    float y[8];
    float x[8];
    uint8_t on_arc[4];
};

// bulge is the signed ratio of the arc's sagitta to its chord, never 0: positive runs clockwise on
// screen from a to b.
ArcCircle ArcCentre(Point a, Point b, float bulge);

QuadrantBounds ArcQuadrantBounds(Point a, Point b, float cx, float cy, float r, float bulge);

// Walks one quarter of the circle and mirrors every position into the quadrants on the arc;
// stores at most room positions at out and returns how many it stored.
int TraceCircleQuadrants(RenderContext& context, const ElementStyle& style, float r,
                         const QuadrantBounds& bounds, float cx, float cy, Point* out, int room,
                         int& dashPhase);

// Traces the arc from a to b: the walk's positions, then a and b, then the points where the arc
// meets the horizontal and vertical lines through the centre. Returns the number stored.
int TraceBulgeArc(RenderContext& context, const ElementStyle& style, Point a, Point b, float bulge,
                  Point* out, int room, int& dashPhase);

double Distance(double x0, double y0, double x1, double y1);

}  // namespace kova
