/*
 * Checks what RenderFrames puts into the frames before and around the elements, and how
 * UnionDirtyRects widens the rectangles. A test builds a Surface, sets its header, context or
 * options by hand, renders, and reads the buffers, slots and context back. Most of the lists hold
 * bare elements without points or a style block, so the bytes show clearing and copying rather
 * than drawing. The header points into the ElementList, which therefore has to live until
 * rendering is done.
 */
#include "compose/frame_loop.h"

#include <gtest/gtest.h>

#include <vector>

#include "compose/draw_element.h"
#include "raster/element_drawer.h"
#include "element_list.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Element;
using test::ElementList;
using test::Surface;

// Every byte of every frame.
bool AllFramesAre(const Surface& s, const std::vector<uint8_t>& pattern) {
    // The pattern restarts with each buffer and runs on across rows, so a row has to hold a whole
    // number of patterns. It must not be empty, because its size is the divisor.
    for (const auto& buffer : s.buffers) {
        for (size_t i = 0; i < buffer.size(); ++i) {
            if (buffer[i] != pattern[i % pattern.size()]) return false;
        }
    }
    return true;
}

TEST(RenderFrames, SixBitFramesStartAsTheBackground) {
    struct Case { uint8_t background; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {21, {0x55}},                 // 010101 010101 ...
        {48, {0xC3, 0x0C, 0x30}},     // 110000 110000 110000 110000
        {63, {0xFF}},
        {0, {0x00}},
    };
    for (const Case& c : cases) {
        // The buffers start as 0xA7, which matches none of the expected bytes, so one left
        // uncleared fails. A row of 16 pixels takes 12 bytes, four repeats of the 3-byte pattern
        // that holds four pixels.
        Surface s(16, 3, 6, 2, 0xA7);
        s.header.background_colour = c.background;
        EXPECT_EQ(RenderFrames(s.context), 0);
        EXPECT_EQ(s.context.background, c.background);
        EXPECT_TRUE(AllFramesAre(s, c.bytes)) << "background " << int{c.background};
    }
}

TEST(RenderFrames, TwoBitFramesStartWhiteWhateverTheBackground) {
    for (uint8_t background : {uint8_t{0}, uint8_t{21}}) {
        // Starting from 0x00 proves that the white is written, even for background 0.
        Surface s(16, 3, 2, 2, 0x00);
        s.header.background_colour = background;
        RenderFrames(s.context);
        EXPECT_TRUE(AllFramesAre(s, {0xFF})) << int{background};
    }
}

TEST(RenderFrames, OneBitFramesAreClearedOnlyForABlackBackground) {
    // The header is left as Surface sets it up, with background 0.
    Surface black(16, 3, 1, 2, 0xA7);
    RenderFrames(black.context);
    EXPECT_TRUE(AllFramesAre(black, {0x00}));

    // Any other background leaves the buffers as the caller supplied them.
    Surface other(16, 3, 1, 2, 0xA7);
    other.header.background_colour = 5;
    RenderFrames(other.context);
    EXPECT_TRUE(AllFramesAre(other, {0xA7}));
}

TEST(RenderFrames, PlainModeClearsTheFramesAndLeavesTheInkAlone) {
    Surface s(16, 3, 1, 2, 0xA7);
    s.context.styled = 0;
    // Unlike in the styled one-bit case above, a non-zero background does not keep the caller's
    // bytes: plain mode ignores it and clears to 0.
    s.header.background_colour = 21;
    s.context.mono_ink = 7;
    RenderFrames(s.context);
    EXPECT_EQ(s.context.background, 0);
    EXPECT_EQ(s.context.mono_ink, 7);
    EXPECT_TRUE(AllFramesAre(s, {0x00}));
}

TEST(RenderFrames, MonoInkComesFromThePaletteOfASingleColourDrawingWhenColourIsRequested) {
    struct Case { uint8_t colour_mode; int request; uint8_t has_palette; int ink; };
    const Case cases[] = {
        {0, 5, 1, 12}, {0, 4, 1, 12},
        {0, 1, 1, 0},   // no colour requested
        {0, 5, 0, 0},   // no palette
        {1, 5, 1, 0},   // not a single-colour drawing
        {3, 5, 1, 0},
    };
    for (const Case& c : cases) {
        Surface s(8, 1, 1);
        s.header.colour_mode = c.colour_mode;
        s.header.has_palette = c.has_palette;
        s.header.palette[0] = 12;
        s.options.colour_request = c.request;
        // Neither 0 nor 12, so the cases expecting 0 show that the ink is reset when the palette
        // does not apply, not merely left alone.
        s.context.mono_ink = 99;
        RenderFrames(s.context);
        EXPECT_EQ(s.context.mono_ink, c.ink) << int{c.colour_mode} << " " << c.request << " " << int{c.has_palette};
    }
}

TEST(RenderFrames, WithoutAnimationEveryFrameIsDrawnInFullAndCoversTheSurface) {
    for (int frames : {1, 3}) {
        ElementList list = {Element(ElementKind::Style), Element(ElementKind::Stroke), Element(ElementKind::Shape)};
        Surface s(24, 10, 6, frames);
        s.header.first_element = list.first();
        s.context.shadow_pass = 1;
        RenderFrames(s.context);
        // The counter ends one past the last frame index, and the shadow pass requested above is
        // switched off again.
        EXPECT_EQ(s.context.current_frame, frames);
        EXPECT_EQ(s.context.shadow_pass, 0);
        EXPECT_EQ(AnimationSeen(s.context), 0);
        EXPECT_EQ(DrawEnabled(s.context), 1);
        for (const FrameSlot& slot : s.slots) EXPECT_EQ(slot.dirty, (DirtyRect{0, 0, 23, 9}));
    }
}

