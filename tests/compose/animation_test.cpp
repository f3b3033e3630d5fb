/*
 * Checks the arithmetic that places an animated element in a given frame, from the inside out. The
 * first tests call the timing, motion, rotation and scale functions directly, the next ones see
 * the results applied to shapes and stroke points, and the last checks where the walk through the
 * element list goes on after an animation. Small builders make zeroed records with one effect
 * switched on, and expected values are worked out by hand. Most cases use eight frames, where
 * motion in modes 0 and 1 and scaling advance in sevenths, reaching their end in frame 7, but
 * rotation advances in eighths.
 */
#include "compose/animation.h"

#include <gtest/gtest.h>

#include <vector>

#include "compose/element_list.h"
#include "compose/renderers.h"
#include "raster/point_list.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Element;

// The duration code is one less than the number of quarters: code 0 lasts one quarter, code 3 all
// four.
AnimationRecord Timed(uint8_t start_quarter, uint8_t duration_code) {
    AnimationRecord a = {};
    a.timed = 1;
    a.start_quarter = start_quarter;
    a.duration_code = duration_code;
    return a;
}

// The record holds the target but no start. MotionPosition is given the start, a shape starts from
// its own position and a stroke from its first point.
AnimationRecord Moving(uint8_t mode, int16_t x, int16_t y) {
    AnimationRecord a = {};
    a.moving = 1;
    a.move_mode = mode;
    a.target_x = x;
    a.target_y = y;
    return a;
}

// The start scale counts sixteenths: 8 is half size and 4 a quarter.
AnimationRecord Scaling(uint8_t mode, uint8_t start) {
    AnimationRecord a = {};
    a.scaling = 1;
    a.scale_mode = mode;
    a.scale_start = start;
    return a;
}

// For shapes, pivoted also changes the range of the turn, from 180 to 360 degrees. Calls without a
// pivot pass 0, 0 for its coordinates.
AnimationRecord Rotating(uint8_t reversed, uint8_t pivoted, int16_t px, int16_t py) {
    AnimationRecord a = {};
    a.rotating = 1;
    a.reversed = reversed;
    a.pivoted = pivoted;
    a.pivot_x = px;
    a.pivot_y = py;
    return a;
}

// A context that only says which frame of how many is drawn.
RenderContext Frame(int32_t f, int32_t frame_count) {
    // Everything else is zero, which is enough for functions that compute a shape or points;
    // DrawAnimation gets the context of a test surface instead.
    RenderContext context = {};
    context.current_frame = f;
    context.frame_count = frame_count;
    return context;
}

