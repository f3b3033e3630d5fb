// Animated drawings rendered frame by frame.
#include <gtest/gtest.h>

#include <vector>

#include "compose/element_list.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Element;
using test::ElementList;
using test::Stroke;
using test::Styled;

constexpr int Width = 64;
constexpr int Height = 48;
constexpr int White = 63;

DrawingElement Shape(ShapeType type, int16_t x, int16_t y, uint8_t colour) {
    DrawingElement e = Element(ElementKind::Shape);
    e.shape.shape_type = type;
    e.shape.x = x;
    e.shape.y = y;
    return Styled(e, colour);
}

DrawingElement Dot(int16_t x, int16_t y) { return Shape(ShapeType::Dot, x, y, 0); }

DrawingElement Moving(uint8_t mode, int16_t x, int16_t y) {
    DrawingElement e = Element(ElementKind::Animation);
    e.animation.moving = 1;
    e.animation.move_mode = mode;
    e.animation.target_x = x;
    e.animation.target_y = y;
    return e;
}

// A white colour surface of frame_count frames holding the list.
struct Frames : test::Surface {
    Frames(ElementList& list, int frame_count) : Surface(Width, Height, 6, frame_count) {
        header.background_colour = White;
        header.first_element = list.first();
        RenderFrames(context);
    }

    // The ink pixels of a frame in element coordinates (y up), from the top row down.
    std::vector<Point> Ink(int frame) const {
        std::vector<Point> ink;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                if (Pixel(x, y, frame) != White) {
                    ink.push_back({static_cast<int16_t>(x), static_cast<int16_t>(Height - 1 - y)});
                }
            }
        }
        return ink;
    }
};

TEST(AnimatedFrames, ATimedTargetIsAbsentOutsideItsWindow) {
    // Eight frames, start quarter 1, duration 2 quarters: frames 2 to 5. The static dot stays.
    DrawingElement timed = Element(ElementKind::Animation);
    timed.animation.timed = 1;
    timed.animation.start_quarter = 1;
    timed.animation.duration_code = 1;
    ElementList list = {Dot(5, 5), timed, Dot(20, 20)};
    Frames frames(list, 8);
    for (int f = 0; f < 8; ++f) {
        const std::vector<Point> expected =
            f >= 2 && f <= 5 ? std::vector<Point>{{20, 20}, {5, 5}} : std::vector<Point>{{5, 5}};
        EXPECT_EQ(frames.Ink(f), expected) << "frame " << f;
    }
}

TEST(AnimatedFrames, GroupMembersTravelInParallel) {
    // Towards (40, 10) in mode 0 over eight frames: each member to its own target, displaced by
    // its offset from the first member. In frame 3 the first member is at (40 × 3/7, 10 × 3/7)
    // = (17, 4), and the others keep their offsets (10, 0) and (20, 5).
    ElementList list = {Moving(0, 40, 10), test::GroupOf(ElementKind::Group, 3), Dot(0, 0), Dot(10, 0),
                        Dot(20, 5)};
    Frames frames(list, 8);
    EXPECT_EQ(frames.Ink(0), (std::vector<Point>{{20, 5}, {0, 0}, {10, 0}}));
    EXPECT_EQ(frames.Ink(3), (std::vector<Point>{{37, 9}, {17, 4}, {27, 4}}));
    EXPECT_EQ(frames.Ink(7), (std::vector<Point>{{60, 15}, {40, 10}, {50, 10}}));

    // A first member without a reference point displaces no member: both dots reach (40, 10).
    ElementList styled = {Moving(0, 40, 10), test::GroupOf(ElementKind::Group, 3),
                          Element(ElementKind::Style), Dot(0, 0), Dot(10, 0)};
    Frames together(styled, 8);
    EXPECT_EQ(together.Ink(7), (std::vector<Point>{{40, 10}}));
}

TEST(AnimatedFrames, EveryPlacedCopyOfAnAnimatedInstanceMoves) {
    // An instance of the dot at (5, 5), repeated twice across with step 10 at (20, 20): the copies
    // move towards (30, 30) and (40, 30) in mode 1, starting there.
    DrawingElement instance = Element(ElementKind::Instance);
    instance.instance.target = 0;
    instance.instance.x = 20;
    instance.instance.y = 20;
    instance.instance.repeated = 1;
    instance.instance.repeat_x = 1;
    instance.instance.step_x = 10;
    ElementList list = {Dot(5, 5), Moving(1, 30, 30), instance};
    Frames frames(list, 8);
    EXPECT_EQ(frames.Ink(0), (std::vector<Point>{{30, 30}, {40, 30}, {5, 5}}));
    EXPECT_EQ(frames.Ink(7), (std::vector<Point>{{20, 20}, {30, 20}, {5, 5}}));
}

