#include "raster/shapes.h"

#include <algorithm>

#include "raster/pixels.h"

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

RectangleOutline MakeRectangleOutline(const ShapeRecord& shape, int32_t surface_height,
                                      RectangleOffsets* last) {
    int32_t w;
    int32_t h;
    if (shape.shape_type == ShapeType::Square) {
        w = h = shape.side;
    } else {
        w = static_cast<uint16_t>(shape.width);
        h = static_cast<uint16_t>(shape.height);
    }
    const auto turn = static_cast<uint8_t>(shape.rotation);
    const uint8_t rounded = shape.rounded != 0;
    // The corners' offsets from the centre depend on the size, turn and rounding alone, so copies
    // of one rectangle in other places reuse those of the last one made.
    RectangleOffsets fresh;
    RectangleOffsets& o = last ? *last : fresh;
    if (!last || o.w != w || o.h != h || o.turn != turn || o.rounded != rounded) {
        const double phi = turn * DegreesToRadians;
        const double cr = rounded ? 0.2 * std::min(w, h) : 0;
        const double hw = w * 0.5 - cr;
        const double hh = h * 0.5 - cr;
        const double fw = w * 0.5;
        const double fh = h * 0.5;
        const double c = std::cos(phi);
        const double s = std::sin(phi);
        o.e[0] = RoundHalfAway(c * hw - s * fh);
        o.e[1] = RoundHalfAway(c * fh + s * hw);
        o.e[2] = RoundHalfAway(s * fh + c * hw);
        o.e[3] = RoundHalfAway(s * hw - c * fh);
        o.e[4] = RoundHalfAway(s * hh + c * fw);
        o.e[5] = RoundHalfAway(s * fw - c * hh);
        o.e[6] = RoundHalfAway(c * fw - s * hh);
        o.e[7] = RoundHalfAway(c * hh + s * fw);
        o.w = w;
        o.h = h;
        o.turn = turn;
        o.rounded = rounded;
    }
    const int32_t e1 = o.e[0];
    const int32_t e2 = o.e[1];
    const int32_t e3 = o.e[2];
    const int32_t e4 = o.e[3];
    const int32_t e5 = o.e[4];
    const int32_t e6 = o.e[5];
    const int32_t e7 = o.e[6];
    const int32_t e8 = o.e[7];
    const int32_t x0 = shape.x;
    const int32_t y0 = surface_height - 1 - shape.y;
    const Point p0 = ScreenPoint(x0 - e1, y0 - e2);
    return {{p0, ScreenPoint(x0 + e3, y0 + e4), ScreenPoint(x0 + e5, y0 + e6),
             ScreenPoint(x0 + e7, y0 + e8), ScreenPoint(x0 + e1, y0 + e2),
             ScreenPoint(x0 - e3, y0 - e4), ScreenPoint(x0 - e5, y0 - e6),
             ScreenPoint(x0 - e7, y0 - e8), p0}};
}

namespace {

// The offset of vertex i from the centre, y up, formed around the centre: the outer vertices at
// the full radius, a star's inner ones between them at its ratio.
Point VertexOffset(const PolygonVertices& v, int i) {
    const int32_t n = v.sides;
    const double size = v.size;
    const auto offset = [size](double theta, double radius) {
        return Point{static_cast<int16_t>(RoundHalfAway(std::cos(theta) * size * radius * 0.5)),
                     static_cast<int16_t>(RoundHalfAway(std::sin(theta) * size * radius * 0.5))};
    };
    const int32_t k = 2 * (v.star ? i / 2 : i);
    if (v.star && i % 2 == 1) return offset((k + 2) * HalfTurn / n - QuarterTurn, v.ratio);
    return offset(k * HalfTurn / n - QuarterTurn + HalfTurn / n, 1);
}

}  // namespace

PolygonVertices StartPolygonVertices(const ShapeRecord& shape, int32_t surface_height, uint8_t star,
                                     PolygonOffsets* last) {
    PolygonVertices v;
    v.sides = shape.sides_code + 3;
    const int n = v.sides;
    const int count = star ? 2 * n : n;
    v.count = count + 1;
    v.cx = shape.x;
    v.cy = shape.y;
    v.surface_height = surface_height;
    v.star = star;
    v.size = shape.size;
    v.ratio = 0;
    const uint8_t angle = star ? shape.point_angle_code : 0;
    // The ratio is needed only where offsets are made.
    const auto make_ratio = [&v, n, angle] {
        if (!v.star) return;
        const double alpha = angle * DegreesToRadians;
        const double a = HalfTurn / n;
        v.ratio = std::cos(a) - std::tan((QuarterTurn - a) - alpha * 0.5) * std::sin(a);
    };
    v.made = count <= kPolygonCacheVertices;
    if (!v.made) {
        make_ratio();
        return v;
    }
    // The offsets depend on the sides, size and point angle alone, so copies of one polygon in
    // other places reuse those of the last one made.
    if (last && last->sides_code == shape.sides_code && last->size == shape.size &&
        last->star == star && last->point_angle_code == angle) {
        for (int i = 0; i < count; ++i) v.offset[i] = last->offset[i];
        return v;
    }
    make_ratio();
    for (int i = 0; i < count; ++i) v.offset[i] = VertexOffset(v, i);
    if (last) {
        for (int i = 0; i < count; ++i) last->offset[i] = v.offset[i];
        last->sides_code = shape.sides_code;
        last->size = shape.size;
        last->star = star;
        last->point_angle_code = angle;
    }
    return v;
}

Point PolygonVertices::operator[](int i) const {
    if (i == count - 1) i = 0;
    const Point o = made ? offset[i] : VertexOffset(*this, i);
    // The screen points keep the low 16 bits, so the offsets' low 16 bits give the same ones.
    const auto y = static_cast<int16_t>(cy + o.y);
    return ScreenPoint(cx + o.x, surface_height - 1 - y);
}

int MakePolygonOutline(const ShapeRecord& shape, int32_t surface_height, uint8_t star, Point* out,
                       PolygonOffsets* last) {
    const PolygonVertices v = StartPolygonVertices(shape, surface_height, star, last);
    for (int i = 0; i < v.count; ++i) out[i] = v[i];
    return v.count;
}

}  // namespace kova
