// Point lists painted by stamp rows and through the coverage mask paint exactly what the stamps
// paint one position at a time, with the same dirty rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "raster/pixels.h"
#include "raster/point_list.h"
#include "raster/shapes.h"
#include "raster/work_budget.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Surface;

struct Painted {
    std::vector<uint8_t> pixels;
    DirtyRect dirty;
    int32_t fill_colour;
    int32_t colour;
};

Painted Paint(const std::vector<Point>& points, int stride, int height, int depth, int pen,
              const ElementStyle& base, bool shadow_pass, bool track, bool straightforward) {
    Surface s(stride, height, depth, 1, 0x5A);
    s.options.line_width[1] = pen;
    s.context.shadow_pass = shadow_pass ? 1 : 0;
    s.context.frames[0].dirty = {-1, 0, 0, 0};
    ElementStyle style = base;
    StraightforwardPaths(s.context) = straightforward ? 1 : 0;
    TrackDirtyRect(s.context) = track ? 1 : 0;
    DrawPointList(s.context, style, points.data(), static_cast<int>(points.size()));
    TrackDirtyRect(s.context) = 0;
    StraightforwardPaths(s.context) = 0;
    return {s.buffers[0], s.context.frames[0].dirty, style.fill_colour, style.colour};
}

// Every pen from first_pen to 16 wide, at every depth, paints the points with the same pixels and
// dirty rectangle as the stamps one by one.
void ExpectEveryPenPaintsAsTheStamps(const std::vector<Point>& points, int stride, int height, int first_pen) {
    for (int pen = first_pen; pen <= 16; ++pen) {
        for (int depth : {1, 2, 6}) {
            ElementStyle style = {};
            style.width_class = 1;
            style.colour = 45;
            const Painted fast = Paint(points, stride, height, depth, pen, style, false, true, false);
            const Painted slow = Paint(points, stride, height, depth, pen, style, false, true, true);
            ASSERT_EQ(fast.pixels, slow.pixels) << "pen " << pen << " depth " << depth;
            ASSERT_EQ(fast.dirty, slow.dirty) << "pen " << pen << " depth " << depth;
        }
    }
}

TEST(DrawPointList, RowsAndCoverageMatchTheStampsOneByOne) {
    std::mt19937 random(20261226);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const int depths[] = {1, 2, 6};
    for (int round = 0; round < 1200; ++round) {
        const int stride = 8 * uniform(1, 8);
        const int height = uniform(1, 40);
        const int depth = depths[round % 3];
        const int pen = uniform(0, 16);
        // A traced-looking run of neighbours, or scattered points, from beyond the edges, and now
        // and then next to the 16-bit wrap.
        std::vector<Point> points;
        const bool wrap = uniform(0, 9) == 0;
        int x = wrap ? 32767 - uniform(0, 8) : uniform(-20, stride + 20);
        int y = wrap ? uniform(-8, height + 8) : uniform(-20, height + 20);
        for (int n = uniform(1, 60); n > 0; --n) {
            if (uniform(0, 4) == 0) {
                x = uniform(-20, stride + 20);
                y = uniform(-20, height + 20);
            } else {
                x += uniform(-1, 1);
                y += uniform(-1, 1);
            }
            points.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
        }
        ElementStyle style = {};
        style.width_class = 1;
        style.colour = uniform(0, 63);
        style.fill_colour = uniform(0, 63);
        style.shadow = static_cast<uint8_t>(uniform(0, 1));
        const bool shadow_pass = uniform(0, 3) == 0;
        const bool track = uniform(0, 1) == 1;
        const Painted fast = Paint(points, stride, height, depth, pen, style, shadow_pass, track, false);
        const Painted slow = Paint(points, stride, height, depth, pen, style, shadow_pass, track, true);
        ASSERT_EQ(fast.pixels, slow.pixels) << "round " << round << " pen " << pen;
        ASSERT_EQ(fast.dirty, slow.dirty) << "round " << round;
        ASSERT_EQ(fast.fill_colour, slow.fill_colour);
        ASSERT_EQ(fast.colour, slow.colour);
    }
}

