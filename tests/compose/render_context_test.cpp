/*
 * Checks what SetupRenderContext works out from a drawing header, a pixel height and a bit mask of
 * requested depths. The tests build a Prepared, adjust its header or context where needed, make
 * the call, and then read the results back from the same context. Geometry comes first, then the
 * choice of depth and the frame size that follows from both, and last the shadow and animation
 * fields. Fields set on the context before the call matter too: the styled flag steers the
 * outcome, and an earlier depth can survive it.
 */
#include <gtest/gtest.h>

#include "decoder.h"
#include "element_list.h"

namespace kova {
namespace {

using test::Element;
using test::ElementList;

// A context whose only inputs are the styled flag and the header, as the caller prepares it.
struct Prepared {
    DrawingHeader header = {};
    RenderContext context = {};
    Prepared(int portrait, int aspect_code, int colour_mode = 3) {
        header.styled = 1;
        header.portrait = static_cast<uint8_t>(portrait);
        header.aspect_code = static_cast<uint8_t>(aspect_code);
        header.colour_mode = static_cast<uint8_t>(colour_mode);
        context.styled = 1;
        // The context points at the header inside this same object, so a copied Prepared would
        // still refer to the original's header.
        context.header = &header;
    }
};

TEST(SetupRenderContext, WidthAndStrideFollowTheFittingCode) {
    struct Case { int code, width, stride; };
    const Case cases[] = {
        {1, 160, 160},
        {2, 213, 216},  // 213.33
        {5, 90, 96},
        {6, 68, 72},    // 67.5 rounds away from zero
        {0, 120, 120}, {3, 120, 120}, {4, 120, 120}, {7, 120, 120},
    };
    for (const Case& c : cases) {
        // The code packs both header fields, portrait times 4 plus aspect code: 6 gives portrait 1
        // and aspect 2, so 120 * 9 / 16 = 67.5, width 68, and the stride goes up to the next
        // multiple of 8, 72.
        Prepared s(c.code / 4, c.code % 4);
        EXPECT_EQ(SetupRenderContext(s.context, 120, 5), 0);
        EXPECT_EQ(s.context.height, 120) << "code " << c.code;
        EXPECT_EQ(s.context.width, c.width) << "code " << c.code;
        EXPECT_EQ(s.context.stride, c.stride) << "code " << c.code;
    }
}

TEST(SetupRenderContext, FrameSizeAtEveryDepth) {
    // Height 32, code 1: width 43 (42.67), stride 48. Width 160, height 120 at code 1 too.
    // Modes and requests chosen so that each depth is picked: mode 0 with bit 0, mode 1 with
    // bit 1, mode 3 with bit 2.
    struct Case { int height, colour_mode, request, bits; uint32_t frame_size; };
    // Frame size is stride * height / 8 * bits, using the padded stride and not the width: 48 * 32
    // / 8 = 192 bytes for one bit, times 6 = 1152.
    const Case cases[] = {
        {32, 0, 1, 1, 192}, {32, 1, 2, 2, 384}, {32, 3, 4, 6, 1152},
        {120, 0, 1, 1, 2400}, {120, 1, 2, 2, 4800}, {120, 3, 4, 6, 14400},
    };
    for (const Case& c : cases) {
        Prepared s(0, 1, c.colour_mode);
        SetupRenderContext(s.context, c.height, c.request);
        EXPECT_EQ(s.context.stride, c.height == 32 ? 48 : 160);
        EXPECT_EQ(s.context.width, c.height == 32 ? 43 : 160);
        EXPECT_EQ(s.context.bits_per_pixel, c.bits);
        EXPECT_EQ(s.context.frame_size, c.frame_size) << "height " << c.height << " depth " << c.bits;
    }
}

TEST(SetupRenderContext, TheDrawingsColourModeOrdersTheRequestedDepths) {
    // Requests 1, 3 and 5 are the viewer's; 6 and 7 show each mode's full order.
    struct Case { int request; int bits[4]; };  // bits for colour modes 0, 1, 2, 3
    // Request bits 1, 2 and 4 stand for depths of 1, 2 and 6 bits. The rows together fix the
    // preference: mode 0 tries 1, 2, 6; mode 1 tries 2, 6, 1; modes 2 and 3 try 6, 2, 1. Request 5
    // in mode 1 lacks the 2-bit depth, so it falls to 6.
    const Case cases[] = {
        {1, {1, 1, 1, 1}},
        {3, {1, 2, 2, 2}},
        {5, {1, 6, 6, 6}},
        {6, {2, 2, 6, 6}},
        {7, {1, 2, 6, 6}},
        {2, {2, 2, 2, 2}},
        {4, {6, 6, 6, 6}},
    };
    for (const Case& c : cases) {
        for (int mode = 0; mode < 4; ++mode) {
            Prepared s(0, 0, mode);
            SetupRenderContext(s.context, 64, c.request);
            EXPECT_EQ(s.context.bits_per_pixel, c.bits[mode]) << "request " << c.request << " mode " << mode;
        }
    }
}

TEST(SetupRenderContext, ARequestWithoutDepthsKeepsTheDepthHeld) {
    Prepared s(0, 0, 3);
    s.context.bits_per_pixel = 2;
    // Request 8 has none of the three depth bits set. The frame size is still computed, from the
    // depth already held: 64 * 64 / 8 * 2 = 1024.
    SetupRenderContext(s.context, 64, 8);
    EXPECT_EQ(s.context.bits_per_pixel, 2);
    EXPECT_EQ(s.context.frame_size, 64u * 64 / 8 * 2);
}

TEST(SetupRenderContext, PlainModeIsOneBitWithoutShadowsOrAnimation) {
    ElementList list = {test::TimedAnimation()};
    Prepared s(0, 0, 3);
    s.context.styled = 0;
    s.header.styled = 0;
    s.header.has_shadow_flag = 1;
    s.header.first_element = list.first();
    // Mode 3 with request 4 gives 6 bits in a styled context, and the list and shadow flag are set
    // as well, so each expectation below shows plain mode overriding an input.
    SetupRenderContext(s.context, 64, 4);
    EXPECT_EQ(s.context.bits_per_pixel, 1);
    EXPECT_EQ(s.context.anim_flags, 0);
    EXPECT_EQ(s.context.shadow_pass, 0);
}

TEST(SetupRenderContext, ShadowPassNeedsStyledContextAndShadowFlag) {
    for (int styled = 0; styled < 2; ++styled) {
        for (int flag = 0; flag < 2; ++flag) {
            Prepared s(0, 0, 3);
            // Only the context's flag varies here; the header's styled stays 1 from the
            // constructor, so the result has to follow the context.
            s.context.styled = static_cast<uint8_t>(styled);
            s.header.has_shadow_flag = static_cast<uint8_t>(flag);
            SetupRenderContext(s.context, 64, 5);
            EXPECT_EQ(s.context.shadow_pass, styled && flag) << styled << flag;
        }
    }
}

TEST(SetupRenderContext, ReportsTheAnimationFeaturesOfTheWholeList) {
    Prepared none(0, 0);
    ElementList still = {Element(ElementKind::Stroke), Element(ElementKind::Shape)};
    none.header.first_element = still.first();
    none.context.anim_flags = 0xFF;  // cleared, not merged
    SetupRenderContext(none.context, 64, 5);
    EXPECT_EQ(none.context.anim_flags, 0);

    Prepared timed(0, 0);
    ElementList one = {Element(ElementKind::Stroke), test::TimedAnimation(), Element(ElementKind::Stroke)};
    timed.header.first_element = one.first();
    SetupRenderContext(timed.context, 64, 5);
    EXPECT_EQ(timed.context.anim_flags, AnimTimed);

    // Features of several Animation elements add up, also one nested in a Group.
    DrawingElement rotating = Element(ElementKind::Animation);
    rotating.animation.rotating = 1;
    DrawingElement moving_scaling = Element(ElementKind::Animation);
    moving_scaling.animation.moving = 1;
    moving_scaling.animation.scaling = 1;
    Prepared many(0, 0);
    // The group counts two members, the moving and scaling animation and the stroke, so those two
    // flags are found only if the search covers group members.
    ElementList list = {rotating, test::GroupOf(ElementKind::Group, 2), moving_scaling, Element(ElementKind::Stroke)};
    many.header.first_element = list.first();
    SetupRenderContext(many.context, 64, 5);
    EXPECT_EQ(many.context.anim_flags, AnimRotating | AnimMoving | AnimScaling);
}

}  // namespace
}  // namespace kova
