/*
 * Checks how a list of drawing elements is walked and styled, on hand-built lists and surfaces one
 * row high. ElementList supplies the linked elements and Surface the context and frame buffers; a
 * result is judged by the style filled in, the pointer a call returns, the bytes in the buffers
 * and the state flags. AnimationSeen and DrawEnabled carry over from call to call, so a test that
 * checks one sets it before drawing.
 */
#include "compose/draw_element.h"

#include <gtest/gtest.h>

#include <vector>

#include "element_list.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Element;
using test::ElementList;
using test::GroupOf;
using test::Surface;

// Width class 2, colour 9, line type 3 and shadow 1 differ from the plain-mode results 1, 1, 0 and
// 0, so the tests can tell which source ResolveStyle used.
DrawingElement StyledStroke() {
    DrawingElement e = Element(ElementKind::Stroke);
    e.style_present = 1;
    e.width_class = 2;
    e.colour = 9;
    e.line_type = 3;
    e.filled = 0;
    e.shadow = 1;
    e.fill_colour = 17;
    return e;
}

TEST(ResolveStyle, StyledElementsBringTheirOwnFieldsAndFillColour) {
    Surface s(8, 1, 6);
    const DrawingElement e = StyledStroke();
    ElementStyle style = {};
    style.kind = 4;
    ResolveStyle(s.context, e, style);
    EXPECT_EQ(style.kind, 4);  // left to the caller
    EXPECT_EQ(style.width_class, 2);
    EXPECT_EQ(style.colour, 9);
    EXPECT_EQ(style.line_type, 3);
    EXPECT_EQ(style.filled, 0);
    EXPECT_EQ(style.shadow, 1);
    EXPECT_EQ(style.fill_colour, 17);  // also when the element is not filled
}

TEST(ResolveStyle, PlainModeUsesTheStrokeDefaults) {
    Surface s(8, 1, 1);
    s.context.styled = 0;
    const DrawingElement e = StyledStroke();
    ElementStyle style = {};
    ResolveStyle(s.context, e, style);
    EXPECT_EQ(style.width_class, 1);
    EXPECT_EQ(style.line_type, 0);
    EXPECT_EQ(style.colour, 1);
    EXPECT_EQ(style.filled, 0);
    EXPECT_EQ(style.shadow, 0);

    // The context keeps the address of these defaults, so they must live through the call. They
    // supply width class 3 and line type 2, while the colour stays 1.
    const StrokeDefaults defaults = {{77, 88}, 3, 2};
    s.context.default_style = &defaults;
    ResolveStyle(s.context, e, style);
    EXPECT_EQ(style.width_class, 3);
    EXPECT_EQ(style.line_type, 2);
    EXPECT_EQ(style.colour, 1);
}

TEST(DrawElement, ReturnsWhereTheWalkGoesOn) {
    // 0 Style, 1 Group of 2, 2 Stroke, 3 Shape, 4 MaskedGroup of 1, 5 Stroke, 6 Instance, 7 kind 7,
    // 8 Stroke
    DrawingElement unknown = Element(ElementKind::Stroke);
    unknown.kind = static_cast<ElementKind>(7);
    ElementList list = {Element(ElementKind::Style), GroupOf(ElementKind::Group, 2), Element(ElementKind::Stroke),
                        Element(ElementKind::Shape), GroupOf(ElementKind::MaskedGroup, 1),
                        Element(ElementKind::Stroke), Element(ElementKind::Instance), unknown,
                        Element(ElementKind::Stroke)};
    Surface s(8, 1, 6);
    struct Case { size_t element, result; };
    // A group steps over its members: element 1 with two members leads to 4, and element 4 with
    // one leads to 6. Kind 7 is passed like a single element.
    const Case cases[] = {{0, 1}, {1, 4}, {2, 3}, {3, 4}, {4, 6}, {6, 7}, {7, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(DrawElement(s.context, list.at(c.element)), list.at(c.result)) << "element " << c.element;
    }
    EXPECT_EQ(DrawElement(s.context, list.at(8)), nullptr);
    EXPECT_EQ(DrawElement(s.context, nullptr), nullptr);
}

TEST(DrawElement, PlainModeDrawsNothingButStrokesAndConsumesNothing) {
    ElementList list = {GroupOf(ElementKind::Group, 2), Element(ElementKind::Stroke), Element(ElementKind::Stroke),
                        test::TimedAnimation(), Element(ElementKind::Stroke)};
    Surface s(8, 1, 1, 2, 0x00);
    s.context.styled = 0;
    AnimationSeen(s.context) = 0;
    // In plain mode a Group is one step and its members follow as ordinary elements, hence 1 and
    // not 3.
    EXPECT_EQ(DrawElement(s.context, list.at(0)), list.at(1));
    s.buffers[0] = {0x5A};
    EXPECT_EQ(DrawElement(s.context, list.at(3)), list.at(4));
    EXPECT_EQ(AnimationSeen(s.context), 0);
    EXPECT_EQ(s.buffers[1], (std::vector<uint8_t>{0x00}));
}

TEST(DrawElement, TheFirstAnimationCopiesFrameZeroAndLaterOnesSwitchDrawingOn) {
    ElementList list = {test::TimedAnimation(), Element(ElementKind::Stroke), Element(ElementKind::Stroke)};
    Surface s(8, 1, 1, 3, 0x00);
    s.buffers[0] = {0x5A};
    AnimationSeen(s.context) = 0;
    DrawEnabled(s.context) = 0;
    DrawElement(s.context, list.at(0));
    EXPECT_EQ(AnimationSeen(s.context), 1);
    EXPECT_EQ(DrawEnabled(s.context), 0);  // the copy leaves drawing as it was
    EXPECT_EQ(s.buffers[1], (std::vector<uint8_t>{0x5A}));
    EXPECT_EQ(s.buffers[2], (std::vector<uint8_t>{0x5A}));

    // Seen already: no copy, drawing on.
    s.buffers[0] = {0x0F};
    // Frame 0 now holds another byte, so a second copy would show as 0x0F in frame 1.
    DrawElement(s.context, list.at(0));
    EXPECT_EQ(DrawEnabled(s.context), 1);
    EXPECT_EQ(s.buffers[1], (std::vector<uint8_t>{0x5A}));
}

TEST(DrawGroup, CountsElementsAlongTheList) {
    // A nested Group counts as one member, and its own members are visited again by the outer
    // walk: five steps from element 1 end at element 6.
    ElementList list = {Element(ElementKind::Style), GroupOf(ElementKind::Group, 2), Element(ElementKind::Stroke),
                        Element(ElementKind::Stroke), Element(ElementKind::Style), Element(ElementKind::Shape),
                        Element(ElementKind::Stroke)};
    Surface s(8, 1, 6);
    // The walk follows the list links rather than DrawElement's results: 1, 2, 3, 4, 5, then 6.
    // Going by those results, 1 would lead to 4, 5 and 6, and five steps would run off the end.
    EXPECT_EQ(DrawGroup(s.context, list.at(1), 5), list.at(6));
    EXPECT_EQ(DrawGroup(s.context, list.at(0), 0), list.at(0));
    EXPECT_EQ(DrawGroup(s.context, list.at(0), 7), nullptr);
    // A count beyond the end of the list stops there.
    EXPECT_EQ(DrawGroup(s.context, list.at(3), 200), nullptr);
    EXPECT_EQ(DrawGroup(s.context, nullptr, 3), nullptr);
}

}  // namespace
}  // namespace kova
