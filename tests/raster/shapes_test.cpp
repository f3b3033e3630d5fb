#include "raster/shapes.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "raster/element_drawer.h"
#include "raster/pixels.h"
#include "raster/work_budget.h"
#include "support/points.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Surface;
using Cells = std::map<std::pair<int, int>, int>;  // painted cell -> stored colour

constexpr int Ink = 45;
constexpr int Fill = 18;

Cells Painted(const Surface& s) {
    Cells cells;
    for (int y = 0; y < s.context.height; ++y) {
        for (int x = 0; x < s.context.stride; ++x) {
            if (const int v = s.Pixel(x, y)) cells[{x, y}] = v;
        }
    }
    return cells;
}

DrawingElement ShapeAt(ShapeType type, int16_t x, int16_t y) {
    DrawingElement element{};
    element.kind = ElementKind::Shape;
    element.shape.shape_type = type;
    element.shape.x = x;
    element.shape.y = y;
    return element;
}

// Pen 1 in width class 1, so that the outline keeps its own colour.
ElementStyle PenOne(Surface& s, bool filled) {
    s.options.line_width[1] = 1;
    ElementStyle style{};
    style.kind = static_cast<int32_t>(ElementKind::Shape);
    style.width_class = 1;
    style.colour = Ink;
    style.fill_colour = Fill;
    style.filled = filled;
    return style;
}

TEST(DrawRectangleShape, PlainOutlineIsItsFourEdges) {
    Surface s(104, 100, 6);
    DrawingElement rect = ShapeAt(ShapeType::Rectangle, 50, 40);
    rect.shape.width = 20;
    rect.shape.height = 10;
    ElementStyle style = PenOne(s, false);
    EXPECT_EQ(DrawRectangleShape(s.context, rect, style), 0);
    Cells expected;
    for (int x = 40; x <= 60; ++x) expected[{x, 54}] = expected[{x, 64}] = Ink;
    for (int y = 54; y <= 64; ++y) expected[{40, y}] = expected[{60, y}] = Ink;
    EXPECT_EQ(Painted(s), expected);
}

TEST(DrawRectangleShape, RoundedAndFilled) {
    Surface s(104, 100, 6);
    DrawingElement rect = ShapeAt(ShapeType::Rectangle, 50, 40);
    rect.shape.width = 20;
    rect.shape.height = 10;
    rect.shape.rounded = 1;
    ElementStyle style = PenOne(s, true);
    DrawRectangleShape(s.context, rect, style);
    const Cells painted = Painted(s);
    // The top-right corner arc (58, 54)-(60, 56) passes (59, 54) and (60, 55), cutting off the
    // corner pixel (60, 54).
    for (std::pair<int, int> p : {std::pair{42, 54}, {58, 54}, {59, 54}, {60, 55}, {60, 56},
                                  {60, 62}, {58, 64}, {42, 64}, {40, 62}, {40, 56}}) {
        EXPECT_EQ(painted.count(p) ? painted.at(p) : 0, Ink) << p.first << "," << p.second;
    }
    EXPECT_EQ(painted.count({60, 54}), 0u);
    EXPECT_EQ(painted.at({50, 59}), Fill);
    EXPECT_EQ(painted.at({41, 59}), Fill);
    // Nothing outside the box 40..60 x 54..64.
    for (const auto& [p, v] : painted) {
        EXPECT_TRUE(p.first >= 40 && p.first <= 60 && p.second >= 54 && p.second <= 64);
    }
}

TEST(DrawRectangleShape, AFilledOutlineEndsWhereTheScratchListIsFull) {
    // 3000 wide about x = 500: the top edge alone runs from x = -1000 to 2000 on row 54, and the
    // shared list holds its first 1024 points, -1000 to 23. The outline is that piece of row 54,
    // which encloses nothing; only its 24 pixels on the surface are painted.
    Surface s(104, 100, 6);
    DrawingElement rect = ShapeAt(ShapeType::Rectangle, 500, 40);
    rect.shape.width = 3000;
    rect.shape.height = 10;
    ElementStyle style = PenOne(s, true);
    DrawRectangleShape(s.context, rect, style);
    Cells expected;
    for (int x = 0; x <= 23; ++x) expected[{x, 54}] = Ink;
    EXPECT_EQ(Painted(s), expected);
}

TEST(DrawEllipseShape, FilledCircleHasItsPolesAndInside) {
    Surface s(104, 100, 6);
    DrawingElement circle = ShapeAt(ShapeType::Circle, 50, 40);
    circle.shape.diameter = 8;
    ElementStyle style = PenOne(s, true);
    EXPECT_EQ(DrawEllipseShape(s.context, circle, style), 0);
    const Cells painted = Painted(s);
    for (std::pair<int, int> p : {std::pair{50, 63}, {50, 55}, {46, 59}, {54, 59}}) {
        EXPECT_EQ(painted.count(p) ? painted.at(p) : 0, Ink) << p.first << "," << p.second;
    }
    EXPECT_EQ(painted.at({50, 59}), Fill);
    EXPECT_EQ(painted.count({46, 55}), 0u);
}

