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
RectangleOutline MakeRectangleOutline(const ShapeRecord& shape, int32_t surface_height);

// Screen vertices of a polygon (sides + 1) or star (2 * sides + 1), the first repeated at the end;
// returns their number. out holds at least PolygonOutlineCapacity points, room for any sides_code.
constexpr int PolygonOutlineCapacity = 2 * (255 + 3) + 1;
int MakePolygonOutline(const ShapeRecord& shape, int32_t surface_height, uint8_t star, Point* out);

// Hands visit(a, b) the segments of a circle's or ellipse's outline in drawing order: for every
// row of the lower half, from the extreme row towards the centre, the left and the right
// segment, then their mirror images through the centre.
template <class Visit>
void ForEachEllipseSegment(const ShapeRecord& shape, int32_t surface_height, Visit&& visit) {
    int32_t ra;
    int32_t rb;
    double phi = 0;
    if (shape.shape_type == ShapeType::Circle) {
        const int32_t d = shape.diameter;
        ra = rb = d < 2 ? 1 : d / 2;
    } else {
        ra = RoundHalfAway(static_cast<uint16_t>(shape.width) * 0.5);
        rb = RoundHalfAway(static_cast<uint16_t>(shape.height) * 0.5);
        if (ra < 1) ra = 1;
        if (rb < 1) rb = 1;
        phi = shape.rotation * DegreesToRadians;
    }
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    const double a = s * ra;
    const double b = c * rb;
    const double theta = std::atan2(b, a);
    const double e = std::fabs(a * std::cos(theta) + b * std::sin(theta));  // vertical half-extent
    const int32_t n = RoundHalfAway(e);
    if (n > 0 && !ChargeWork(kEllipseRowWork * static_cast<uint64_t>(n))) return;

    const double ra2 = static_cast<double>(ra) * ra;
    const double rb2 = static_cast<double>(rb) * rb;
    const double q = s * s * ra2 + c * c * rb2;
    const double delta = rb2 - ra2;
    const double p = rb2 * ra2;
    const int32_t x0 = RoundHalfAway(-(e * s * delta * c) / q);

    const int32_t cx = shape.x;
    const int32_t cy = surface_height - 1 - shape.y;
    const auto at = [](int32_t x, int32_t y) {
        return Point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    };
    // Row k uses the vertical offset v, which the repeated step brings to e * k / n.
    const double step = e / n;
    double v = e;
    int32_t prev_left = x0;
    int32_t prev_right = x0;
    int32_t prev_row = n;
    for (int32_t k = n - 1; k >= 0; --k) {
        v = v - step;
        const double u = v * s;
        const double w = v * c;
        const double t = delta * u * c;
        const double root = std::sqrt(t * t - (u * u * rb2 + w * w * ra2 - p) * q);
        const int32_t left = RoundHalfAway((-t - root) / q);
        const int32_t right = RoundHalfAway((root - t) / q);
        visit(at(cx + prev_left, cy + prev_row), at(cx + left, cy + k));
        visit(at(cx + prev_right, cy + prev_row), at(cx + right, cy + k));
        visit(at(cx - prev_left, cy - prev_row), at(cx - left, cy - k));
        visit(at(cx - prev_right, cy - prev_row), at(cx - right, cy - k));
        prev_left = left;
        prev_right = right;
        prev_row = k;
    }
}

}  // namespace kova