TEST(RenderFrames, TheFirstAnimationFreezesFrameZeroIntoEveryLaterFrame) {
    // At one bit per pixel over a non-black background the caller's bytes stand, so frame 0's
    // content is what this test wrote into it before rendering.
    ElementList list = {Element(ElementKind::Stroke), test::TimedAnimation(), Element(ElementKind::Stroke),
                        Element(ElementKind::Stroke)};
    Surface s(16, 4, 1, 3, 0x00);
    s.header.background_colour = 5;
    s.header.first_element = list.first();
    // 16 by 4 pixels at one bit are 8 bytes, here 0x11, 0x22 up to 0x88. The later frames get
    // other fillings, so they can equal frame 0 only if it was copied over them.
    for (size_t i = 0; i < s.buffers[0].size(); ++i) s.buffers[0][i] = static_cast<uint8_t>(0x11 * (i + 1));
    s.buffers[1].assign(s.buffers[1].size(), 0xEE);
    s.buffers[2].assign(s.buffers[2].size(), 0xDD);
    RenderFrames(s.context);
    EXPECT_EQ(s.buffers[1], s.buffers[0]);
    EXPECT_EQ(s.buffers[2], s.buffers[0]);
    EXPECT_EQ(s.buffers[0][7], 0x88);
    EXPECT_EQ(AnimationSeen(s.context), 1);
    EXPECT_EQ(DrawEnabled(s.context), 1);  // switched back on at the Animation of the last frame
    // Nothing was tracked: every frame covers the whole surface.
    for (const FrameSlot& slot : s.slots) EXPECT_EQ(slot.dirty, (DirtyRect{0, 0, 15, 3}));
}

TEST(RenderFrames, AnAnimationInsideAGroupFreezesFrameZeroToo) {
    ElementList list = {test::GroupOf(ElementKind::Group, 2), test::TimedAnimation(), Element(ElementKind::Stroke)};
    Surface s(8, 2, 1, 2, 0x00);
    s.header.background_colour = 5;
    s.header.first_element = list.first();
    // 8 by 2 pixels at one bit make two bytes; frame 1 starts as zeros, so finding these bytes
    // there proves the copy.
    s.buffers[0] = {0x12, 0x34};
    RenderFrames(s.context);
    EXPECT_EQ(s.buffers[1], (std::vector<uint8_t>{0x12, 0x34}));
}

TEST(RenderFrames, PlainModeDispatchesNoAnimation) {
    ElementList list = {test::TimedAnimation(), Element(ElementKind::Stroke)};
    Surface s(8, 2, 1, 2, 0x00);
    s.context.styled = 0;
    s.header.first_element = list.first();
    RenderFrames(s.context);
    EXPECT_EQ(AnimationSeen(s.context), 0);
}

TEST(RenderFrames, InstallsTheDispatcherForDottedLines) {
    ElementList list = {test::GroupOf(ElementKind::Group, 1), Element(ElementKind::Style), Element(ElementKind::Style)};
    Surface s(8, 1, 1);
    // Removes whatever drawer the state holds, so the call below can work only through the one
    // that RenderFrames installs.
    SetElementDrawer(*s.context.state, nullptr);
    RenderFrames(s.context);
    // The dispatcher's answer for a Group: the element after its member.
    EXPECT_EQ(DrawThroughDispatcher(s.context, list.at(0)), list.at(2));
}

TEST(UnionDirtyRects, EachFrameCoversItselfAndTheFrameBefore) {
    Surface s(320, 240, 1, 4);
    s.slots[0].dirty = {5, 25, 50, 35};
    s.slots[1].dirty = {10, 20, 30, 40};
    s.slots[2].dirty = {-3, 0, 400, 10};      // clamped to the surface
    s.slots[3].dirty = {320, 240, 0, 0};      // inverted: nothing painted
    UnionDirtyRects(s.context);
    EXPECT_EQ(s.slots[0].dirty, (DirtyRect{5, 25, 50, 35}));
    // Minimum of the left and top edges, maximum of the right and bottom: min(10, 5), min(20, 25),
    // max(30, 50), max(40, 35).
    EXPECT_EQ(s.slots[1].dirty, (DirtyRect{5, 20, 50, 40}));
    // With frame 1 as it stood before the pass: (min(-3, 10), min(0, 20), max(400, 30), max(10, 40)).
    EXPECT_EQ(s.slots[2].dirty, (DirtyRect{0, 0, 319, 40}));
    // An inverted rectangle united with a valid one gives the valid one (clamped).
    EXPECT_EQ(s.slots[3].dirty, (DirtyRect{0, 0, 319, 10}));
}

TEST(UnionDirtyRects, ClampsBottomToTheLastRow) {
    Surface s(16, 8, 1, 2);
    s.slots[0].dirty = {2, 2, 3, 3};
    s.slots[1].dirty = {4, -7, 5, 30};
    UnionDirtyRects(s.context);
    // The union is (2, -7, 5, 30) on 8 rows, so top goes to 0 and bottom to 7, while left and
    // right already fit.
    EXPECT_EQ(s.slots[1].dirty, (DirtyRect{2, 0, 5, 7}));
}

}  // namespace
}  // namespace kova