// Runs that cross the mask's 64-bit words, on a surface several words wide, from stamps that
// start left of it to stamps past its right edge: every pen width paints what the stamps do.
TEST(DrawPointList, CoverageRunsAcrossWordsMatchTheStampsOneByOne) {
    const int stride = 320;
    const int height = 48;
    std::vector<Point> points;
    for (int x = -30; x <= stride + 30; ++x) {
        points.push_back({static_cast<int16_t>(x), static_cast<int16_t>(height / 2 + (x / 7) % 9)});
    }
    ExpectEveryPenPaintsAsTheStamps(points, stride, height, 2);
}

// Long straight runs along rows, columns and diagonals, in every direction, across the edges,
// with repeated points and turns: the stamps merged along a run paint what they paint one by one.
TEST(DrawPointList, StraightRunsMatchTheStampsOneByOne) {
    const int stride = 128;
    const int height = 40;
    // Each list as legs of (steps, dx, dy) from a start.
    struct Leg { int steps, dx, dy; };
    struct Case { int x, y; std::vector<Leg> legs; };
    const Case cases[] = {
        {-20, 10, {{170, 1, 0}}},                       // a row run longer than a mask word
        {150, 30, {{170, -1, 0}}},                      // and back
        {60, -20, {{80, 0, 1}}},                        // a column run through both edges
        {3, 60, {{80, 0, -1}}},                         // and back
        {10, 5, {{40, 1, 0}, {0, 0, 0}, {20, 0, 1}, {0, 0, 0}, {30, -1, 0}, {10, 0, -1}}},  // turns
        {120, 2, {{5, 1, 0}, {5, 0, 1}, {5, 1, 0}, {5, 0, 1}, {5, 1, 0}}},       // right edge stairs
        {-3, 36, {{6, 0, 1}, {6, 1, 0}, {6, 0, -1}, {6, -1, 0}}},                 // corner loop
        {-10, -12, {{60, 1, 1}}},                       // diagonals through the corners
        {140, -12, {{60, -1, 1}}},
        {-10, 50, {{60, 1, -1}}},
        {140, 50, {{60, -1, -1}}},
        {30, 10, {{8, 1, 1}, {3, 1, 0}, {8, 1, 1}, {0, 0, 0}, {8, -1, 1}, {4, 0, 1}, {8, 1, -1}}},
        // diagonals of more points than the widest pen, whose stamps reach the first and last
        // rows of the surface for the widest pens, in each direction
        {20, 8, {{23, 1, 1}}},
        {60, 31, {{23, 1, -1}}},
        {100, 8, {{23, -1, 1}}},
        {90, 31, {{23, -1, -1}}},
        {40, 15, {{3, 1, 1}, {3, 1, -1}, {3, 1, 1}, {3, 1, -1}, {5, -1, -1}}},  // short zigzags
    };
    for (const Case& c : cases) {
        std::vector<Point> points;
        int x = c.x, y = c.y;
        points.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
        for (const Leg& leg : c.legs) {
            // A leg of no steps repeats the point it ends on.
            if (leg.steps == 0) points.push_back(points.back());
            for (int k = 0; k < leg.steps; ++k) {
                x += leg.dx;
                y += leg.dy;
                points.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
            }
        }
        SCOPED_TRACE(testing::Message() << "start " << c.x << ", " << c.y);
        ExpectEveryPenPaintsAsTheStamps(points, stride, height, 1);
    }
}

// Row runs longer than one merged run, on every row from above the surface to below it and at
// many columns of their mask word, each followed by a column run of a few points that ends on
// rows near the bottom edge as often as on others, in both directions: the merged runs paint
// what the stamps do wherever their rows meet the surface's first and last rows.
TEST(DrawPointList, RunsOnEveryRowAndAcrossTheEdgesMatchTheStampsOneByOne) {
    const int stride = 200;
    const int height = 24;
    std::vector<Point> points;
    for (int y = -10; y <= height + 10; ++y) {
        const int step = y % 2 == 0 ? 1 : -1;
        int x = (y + 10) * 37 % 90 - 20 + (step < 0 ? 70 : 0);
        int row = y;
        for (int k = 0; k < 70; ++k, x += step) {
            points.push_back({static_cast<int16_t>(x), static_cast<int16_t>(row)});
        }
        for (int k = 0; k <= (y + 10) % 7; ++k) {
            row += y % 3 == 0 ? -1 : 1;
            points.push_back({static_cast<int16_t>(x), static_cast<int16_t>(row)});
        }
    }
    ExpectEveryPenPaintsAsTheStamps(points, stride, height, 2);
}

