#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "compose/draw_element.h"
#include "compose/renderers.h"
#include "raster/element_drawer.h"
#include "raster/bulge_arc.h"
#include "raster/line.h"
#include "support/points.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Surface;
using Cells = std::map<std::pair<int, int>, int>;  // painted cell -> stored colour

constexpr int Ink = 45;
constexpr int Fill = 18;

// The cells of frame 0 whose value is not 0, at 6 bits per pixel on 100 rows.
Cells Painted(const Surface& s) {
    Cells cells;
    for (int y = 0; y < s.context.height; ++y) {
        for (int x = 0; x < s.context.stride; ++x) {
            if (const int v = s.Pixel(x, y)) cells[{x, y}] = v;
        }
    }
    return cells;
}

void Paint(Cells& cells, const std::vector<Point>& points, int colour) {
    for (Point p : points) cells[{p.x, p.y}] = colour;
}

void PaintRow(Cells& cells, int y, int x0, int x1, int colour) {
    for (int x = x0; x <= x1; ++x) cells[{x, y}] = colour;
}

void PaintColumn(Cells& cells, int x, int y0, int y1, int colour) {
    for (int y = y0; y <= y1; ++y) cells[{x, y}] = colour;
}

struct Stroke {
    std::vector<Point> points;
    std::vector<uint8_t> bulges;
    DrawingElement element{};
    ElementStyle style{};

    // Pen 1 in width class 1, whose outline keeps its own colour.
    Stroke(Surface& s, std::vector<Point> pts, int line_type = 0, bool filled = false)
        : points(std::move(pts)) {
        s.options.line_width[1] = 1;
        element.kind = ElementKind::Stroke;
        element.line_type = static_cast<uint8_t>(line_type);
        element.stroke.point_count = static_cast<int32_t>(points.size());
        element.stroke.points = points.data();
        style.kind = static_cast<int32_t>(ElementKind::Stroke);
        style.width_class = 1;
        style.colour = Ink;
        style.fill_colour = Fill;
        style.filled = filled;
        style.line_type = line_type;
    }

    void WithBulges(std::vector<uint8_t> levels) {
        bulges = std::move(levels);
        element.stroke.has_bulges = 1;
        element.stroke.bulges = bulges.data();
    }

    const DrawingElement* Draw(Surface& s) { return DrawStroke(s.context, element, style); }
};

TEST(DrawStroke, UnfilledSegmentsArePaintedOneByOneWithoutClosing) {
    Surface s(104, 100, 6);
    Stroke stroke(s, {{10, 10}, {20, 10}, {20, 20}});
    DrawingElement after{};
    stroke.element.next = &after;
    EXPECT_EQ(stroke.Draw(s), &after);
    // Element rows 10 and 20 are screen rows 89 and 79.
    Cells expected;
    PaintRow(expected, 89, 10, 20, Ink);
    PaintColumn(expected, 20, 79, 89, Ink);
    EXPECT_EQ(Painted(s), expected);
}

TEST(DrawStroke, FilledOutlinesAreClosedAndFilled) {
    Surface s(104, 100, 6);
    Stroke stroke(s, {{10, 10}, {20, 10}, {20, 20}}, 0, true);
    stroke.Draw(s);
    // The closing segment runs from (20, 79) back to (10, 89) on screen, the diagonal x = 99 - y.
    // Inside it, row y holds x = 100 - y .. 19.
    Cells expected;
    for (int y = 81; y <= 88; ++y) PaintRow(expected, y, 100 - y, 19, Fill);
    PaintRow(expected, 89, 10, 20, Ink);
    PaintColumn(expected, 20, 79, 89, Ink);
    for (int y = 79; y <= 89; ++y) expected[{99 - y, y}] = Ink;
    EXPECT_EQ(Painted(s), expected);
}

