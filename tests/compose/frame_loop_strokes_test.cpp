#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "element_list.h"
#include "support/surface.h"

// Frames drawn with strokes.

namespace kova {
namespace {

using test::Element;
using test::ElementList;
using test::Surface;
using Cells = std::set<std::pair<int, int>>;

// A solid stroke of pen 1 (width class 0: painted in its fill colour) across row y (y-up) from
// x0 to x1.
DrawingElement Row(Point* points, int x0, int x1, int y, uint8_t colour) {
    DrawingElement e = Element(ElementKind::Stroke);
    points[0] = {static_cast<int16_t>(x0), static_cast<int16_t>(y)};
    points[1] = {static_cast<int16_t>(x1), static_cast<int16_t>(y)};
    e.stroke.point_count = 2;
    e.stroke.points = points;
    e.style_present = 1;
    e.width_class = 0;
    e.colour = colour;
    e.fill_colour = colour;
    return e;
}

// The cells of a frame holding colour, on a 6-bit surface.
Cells CellsOf(const Surface& s, int colour, int frame) {
    Cells cells;
    for (int y = 0; y < s.context.height; ++y) {
        for (int x = 0; x < s.context.stride; ++x) {
            if (s.Pixel(x, y, frame) == colour) cells.insert({x, y});
        }
    }
    return cells;
}

Cells RowCells(int x0, int x1, int y) {
    Cells cells;
    for (int x = x0; x <= x1; ++x) cells.insert({x, y});
    return cells;
}

TEST(RenderFrames, ADrawingWithoutAnimationIsDrawnIntoEveryFrame) {
    // Element row 5 of a 10-row surface is screen row 4.
    for (int frames : {1, 3}) {
        Point a[2], b[2];
        ElementList list = {Row(a, 2, 6, 5, 9), Row(b, 1, 3, 8, 12)};
        Surface s(16, 10, 6, frames);
        s.header.first_element = list.first();
        RenderFrames(s.context);
        for (int f = 0; f < frames; ++f) {
            EXPECT_EQ(CellsOf(s, 9, f), RowCells(2, 6, 4)) << "frame " << f;
            EXPECT_EQ(CellsOf(s, 12, f), RowCells(1, 3, 1)) << "frame " << f;
            EXPECT_EQ(s.slots[f].dirty, (DirtyRect{0, 0, 15, 9}));
        }
    }
}

TEST(RenderFrames, TheStaticPrefixIsCopiedAndTrailingStrokesAreDrawnInEveryFrame) {
    // static stroke, Animation, its target, trailing stroke.
    Point a[2], t[2], c[2];
    DrawingElement target = Row(t, 0, 15, 0, 40);
    ElementList list = {Row(a, 2, 6, 5, 9), test::TimedAnimation(), target, Row(c, 8, 12, 2, 12)};
    Surface s(16, 10, 6, 3);
    s.header.background_colour = 63;
    s.header.first_element = list.first();
    RenderFrames(s.context);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(CellsOf(s, 9, f), RowCells(2, 6, 4)) << "frame " << f;   // frozen by frame 0
        EXPECT_EQ(CellsOf(s, 12, f), RowCells(8, 12, 7)) << "frame " << f; // drawn by each frame
    }
}

TEST(RenderFrames, TheShadowPassLaysShadowsOfShadowCastersOnly) {
    // Pen 1: the shadow sits 2 pixels right and down of the stroke, under it, in colour 21.
    Point a[2], b[2];
    DrawingElement casting = Row(a, 2, 6, 5, 9);
    casting.shadow = 1;
    DrawingElement no_block = Row(b, 2, 6, 8, 12);
    no_block.shadow = 1;
    no_block.style_present = 0;  // the pass visits only elements whose style block says shadow
    ElementList list = {casting, no_block};
    Surface s(16, 10, 6, 1);
    s.header.background_colour = 63;
    s.header.first_element = list.first();
    s.context.shadow_pass = 1;
    RenderFrames(s.context);
    EXPECT_EQ(CellsOf(s, 21, 0), RowCells(4, 8, 6));
    EXPECT_EQ(CellsOf(s, 9, 0), RowCells(2, 6, 4));
    EXPECT_EQ(s.context.shadow_pass, 0);
}

TEST(RenderFrames, NestedGroupsStopAtTheWorkBudgetOfAFrame) {
    // Forty nested Groups of 255 members each revisit everything after them: 2^40 visits of the
    // stroke at the end, as written. The frame ends after the budget instead, with the stroke
    // drawn (its first visit comes early) and every frame drawn alike.
    Point a[2];
    ElementList list = {};
    list.elements.assign(40, test::GroupOf(ElementKind::Group, 255));
    list.elements.push_back(Row(a, 2, 6, 5, 9));
    list.Link();
    Surface s(16, 10, 6, 2);
    s.header.first_element = list.first();
    RenderFrames(s.context);
    for (int f = 0; f < 2; ++f) EXPECT_EQ(CellsOf(s, 9, f), RowCells(2, 6, 4)) << f;
}

}  // namespace
}  // namespace kova