// Circles traced as the ellipse tracer traces them, a step of each quadrant in turn, with the
// joints repeated, and clouds of as many points scattered over their box: long lists in a box
// they fill densely, which pens 2 to 4 paint by dilating their centres (wider ones as before).
// Centred on the surface, past each edge and corner (rows off the surface whose stamps reach into
// it), on surfaces one to several mask words wide, at every depth, in and out of the shadow pass,
// tracked or not: the pixels, dirty rectangle and style are the stamps'.
TEST(DrawPointList, DenseCurvedListsMatchTheStampsOneByOne) {
    std::mt19937 random(20261231);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const auto circle = [](int cx, int cy, int r) {
        std::vector<Point> points;
        const auto at = [](int x, int y) { return Point{static_cast<int16_t>(x), static_cast<int16_t>(y)}; };
        int prev = r;
        for (int k = 1; k <= r; ++k) {
            // The column of the circle on row k from the centre, and the steps to it.
            int x = 0;
            while ((x + 1) * (x + 1) + k * k <= r * r) ++x;
            const int signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
            for (const auto& s : signs) {
                for (int c = prev; c != x + (prev > x ? -1 : 1) && c >= 0; c += prev > x ? -1 : 1) {
                    points.push_back(at(cx + s[0] * c, cy + s[1] * (c == prev ? k - 1 : k)));
                }
                points.push_back(at(cx + s[0] * x, cy + s[1] * k));
            }
            prev = x;
        }
        return points;
    };
    const int strides[] = {64, 136, 320, 1024};
    const int depths[] = {1, 2, 6};
    // Every pen at every depth on every surface width, ten times over.
    for (int round = 0; round < 720; ++round) {
        const int pen = 2 + round % 6;
        const int depth = depths[round / 6 % 3];
        const int stride = strides[round / 18 % 4];
        const int height = uniform(24, 120);
        const int r = uniform(8, 60);
        // Inside, or across one or two edges: the centre up to r beyond each side.
        const int cx = uniform(-r, stride + r);
        const int cy = uniform(-r, height + r);
        // Or a cloud of points scattered over the circle's box, where every stamp's edges show.
        std::vector<Point> points = circle(cx, cy, r);
        if (round % 2 == 1) {
            for (Point& p : points) {
                p = {static_cast<int16_t>(cx + uniform(-r, r)), static_cast<int16_t>(cy + uniform(-r, r))};
            }
        }
        ElementStyle style = {};
        style.width_class = 1;
        style.colour = uniform(0, 63);
        style.fill_colour = uniform(0, 63);
        style.shadow = static_cast<uint8_t>(uniform(0, 1));
        const bool shadow_pass = uniform(0, 3) == 0;
        const bool track = uniform(0, 1) == 1;
        const Painted fast = Paint(points, stride, height, depth, pen, style, shadow_pass, track, false);
        const Painted slow = Paint(points, stride, height, depth, pen, style, shadow_pass, track, true);
        ASSERT_EQ(fast.pixels, slow.pixels) << "round " << round << " pen " << pen << " r " << r;
        ASSERT_EQ(fast.dirty, slow.dirty) << "round " << round;
        ASSERT_EQ(fast.colour, slow.colour);
    }
}

// A circle's or ellipse's outline drawn whole: the frame, dirty rectangle, style and charges.
struct DrawnShape {
    Painted painted;
    uint64_t charged;
    bool spent;
};