TEST(DrawStroke, AClosedFilledOutlineNeedsNoClosingSegment) {
    Surface s(104, 100, 6);
    Stroke stroke(s, {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}, 0, true);
    stroke.Draw(s);
    Cells expected;
    for (int y = 80; y <= 88; ++y) PaintRow(expected, y, 11, 19, Fill);
    PaintRow(expected, 79, 10, 20, Ink);
    PaintRow(expected, 89, 10, 20, Ink);
    PaintColumn(expected, 10, 79, 89, Ink);
    PaintColumn(expected, 20, 79, 89, Ink);
    EXPECT_EQ(Painted(s), expected);
}

TEST(DrawStroke, StrokesWithoutSegmentsPaintNothing) {
    for (bool filled : {false, true}) {
        Surface s(104, 100, 6);
        Stroke one(s, {{30, 30}}, 3, filled);
        one.Draw(s);
        Stroke none(s, {}, 0, filled);
        none.Draw(s);
        EXPECT_TRUE(Painted(s).empty()) << filled;
    }
}

TEST(DrawStroke, FilledOutlinesShareTheRoomOfTheList) {
    // The first segment alone fills the list's 1024 points: the rest adds nothing, so the
    // outline is the single row 49 across the surface and everything above it is inside.
    Surface s(104, 100, 6);
    Stroke stroke(s, {{0, 50}, {1999, 50}, {1999, 60}, {0, 60}}, 0, true);
    stroke.Draw(s);
    Cells expected;
    for (int y = 0; y < 49; ++y) PaintRow(expected, y, 0, 103, Fill);
    PaintRow(expected, 49, 0, 103, Ink);
    EXPECT_EQ(Painted(s), expected);
}

std::vector<Point> Arc(Surface& s, Point a, Point b, float bulge) {
    std::vector<Point> out(1024);
    int phase = 0;
    out.resize(TraceBulgeArc(s.context, ElementStyle{}, a, b, bulge, out.data(), 1024, phase));
    return out;
}

TEST(DrawStroke, BulgeLevelsAroundTheNeutralOne) {
    struct Case {
        uint8_t wide_bulges;
        uint8_t level;
        float bulge;  // 0: a straight line
    };
    const Case cases[] = {
        {0, 7, 0},
        {0, 0, -0.5f},
        {0, 14, 0.5f},
        {0, 3, static_cast<float>(-0.2857142857142857)},  // (3 - 7) / 7 * 0.5
        {1, 15, 0},
        {1, 7, static_cast<float>(-0.26666666666666666)},  // (7 - 15) / 15 * 0.5
        {1, 0, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.wide_bulges) << " " << int(c.level));
        Surface s(104, 100, 6);
        s.header.wide_bulges = c.wide_bulges;
        Stroke stroke(s, {{10, 50}, {40, 50}});
        stroke.WithBulges({c.level});
        stroke.Draw(s);
        Cells expected;
        if (c.bulge == 0) {
            PaintRow(expected, 49, 10, 40, Ink);
        } else {
            Paint(expected, Arc(s, {10, 49}, {40, 49}, c.bulge), Ink);
        }
        EXPECT_EQ(Painted(s), expected);
    }
    // The levels give different arcs.
    Surface s(104, 100, 6);
    EXPECT_NE(Arc(s, {10, 49}, {40, 49}, -0.5f), Arc(s, {10, 49}, {40, 49}, -0.2857142857142857f));
}

TEST(DrawStroke, DashesAreFiveAndThreePensLongAndSetBeforeTracing) {
    Surface s(104, 100, 6);
    Stroke stroke(s, {{0, 50}, {40, 50}}, 1);
    s.options.line_width[1] = 2;
    stroke.Draw(s);
    EXPECT_EQ(s.options.dash_on, 10);
    EXPECT_EQ(s.options.dash_off, 6);
    // Dashes start at x = 0, 16 and 32; each 2-pixel stamp reaches one further right and down.
    Cells expected;
    for (int y : {49, 50}) {
        PaintRow(expected, y, 0, 10, Ink);
        PaintRow(expected, y, 16, 26, Ink);
        PaintRow(expected, y, 32, 41, Ink);
    }
    EXPECT_EQ(Painted(s), expected);

    // A dashed stroke without points still sets the lengths.
    Surface empty(104, 100, 6);
    Stroke none(empty, {}, 1);
    empty.options.line_width[1] = 3;
    none.Draw(empty);
    EXPECT_EQ(empty.options.dash_on, 15);
    EXPECT_EQ(empty.options.dash_off, 9);
}