TEST(AnimatedFrames, EveryLaterRectangleCoversWhatChangedSinceTheFrameBefore) {
    std::vector<Point> floor = {{8, 8}, {55, 8}};
    std::vector<Point> hook = {{12, 14}, {18, 14}, {18, 18}};
    std::vector<Point> tick = {{24, 30}, {28, 34}};
    std::vector<Point> ceiling = {{8, 39}, {55, 39}};
    std::vector<Point> bar = {{40, 14}, {56, 14}};

    DrawingElement turning = Moving(2, 36, 28);
    turning.animation.rotating = 1;
    DrawingElement growing = Element(ElementKind::Animation);
    growing.animation.timed = 1;
    growing.animation.start_quarter = 1;
    growing.animation.duration_code = 1;
    growing.animation.scaling = 1;
    growing.animation.scale_start = 4;
    DrawingElement circle = Shape(ShapeType::Circle, 30, 24, 12);
    circle.shape.diameter = 12;
    circle.filled = 1;
    circle.fill_colour = 3;
    DrawingElement orbit = Element(ElementKind::Animation);
    orbit.animation.rotating = 1;
    orbit.animation.pivoted = 1;
    orbit.animation.pivot_x = 32;
    orbit.animation.pivot_y = 24;
    DrawingElement ellipse = Shape(ShapeType::Ellipse, 44, 24, 0);
    ellipse.shape.width = 8;
    ellipse.shape.height = 4;
    DrawingElement pulsing = Element(ElementKind::Animation);
    pulsing.animation.rotating = 1;
    pulsing.animation.reversed = 1;
    pulsing.animation.scaling = 1;
    pulsing.animation.scale_mode = 2;
    pulsing.animation.scale_start = 8;
    DrawingElement copies = Element(ElementKind::Instance);
    copies.instance.x = 20;
    copies.instance.y = 20;
    copies.instance.scaled = 1;
    copies.instance.scale_x = 4;
    copies.instance.repeated = 1;
    copies.instance.repeat_x = 1;
    copies.instance.step_x = 10;
    DrawingElement ring = Shape(ShapeType::Circle, 48, 14, 48);
    ring.shape.diameter = 10;

    ElementList list = {Stroke(floor, 0),
                        turning, Stroke(hook, 48),
                        growing, circle,
                        orbit, ellipse,
                        Moving(0, 12, 36), test::GroupOf(ElementKind::Group, 2), Dot(20, 30), Stroke(tick, 0),
                        pulsing, copies,
                        test::GroupOf(ElementKind::MaskedGroup, 2), ring, Stroke(bar, 12),
                        Stroke(ceiling, 0)};
    const int count = 24;
    Frames frames(list, count);

    const DirtyRect whole = {0, 0, Width - 1, Height - 1};
    EXPECT_EQ(frames.slots[0].dirty, whole);
    for (int i = 1; i < count; ++i) {
        const DirtyRect& r = frames.slots[i].dirty;
        // Everything animated stays clear of the surface's edges.
        EXPECT_GT(r.left, 0);
        EXPECT_GT(r.top, 0);
        EXPECT_LT(r.right, Width - 1);
        EXPECT_LT(r.bottom, Height - 1);
        int changed = 0;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                if (frames.Pixel(x, y, i) == frames.Pixel(x, y, i - 1)) continue;
                ++changed;
                EXPECT_TRUE(x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
                    << "frame " << i << " changed (" << x << ", " << y << ") outside its rectangle";
            }
        }
        EXPECT_GT(changed, 0) << "frame " << i;
        // The static floor and the ceiling drawn after the animations are in every frame.
        EXPECT_EQ(frames.Pixel(30, Height - 1 - 8, i), 0);
        EXPECT_EQ(frames.Pixel(30, Height - 1 - 39, i), 0);
    }
}

}  // namespace
}  // namespace kova