TEST(DrawPolygonShape, UnfilledTriangle) {
    Surface s(104, 100, 6);
    DrawingElement triangle = ShapeAt(ShapeType::Polygon, 50, 40);
    triangle.shape.size = 20;
    ElementStyle style = PenOne(s, false);
    EXPECT_EQ(DrawPolygonShape(s.context, triangle, style, 0), 0);
    const Cells painted = Painted(s);
    // The bottom edge (59, 64)-(41, 64) and the three vertices; the inside stays clear.
    for (int x = 41; x <= 59; ++x) EXPECT_EQ(painted.count({x, 64}), 1u) << x;
    EXPECT_EQ(painted.count({50, 49}), 1u);
    EXPECT_EQ(painted.count({50, 60}), 0u);
}

// Filled solid polygons, stars, rectangles and squares paint and charge what the plain way does,
// also when the budget runs out while their sides are traced.
TEST(DrawShapes, FilledOutlinesPaintAndChargeAsThePlainWay) {
    std::mt19937 random(20261225);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const ShapeType types[] = {ShapeType::Polygon, ShapeType::Star, ShapeType::Rectangle,
                               ShapeType::Square};
    for (int trial = 0; trial < 2000; ++trial) {
        const ShapeType type = types[pick(0, 3)];
        DrawingElement shape =
            ShapeAt(type, static_cast<int16_t>(pick(-20, 80)), static_cast<int16_t>(pick(-20, 80)));
        shape.shape.sides_code = static_cast<uint8_t>(pick(0, 3) ? pick(0, 9) : pick(0, 255));
        shape.shape.size = static_cast<uint8_t>(pick(0, 3) ? pick(0, 12) : pick(0, 255));
        shape.shape.point_angle_code = static_cast<uint8_t>(pick(0, 90));
        shape.shape.width = static_cast<int16_t>(pick(0, 3) ? pick(0, 12) : pick(0, 300));
        shape.shape.height = static_cast<int16_t>(pick(0, 3) ? pick(0, 12) : pick(0, 300));
        shape.shape.side = static_cast<uint8_t>(pick(0, 3) ? pick(0, 12) : pick(0, 255));
        shape.shape.rotation = static_cast<int16_t>(pick(0, 1) ? 0 : pick(0, 360));
        shape.shape.rounded = static_cast<uint8_t>(pick(0, 3) == 0);
        // Unmetered, or a budget with room for all, for none, or running out part of the way.
        const int metering = pick(0, 3);
        const uint64_t left = metering == 1 ? kFrameWorkBudget : static_cast<uint64_t>(pick(0, 30000));
        Cells painted[2];
        uint64_t charged[2];
        bool spent[2];
        for (const uint8_t plain : {0, 1}) {
            Surface s(80, 60, 6);
            ElementStyle style = PenOne(s, true);
            StartFrameWork(*s.context.state, false);
            if (metering == 0) StopFrameWork(*s.context.state);
            else ChargeWork(s.context, kFrameWorkBudget - left);
            StraightforwardPaths(s.context) = plain;
            if (type == ShapeType::Polygon || type == ShapeType::Star) {
                DrawPolygonShape(s.context, shape, style, type == ShapeType::Star);
            } else {
                DrawRectangleShape(s.context, shape, style);
            }
            StraightforwardPaths(s.context) = 0;
            painted[plain] = Painted(s);
            charged[plain] = FrameWorkCharged(*s.context.state);
            spent[plain] = FrameWorkSpent(s.context);
        }
        StopFrameWork(test::SharedState());
        const std::string where = "trial " + std::to_string(trial);
        ASSERT_EQ(painted[0], painted[1]) << where;
        ASSERT_EQ(charged[0], charged[1]) << where;
        ASSERT_EQ(spent[0], spent[1]) << where;
    }
}

std::vector<Point>& DotCentres() {
    static std::vector<Point> dots;
    return dots;
}

const DrawingElement* RecordDot(RenderContext&, const DrawingElement* element) {
    DotCentres().push_back({element->shape.x, element->shape.y});
    return element->next;
}

TEST(DrawPolygonShape, DotsRunOnAcrossTheEdges) {
    // Pen 1 dots every 4 positions around the square of sides_code 1 and size 20, on screen
    // (57, 66) (57, 52) (43, 52) (43, 66): four edges of 15 positions each.
    Surface s(104, 100, 6);
    DrawingElement square = ShapeAt(ShapeType::Polygon, 50, 40);
    square.shape.sides_code = 1;
    square.shape.size = 20;
    ElementStyle style{};
    style.line_type = 2;
    DotCentres().clear();
    SetElementDrawer(*s.context.state, RecordDot);
    DrawPolygonShape(s.context, square, style, 0);
    SetElementDrawer(*s.context.state, nullptr);
    // 60 positions in all, a dot at every fourth: 4 + 4 + 4 + 3.
    ASSERT_EQ(DotCentres().size(), 15u);
    EXPECT_EQ(DotCentres()[0], (Point{57, 33}));  // screen (57, 66), element row 99 - 66
    // Position 16 is the second of the second edge: screen (56, 52).
    EXPECT_EQ(DotCentres()[4], (Point{56, 47}));
    EXPECT_TRUE(Painted(s).empty());
}

}  // namespace
}  // namespace kova
