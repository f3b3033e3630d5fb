#include "layout/fitting.h"

#include <gtest/gtest.h>

#include <vector>

namespace kova {
namespace {

TEST(FitTarget, ShrinksOneSideToTheAspectRatio) {
    struct Case { int code; TargetSize requested, fitted; };
    const Case cases[] = {
        {1, {320, 240}, {320, 240}},  // 4 x 240 = 3 x 320: P = 4 x 240 / 3, unchanged
        {1, {160, 160}, {160, 120}},  // 640 > 480: Q = 3 x 160 / 4
        {1, {240, 320}, {240, 180}},  // a landscape drawing on a portrait screen
        {6, {240, 320}, {180, 320}},  // 2880 is not above 3840: P = 9 x 320 / 16
        {0, {320, 240}, {240, 240}},
        {4, {100, 130}, {100, 100}},
        {3, {320, 240}, {320, 240}},
        {7, {33, 999}, {33, 999}},
        {2, {320, 240}, {320, 180}},  // 3840 > 2880: Q = 9 x 320 / 16
        {2, {100, 50}, {88, 50}},     // 800 is not above 900: P = 16 x 50 / 9 = 88.9, dropped
        {5, {240, 240}, {180, 240}},  // 720 is not above 960: P = 3 x 240 / 4
        {5, {100, 200}, {100, 133}},  // 600 > 400: Q = 4 x 100 / 3 = 133.3, dropped
        {6, {320, 240}, {135, 240}},  // 2160 is not above 3840: P = 9 x 240 / 16
        {1, {65535, 65535}, {65535, 49151}},
    };
    for (const Case& c : cases) {
        const TargetSize fitted = FitTarget(c.code, c.requested);
        EXPECT_EQ(fitted.width, c.fitted.width) << "code " << c.code << " " << c.requested.width;
        EXPECT_EQ(fitted.height, c.fitted.height) << "code " << c.code << " " << c.requested.width;
    }
}

TEST(FittingCode, IsPortraitTimesFourPlusAspect) {
    DrawingHeader header{};
    header.portrait = 1;
    header.aspect_code = 2;
    EXPECT_EQ(FittingCode(header), 6);
}

// A list of elements of the given kinds and width classes.
struct ElementList {
    std::vector<DrawingElement> elements;
    ElementList(std::initializer_list<std::pair<ElementKind, int>> items) {
        for (const auto& [kind, width_class] : items) {
            DrawingElement e{};
            e.kind = kind;
            e.width_class = static_cast<uint8_t>(width_class);
            elements.push_back(e);
        }
        for (std::size_t i = 0; i + 1 < elements.size(); ++i) elements[i].next = &elements[i + 1];
    }
    DrawingElement* first() { return elements.empty() ? nullptr : &elements[0]; }
};

DrawingLayout Lay(ElementList& list, bool styled, TargetSize size, int aspect_code = 3) {
    DrawingHeader header{};
    header.styled = styled;
    header.aspect_code = static_cast<uint8_t>(aspect_code);
    header.first_element = list.first();
    return LayOut(header, size);
}

struct Expected { int width, height, margin_x, margin_y, usable_width, usable_height, x, y; };

void ExpectLayout(const DrawingLayout& l, const Expected& e) {
    EXPECT_EQ(l.fitted.width, e.width);
    EXPECT_EQ(l.fitted.height, e.height);
    EXPECT_EQ(l.margin_x, e.margin_x);
    EXPECT_EQ(l.margin_y, e.margin_y);
    EXPECT_EQ(l.usable_width, e.usable_width);
    EXPECT_EQ(l.usable_height, e.usable_height);
    EXPECT_EQ(l.x_offset, e.x);
    EXPECT_EQ(l.y_offset, e.y);
}

TEST(LayOut, StyledMarginFollowsTheWidestLineClass) {
    using K = ElementKind;
    // Widest class 3 on 320 x 240: m = RoundHalfAway(240 / 35 = 6.857) = 7, margins 6.
    ElementList widest3{{K::Stroke, 1}, {K::Shape, 3}, {K::Stroke, 2}};
    ExpectLayout(Lay(widest3, true, {320, 240}), {320, 240, 6, 6, 314, 234, 3, 3});
    // Widest class 1 with the smaller side 120: 120 / 127 rounds to 1, no margin.
    ElementList widest1{{K::Stroke, 1}};
    ExpectLayout(Lay(widest1, true, {160, 120}), {160, 120, 0, 0, 160, 120, 0, 0});
    // Smaller side 240: 240 / 127 = 1.89 rounds to 2, margins 1, split as 0 across and 1 up.
    ExpectLayout(Lay(widest1, true, {320, 240}), {320, 240, 1, 1, 319, 239, 0, 1});
    // Widest class 2: 240 / 60 = 4, margins 3, split as 1 across and 2 up.
    ElementList widest2{{K::Shape, 2}};
    ExpectLayout(Lay(widest2, true, {320, 240}), {320, 240, 3, 3, 317, 237, 1, 2});
    // A basis below 1 counts as 1: 10 / 127 rounds to 0.
    ExpectLayout(Lay(widest1, true, {10, 10}), {10, 10, 0, 0, 10, 10, 0, 0});
}

TEST(LayOut, StyleElementsDoNotCountForTheMargin) {
    using K = ElementKind;
    ElementList styles{{K::Style, 3}, {K::Style, 3}};
    ExpectLayout(Lay(styles, true, {320, 240}), {320, 240, 0, 0, 320, 240, 0, 0});
    ElementList none{};
    ExpectLayout(Lay(none, true, {320, 240}), {320, 240, 0, 0, 320, 240, 0, 0});
    ElementList with_style{{K::Style, 3}, {K::Group, 0}, {K::Stroke, 1}};
    ExpectLayout(Lay(with_style, true, {320, 240}), {320, 240, 1, 1, 319, 239, 0, 1});
}

TEST(LayOut, PlainMarginIsATenthOfEachSide) {
    ElementList list{{ElementKind::Stroke, 3}};
    ExpectLayout(Lay(list, false, {320, 240}), {320, 240, 32, 24, 288, 216, 16, 12});
    // 99 / 10 = 9 across (offset 4), 57 / 10 = 5 up (offset 3).
    ExpectLayout(Lay(list, false, {99, 57}), {99, 57, 9, 5, 90, 52, 4, 3});
}

TEST(LayOut, MarginsUseTheFittedSize) {
    // 160 x 160 fits a 4:3 drawing as 160 x 120; class 3 then gives 120 / 35 = 3.43, so m = 3.
    ElementList list{{ElementKind::Stroke, 3}};
    ExpectLayout(Lay(list, true, {160, 160}, 1), {160, 120, 2, 2, 158, 118, 1, 1});
    ExpectLayout(Lay(list, false, {160, 160}, 1), {160, 120, 16, 12, 144, 108, 8, 6});
}

}  // namespace
}  // namespace kova
