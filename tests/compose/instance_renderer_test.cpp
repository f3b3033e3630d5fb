#include "compose/instance_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "compose/element_list.h"
#include "raster/transform.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Element;
using test::ElementList;

// What one placed copy looked like when the visitor saw it.
struct Copy {
    DrawingElement element;
    std::vector<Point> points;
    bool animated;
    AnimationRecord animation;
    std::vector<uint8_t> bulges;  // the copy's own levels live only while the visitor runs
};

thread_local std::vector<Copy> copies;

int32_t RecordCopy(RenderContext&, const DrawingElement& element, const DrawingElement* animation) {
    Copy c = {element, {}, animation != nullptr, {}, {}};
    if (element.kind == ElementKind::Stroke) {
        c.points.assign(element.stroke.points, element.stroke.points + element.stroke.point_count);
    }
    if (animation) c.animation = animation->animation;
    if (element.kind == ElementKind::Stroke && element.stroke.has_bulges) {
        c.bulges.assign(element.stroke.bulges,
                        element.stroke.bulges + std::max(element.stroke.point_count - 1, 0));
    }
    copies.push_back(c);
    return 0;
}

DrawingElement Stroke(std::vector<Point>& points) {
    DrawingElement e = Element(ElementKind::Stroke);
    e.stroke.point_count = static_cast<int32_t>(points.size());
    e.stroke.points = points.data();
    return e;
}

DrawingElement Circle(int16_t x, int16_t y, uint8_t diameter) {
    DrawingElement e = Element(ElementKind::Shape);
    e.shape.shape_type = ShapeType::Circle;
    e.shape.x = x;
    e.shape.y = y;
    e.shape.diameter = diameter;
    return e;
}

DrawingElement InstanceOf(uint8_t target, int16_t x, int16_t y) {
    DrawingElement e = Element(ElementKind::Instance);
    e.instance.target = target;
    e.instance.x = x;
    e.instance.y = y;
    return e;
}

DrawingElement Repeated(DrawingElement e, uint8_t repeat_x, uint8_t repeat_y, uint8_t step_x,
                        uint8_t step_y) {
    e.instance.repeated = 1;
    e.instance.repeat_x = repeat_x;
    e.instance.repeat_y = repeat_y;
    e.instance.step_x = step_x;
    e.instance.step_y = step_y;
    return e;
}

// Expands the instance at position `instance` of the list through the recording visitor.
std::vector<Copy> Expand(ElementList& list, size_t instance, const DrawingElement* animation = nullptr) {
    test::Surface surface(8, 8, 1);
    surface.header.first_element = list.first();
    copies.clear();
    ExpandInstance(surface.context, *list.at(instance), {&RecordCopy, animation});
    return copies;
}

TEST(PlaceCopies, MovesTurnsAndMirrorsAStrokeAboutItsFirstPoint) {
    // The stroke (10, 10)-(20, 10) placed at (50, 50). Rotation 8 is 90 degrees and turns
    // counter-clockwise in y-up coordinates; mirroring flips it about the vertical through (50, 50).
    struct Case { uint8_t rotated, mirrored; std::vector<Point> expected; };
    const Case cases[] = {
        {0, 0, {{50, 50}, {60, 50}}},
        {1, 0, {{50, 50}, {50, 60}}},
        {0, 1, {{50, 50}, {40, 50}}},
    };
    for (const Case& c : cases) {
        std::vector<Point> points = {{10, 10}, {20, 10}};
        DrawingElement instance = InstanceOf(0, 50, 50);
        instance.instance.rotated = c.rotated;
        instance.instance.rotation = 8;
        instance.instance.mirrored = c.mirrored;
        ElementList list = {Stroke(points), instance};
        const std::vector<Copy> seen = Expand(list, 1);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].points, c.expected) << "rotated " << int(c.rotated) << " mirrored " << int(c.mirrored);
        EXPECT_FALSE(seen[0].animated);
    }
}