TEST(AnimationTiming, TimeWindowsCoverQuartersOfTheFrames) {
    struct Case { int32_t frames; uint8_t start, duration; std::vector<int32_t> visible; };
    // Window edges are quarters of the frame count, truncated, with the end excluded. Ten frames
    // from quarter 1 for one quarter give 10/4 = 2 up to 20/4 = 5, so frames 2 to 4. A window that
    // would run past the last quarter stops at the last frame.
    const Case cases[] = {
        {8, 1, 1, {2, 3, 4, 5}},
        {10, 1, 0, {2, 3, 4}},
        {4, 3, 0, {3}},
        {8, 3, 3, {6, 7}},       // from 3F/4 to the last frame
        {10, 3, 3, {7, 8, 9}},
        {8, 0, 3, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> visible;
        // Every frame is asked, so a gap inside the window fails as well as a frame too many.
        for (int32_t f = 0; f < c.frames; ++f) {
            if (InTimeWindow(Timed(c.start, c.duration), f, c.frames)) visible.push_back(f);
        }
        EXPECT_EQ(visible, c.visible) << "F " << c.frames << " start " << int(c.start)
                                      << " duration " << int(c.duration);
    }
}

TEST(AnimationTiming, MotionModesOverEightFrames) {
    struct Case { uint8_t mode; Point target; std::vector<Point> positions; };
    // Mode 0 goes from start to target, mode 1 comes back from it, mode 2 does both and mode 3
    // stays. In mode 2 the target falls on frame 4, and the way back subtracts the truncated
    // quotient from it: frame 1 is 70/4 = 17, frame 5 is 70 - 17 = 53. Frame 7 stops short of the
    // start at (18, 9).
    const Case cases[] = {
        {0, {70, 35}, {{0, 0}, {10, 5}, {20, 10}, {30, 15}, {40, 20}, {50, 25}, {60, 30}, {70, 35}}},
        {1, {70, 35}, {{70, 35}, {60, 30}, {50, 25}, {40, 20}, {30, 15}, {20, 10}, {10, 5}, {0, 0}}},
        {2, {70, 35}, {{0, 0}, {17, 8}, {35, 17}, {52, 26}, {70, 35}, {53, 27}, {35, 18}, {18, 9}}},
        {3, {70, 35}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        // Quotients truncate toward zero: the same motion mirrored through the start point.
        {2, {-70, -35}, {{0, 0}, {-17, -8}, {-35, -17}, {-52, -26}, {-70, -35}, {-53, -27}, {-35, -18}, {-18, -9}}},
    };
    for (const Case& c : cases) {
        std::vector<Point> positions;
        for (int32_t f = 0; f < 8; ++f) {
            positions.push_back(MotionPosition(Moving(c.mode, c.target.x, c.target.y), {0, 0}, f, 8));
        }
        EXPECT_EQ(positions, c.positions) << "mode " << int(c.mode);
    }
}

// The step is f × range / frame count, truncated: 3 × 180 / 8 = 67. Dividing by the count and not
// by count - 1 keeps the last frame one step short, so a full turn that repeats does not show 0
// and 360 degrees in succession.
TEST(AnimationTiming, RotationStepsNeverReachTheFullRange) {
    std::vector<int32_t> half;
    std::vector<int32_t> full;
    for (int32_t f = 0; f < 8; ++f) {
        half.push_back(RotationStep(f, 180, 8));
        full.push_back(RotationStep(f, 360, 8));
    }
    EXPECT_EQ(half, (std::vector<int32_t>{0, 22, 45, 67, 90, 112, 135, 157}));
    EXPECT_EQ(full, (std::vector<int32_t>{0, 45, 90, 135, 180, 225, 270, 315}));
}

TEST(AnimationTiming, ScaleFactorsGrowShrinkAndPulse) {
    // Start scale 8/16 over eight frames: steps of 1/14.
    const double pulse[] = {0.5, 0.6429, 0.7857, 0.9286, 0.9286, 0.7857, 0.6429, 0.5};
    // The pulse climbs two steps of 1/14 per frame and mirrors about the middle: frames 3 and 4
    // are both 0.5 + 6/14 = 0.9286, so with eight frames it does not reach 1.
    for (int32_t f = 0; f < 8; ++f) {
        EXPECT_DOUBLE_EQ(ScaleFactor(Scaling(0, 8), f, 8, true), 0.5 + f / 14.0);
        EXPECT_DOUBLE_EQ(ScaleFactor(Scaling(1, 8), f, 8, true), 1.0 - f / 14.0);
        for (uint8_t mode : {2, 3}) {
            // The table holds four decimals, hence the tolerance of half a unit in the last one.
            EXPECT_NEAR(ScaleFactor(Scaling(mode, 8), f, 8, true), pulse[f], 5e-5) << "frame " << f;
            // Shapes shrink instead of pulsing.
            EXPECT_DOUBLE_EQ(ScaleFactor(Scaling(mode, 8), f, 8, false), 1.0 - f / 14.0);
        }
    }
}

// With one frame, frame count - 1 is 0 and cannot serve as the divisor, so each mode must give its
// state at frame 0: for mode 1 that is the target position and full scale.
TEST(AnimationTiming, ASingleFrameShowsTheStartState) {
    EXPECT_EQ(MotionPosition(Moving(0, 70, 35), {3, 4}, 0, 1), (Point{3, 4}));
    EXPECT_EQ(MotionPosition(Moving(1, 70, 35), {3, 4}, 0, 1), (Point{70, 35}));  // mode 1 starts at the target
    EXPECT_EQ(MotionPosition(Moving(2, 70, 35), {3, 4}, 0, 1), (Point{3, 4}));
    EXPECT_DOUBLE_EQ(ScaleFactor(Scaling(0, 4), 0, 1, true), 0.25);
    EXPECT_DOUBLE_EQ(ScaleFactor(Scaling(1, 4), 0, 1, true), 1.0);
    EXPECT_DOUBLE_EQ(ScaleFactor(Scaling(2, 4), 0, 1, true), 0.25);
    EXPECT_EQ(RotationStep(0, 360, 1), 0);
}

DrawingElement Shape(ShapeType type, int16_t x, int16_t y) {
    DrawingElement e = Element(ElementKind::Shape);
    e.shape.shape_type = type;
    e.shape.x = x;
    e.shape.y = y;
    return e;
}

// The pivot is the one that the ellipse in the next test orbits from the same position, yet the
// circle must come back unchanged in every frame.
TEST(AnimatedShape, ACircleNeitherTurnsNorOrbits) {
    DrawingElement circle = Shape(ShapeType::Circle, 60, 50);
    circle.shape.diameter = 12;
    for (int32_t f = 0; f < 8; ++f) {
        const DrawingElement c = AnimatedShape(Frame(f, 8), Rotating(0, 1, 50, 50), circle);
        EXPECT_EQ(c.shape.x, 60);
        EXPECT_EQ(c.shape.y, 50);
        EXPECT_EQ(c.shape.diameter, 12);
        EXPECT_EQ(c.shape.rotation, 0);
    }
}

TEST(AnimatedShape, AnEllipseOrbitsItsPivot) {
    // The ellipse at (60, 50) orbits the pivot (50, 50) at r = 10, a quarter turn every two of
    // eight frames. The angle factor 3.1416 / 180 turns 90 degrees into slightly more than a
    // quarter turn: cos = -0.0000037, sin = 0.99999999999, and the sums are truncated, not
    // rounded: at -90 degrees x = 60 + (-0.000037 - 10) = 49.99996 gives 49 and y = 40.00000000007
    // gives 40; at +90 degrees (reversed) y = 59.99999999993 gives 59.
    struct Case { uint8_t reversed; int32_t f; Point pos; int16_t rotation; };
    // The angle is added to the ellipse's own 30 degrees, or subtracted when reversed: 30 - 90 =
    // -60. It may go negative and is not wrapped.
    const Case cases[] = {
        {0, 0, {60, 50}, 30},
        {0, 2, {49, 40}, 120},
        {0, 4, {40, 50}, 210},  // x = 60 + (-9.9999999997 - 10) = 40.0000000003
        {1, 2, {49, 59}, -60},
    };
    DrawingElement ellipse = Shape(ShapeType::Ellipse, 60, 50);
    ellipse.shape.rotation = 30;
    for (const Case& c : cases) {
        // Every case starts from the same ellipse, so AnimatedShape must return a changed copy and
        // leave its argument alone.
        const DrawingElement e = AnimatedShape(Frame(c.f, 8), Rotating(c.reversed, 1, 50, 50), ellipse);
        EXPECT_EQ((Point{e.shape.x, e.shape.y}), c.pos) << "frame " << c.f << " reversed " << int(c.reversed);
        EXPECT_EQ(e.shape.rotation, c.rotation);
    }
    // Without a pivot it turns over 180 degrees in place.
    const DrawingElement e = AnimatedShape(Frame(2, 8), Rotating(0, 0, 0, 0), ellipse);
    EXPECT_EQ((Point{e.shape.x, e.shape.y}), (Point{60, 50}));
    // 30 + 2 × 180 / 8 = 75.
    EXPECT_EQ(e.shape.rotation, 75);
}

// Unlike the ellipse, these keep their rotation within 0 to 255. A pivot still widens the range to
// 360 degrees, although it does not move the shape.
TEST(AnimatedShape, SquaresAndRectanglesTurnInEightBits) {
    struct Case { ShapeType type; uint8_t reversed, pivoted; int16_t rotation; };
    const Case cases[] = {
        {ShapeType::Square, 0, 1, 34},      // 200 + 90 wraps to 34
        {ShapeType::Rectangle, 1, 1, 110},  // 200 - 90
        {ShapeType::Square, 0, 0, 245},     // range 180: 200 + 45
    };
    for (const Case& c : cases) {
        DrawingElement shape = Shape(c.type, 60, 50);
        // High enough that adding 90 passes 255 and wraps, while adding 45 does not.
        shape.shape.rotation = 200;
        const DrawingElement e = AnimatedShape(Frame(2, 8), Rotating(c.reversed, c.pivoted, 50, 50), shape);
        EXPECT_EQ(e.shape.rotation, c.rotation);
        EXPECT_EQ((Point{e.shape.x, e.shape.y}), (Point{60, 50}));  // no orbit
    }
}

TEST(AnimatedShape, MovesAndScales) {
    // Frame 4 of 8 towards (70, 35) in mode 0: (40, 20). Start scale 8/16: growing gives
    // 20 × (0.5 + 4/14) = 15.7, rounded 16; every other mode shrinks: 20 × (1 - 4/14) = 14.3.
    AnimationRecord anim = Moving(0, 70, 35);
    // Motion and scaling share one record, and neither may disturb the other: the position below
    // is the same for all four scale modes.
    anim.scaling = 1;
    anim.scale_start = 8;
    DrawingElement circle = Shape(ShapeType::Circle, 0, 0);
    circle.shape.diameter = 20;
    struct Case { uint8_t mode; uint8_t diameter; };
    for (const Case& c : {Case{0, 16}, Case{1, 14}, Case{2, 14}, Case{3, 14}}) {
        anim.scale_mode = c.mode;
        const DrawingElement e = AnimatedShape(Frame(4, 8), anim, circle);
        EXPECT_EQ((Point{e.shape.x, e.shape.y}), (Point{40, 20}));
        EXPECT_EQ(e.shape.diameter, c.diameter) << "mode " << int(c.mode);
    }
}

// Runs one frame of eight over a stroke. The points are taken by value because the record needs a
// pointer to them that lasts for the call.
std::vector<Point> StrokeFrame(const AnimationRecord& anim, std::vector<Point> points, int32_t f) {
    StrokeRecord stroke = {};
    stroke.point_count = static_cast<int32_t>(points.size());
    stroke.points = points.data();
    std::vector<Point> out(1024);
    // The inner call runs first: it writes the points to out and returns their number, to which
    // the vector is then cut.
    out.resize(AnimatedStrokePoints(Frame(f, 8), anim, stroke, out.data()));
    return out;
}

TEST(AnimatedStroke, TurnsAboutItsFirstPointOrThePivot) {
    // Frame 2 of 8 turns a quarter: clockwise in y-up coordinates, counter-clockwise reversed.
    const std::vector<Point> stroke = {{10, 10}, {20, 10}};
    // The second point lies 10 to the right of the first, so a clockwise quarter turn puts it 10
    // below, at (10, 0). Strokes use the 360-degree range even without a pivot: 2 × 360 / 8 = 90.
    EXPECT_EQ(StrokeFrame(Rotating(0, 0, 0, 0), stroke, 2), (std::vector<Point>{{10, 10}, {10, 0}}));
    EXPECT_EQ(StrokeFrame(Rotating(1, 0, 0, 0), stroke, 2), (std::vector<Point>{{10, 10}, {10, 20}}));
    // About (0, 10) the offsets (10, 0) and (20, 0) become (0, 10) and (0, 20), so the first point
    // moves too.
    EXPECT_EQ(StrokeFrame(Rotating(1, 1, 0, 10), stroke, 2), (std::vector<Point>{{0, 20}, {0, 30}}));
    EXPECT_EQ(StrokeFrame(Rotating(0, 0, 0, 0), stroke, 0), stroke);
}

TEST(AnimatedStroke, MovesByItsFirstPointAndPulses) {
    // Frame 1 of 8 from (10, 10) towards (70, 35): 10 + 60/7 = 18, 10 + 25/7 = 13.
    EXPECT_EQ(StrokeFrame(Moving(0, 70, 35), {{10, 10}, {20, 10}}, 1),
              (std::vector<Point>{{18, 13}, {28, 13}}));
    // A pulse from 8/16 about the first point: 14 × 0.5 = 7, 14 × 0.92857 = 13.
    const std::vector<Point> stroke = {{10, 10}, {24, 10}};
    // With a length of 14 each factor gives a whole number: 14 × 0.6429 = 9 puts the end at 10 + 9
    // = 19.
    const std::vector<int16_t> ends = {17, 19, 21, 23, 23, 21, 19, 17};
    for (int32_t f = 0; f < 8; ++f) {
        EXPECT_EQ(StrokeFrame(Scaling(2, 8), stroke, f), (std::vector<Point>{{10, 10}, {ends[f], 10}}))
            << "frame " << f;
    }
    // An empty stroke has no first point to move by, and must give no points.
    EXPECT_TRUE(StrokeFrame(Moving(0, 70, 35), {}, 1).empty());
}


TEST(DrawAnimation, ContinuesAfterItsTargetAndSwitchesTrackingOffAgain) {
    // Strokes without points draw nothing; only the walk is looked at.
    using test::ElementList;
    ElementList alone = {Element(ElementKind::Animation)};
    // The animation is element 0, the group 1 and its members 2 and 3, so the walk must go on at
    // element 4.
    ElementList group = {Element(ElementKind::Animation), test::GroupOf(ElementKind::Group, 2),
                         Element(ElementKind::Stroke), Element(ElementKind::Stroke), Element(ElementKind::Stroke)};
    // The group announces three members but one follows.
    ElementList short_group = {Element(ElementKind::Animation), test::GroupOf(ElementKind::Group, 3),
                               Element(ElementKind::Stroke)};
    ElementList instance = {Element(ElementKind::Animation), Element(ElementKind::Instance),
                            Element(ElementKind::Stroke)};
    ElementList single = {Element(ElementKind::Animation), Element(ElementKind::Stroke),
                          Element(ElementKind::Stroke)};
    struct Case { ElementList& list; const DrawingElement* result; };
    const Case cases[] = {
        {alone, nullptr},            // no target: the walk ends
        {group, group.at(4)},        // after the group's members
        {short_group, nullptr},      // the members run past the end of the list
        {instance, instance.at(2)},
        {single, single.at(2)},
    };
    for (const Case& c : cases) {
        test::Surface surface(8, 8, 1);
        surface.header.first_element = c.list.first();
        // Tracking starts at 0 and must be 0 again after the call, also when the list ends before
        // the target is complete.
        TrackDirtyRect(surface.context) = 0;
        // Compares addresses: the result must be the very element of the list, or null at its end.
        EXPECT_EQ(DrawAnimation(surface.context, *c.list.first()), c.result);
        EXPECT_EQ(TrackDirtyRect(surface.context), 0);
    }
}

}  // namespace
}  // namespace kova
