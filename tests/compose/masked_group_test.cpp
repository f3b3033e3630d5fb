
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "compose/draw_element.h"
#include "compose/element_list.h"
#include "compose/renderers.h"
#include "raster/pixels.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Circle;
using test::Element;
using test::ElementList;
using test::Stroke;
using test::Styled;

constexpr int Size = 64;
constexpr int White = 63;

// A white colour surface of two frames, 64 × 64 unless told, drawing frame 1.
struct Canvas : test::Surface {
    explicit Canvas(int stride = Size, int height = Size) : Surface(stride, height, 6, 2, 0xFF) {
        context.current_frame = 1;
        DrawEnabled(test::SharedContext()) = 1;
    }
};

// The pixels frame 1 gets from one element drawn on its own.
std::vector<int> Alone(const DrawingElement& element) {
    Canvas canvas;
    DrawingElement e = element;
    e.next = nullptr;
    DrawElement(canvas.context, &e);
    std::vector<int> pixels;
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) pixels.push_back(canvas.Pixel(x, y, 1));
    }
    return pixels;
}

TEST(DrawMaskedGroup, ShowsTheMembersInsideTheOutlineInTheFirstMembersColour) {
    // A circle of radius 10 about (32, 32), screen row 31, crossed by a horizontal stroke in
    // colour 12 along that row and a vertical one in colour 3 along column 32. The circle's
    // outline meets the row at columns 22 and 42 and the column at rows 21 and 41, so the
    // strokes show from 23 to 41 across and from 22 to 40 down, all in colour 12, and the outline
    // in colour 48 lies over them.
    std::vector<Point> across = {{0, 32}, {63, 32}};
    std::vector<Point> down = {{32, 0}, {32, 63}};
    ElementList list = {test::GroupOf(ElementKind::MaskedGroup, 3), Circle(32, 32, 20, 48),
                        Stroke(across, 12), Stroke(down, 3), Element(ElementKind::Stroke)};
    const std::vector<int> outline = Alone(*list.at(1));
    Canvas canvas;
    FrameSlot* const frames = canvas.context.frames;

    EXPECT_EQ(DrawMaskedGroup(canvas.context, list.at(1), 3), list.at(4));

    EXPECT_EQ(canvas.context.frames, frames);
    EXPECT_EQ(canvas.context.bits_per_pixel, 6);
    EXPECT_EQ(canvas.context.current_frame, 1);
    EXPECT_EQ(canvas.context.frame_count, 2);
    EXPECT_EQ(outline[31 * Size + 22], 48);
    EXPECT_EQ(outline[31 * Size + 42], 48);
    EXPECT_EQ(outline[21 * Size + 32], 48);
    EXPECT_EQ(outline[41 * Size + 32], 48);
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            const bool inside = (y == 31 && x >= 23 && x <= 41) || (x == 32 && y >= 22 && y <= 40);
            const int expected = outline[y * Size + x] != White ? outline[y * Size + x] : inside ? 12 : White;
            ASSERT_EQ(canvas.Pixel(x, y, 1), expected) << "(" << x << ", " << y << ")";
            ASSERT_EQ(canvas.Pixel(x, y, 0), White);
        }
    }
}

TEST(DrawMaskedGroup, AnOutlineThatDoesNotCloseShowsOnlyItself) {
    // Three sides of a square: the flood from the bottom-left corner enters by the open side.
    std::vector<Point> cup = {{10, 50}, {50, 50}, {50, 10}, {10, 10}};
    std::vector<Point> across = {{0, 30}, {63, 30}};
    ElementList list = {test::GroupOf(ElementKind::MaskedGroup, 2), Stroke(cup, 0),
                        Stroke(across, 12)};
    const std::vector<int> outline = Alone(*list.at(1));
    Canvas canvas;
    EXPECT_EQ(DrawMaskedGroup(canvas.context, list.at(1), 2), nullptr);  // the list ends there
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) ASSERT_EQ(canvas.Pixel(x, y, 1), outline[y * Size + x]);
    }
}