DrawnShape DrawShapeOutline(const ShapeRecord& shape, int stride, int height, int depth, int pen,
                            const ElementStyle& base, bool shadow_pass, uint64_t budget_left,
                            bool straightforward) {
    Surface s(stride, height, depth, 1, 0x5A);
    s.options.line_width[1] = pen;
    s.context.shadow_pass = shadow_pass ? 1 : 0;
    s.context.frames[0].dirty = {-1, 0, 0, 0};
    ElementStyle style = base;
    DrawingElement element = {};
    element.kind = ElementKind::Shape;
    element.shape = shape;
    StraightforwardPaths(s.context) = straightforward ? 1 : 0;
    TrackDirtyRect(s.context) = 1;
    StartFrameWork(*s.context.state, false);
    ChargeWork(s.context, kFrameWorkBudget - budget_left);
    DrawEllipseShape(s.context, element, style);
    const DrawnShape drawn = {{s.buffers[0], s.context.frames[0].dirty, style.fill_colour, style.colour},
                              FrameWorkCharged(*s.context.state), FrameWorkSpent(s.context)};
    StopFrameWork(*s.context.state);
    TrackDirtyRect(s.context) = 0;
    StraightforwardPaths(s.context) = 0;
    return drawn;
}

// Circles and ellipses drawn as shapes: the solid outline traced row by row and painted by the
// fast painters paints and charges what the straightforward paths (segment by segment, pixel by
// pixel) paint and charge, and so do dashed and dotted ones. Small to larger than the list holds
// (an ellipse of 600 x 500 has over 1024 points, cut short at the list's room), turned or not,
// inside and across every edge and corner, with pens 1 to 16 at every depth, filled or not, in
// and out of the shadow pass, with a budget that has room for all, for none, or runs out part of
// the way.
TEST(DrawPointList, EllipseShapesMatchTheStraightforwardPaths) {
    std::mt19937 random(20261231);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const int depths[] = {1, 2, 6};
    for (int round = 0; round < 1500; ++round) {
        const int stride = 8 * uniform(2, 40);
        const int height = uniform(8, 240);
        const int depth = depths[round % 3];
        const int pen = uniform(1, 16);
        ShapeRecord shape = {};
        const bool cut = round % 10 == 0;  // an ellipse wider and taller than the list holds
        const bool circle = !cut && uniform(0, 1) == 0;
        shape.shape_type = circle ? ShapeType::Circle : ShapeType::Ellipse;
        shape.diameter = static_cast<uint8_t>(uniform(0, 255));
        shape.width = static_cast<int16_t>(cut ? uniform(500, 700) : uniform(0, 160));
        shape.height = static_cast<int16_t>(cut ? uniform(400, 600) : uniform(0, 160));
        shape.rotation = static_cast<int16_t>(uniform(0, 2) ? 0 : uniform(0, 31) * 11.25);
        const int reach = circle ? shape.diameter / 2 + 1 : std::max(shape.width, shape.height) / 2 + 1;
        // Inside, or across one or two edges: the centre up to the reach beyond each side.
        shape.x = static_cast<int16_t>(uniform(-reach, stride + reach));
        shape.y = static_cast<int16_t>(uniform(-reach, height + reach));
        ElementStyle style = {};
        style.kind = static_cast<int32_t>(ElementKind::Shape);
        style.width_class = 1;
        style.colour = uniform(0, 63);
        style.filled = static_cast<uint8_t>(uniform(0, 2) == 0);
        style.fill_colour = uniform(0, 63);
        style.line_type = round % 5 == 1 ? 1 : round % 5 == 2 ? 2 : 0;
        style.shadow = static_cast<uint8_t>(uniform(0, 1));
        const bool shadow_pass = uniform(0, 3) == 0;
        const int metering = uniform(0, 3);
        const uint64_t left = metering == 0 ? 0 : metering == 1 ? static_cast<uint64_t>(uniform(0, 60000))
                                                                : kFrameWorkBudget;
        const DrawnShape fast = DrawShapeOutline(shape, stride, height, depth, pen, style, shadow_pass, left, false);
        const DrawnShape slow = DrawShapeOutline(shape, stride, height, depth, pen, style, shadow_pass, left, true);
        const std::string where = "round " + std::to_string(round) + " pen " + std::to_string(pen);
        ASSERT_EQ(fast.painted.pixels, slow.painted.pixels) << where;
        ASSERT_EQ(fast.painted.dirty, slow.painted.dirty) << where;
        ASSERT_EQ(fast.painted.fill_colour, slow.painted.fill_colour) << where;
        ASSERT_EQ(fast.painted.colour, slow.painted.colour) << where;
        ASSERT_EQ(fast.charged, slow.charged) << where;
        ASSERT_EQ(fast.spent, slow.spent) << where;
    }
}

}  // namespace
}  // namespace kova