// Copies that are neither turned nor scaled are shifted in whole numbers; each point must be
// where the turn by 0 degrees, worked out in floating point, puts it, mirrored or not, also where
// the shift wraps round the 16-bit coordinates. A rotation code of 0 is such a turn too.
TEST(PlaceCopies, UnturnedCopiesLieWhereTheTurnByZeroDegreesPutsThem) {
    const Point kPlaces[] = {{50, 50}, {32767, -32768}, {-32768, 32767}, {0, 0}};
    for (const Point place : kPlaces) {
        for (uint8_t rotated = 0; rotated <= 1; ++rotated) {
            for (uint8_t mirrored = 0; mirrored <= 1; ++mirrored) {
                std::vector<Point> points = {{10, 10}, {20, -5}, {32767, -32768}, {-32768, 32767}, {10, 10}};
                DrawingElement instance = InstanceOf(0, place.x, place.y);
                instance.instance.rotated = rotated;
                instance.instance.rotation = 0;
                instance.instance.mirrored = mirrored;
                ElementList list = {Stroke(points), instance};
                const std::vector<Copy> seen = Expand(list, 1);
                ASSERT_EQ(seen.size(), 1u);
                ASSERT_EQ(seen[0].points.size(), points.size());
                const Point p0 = points[0];
                for (size_t k = 0; k < points.size(); ++k) {
                    const Point offset = {static_cast<int16_t>(points[k].x - p0.x),
                                          static_cast<int16_t>(points[k].y - p0.y)};
                    const Point moved = TransformPoint(offset, place.x - p0.x, place.y - p0.y, 0.0,
                                                       mirrored, 1.0, 0, 1.0);
                    const Point expected = {static_cast<int16_t>(p0.x + moved.x),
                                            static_cast<int16_t>(p0.y + moved.y)};
                    EXPECT_EQ(seen[0].points[k], expected)
                        << "at " << place.x << "," << place.y << " rotated " << int(rotated)
                        << " mirrored " << int(mirrored) << " point " << k;
                }
            }
        }
    }
}

TEST(PlaceCopies, RepeatsAGridColumnByColumn) {
    std::vector<Point> points = {{10, 10}, {20, 10}};
    ElementList list = {Stroke(points), Repeated(InstanceOf(0, 50, 50), 2, 1, 30, 20)};
    const std::vector<Copy> seen = Expand(list, 1);
    const std::vector<Point> expected = {{50, 50}, {50, 70}, {80, 50}, {80, 70}, {110, 50}, {110, 70}};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].points[0], expected[i]) << "copy " << i;
        EXPECT_EQ(seen[i].points[1], (Point{static_cast<int16_t>(expected[i].x + 10), expected[i].y}));
    }
    // The list itself is never changed.
    EXPECT_EQ(points[0], (Point{10, 10}));
}

TEST(PlaceCopies, EveryCopyStartsFromThePreviousOne) {
    // Scale 8/16: the circle of diameter 20 has diameter 10 in the first copy and 5 in the next.
    DrawingElement scaled = Repeated(InstanceOf(0, 40, 30), 1, 0, 25, 0);
    scaled.instance.scaled = 1;
    scaled.instance.scale_x = 8;
    ElementList circles = {Circle(5, 5, 20), scaled};
    const std::vector<Copy> seen = Expand(circles, 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].element.shape.diameter, 10);
    EXPECT_EQ(seen[1].element.shape.diameter, 5);
    EXPECT_EQ(seen[0].element.shape.x, 40);
    EXPECT_EQ(seen[1].element.shape.x, 65);
    EXPECT_EQ(circles.at(0)->shape.diameter, 20);

    // A stroke turned by rotation 4 (45 degrees) per copy stands upright in the second copy.
    std::vector<Point> points = {{0, 0}, {10, 0}};
    DrawingElement turned = Repeated(InstanceOf(0, 50, 50), 1, 0, 30, 0);
    turned.instance.rotated = 1;
    turned.instance.rotation = 4;
    ElementList strokes = {Stroke(points), turned};
    const std::vector<Copy> copies2 = Expand(strokes, 1);
    ASSERT_EQ(copies2.size(), 2u);
    // 10 × cos 45° = 7.07 rounds to 7 both ways; the second copy turns (7, 7) by 45 degrees more:
    // X = 7 cos - 7 sin ≈ 0, Y = 7 sin + 7 cos = 9.9 rounds to 10.
    EXPECT_EQ(copies2[0].points, (std::vector<Point>{{50, 50}, {57, 57}}));
    EXPECT_EQ(copies2[1].points, (std::vector<Point>{{80, 50}, {80, 60}}));
}