TEST(DrawMaskedGroup, StylesBeforeTheOutlineAreCountedAndPassedOver) {
    // Count 3: a Style, the outline and one member, whose colour paints the clipped content.
    std::vector<Point> across = {{0, 32}, {63, 32}};
    ElementList list = {test::GroupOf(ElementKind::MaskedGroup, 3), Element(ElementKind::Style),
                        Circle(32, 32, 20, 48), Stroke(across, 5), Element(ElementKind::Stroke)};
    Canvas canvas;
    EXPECT_EQ(DrawMaskedGroup(canvas.context, list.at(1), 3), list.at(4));
    EXPECT_EQ(canvas.Pixel(32, 31, 1), 5);
    EXPECT_EQ(canvas.Pixel(10, 31, 1), White);

    // A Style right after the outline has no style block of its own: its colours do not count,
    // and the clipped content is painted in colour 0.
    DrawingElement style = Element(ElementKind::Style);
    style.style.colour = 5;
    ElementList after = {test::GroupOf(ElementKind::MaskedGroup, 3), Circle(32, 32, 20, 48), style,
                         Stroke(across, 12)};
    Canvas black;
    DrawMaskedGroup(black.context, after.at(1), 3);
    EXPECT_EQ(black.Pixel(32, 31, 1), 0);

    // Only Styles after the group: no outline, nothing drawn, the walk ends.
    ElementList styles = {test::GroupOf(ElementKind::MaskedGroup, 2), Element(ElementKind::Style)};
    EXPECT_EQ(DrawMaskedGroup(canvas.context, styles.at(1), 2), nullptr);
    EXPECT_EQ(DrawMaskedGroup(canvas.context, nullptr, 2), nullptr);
}

// A later frame passes over the static part of the list with drawing off: a masked group met
// there paints nothing, whatever its masks held from before, unless an Animation element in its
// walk turns drawing on, when it draws as with fresh masks. Each case is drawn after the same
// group left its masks full, and compared with the straightforward paths, which clear the masks
// at every visit.
TEST(DrawMaskedGroup, MetWhileDrawingIsOffItPaintsOnlyWhatAnAnimationInItTurnsOn) {
    std::vector<Point> across = {{0, 32}, {63, 32}};
    ElementList plain = {test::GroupOf(ElementKind::MaskedGroup, 2), Circle(32, 32, 20, 48),
                         Stroke(across, 12), Element(ElementKind::Stroke)};
    // The Animation is the outline: it turns drawing on and draws the circle after it, which with
    // the stroke is the content as well.
    ElementList animated = {test::GroupOf(ElementKind::MaskedGroup, 3), Element(ElementKind::Animation),
                            Circle(32, 32, 20, 48), Stroke(across, 12), Element(ElementKind::Stroke)};
    for (const ElementList* list : {&plain, &animated}) {
        const unsigned count = list->at(0)->group.count;
        std::vector<uint8_t> frames[2];
        for (int straightforward = 0; straightforward < 2; ++straightforward) {
            {
                Canvas full;  // leaves the state's masks full
                DrawMaskedGroup(full.context, plain.at(1), 2);
                ASSERT_EQ(full.Pixel(32, 31, 1), 12);
            }
            Canvas canvas;
            StraightforwardPaths(test::SharedContext()) = static_cast<uint8_t>(straightforward);
            AnimationSeen(canvas.context) = 1;
            DrawEnabled(canvas.context) = 0;
            EXPECT_EQ(DrawMaskedGroup(canvas.context, list->at(1), count), list->at(count + 1));
            StraightforwardPaths(test::SharedContext()) = 0;
            AnimationSeen(canvas.context) = 0;
            DrawEnabled(canvas.context) = 1;
            frames[straightforward] = canvas.buffers[1];
        }
        EXPECT_EQ(frames[0], frames[1]) << "group of " << count;
        const bool painted = std::count(frames[0].begin(), frames[0].end(), 0xFF) != static_cast<long>(frames[0].size());
        EXPECT_EQ(painted, list == &animated) << "group of " << count;
    }
}

