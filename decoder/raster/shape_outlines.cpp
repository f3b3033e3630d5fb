#include "raster/shapes.h"

#include <algorithm>

namespace kova {
namespace {

Point ScreenPoint(int32_t x, int32_t y) {
    return {static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

}  // namespace

EllipseRows StartEllipseRows(const ShapeRecord& shape, int32_t surface_height, bool plain) {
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
    EllipseRows r;
    if (!plain && phi == 0) {
        // At no turn the sine is 0 and the cosine 1, so a is 0 and theta a quarter turn, whose
        // sine rounds to 1: the extent is b itself.
        r.c = 1;
        r.s = 0;
        r.e = rb;
    } else {
        r.c = std::cos(phi);
        r.s = std::sin(phi);
        const double a = r.s * ra;
        const double b = r.c * rb;
        const double theta = std::atan2(b, a);
        r.e = std::fabs(a * std::cos(theta) + b * std::sin(theta));
    }
    r.n = RoundHalfAway(r.e);
    r.ra2 = static_cast<double>(ra) * ra;
    r.rb2 = static_cast<double>(rb) * rb;
    r.q = r.s * r.s * r.ra2 + r.c * r.c * r.rb2;
    r.delta = r.rb2 - r.ra2;
    r.p = r.rb2 * r.ra2;
    r.x0 = RoundHalfAway(-(r.e * r.s * r.delta * r.c) / r.q);
    r.cx = shape.x;
    r.cy = surface_height - 1 - shape.y;
    r.step = r.e / r.n;
    return r;
}

RectangleOutline MakeRectangleOutline(const ShapeRecord& shape, int32_t surface_height) {
    int32_t w;
    int32_t h;
    if (shape.shape_type == ShapeType::Square) {
        w = h = shape.side;
    } else {
        w = static_cast<uint16_t>(shape.width);
        h = static_cast<uint16_t>(shape.height);
    }
    const double phi = static_cast<uint8_t>(shape.rotation) * DegreesToRadians;
    const double cr = shape.rounded ? 0.2 * std::min(w, h) : 0;
    const double hw = w * 0.5 - cr;
    const double hh = h * 0.5 - cr;
    const double fw = w * 0.5;
    const double fh = h * 0.5;
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    const int32_t e1 = RoundHalfAway(c * hw - s * fh);
    const int32_t e2 = RoundHalfAway(c * fh + s * hw);
    const int32_t e3 = RoundHalfAway(s * fh + c * hw);
    const int32_t e4 = RoundHalfAway(s * hw - c * fh);
    const int32_t e5 = RoundHalfAway(s * hh + c * fw);
    const int32_t e6 = RoundHalfAway(s * fw - c * hh);
    const int32_t e7 = RoundHalfAway(c * fw - s * hh);
    const int32_t e8 = RoundHalfAway(c * hh + s * fw);
    const int32_t x0 = shape.x;
    const int32_t y0 = surface_height - 1 - shape.y;
    const Point p0 = ScreenPoint(x0 - e1, y0 - e2);
    return {{p0, ScreenPoint(x0 + e3, y0 + e4), ScreenPoint(x0 + e5, y0 + e6),
             ScreenPoint(x0 + e7, y0 + e8), ScreenPoint(x0 + e1, y0 + e2),
             ScreenPoint(x0 - e3, y0 - e4), ScreenPoint(x0 - e5, y0 - e6),
             ScreenPoint(x0 - e7, y0 - e8), p0}};
}

int MakePolygonOutline(const ShapeRecord& shape, int32_t surface_height, uint8_t star, Point* out) {
    const int32_t n = shape.sides_code + 3;
    const double size = shape.size;
    const int32_t cx = shape.x;
    const int32_t cy = shape.y;
    double ratio = 0;  // the inner radius of a star relative to the outer one
    if (star) {
        const double alpha = shape.point_angle_code * DegreesToRadians;
        const double a = HalfTurn / n;
        ratio = std::cos(a) - std::tan((QuarterTurn - a) - alpha * 0.5) * std::sin(a);
    }
    // Vertices are formed y-up around the centre, then turned into screen rows.
    const auto vertex = [&](double theta, double radius) {
        const int32_t x = cx + RoundHalfAway(std::cos(theta) * size * radius * 0.5);
        const int16_t y =
            static_cast<int16_t>(cy + RoundHalfAway(std::sin(theta) * size * radius * 0.5));
        return ScreenPoint(x, surface_height - 1 - y);
    };
    int count = 0;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t k = 2 * j;
        out[count++] = vertex(k * HalfTurn / n - QuarterTurn + HalfTurn / n, 1);
        if (star) out[count++] = vertex((k + 2) * HalfTurn / n - QuarterTurn, ratio);
    }
    out[count++] = out[0];
    return count;
}

}  // namespace kova
