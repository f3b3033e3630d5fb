// Whole frames whose paints are deferred: what was painted before the copy of frame 0 or before
// a masked group paints over the frame is in place by then, whatever repeats it later.
#include <gtest/gtest.h>

#include <vector>

#include "compose/frame_loop.h"
#include "compose/element_list.h"
#include "raster/pixels.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Circle;
using test::Element;
using test::ElementList;
using test::Surface;

constexpr int White = 63;

// A solid stroke of pen 1 across row y (y up) from x0 to x1.
DrawingElement Row(std::vector<Point>& points, int x0, int x1, int y, uint8_t colour) {
    points = {{static_cast<int16_t>(x0), static_cast<int16_t>(y)},
              {static_cast<int16_t>(x1), static_cast<int16_t>(y)}};
    return test::Stroke(points, colour);
}

TEST(DeferredPaints, WhatFrameZeroHeldAtTheFirstAnimationReachesEveryLaterFrame) {
    // Row A, an Animation of a dot, a chain of depth Groups of two members over row B, and row A
    // again, the same paint as the first. Frame 0 draws everything; the later frames, which
    // pass over A and have the smaller budget, end within the Groups and never reach the second
    // A. So they show A only if the first A was painted before frame 0 was copied, although the
    // same paint comes again after the copy. The depth is the first one at which only the later
    // frames meet the budget: each level adds about as many visits of B as the level below.
    constexpr int kFrames = 4;
    int depth = 1;
    for (; depth <= 40; ++depth) {
        std::vector<Point> a, b, again;
        ElementList list = {};
        list.elements.push_back(Row(a, 1, 6, 1, 9));
        DrawingElement anim = Element(ElementKind::Animation);
        anim.animation.moving = 1;
        anim.animation.target_x = 14;
        anim.animation.target_y = 8;
        list.elements.push_back(anim);
        DrawingElement dot = Circle(10, 8, 1, 3);
        dot.shape.shape_type = ShapeType::Dot;
        list.elements.push_back(dot);
        for (int i = 0; i < depth; ++i) list.elements.push_back(test::GroupOf(ElementKind::Group, 2));
        list.elements.push_back(Row(b, 1, 6, 4, 12));
        list.elements.push_back(Element(ElementKind::Style));
        list.elements.push_back(Row(again, 1, 6, 1, 9));
        list.Link();
        Surface s(16, 10, 6, kFrames, 0);
        s.header.first_element = list.first();
        RenderFrames(s.context);
        if (LastDecodeWork(test::SharedState()).frames_cut == 0) continue;
        ASSERT_EQ(LastDecodeWork(test::SharedState()).frames_cut, kFrames - 1) << "frame 0 met the budget too";
        for (int f = 0; f < kFrames; ++f) {
            for (int x = 1; x <= 6; ++x) {
                EXPECT_EQ(s.Pixel(x, 10 - 1 - 1, f), 9) << "frame " << f << " x " << x;
                EXPECT_EQ(s.Pixel(x, 10 - 1 - 4, f), 12) << "frame " << f << " x " << x;
            }
        }
        break;
    }
    EXPECT_LE(depth, 40) << "no depth cuts the later frames alone";
}

TEST(DeferredPaints, AMaskedGroupPaintsOverWhatWasDrawnBeforeIt) {
    // Row A in colour 9 along screen row 31, then a masked group whose outline is a circle of
    // radius 10 about (32, 32) and whose member is a row along the same screen row in colour 12.
    // The circle meets the row at columns 22 and 42, so the content shows from 23 to 41 over A,
    // and the outline lies over both. Repeats of A before the group, and a masked group before
    // A, change nothing of that.
    std::vector<Point> across_a, across_b, across_c, member_a, member_b;
    struct Case {
        const char* name;
        std::vector<DrawingElement> elements;
    };
    const DrawingElement masked = test::GroupOf(ElementKind::MaskedGroup, 2);
    const DrawingElement circle = Circle(32, 32, 20, 48);
    const Case cases[] = {
        {"A, group", {Row(across_a, 0, 63, 32, 9), masked, circle, Row(member_a, 0, 63, 32, 12)}},
        {"A, A, group",
         {Row(across_b, 0, 63, 32, 9), Row(across_b, 0, 63, 32, 9), masked, circle,
          Row(member_a, 0, 63, 32, 12)}},
        {"group, A, group",
         {masked, circle, Row(member_b, 0, 63, 32, 12), Row(across_c, 0, 63, 32, 9), masked,
          circle, Row(member_a, 0, 63, 32, 12)}},
    };
    // The circle's own pixels, drawn alone.
    std::vector<bool> outline(64 * 64);
    {
        ElementList alone = {circle};
        Surface s(64, 64, 6, 1, 0);
        s.header.background_colour = White;
        s.header.first_element = alone.first();
        RenderFrames(s.context);
        for (int i = 0; i < 64 * 64; ++i) outline[i] = s.Pixel(i % 64, i / 64) != White;
    }
    ASSERT_TRUE(outline[31 * 64 + 22] && outline[31 * 64 + 42]);
    for (const Case& c : cases) {
        ElementList list = {};
        list.elements = c.elements;
        list.Link();
        Surface s(64, 64, 6, 1, 0);
        s.header.background_colour = White;
        s.header.first_element = list.first();
        RenderFrames(s.context);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int expected = outline[y * 64 + x] ? 48
                                     : y != 31           ? White
                                     : x >= 23 && x <= 41 ? 12
                                                          : 9;
                ASSERT_EQ(s.Pixel(x, y), expected) << c.name << " at (" << x << ", " << y << ")";
            }
        }
    }
}

}  // namespace
}  // namespace kova
