#include "layout/map_element.h"

#include <gtest/gtest.h>

#include "support/decoder_state.h"

#include <utility>
#include <vector>


namespace kova {
namespace {

using Points = std::vector<std::pair<int, int>>;

// A usable area on a drawing whose axes are both four bits wide and uniform (position i at
// i / 14), mapped with no carried style active at the start.
struct Mapper {
    DrawingHeader header{};
    AxisTable horizontal{};
    AxisTable vertical{};
    uint16_t usable_width;
    uint16_t usable_height;
    int x_offset;
    int y_offset;

    Mapper(uint16_t w, uint16_t h, int x = 0, int y = 0)
        : usable_width(w), usable_height(h), x_offset(x), y_offset(y) {
        horizontal = AxisTableOf(header.axis_x);
        vertical = AxisTableOf(header.axis_y);
        test::SharedState().carried = CarriedStyle{};
    }

    void Map(DrawingElement& e) const {
        MapElement(test::SharedState().carried, e, header, horizontal, vertical, usable_height, usable_width, x_offset, y_offset);
    }
};

// Holds a stroke and its point storage together.
struct StrokeElement {
    DrawingElement element{};
    std::vector<Point> points;

    StrokeElement(const Points& pts, int relative = 0, int size_code = 0) {
        element.kind = ElementKind::Stroke;
        for (const auto& [x, y] : pts) points.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
        element.stroke.relative = static_cast<uint8_t>(relative);
        element.stroke.relative_size_code = static_cast<uint8_t>(size_code);
        element.stroke.point_count = static_cast<int32_t>(points.size());
        element.stroke.points = points.data();
    }