TEST(PlaceCopies, AdvancesShapeRotationsInHalfSteps) {
    // R = round((round(rotation × 8 / 45) + steps) × 5.625). Rotation 2: an ellipse at 0 degrees
    // comes to round(11.25) = 11, then round((round(1.96) + 2) × 5.625) = round(22.5) = 23.
    // A rectangle's rotation is 8 bits: 174 degrees comes to round((31 + 2) × 5.625) = 186,
    // then round((33 + 2) × 5.625) = round(196.875) = 197. Without rotated, steps are 0 but the
    // angle still goes to its nearest step: 5 degrees becomes round(1 × 5.625) = 6.
    struct Case { ShapeType type; int16_t rotation; uint8_t rotated; int16_t first, second; };
    const Case cases[] = {
        {ShapeType::Ellipse, 0, 1, 11, 23},
        {ShapeType::Rectangle, 174, 1, 186, 197},
        {ShapeType::Square, 174, 1, 186, 197},
        {ShapeType::Ellipse, 5, 0, 6, 6},
        {ShapeType::Ellipse, -174, 1, -163, -152},  // round(-30.93) = -31, (-31 + 2) × 5.625 = -163.1
    };
    for (const Case& c : cases) {
        DrawingElement shape = Circle(0, 0, 0);
        shape.shape.shape_type = c.type;
        shape.shape.rotation = c.rotation;
        shape.shape.width = 20;
        shape.shape.height = 10;
        shape.shape.side = 20;
        DrawingElement instance = Repeated(InstanceOf(0, 0, 0), 1, 0, 1, 0);
        instance.instance.rotated = c.rotated;
        instance.instance.rotation = 2;
        ElementList list = {shape, instance};
        const std::vector<Copy> seen = Expand(list, 1);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].element.shape.rotation, c.first) << int(c.type) << " from " << c.rotation;
        EXPECT_EQ(seen[1].element.shape.rotation, c.second) << int(c.type) << " from " << c.rotation;
    }
}

TEST(PlaceCopies, ScalesSizesIntoTheirOwnWidths) {
    // Separate scales 8/16 across and 4/16 up; 16-bit sizes are read as unsigned.
    DrawingElement grid = Circle(0, 0, 0);
    grid.shape.shape_type = ShapeType::Grid;
    grid.shape.width = -2;   // 65534 × 0.5 = 32767
    grid.shape.height = 10;  // 10 × 0.25 = 2.5 rounds to 3
    DrawingElement instance = InstanceOf(0, 0, 0);
    instance.instance.scaled = 1;
    instance.instance.scale_x = 8;
    instance.instance.separate_scale_y = 1;
    instance.instance.scale_y = 4;
    ElementList list = {grid, instance};
    const std::vector<Copy> seen = Expand(list, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].element.shape.width, 32767);
    EXPECT_EQ(seen[0].element.shape.height, 3);
}

TEST(PlaceCopies, MirroredArcsBulgeToTheOtherSide) {
    // Levels become 2 × neutral - level: neutral 7, or 15 with wide bulges.
    struct Case { uint8_t wide; std::vector<uint8_t> levels, expected; };
    const Case cases[] = {
        {0, {0, 7, 10}, {14, 7, 4}},
        {1, {0, 15, 30}, {30, 15, 0}},
    };
    for (const Case& c : cases) {
        std::vector<Point> points = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
        std::vector<uint8_t> levels = c.levels;
        DrawingElement stroke = Stroke(points);
        stroke.stroke.has_bulges = 1;
        stroke.stroke.bulges = levels.data();
        DrawingElement instance = InstanceOf(0, 0, 0);
        instance.instance.mirrored = 1;
        ElementList list = {stroke, instance};
        test::Surface surface(8, 8, 1);
        surface.header.first_element = list.first();
        surface.header.wide_bulges = c.wide;
        copies.clear();
        ExpandInstance(surface.context, *list.at(1), {&RecordCopy, nullptr});
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].bulges, c.expected);
        EXPECT_EQ(levels, c.levels);
    }
}

TEST(ExpandInstance, PlacesGroupMembersAtTheirOffsetsFromTheFirst) {
    // A Group of a Style and three strokes starting at (0, 0), (10, 0) and (20, 0): the Style
    // counts towards the group's count but is not placed.
    std::vector<Point> a = {{0, 0}, {5, 5}};
    std::vector<Point> b = {{10, 0}, {15, 5}};
    std::vector<Point> c = {{20, 0}, {25, 5}};
    ElementList list = {test::GroupOf(ElementKind::Group, 4), Element(ElementKind::Style), Stroke(a),
                        Stroke(b), Stroke(c), InstanceOf(0, 100, 100)};
    const std::vector<Copy> seen = Expand(list, 5);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].points, (std::vector<Point>{{100, 100}, {105, 105}}));
    EXPECT_EQ(seen[1].points, (std::vector<Point>{{110, 100}, {115, 105}}));
    EXPECT_EQ(seen[2].points, (std::vector<Point>{{120, 100}, {125, 105}}));
}

