#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "compose/renderers.h"
#include "support/points.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Surface;
using Cells = std::set<std::pair<int, int>>;

// The ink of frame 0 at 1 bit per pixel.
Cells Ink(const Surface& s) {
    Cells cells;
    for (int y = 0; y < s.context.height; ++y) {
        for (int x = 0; x < s.context.stride; ++x) {
            if (s.Pixel(x, y)) cells.insert({x, y});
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

ElementStyle Pen(int width_class) {
    ElementStyle style{};
    style.kind = static_cast<int32_t>(ElementKind::Shape);
    style.width_class = width_class;
    style.colour = 1;
    return style;
}

TEST(DrawShape, GridRulesRowsAndColumnsBordersIncluded) {
    // Width 9, height 5 at (20, 10) on 100 rows: left 16, right 24, bottom 91, top 87.
    Surface s(104, 100, 1);
    DrawingElement grid = ShapeAt(ShapeType::Grid, 20, 10);
    grid.shape.width = 9;
    grid.shape.height = 5;
    grid.shape.rows = 2;
    grid.shape.columns = 3;
    ElementStyle style = Pen(0);
    DrawingElement after{};
    grid.next = &after;
    EXPECT_EQ(DrawShape(s.context, grid, style), &after);
    Cells expected;
    for (int y : {91, 89, 87}) {
        for (int x = 16; x <= 24; ++x) expected.insert({x, y});
    }
    for (int x : {16, 18, 21, 24}) {
        for (int y = 87; y <= 91; ++y) expected.insert({x, y});
    }
    EXPECT_EQ(Ink(s), expected);
}

TEST(DrawShape, GridWithoutRowsOrColumnsRulesOnlyTheStartingBorder) {
    Surface s(104, 100, 1);
    DrawingElement grid = ShapeAt(ShapeType::Grid, 20, 10);
    grid.shape.width = 9;
    grid.shape.height = 5;
    grid.shape.rows = 0;
    grid.shape.columns = 0;
    ElementStyle style = Pen(0);
    DrawShape(s.context, grid, style);
    Cells expected;
    for (int x = 16; x <= 24; ++x) expected.insert({x, 91});
    for (int y = 87; y <= 91; ++y) expected.insert({16, y});
    EXPECT_EQ(Ink(s), expected);
}

TEST(DrawShape, DashesRunOnThroughTheGridLines) {
    // Dashes of 3 on, 3 off (the options' cells) over one cell 4 wide and 3 high: left 0,
    // right 3, bottom 99, top 97. Bottom row x 0..3 at phases 0..3, top row at 4, 5, 0, 1, left
    // column y 99..97 at 2, 3, 4, right column at 5, 0, 1; phases 0 to 2 are drawn.
    Surface s(104, 100, 1);
    DrawingElement grid = ShapeAt(ShapeType::Grid, 2, 1);
    grid.shape.width = 4;
    grid.shape.height = 3;
    grid.shape.rows = 1;
    grid.shape.columns = 1;
    ElementStyle style = Pen(0);
    style.line_type = 1;
    DrawShape(s.context, grid, style);
    EXPECT_EQ(Ink(s), (Cells{{0, 99}, {1, 99}, {2, 99}, {2, 97}, {3, 97}, {3, 98}}));
}

TEST(DrawShape, DotIsOnePenStamp) {
    // Pen 3 (width class 2) at (20, 10): a plus around screen (20, 89).
    Surface s(104, 100, 1);
    DrawingElement dot = ShapeAt(ShapeType::Dot, 20, 10);
    ElementStyle style = Pen(2);
    DrawShape(s.context, dot, style);
    EXPECT_EQ(Ink(s), (Cells{{19, 89}, {20, 88}, {20, 89}, {20, 90}, {21, 89}}));
}

TEST(DrawShape, ShapeTypesReachTheirOutlines) {
    // One pixel of each outline that no other type would paint there.
    struct Case {
        ShapeType type;
        std::pair<int, int> on_outline;
    };
    const Case cases[] = {
        {ShapeType::Circle, {50, 63}},     // diameter 8: the bottom pole
        {ShapeType::Ellipse, {40, 59}},    // width 20, height 8: the left end
        {ShapeType::Square, {45, 54}},     // side 10: the top edge
        {ShapeType::Rectangle, {40, 59}},  // width 20, height 8: the left edge
        {ShapeType::Polygon, {50, 49}},    // size 20, 3 sides: the top vertex
        {ShapeType::Star, {50, 39}},       // size 40, 5 points of 36 degrees: the top point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Surface s(104, 100, 1);
        DrawingElement shape = ShapeAt(c.type, 50, 40);
        shape.shape.diameter = 8;
        shape.shape.width = 20;
        shape.shape.height = 8;
        shape.shape.side = 10;
        shape.shape.size = c.type == ShapeType::Star ? 40 : 20;
        shape.shape.sides_code = c.type == ShapeType::Star ? 2 : 0;
        shape.shape.point_angle_code = 36;
        ElementStyle style = Pen(0);
        DrawShape(s.context, shape, style);
        EXPECT_TRUE(Ink(s).count(c.on_outline));
        EXPECT_FALSE(Ink(s).count({50, 59}));  // the centre stays clear
    }
}

}  // namespace
}  // namespace kova