    Points Mapped() const {
        Points out;
        for (const Point& p : points) out.emplace_back(p.x, p.y);
        return out;
    }
};

DrawingElement Shape(ShapeType type, int x, int y) {
    DrawingElement e{};
    e.kind = ElementKind::Shape;
    e.shape.shape_type = type;
    e.shape.x = static_cast<int16_t>(x);
    e.shape.y = static_cast<int16_t>(y);
    return e;
}

DrawingElement Style(int scale_code, int count, int origin_x, int origin_y) {
    DrawingElement e{};
    e.kind = ElementKind::Style;
    e.style.scale_code = static_cast<uint8_t>(scale_code);
    e.style.count = static_cast<uint8_t>(count);
    e.style.origin_x = static_cast<int16_t>(origin_x);
    e.style.origin_y = static_cast<int16_t>(origin_y);
    return e;
}

std::pair<int, int> Centre(const DrawingElement& e) { return {e.shape.x, e.shape.y}; }

TEST(RelativeStep, CodesOfThreeAndFourBits) {
    const int three[8] = {0, 1, 2, 3, -3, -1, -2, -3};
    for (int code = 0; code < 8; ++code) EXPECT_EQ(RelativeStep(code, 3), three[code]) << code;
    const int four[16] = {0, 1, 2, 3, 4, 5, 6, 7, -7, -1, -2, -3, -4, -5, -6, -7};
    for (int code = 0; code < 16; ++code) EXPECT_EQ(RelativeStep(code, 4), four[code]) << code;
}

TEST(MapElement, GridPointsScaleTheTableToTheUsableArea) {
    // x: RoundHalfAway(319 x i / 14); y: 7 + RoundHalfAway(239 x i / 14).
    const Mapper m(320, 240, 0, 7);
    struct Case { int gx, gy, x, y; };
    const Case cases[] = {
        {7, 7, 160, 127},   // 159.5 and 119.5 round away from zero
        {14, 14, 319, 246},
        {0, 0, 0, 7},
        {2, 5, 46, 92},     // 45.57 and 85.36
    };
    for (const Case& c : cases) {
        DrawingElement dot = Shape(ShapeType::Dot, c.gx, c.gy);
        m.Map(dot);
        EXPECT_EQ(Centre(dot), std::make_pair(c.x, c.y)) << c.gx << ", " << c.gy;
    }
}

TEST(MapElement, GridPositionsOutsideTheTableReadItsNearestEnd) {
    // A 15 x 15 usable area maps grid position i to pixel i, so the pixels show the positions read.
    const Mapper m(15, 15);
    DrawingElement top = Shape(ShapeType::Dot, 3, 15);  // an all-ones y field
    m.Map(top);
    EXPECT_EQ(Centre(top), std::make_pair(3, 14));
    StrokeElement absolute({{-4, 20}, {15, 3}});
    m.Map(absolute.element);
    EXPECT_EQ(absolute.Mapped(), (Points{{0, 14}, {14, 3}}));
}

TEST(MapElement, RelativeStrokeStepsFromUnclampedGridPositions) {
    const Mapper m(15, 15);
    // Codes (1, 4) and (6, 0) with three bits: steps (+1, -3) and (-2, 0).
    StrokeElement stroke({{2, 5}, {1, 4}, {6, 0}}, 1);
    m.Map(stroke.element);
    EXPECT_EQ(stroke.Mapped(), (Points{{2, 5}, {3, 2}, {1, 2}}));

    // x steps -3 then +3 from 1: position -2 reads position 0, and the next step starts from -2,
    // not from 0, so it reaches 1.
    StrokeElement outside({{1, 10}, {4, 0}, {3, 0}}, 1);
    m.Map(outside.element);
    EXPECT_EQ(outside.Mapped(), (Points{{1, 10}, {0, 10}, {1, 10}}));
    // Likewise beyond the far end, with four-bit codes: y steps +7 to 17 (reading 14), then -7.
    StrokeElement wide({{1, 10}, {0, 7}, {0, 8}}, 1, 1);
    m.Map(wide.element);
    EXPECT_EQ(wide.Mapped(), (Points{{1, 10}, {1, 14}, {1, 10}}));
}

TEST(MapElement, OwnScaleStrokeStepsInPixelsFromItsFirstPoint) {
    // minSide 234, D 27: a step is 233 / 27 = 8.63 pixels; offsets 1 and 2 give 9 and 17 (17.26).
    Mapper m(300, 234, 100, 50);
    m.header.own_scale_allowed = 1;
    StrokeElement stroke({{0, 0}, {1, 0}, {1, 0}, {4, 5}});
    stroke.element.own_scale = 1;
    stroke.element.scale_code = 0;
    m.Map(stroke.element);
    // The last code steps (-3, -1): offsets (-1, -1) give -8.63 rounded away from zero.
    EXPECT_EQ(stroke.Mapped(), (Points{{100, 50}, {109, 50}, {117, 50}, {91, 41}}));
}

TEST(MapElement, OwnScaleNeedsTheHeaderToAllowIt) {
    // Without own_scale_allowed the stroke is mapped on the grid; its later points are still
    // relative codes, as they were read: (3, 3) + (+1, +1) is grid (4, 4), pixel (4, 4).
    const Mapper m(15, 15);
    StrokeElement stroke({{3, 3}, {1, 1}});
    stroke.element.own_scale = 1;
    m.Map(stroke.element);
    EXPECT_EQ(stroke.Mapped(), (Points{{3, 3}, {4, 4}}));
}

TEST(MapElement, OwnScaleShapeSizesByTheSmallerSideAndItsCentreByTheGrid) {
    Mapper m(300, 234, 100, 50);
    m.header.own_scale_allowed = 1;
    DrawingElement circle = Shape(ShapeType::Circle, 14, 0);
    circle.own_scale = 1;
    circle.scale_code = 6;  // D 128: s = 234 / 128 = 1.828
    circle.shape.diameter = 7;  // 12.8
    m.Map(circle);
    EXPECT_EQ(Centre(circle), std::make_pair(100 + 299, 50));
    EXPECT_EQ(circle.shape.diameter, 13);
}

TEST(MapElement, CarriedStyleMapsLocalCoordinatesFromItsPixelOrigin) {
    // Origin at grid (0, 0) = pixel (5, 7); D 27 and minSide 234: 10 local units are
    // 10 x 233 / 27 = 86.3 pixels.
    const Mapper m(300, 234, 5, 7);
    DrawingElement style = Style(0, 2, 0, 0);
    m.Map(style);
    EXPECT_EQ(test::SharedState().carried.carried_count, 2);
    EXPECT_EQ(test::SharedState().carried.style.origin_x, 5);
    EXPECT_EQ(test::SharedState().carried.style.origin_y, 7);

    DrawingElement dot = Shape(ShapeType::Dot, 10, 0);
    m.Map(dot);
    EXPECT_EQ(Centre(dot), std::make_pair(5 + 86, 7));
    EXPECT_EQ(test::SharedState().carried.carried_count, 1);

    // s = 234 / 27 = 8.667: a diameter of 62 is 537.3 pixels, stored in 8 bits as 537 - 512.
    DrawingElement circle = Shape(ShapeType::Circle, 0, 10);
    circle.shape.diameter = 62;
    m.Map(circle);
    EXPECT_EQ(Centre(circle), std::make_pair(5, 7 + 86));
    EXPECT_EQ(circle.shape.diameter, 25);
    EXPECT_EQ(test::SharedState().carried.carried_count, 0);

    // The style governed two elements; the next is on the grid again.
    DrawingElement after = Shape(ShapeType::Dot, 14, 14);
    m.Map(after);
    EXPECT_EQ(Centre(after), std::make_pair(5 + 299, 7 + 233));
    EXPECT_EQ(test::SharedState().carried.carried_count, 0);
}

TEST(MapElement, CarriedStrokesAbsoluteAndRelative) {
    const Mapper m(300, 234, 5, 7);
    DrawingElement style = Style(0, 2, 0, 0);
    m.Map(style);
    StrokeElement absolute({{10, 0}, {0, 10}, {-10, 1}});
    m.Map(absolute.element);
    // 1 x 233 / 27 = 8.63 rounds to 9; -86.3 to -86.
    EXPECT_EQ(absolute.Mapped(), (Points{{91, 7}, {5, 93}, {-81, 16}}));
    // Relative: the first point is local, the steps add up from it: +1, +1 then -3.
    StrokeElement relative({{10, 0}, {1, 1}, {1, 0}, {4, 0}}, 1);
    m.Map(relative.element);
    EXPECT_EQ(relative.Mapped(), (Points{{91, 7}, {100, 16}, {108, 16}, {82, 16}}));
    EXPECT_EQ(test::SharedState().carried.carried_count, 0);
}

TEST(MapElement, StyleOriginAlwaysComesFromTheGrid) {
    const Mapper m(300, 234, 5, 7);
    DrawingElement first = Style(0, 3, 0, 0);
    m.Map(first);
    // A Style under a carried style neither takes a local origin nor counts against the style;
    // an origin beyond the table reads its far end.
    DrawingElement second = Style(4, 1, 40, 7);
    m.Map(second);
    EXPECT_EQ(test::SharedState().carried.carried_count, 1);
    EXPECT_EQ(test::SharedState().carried.style.scale_code, 4);
    EXPECT_EQ(test::SharedState().carried.style.origin_x, 5 + 299);
    EXPECT_EQ(test::SharedState().carried.style.origin_y, 7 + 117);  // 233 x 0.5 = 116.5
    // The Style record itself keeps its grid values.
    EXPECT_EQ(second.style.origin_x, 40);
    EXPECT_EQ(second.style.origin_y, 7);

    // D 64: 64 local units are 233 pixels; 10 are 36.4.
    DrawingElement dot = Shape(ShapeType::Dot, -10, 64);
    m.Map(dot);
    EXPECT_EQ(Centre(dot), std::make_pair(304 - 36, 124 + 233));

    DrawingElement end = Style(0, 0, 0, 0);
    m.Map(end);
    EXPECT_EQ(test::SharedState().carried.carried_count, 0);
}

TEST(MapElement, ShapeSizesOnTheGrid) {
    // 280 x 140 on 14 grid steps per axis: sx = 20, sy = 10, s = 10.
    const Mapper m(280, 140);
    auto map = [&](DrawingElement e) { m.Map(e); return e.shape; };

    DrawingElement circle = Shape(ShapeType::Circle, 0, 0);
    circle.shape.diameter = 7;
    EXPECT_EQ(map(circle).diameter, 70);

    DrawingElement ellipse = Shape(ShapeType::Ellipse, 0, 0);
    ellipse.shape.width = 3;
    ellipse.shape.height = 5;
    ellipse.shape.rotation = 31;
    const ShapeRecord e = map(ellipse);
    EXPECT_EQ(e.width, 30);
    EXPECT_EQ(e.height, 50);
    EXPECT_EQ(e.rotation, 174);  // 31 x 45 / 8 = 174.4

    DrawingElement square = Shape(ShapeType::Square, 0, 0);
    square.shape.side = 30;      // 300 pixels, kept in 8 bits
    square.shape.rotation = 1;   // 45 / 8 = 5.6
    const ShapeRecord sq = map(square);
    EXPECT_EQ(sq.side, 300 - 256);
    EXPECT_EQ(sq.rotation, 5);

    DrawingElement rectangle = Shape(ShapeType::Rectangle, 0, 0);
    rectangle.shape.width = 7;
    rectangle.shape.height = 7;
    rectangle.shape.rotation = 16;
    const ShapeRecord r = map(rectangle);
    EXPECT_EQ(r.width, 140);
    EXPECT_EQ(r.height, 70);
    EXPECT_EQ(r.rotation, 90);

    DrawingElement polygon = Shape(ShapeType::Polygon, 0, 0);
    polygon.shape.size = 2;
    polygon.shape.sides_code = 3;
    EXPECT_EQ(map(polygon).size, 20);
    EXPECT_EQ(map(polygon).sides_code, 3);

    DrawingElement grid = Shape(ShapeType::Grid, 0, 0);
    grid.shape.width = 3;
    grid.shape.height = 3;
    grid.shape.rows = 2;
    const ShapeRecord g = map(grid);
    EXPECT_EQ(g.width, 60);
    EXPECT_EQ(g.height, 30);
    EXPECT_EQ(g.rows, 2);
}

TEST(MapElement, StarPointAnglesBecomeDegrees) {
    const Mapper m(280, 140);
    const int degrees[4] = {0, 36, 60, 90};
    for (int code = 0; code < 4; ++code) {
        DrawingElement star = Shape(ShapeType::Star, 0, 0);
        star.shape.point_angle_code = static_cast<uint8_t>(code);
        star.shape.size = 4;
        m.Map(star);
        EXPECT_EQ(star.shape.point_angle_code, degrees[code]);
        EXPECT_EQ(star.shape.size, 40);
    }
}

TEST(MapElement, InstancePlacementAndRepeatSteps) {
    const Mapper m(280, 140);
    DrawingElement instance{};
    instance.kind = ElementKind::Instance;
    instance.instance.x = 7;
    instance.instance.y = 14;
    instance.instance.repeated = 1;
    instance.instance.step_x = 3;   // s = 10
    instance.instance.step_y = 30;  // 300, kept in 8 bits
    instance.instance.rotation = 9;
    m.Map(instance);
    EXPECT_EQ(instance.instance.x, 140);  // 279 x 0.5 = 139.5
    EXPECT_EQ(instance.instance.y, 139);
    EXPECT_EQ(instance.instance.step_x, 30);
    EXPECT_EQ(instance.instance.step_y, 300 - 256);
    EXPECT_EQ(instance.instance.rotation, 9);  // stays a code

    DrawingElement single = instance;
    single.instance.repeated = 0;
    single.instance.step_x = 3;
    m.Map(single);
    EXPECT_EQ(single.instance.step_x, 3);
}

TEST(MapElement, CarriedRepeatStepsOnlyForRepeatedAxes) {
    const Mapper m(300, 234, 5, 7);
    DrawingElement style = Style(0, 1, 0, 0);
    m.Map(style);
    DrawingElement instance{};
    instance.kind = ElementKind::Instance;
    instance.instance.x = 10;
    instance.instance.repeated = 1;
    instance.instance.repeat_x = 0;
    instance.instance.repeat_y = 2;
    instance.instance.step_x = 5;
    instance.instance.step_y = 10;
    m.Map(instance);
    EXPECT_EQ(instance.instance.x, 91);
    EXPECT_EQ(instance.instance.y, 7);
    EXPECT_EQ(instance.instance.step_x, 5);
    EXPECT_EQ(instance.instance.step_y, 86);
}

TEST(MapElement, AnimationPointsThatAreUsed) {
    const Mapper m(15, 15, 100, 200);
    DrawingElement a{};
    a.kind = ElementKind::Animation;
    a.animation.rotating = 1;
    a.animation.pivoted = 1;
    a.animation.pivot_x = 3;
    a.animation.pivot_y = 4;
    a.animation.moving = 1;
    a.animation.target_x = 5;
    a.animation.target_y = 6;
    m.Map(a);
    EXPECT_EQ(a.animation.pivot_x, 103);
    EXPECT_EQ(a.animation.pivot_y, 204);
    EXPECT_EQ(a.animation.target_x, 105);
    EXPECT_EQ(a.animation.target_y, 206);

    DrawingElement b{};
    b.kind = ElementKind::Animation;
    b.animation.rotating = 1;  // about its own centre: the pivot fields are not a point
    b.animation.pivot_x = 3;
    b.animation.target_x = 5;  // not moving
    m.Map(b);
    EXPECT_EQ(b.animation.pivot_x, 3);
    EXPECT_EQ(b.animation.target_x, 5);
}

TEST(MapElement, GroupsCountAgainstACarriedStyle) {
    const Mapper m(300, 234);
    DrawingElement style = Style(0, 2, 0, 0);
    m.Map(style);
    DrawingElement group{};
    group.kind = ElementKind::Group;
    group.group.count = 4;
    m.Map(group);
    EXPECT_EQ(group.group.count, 4);
    EXPECT_EQ(test::SharedState().carried.carried_count, 1);
    group.kind = ElementKind::MaskedGroup;
    m.Map(group);
    EXPECT_EQ(test::SharedState().carried.carried_count, 0);
}

}  // namespace
}  // namespace kova