TEST(DrawStroke, ArrowHeadIsAFilledTriangleAtTheLastPoint) {
    // Pen 1, last segment from Q = (10, 10) to P = (10, 0): B = (10, 4) and the barbs (8, 4) and
    // (12, 4), on screen P = (10, 99), A1 = (8, 95), A2 = (12, 95).
    Surface s(104, 100, 6);
    Stroke stroke(s, {{10, 10}, {10, 0}}, 3);
    stroke.Draw(s);
    Cells expected;
    PaintColumn(expected, 10, 89, 99, Ink);                                          // the stroke
    Paint(expected, {{10, 99}, {9, 98}, {9, 97}, {8, 96}, {8, 95}}, Ink);            // P to A1
    PaintRow(expected, 95, 8, 12, Ink);                                              // A1 to A2
    Paint(expected, {{12, 95}, {11, 96}, {11, 97}, {10, 98}, {10, 99}}, Ink);        // A2 to P
    Paint(expected, {{9, 96}, {10, 96}, {10, 97}}, Ink);                             // inside
    EXPECT_EQ(Painted(s), expected);
    EXPECT_EQ(stroke.style.filled, 1);
    EXPECT_EQ(stroke.style.fill_colour, Ink);
}

TEST(DrawStroke, NoArrowHeadWithoutADirection) {
    Surface s(104, 100, 6);
    Stroke stroke(s, {{10, 10}, {10, 0}, {10, 0}}, 3);
    stroke.Draw(s);
    Cells expected;
    PaintColumn(expected, 10, 89, 99, Ink);
    EXPECT_EQ(Painted(s), expected);
    EXPECT_EQ(stroke.style.filled, 0);
}

// A dotted stroke drawn by the dispatcher, which also draws its dots.
Cells DrawDotted(Surface& s, uint8_t shadow) {
    std::vector<Point> points = {{0, 50}, {14, 50}};
    DrawingElement element{};
    element.kind = ElementKind::Stroke;
    element.style_present = 1;
    element.width_class = 1;  // pen 2: a dot every 1 + 6 positions, of diameter 4
    element.line_type = 2;
    element.colour = Ink;
    element.shadow = shadow;
    element.stroke.point_count = 2;
    element.stroke.points = points.data();
    SetElementDrawer(*s.context.state, DrawElement);
    DrawEnabled(s.context) = 1;
    DrawElement(s.context, &element);
    SetElementDrawer(*s.context.state, nullptr);
    return Painted(s);
}

TEST(DrawStroke, DottedStrokesDrawFilledDiscsInTheirColour) {
    // Dots at x = 0, 7 and 14 of screen row 49. A disc of radius 2 traced with pen 1 is the
    // outline (0, ±2), (±1, ±1), (±2, ±1), (±2, 0) filled inside: the 5 x 3 block around the
    // centre and the two poles, all in the stroke colour (width class 0 paints the outline in
    // the fill colour).
    Surface s(104, 100, 6);
    Cells expected;
    for (int cx : {0, 7, 14}) {
        for (int dx = -2; dx <= 2; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (cx + dx >= 0) expected[{cx + dx, 49 + dy}] = Ink;
            }
        }
        expected[{cx, 47}] = expected[{cx, 51}] = Ink;
    }
    EXPECT_EQ(DrawDotted(s, 0), expected);
}

TEST(DrawStroke, DottedStrokesCastNoShadow) {
    // In the shadow pass the dots' own style has no shadow.
    Surface s(104, 100, 6);
    s.context.shadow_pass = 1;
    EXPECT_TRUE(DrawDotted(s, 1).empty());
}

}  // namespace
}  // namespace kova