TEST(ExpandInstance, MembersWithoutAReferencePointAreNotDisplaced) {
    std::vector<Point> none;
    std::vector<Point> b = {{10, 0}};
    // The first member is an Instance, which has no reference point: no member is displaced.
    ElementList first_other = {test::GroupOf(ElementKind::Group, 3), InstanceOf(9, 7, 7), Stroke(b),
                               Circle(30, 4, 6), InstanceOf(0, 100, 100)};
    std::vector<Copy> seen = Expand(first_other, 4);
    ASSERT_EQ(seen.size(), 2u);  // the nested Instance draws nothing
    EXPECT_EQ(seen[0].points, (std::vector<Point>{{100, 100}}));
    EXPECT_EQ(seen[1].element.shape.x, 100);
    EXPECT_EQ(seen[1].element.shape.y, 100);

    // A later stroke without points stays at the placement point; the circle after it is
    // displaced from the first member.
    ElementList later_none = {test::GroupOf(ElementKind::Group, 3), Stroke(b), Stroke(none),
                              Circle(30, 4, 6), InstanceOf(0, 100, 100)};
    seen = Expand(later_none, 4);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].points, (std::vector<Point>{{100, 100}}));
    EXPECT_TRUE(seen[1].points.empty());
    EXPECT_EQ(seen[2].element.shape.x, 120);
    EXPECT_EQ(seen[2].element.shape.y, 104);
}

TEST(ExpandInstance, TargetsThatCannotBePlacedDrawNothing) {
    // Positions 1 (an Instance: no recursion), 2 (a Style), 3 (the instance itself), 4 and 200
    // (beyond the list).
    for (uint8_t target : {1, 2, 3, 4, 200}) {
        std::vector<Point> points = {{1, 1}};
        ElementList list = {Stroke(points), InstanceOf(0, 5, 5), Element(ElementKind::Style),
                            InstanceOf(target, 9, 9)};
        EXPECT_TRUE(Expand(list, 3).empty()) << "target " << int(target);
    }
}

TEST(ExpandInstance, AGroupRunningPastTheListEndStopsThere) {
    std::vector<Point> points = {{1, 1}};
    ElementList list = {test::GroupOf(ElementKind::Group, 5), Stroke(points), InstanceOf(0, 5, 5)};
    test::Surface surface(8, 8, 1);
    surface.header.first_element = list.first();
    copies.clear();
    // Its members are the stroke and the instance itself, which draws nothing.
    EXPECT_EQ(ExpandInstance(surface.context, *list.at(2), {&RecordCopy, nullptr}), nullptr);
    EXPECT_EQ(copies.size(), 1u);
}

TEST(ExpandInstance, AMotionTargetTravelsWithEveryCopyAndMember) {
    DrawingElement moving = Element(ElementKind::Animation);
    moving.animation.moving = 1;
    moving.animation.target_x = 200;
    moving.animation.target_y = 10;

    // Copies at (50, 50), (50, 70), (80, 50), (80, 70): their targets are displaced alike.
    std::vector<Point> points = {{10, 10}, {20, 10}};
    ElementList grid = {Stroke(points), Repeated(InstanceOf(0, 50, 50), 1, 1, 30, 20)};
    std::vector<Copy> seen = Expand(grid, 1, &moving);
    ASSERT_EQ(seen.size(), 4u);
    const Point targets[] = {{200, 10}, {200, 30}, {230, 10}, {230, 30}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(seen[i].animated);
        EXPECT_EQ((Point{seen[i].animation.target_x, seen[i].animation.target_y}), targets[i]);
    }

    // Group members at (0, 0) and (10, 5): the second member's target is displaced by (10, 5).
    std::vector<Point> a = {{0, 0}};
    ElementList group = {test::GroupOf(ElementKind::Group, 2), Stroke(a), Circle(10, 5, 4),
                         InstanceOf(0, 100, 100)};
    seen = Expand(group, 3, &moving);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ((Point{seen[0].animation.target_x, seen[0].animation.target_y}), (Point{200, 10}));
    EXPECT_EQ((Point{seen[1].animation.target_x, seen[1].animation.target_y}), (Point{210, 15}));
    // The caller's record is never changed.
    EXPECT_EQ(moving.animation.target_x, 200);

    // Without motion the target point stays as it is.
    DrawingElement turning = moving;
    turning.animation.moving = 0;
    seen = Expand(group, 3, &turning);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].animation.target_x, 200);
}

}  // namespace
}  // namespace kova