// The masks come from the state's surface buffers, two for each masked group the drawing holds.
// Buffers sized for a drawing without masked groups hold none: the group then draws nothing and
// ends the walk, at any level of the list.
TEST(DrawMaskedGroup, WithoutItsMasksItDrawsNothingAndEndsTheWalk) {
    std::vector<Point> across = {{0, 32}, {63, 32}};
    ElementList list = {test::GroupOf(ElementKind::MaskedGroup, 2), Circle(32, 32, 20, 48),
                        Stroke(across, 12), Element(ElementKind::Stroke)};
    for (const bool with_masks : {false, true}) {
        Canvas canvas;
        test::OwnedState own;
        if (with_masks) canvas.header.first_element = list.first();
        own.Attach(canvas.context);
        DrawEnabled(canvas.context) = 1;
        EXPECT_EQ(DrawMaskedGroup(canvas.context, list.at(1), 2), with_masks ? list.at(3) : nullptr);
        EXPECT_EQ(canvas.Pixel(42, 31, 1), with_masks ? 48 : White) << with_masks;
    }

    // At the top level of the list the walk ends there: the stroke after the group is not drawn.
    std::vector<Point> after = {{0, 5}, {63, 5}};
    ElementList walk = {test::GroupOf(ElementKind::MaskedGroup, 1), Circle(32, 32, 20, 48),
                        Stroke(after, 0)};
    Canvas canvas;
    test::OwnedState own;
    own.Attach(canvas.context);
    DrawEnabled(canvas.context) = 1;
    for (const DrawingElement* e = walk.first(); e;) e = DrawElement(canvas.context, e);
    EXPECT_EQ(canvas.Pixel(10, 58, 1), White);
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// The masked group's painting within its outline's box gives the frame of the whole-surface
// flood: circles and strokes as outlines anywhere from well inside to across the edges, and
// members that reach out of them, on a surface of one 64-pixel word a row and on one whose rows
// and boxes take several words and end inside one.
TEST(DrawMaskedGroup, TheOutlinesBoxPaintsWhatTheWholeSurfacePaints) {
    std::srand(20261227);
    auto uniform = [](int lo, int hi) { return lo + std::rand() % (hi - lo + 1); };
    for (int round = 0; round < 400; ++round) {
        const int width = round % 4 == 3 ? 200 : Size;
        const int height = round % 4 == 3 ? 72 : Size;
        auto point = [&] {
            return Point{static_cast<int16_t>(uniform(-4, width + 4)), static_cast<int16_t>(uniform(-4, height + 4))};
        };
        std::vector<Point> outline_points, member_points;
        for (int n = uniform(2, 6); n > 0; --n) outline_points.push_back(point());
        for (int n = uniform(2, 6); n > 0; --n) member_points.push_back(point());
        const DrawingElement outline =
            round % 2 ? Circle(static_cast<int16_t>(uniform(0, width)), static_cast<int16_t>(uniform(0, height)),
                               static_cast<uint8_t>(uniform(2, width + 6)), 48)
                      : Stroke(outline_points, 48);
        DrawingElement member = Stroke(member_points, static_cast<uint8_t>(uniform(0, 62)));
        member.width_class = static_cast<uint8_t>(uniform(0, 3));
        ElementList list = {test::GroupOf(ElementKind::MaskedGroup, 2), outline, member};
        std::vector<uint8_t> frames[2];
        for (int straightforward = 0; straightforward < 2; ++straightforward) {
            Canvas canvas(width, height);
            StraightforwardPaths(test::SharedContext()) = static_cast<uint8_t>(straightforward);
            DrawMaskedGroup(canvas.context, list.at(1), 2);
            StraightforwardPaths(test::SharedContext()) = 0;
            frames[straightforward] = canvas.buffers[1];
        }
        ASSERT_EQ(frames[0], frames[1]) << "round " << round;
    }
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// The decoder keeps one pair of masks for each nesting depth and reuses it on later visits; what
// an earlier visit left in them never shows. Random nested masked groups are drawn on one thread
// with the reused masks and with masks zero-filled for every visit, and give the same frames.
TEST(DrawMaskedGroup, ReusedMasksDrawWhatFreshMasksDraw) {
    std::srand(20261228);
    auto uniform = [](int lo, int hi) { return lo + std::rand() % (hi - lo + 1); };
    auto points = [&] {
        std::vector<Point> p;
        for (int n = uniform(2, 5); n > 0; --n) {
            p.push_back({static_cast<int16_t>(uniform(-4, Size + 4)),
                         static_cast<int16_t>(uniform(-4, Size + 4))});
        }
        return p;
    };
    auto circle = [&](uint8_t colour) {
        return Circle(static_cast<int16_t>(uniform(0, Size)), static_cast<int16_t>(uniform(0, Size)),
                      static_cast<uint8_t>(uniform(8, 70)), colour);
    };
    for (int round = 0; round < 200; ++round) {
        // An outer masked group of an outline and three members, the first of them a masked
        // group of its own outline and member.
        std::vector<Point> inner_points = points(), outer_points = points();
        DrawingElement inner_member = Stroke(inner_points, static_cast<uint8_t>(uniform(0, 62)));
        inner_member.width_class = static_cast<uint8_t>(uniform(0, 3));
        DrawingElement outer_member = Stroke(outer_points, static_cast<uint8_t>(uniform(0, 62)));
        outer_member.width_class = static_cast<uint8_t>(uniform(0, 3));
        ElementList list = {test::GroupOf(ElementKind::MaskedGroup, 4),
                            circle(48), test::GroupOf(ElementKind::MaskedGroup, 2), circle(5),
                            inner_member, outer_member};
        // Masks reused from the rounds before, and fresh ones of a state sized for this drawing.
        std::vector<uint8_t> frames[2];
        for (int fresh = 0; fresh < 2; ++fresh) {
            Canvas canvas;
            test::OwnedState own;
            if (fresh) {
                canvas.header.first_element = list.first();
                own.Attach(canvas.context);
                DrawEnabled(canvas.context) = 1;
            }
            DrawMaskedGroup(canvas.context, list.at(1), 4);
            frames[fresh] = canvas.buffers[1];
        }
        ASSERT_EQ(frames[0], frames[1]) << "round " << round;
    }
}

}  // namespace
}  // namespace kova
