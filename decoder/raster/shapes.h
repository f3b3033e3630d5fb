// Shape elements drawn as outlines: circles and ellipses, squares and rectangles (optionally
// turned and with rounded corners), regular polygons and stars.
#pragma once

#include <cmath>
#include <cstdint>

#include "decoder.h"
#include "raster/element_style.h"
#include "raster/shape_geometry.h"
#include "raster/work_budget.h"
#include "round_half_away.h"

namespace kova {

// Each draws one Shape element through the point-list painter and returns 0.
int DrawEllipseShape(RenderContext& context, const DrawingElement& shape, ElementStyle& style);
int DrawRectangleShape(RenderContext& context, const DrawingElement& shape, ElementStyle& style);
// star: 1 for a Star, 0 for a Polygon.
int DrawPolygonShape(RenderContext& context, const DrawingElement& shape, ElementStyle& style,
                     uint8_t star);

// Bulge of a quarter circle, used for rounded corners.
constexpr float CornerBulge = 0.207f;

// The nine screen points of a square's or rectangle's outline, clockwise on screen from the
// top-left: edge i runs from point 2i to 2i + 1, corner i from 2i + 1 to 2i + 2, and point 8 is
// point 0 again. Edges are shortened by the corner radius at both ends.
struct RectangleOutline {
    Point points[9];
};
// last, when given, holds the offsets of the last rectangle made, reused when they are the same.
RectangleOutline MakeRectangleOutline(const ShapeRecord& shape, int32_t surface_height,
                                      RectangleOffsets* last = nullptr);

// The screen vertices of a polygon (sides + 1) or star (2 * sides + 1), the first repeated at the
// end, one at a time: vertices[i] for i in 0 .. count - 1. The offsets from the centre of a
// polygon of a 3-bit sides_code are made at once, or taken from last (when given: the last
// polygon made) when they are the same; a larger one's, which only a record made by hand can
// ask for, are made for each vertex as it is asked for, the same values.
struct PolygonVertices {
    int32_t count;
    int32_t sides;
    int32_t cx;
    int32_t cy;
    int32_t surface_height;
    uint8_t star;
    uint8_t made;  // offset holds every vertex's offset
    double size;
    double ratio;  // the inner radius of a star relative to the outer one
    Point offset[kPolygonCacheVertices];

    Point operator[](int i) const;
};
PolygonVertices StartPolygonVertices(const ShapeRecord& shape, int32_t surface_height, uint8_t star,
                                     PolygonOffsets* last = nullptr);

// Writes the vertices of StartPolygonVertices to out and returns their number. out holds at
// least PolygonOutlineCapacity points, room for any sides_code.
int MakePolygonOutline(const ShapeRecord& shape, int32_t surface_height, uint8_t star, Point* out,
                       PolygonOffsets* last = nullptr);

// The rows of a circle's or ellipse's outline: the centre on screen, the n rows of each half and
// the horizontal offset x0 of the extreme row, with what each row's offsets are computed from.
struct EllipseRows {
    int32_t cx;
    int32_t cy;
    int32_t n;
    int32_t x0;
    double s;  // sine and cosine of the turn
    double c;
    double ra2;  // squared semi-axes
    double rb2;
    double q;
    double delta;
    double p;
    double step;  // of the vertical offset from row to row
    double e;     // the vertical half-extent, where the offset starts
};

// plain: the turn's sine and cosine and the extent are always computed by the trigonometric
// functions; otherwise an unturned outline takes their exact values at a turn of 0 directly.
EllipseRows StartEllipseRows(const ShapeRecord& shape, int32_t surface_height, bool plain);

// Moves the vertical offset v on by a row and gives the row's centre shift t and root, whose
// outline offsets are (-t - root) / q and (root - t) / q.
[[gnu::always_inline]] inline void StepEllipseRow(const EllipseRows& r, double& v, double& t,
                                                  double& root) {
    v = v - r.step;
    const double u = v * r.s;
    const double w = v * r.c;
    t = r.delta * u * r.c;
    root = std::sqrt(t * t - (u * u * r.rb2 + w * w * r.ra2 - r.p) * r.q);
}

// Moves the vertical offset v on by a row and gives the outline's left and right offsets there.
[[gnu::always_inline]] inline void NextEllipseRow(const EllipseRows& r, double& v, int32_t& left,
                                                  int32_t& right) {
    double t, root;
    StepEllipseRow(r, v, t, root);
    left = RoundHalfAway((-t - root) / r.q);
    right = RoundHalfAway((root - t) / r.q);
}

// Hands visit(a, b) the segments of a circle's or ellipse's outline in drawing order: for every
// row of the lower half, from the extreme row towards the centre, the left and the right
// segment, then their mirror images through the centre.
template <class Visit>
void ForEachEllipseSegment(const RenderContext& context, const ShapeRecord& shape, int32_t surface_height, Visit&& visit) {
    const EllipseRows r = StartEllipseRows(shape, surface_height, true);
    if (r.n > 0 && !ChargeWork(context, kEllipseRowWork * static_cast<uint64_t>(r.n))) return;
    const auto at = [](int32_t x, int32_t y) {
        return Point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    };
    // Row k uses the vertical offset v, which the repeated step brings to e * k / n.
    double v = r.e;
    int32_t prev_left = r.x0;
    int32_t prev_right = r.x0;
    int32_t prev_row = r.n;
    for (int32_t k = r.n - 1; k >= 0; --k) {
        int32_t left;
        int32_t right;
        NextEllipseRow(r, v, left, right);
        visit(at(r.cx + prev_left, r.cy + prev_row), at(r.cx + left, r.cy + k));
        visit(at(r.cx + prev_right, r.cy + prev_row), at(r.cx + right, r.cy + k));
        visit(at(r.cx - prev_left, r.cy - prev_row), at(r.cx - left, r.cy - k));
        visit(at(r.cx - prev_right, r.cy - prev_row), at(r.cx - right, r.cy - k));
        prev_left = left;
        prev_right = right;
        prev_row = k;
    }
}

// Whether the outline of the shape, a Circle no larger than a dot (kDotDiameterMax), lies within
// the 16-bit coordinates on the surface of that height: then it holds at most kDotOutlineCapacity
// - 1 points (see there). An outline that wraps may join far-apart points, of any length.
inline bool DotListHolds(const ShapeRecord& shape, int32_t surface_height) {
    if (shape.shape_type != ShapeType::Circle || shape.diameter > kDotDiameterMax) return false;
    const int32_t r = shape.diameter < 2 ? 1 : shape.diameter / 2;
    const int32_t cx = shape.x;
    const int32_t cy = surface_height - 1 - shape.y;
    return cx - r >= INT16_MIN && cx + r <= INT16_MAX && cy - r >= INT16_MIN && cy + r <= INT16_MAX;
}

// What ForEachEllipseSegment with TraceSolidLine on each segment stores at out (at most room
// points) and charges, found row by row with one charge for the whole outline where the budget
// has room for it; returns the number of points stored.
int TraceSolidEllipse(const RenderContext& context, const ShapeRecord& shape, int32_t surface_height, Point* out, int room);

}  // namespace kova
