#include <gtest/gtest.h>

#include <random>
#include <string>

#include "authoring/authoring.h"
#include "authoring/import/svg_import.h"

namespace kova::tool {
namespace {

// The drawing text of an SVG body in a 100 x 100 viewBox, in the 64 colours.
ImportResult Import(const std::string& body, ImportOptions options = {}) {
    options.colour_mode = "direct";
    return ImportSvgText("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>" + body + "</svg>", options);
}

// The element lines of a text (comments and the header left out).
std::vector<std::string> Elements(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        if (line.rfind("Stroke", 0) == 0 || line.rfind("Shape", 0) == 0) lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ImportMapping, UprightCirclesEllipsesAndRectanglesBecomeShapesOnTheGrid) {
    // 7-bit axes: 126 steps over 100 units. The centre (50, 50) is grid (63, 63); a diameter of
    // 40 units is 50.4 steps.
    const ImportResult circle = Import("<circle cx='50' cy='50' r='20' fill='red'/>");
    ASSERT_EQ(Elements(circle.text), std::vector<std::string>{"Shape shape_type=Circle x=63 y=63 diameter=50 filled=1 width_class=0"});
    EXPECT_TRUE(Has(circle.text, "default_fill_colour=48"));
    // y runs up: the top of the picture is grid 126. A rectangle from (10, 20) to (50, 40):
    // centre (30, 30) is grid (37.8, 88.2); its sides are 50.4 and 25.2 steps.
    EXPECT_EQ(Elements(Import("<rect x='10' y='20' width='40' height='20'/>").text),
              std::vector<std::string>{"Shape shape_type=Rectangle x=38 y=88 width=50 height=25 filled=1 width_class=0"});
    EXPECT_EQ(Elements(Import("<g transform='translate(50 50) scale(2 1)'><circle r='10'/></g>").text),
              std::vector<std::string>{"Shape shape_type=Ellipse x=63 y=63 width=50 height=25 filled=1 width_class=0"});
    // Turned, a rectangle is no Shape but its outline.
    const auto turned = Elements(Import("<rect x='30' y='30' width='40' height='20' transform='rotate(30 50 40)'/>").text);
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_TRUE(Has(turned[0], "Stroke filled=1")) << turned[0];
}

TEST(ImportMapping, CurvesBecomeBulgeArcsWhereOneFitsAndStraightRunsElsewhere) {
    // A half disc over the chord from grid (12.6, 63) to (113.4, 63): one arc bulging up the
    // picture (down the grid's y is up the screen's), a half circle: the widest level, 30; the
    // chord back is straight, 15. Drawn the other way round, the bulge is the least level.
    EXPECT_EQ(Elements(Import("<path d='M10 50 A40 40 0 0 1 90 50 Z'/>").text),
              std::vector<std::string>{"Stroke filled=1 width_class=0 points=(13, 63) (113, 63) (13, 63) has_bulges=1 bulges=30 15"});
    EXPECT_EQ(Elements(Import("<path d='M90 50 A40 40 0 0 0 10 50 Z'/>").text),
              std::vector<std::string>{"Stroke filled=1 width_class=0 points=(113, 63) (13, 63) (113, 63) has_bulges=1 bulges=0 15"});
    // A quarter circle from (60, 50) to (50, 40) through its upper right: a bulge of 0.207 to the
    // left of the way on the screen, level 15 - 0.207 / 0.5 x 15 = 8.8. (Over a chord of 71
    // steps the level's rounding would move the arc half a step, past the tolerance, and it
    // would take two arcs.)
    const auto quarter = Elements(Import("<path d='M60 50 A10 10 0 0 0 50 40' stroke='black' fill='none'/>").text);
    ASSERT_EQ(quarter.size(), 1u);
    EXPECT_TRUE(Has(quarter[0], "points=(76, 63) (63, 76) has_bulges=1 bulges=9")) << quarter[0];
    // A plus sign's corners lie on circles too, but its sides do not: it stays straight.
    const ImportResult plus = Import("<path d='M44 6V44H6V56H44V94H56V56H94V44H56V6Z'/>");
    EXPECT_FALSE(Has(plus.text, "has_bulges")) << plus.text;
    EXPECT_TRUE(Has(plus.text, "no_bulges=1")) << plus.text;
}

TEST(ImportMapping, HolesFollowTheFillRule) {
    // Two squares drawn the same way round: even-odd makes the inner one a hole, non-zero fills
    // it; drawn the other way round, non-zero makes it a hole too.
    const std::string same = "M10 10H90V90H10Z M30 30H70V70H30Z";
    const std::string reverse = "M10 10H90V90H10Z M30 30V70H70V30Z";
    struct Case {
        std::string path, rule;
        bool hole;
    };
    const Case cases[] = {{same, "evenodd", true}, {same, "nonzero", false}, {reverse, "nonzero", true},
                          {reverse, "evenodd", true}};
    for (const Case& c : cases) {
        const auto lines = Elements(Import("<path fill='blue' fill-rule='" + c.rule + "' d='" + c.path + "'/>").text);
        ASSERT_EQ(lines.size(), c.hole ? 2u : 1u) << c.path << " " << c.rule;
        if (c.hole) {
            // The hole is painted after its solid, in the background colour.
            EXPECT_TRUE(Has(lines[1], "fill_colour=63")) << lines[1];
            EXPECT_FALSE(Has(lines[0], "fill_colour=63")) << lines[0];
        }
    }
    // An island inside the hole comes after the hole: the letter O with a dot in it.
    const auto nested = Elements(Import("<path fill-rule='evenodd' d='" + same + " M45 45H55V55H45Z'/>").text);
    ASSERT_EQ(nested.size(), 3u);
    EXPECT_TRUE(Has(nested[1], "fill_colour=63"));
    EXPECT_FALSE(Has(nested[2], "fill_colour=63"));
}

TEST(ImportMapping, TranslucentPaintsTakeTheColourTheyShowOverWhatLiesBeneath) {
    // White at 30 % over red shows as (255, 76.5, 76.5): levels 3, 1, 1. At 10 % it shows as
    // (255, 25.5, 25.5), red still, and is left out.
    const auto lines = Elements(Import("<rect x='10' y='10' width='80' height='80' fill='red' transform='rotate(1 50 50)'/>"
                                       "<rect x='20' y='20' width='20' height='20' fill='white' opacity='0.3'/>"
                                       "<rect x='60' y='60' width='20' height='20' fill='white' fill-opacity='0.1'/>").text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Has(lines[1], "fill_colour=53")) << lines[1];
    // Over the white background, black at 50 % is (127.5, 127.5, 127.5), levels 2: colour 42.
    const auto grey = Elements(Import("<circle cx='50' cy='50' r='20' fill='black' opacity='0.5' stroke='blue' stroke-width='1'/>").text);
    ASSERT_EQ(grey.size(), 1u);
    EXPECT_TRUE(Has(grey[0], "filled=1 width_class=1")) << grey[0];
}

TEST(ImportMapping, WhatLiesBeneathAHoleIsDrawnAgainOverIt) {
    // A blue dot, then a red ring around it: the ring's hole is painted in the white beneath it,
    // and the dot again after it.
    const auto lines = Elements(Import("<circle cx='50' cy='50' r='5' fill='blue'/>"
                                       "<path fill='red' fill-rule='evenodd' d='M10 10H90V90H10Z M30 30H70V70H30Z'/>").text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(Has(lines[0], "Circle")) << lines[0];
    EXPECT_TRUE(Has(lines[2], "fill_colour=63")) << lines[2];
    EXPECT_EQ(lines[3], lines[0]);
}

TEST(ImportMapping, PaintersOrderColoursAndStylesAreKept) {
    const ImportResult r = Import(
        "<style>.b { fill: #0000ff } #g { fill: lime }</style>"
        "<polygon points='10,10 40,10 25,40' fill='red'/>"
        "<polygon class='b' points='50,10 80,10 65,40'/>"
        "<polygon id='g' class='b' points='10,50 40,50 25,80'/>"
        "<g style='fill:#ff0'><polygon points='50,50 80,50 65,80' fill='black'/></g>");
    const auto lines = Elements(r.text);
    ASSERT_EQ(lines.size(), 4u);
    // Four fills, one each: the lowest goes to the header and the others are written, in the
    // document's order. An id rule beats a class rule; an element's own fill beats its group's.
    EXPECT_TRUE(Has(r.text, "default_fill_colour=0")) << r.text;
    EXPECT_TRUE(Has(lines[0], "fill_colour=48")) << lines[0];
    EXPECT_TRUE(Has(lines[1], "fill_colour=3")) << lines[1];
    EXPECT_TRUE(Has(lines[2], "fill_colour=12")) << lines[2];
    EXPECT_FALSE(Has(lines[3], "fill_colour=")) << lines[3];
}

TEST(ImportMapping, StrokesTakeTheNearestPenOrBecomeFilledOutlines) {
    // Pens are 1 %, 1.67 % and 2.86 % of the shorter side: 2 units of 100 is nearest class 2.
    const auto thin = Elements(Import("<path d='M10 50 L90 50' stroke='black' stroke-width='2' fill='none'/>").text);
    ASSERT_EQ(thin.size(), 1u);
    EXPECT_TRUE(Has(thin[0], "width_class=2")) << thin[0];
    EXPECT_FALSE(Has(thin[0], "filled=1")) << thin[0];
    // Around a closed fill a thin stroke is the fill's own pen; along an open one it is drawn by
    // itself, without the closing edge.
    const auto closed = Elements(Import("<path d='M10 10 L90 10 L50 90 Z' fill='red' stroke='black' stroke-width='2'/>").text);
    ASSERT_EQ(closed.size(), 1u);
    // The only colours are the header's defaults.
    EXPECT_EQ(closed[0], "Stroke filled=1 width_class=2 points=(13, 113) (113, 113) (63, 13) (13, 113)");
    const auto open = Elements(Import("<path d='M10 10 L90 10 L50 90' fill='red' stroke='black' stroke-width='2'/>").text);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0], "Stroke filled=1 width_class=0 points=(13, 113) (113, 113) (63, 13) (13, 113)");
    EXPECT_EQ(open[1], "Stroke width_class=2 points=(13, 113) (113, 113) (63, 13)");
    const auto wide = Elements(Import("<path d='M10 50 L90 50' stroke='black' stroke-width='10' fill='none'/>").text);
    ASSERT_EQ(wide.size(), 1u);
    // A band 10 units high, from grid y 56.7 to 69.3 and from 12.6 to 113.4 across: the offset to
    // the left of the direction of travel first (down the picture, lower on the grid), then the
    // other side back.
    EXPECT_EQ(wide[0], "Stroke filled=1 width_class=0 points=(13, 57) (113, 57) (113, 69) (13, 69) (13, 57)");
}

TEST(ImportMapping, GradientsBecomeTheirAverageColourAndUseDrawsACopy) {
    const ImportResult r = Import(
        "<defs><linearGradient id='a'><stop offset='0' stop-color='#f00'/><stop offset='0.5' stop-color='red'/>"
        "<stop offset='1' style='stop-color:#00f'/>"
        "</linearGradient><linearGradient id='b' xlink:href='#a'/>"
        "<symbol id='s'><rect x='0' y='0' width='10' height='10'/></symbol></defs>"
        "<rect x='10' y='10' width='80' height='30' fill='url(#b)'/>"
        "<use href='#s' x='20' y='60'/><use href='#s' x='60' y='60'/>"
        "<text x='1' y='1'>left out</text>"
        "<path d='M1 1L9 9' stroke='red' stroke-dasharray='2 1' style='marker-end:url(#m)'/>");
    const auto lines = Elements(r.text);
    ASSERT_EQ(lines.size(), 3u);
    // Red, red and blue average to (170, 0, 85): levels 2, 0, 1.
    EXPECT_TRUE(Has(lines[0], "fill_colour=33")) << lines[0];
    // The copies stand 40 units apart: 50.4 steps. The second, only moved, is an Instance of the
    // first (element 1), placed at its own centre.
    EXPECT_TRUE(Has(lines[1], "x=32 y=44")) << lines[1];
    EXPECT_TRUE(Has(r.text, "\nInstance target=1 x=82 y=44\n")) << r.text;
    const std::string report = [&] {
        std::string all;
        for (const std::string& line : r.report) all += line + "\n";
        return all;
    }();
    EXPECT_TRUE(Has(report, "gradients drawn in their average colour (1)")) << report;
    EXPECT_TRUE(Has(report, "<text> elements left out (1)")) << report;
    EXPECT_TRUE(Has(report, "<use> drawn as a copy of what it refers to (2)")) << report;
    EXPECT_TRUE(Has(report, "dash patterns drawn solid (1)")) << report;
    EXPECT_TRUE(Has(report, "markers left out (1)")) << report;
    // The report is in the text as comments.
    EXPECT_TRUE(Has(r.text, "# <text> elements left out (1)\n")) << r.text;
}

TEST(ImportMapping, HiddenThingsDrawNothing) {
    const auto lines = Elements(Import("<rect width='10' height='10' display='none'/>"
                                       "<g style='display:none'><rect width='10' height='10'/></g>"
                                       "<rect width='10' height='10' visibility='hidden'/>"
                                       "<rect width='10' height='10' fill='none'/>"
                                       "<circle cx='50' cy='50' r='10'/>").text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Has(lines[0], "Circle"));
}

TEST(ImportFitting, ADrawingTooLargeIsSimplifiedUntilItFitsAndCompilesToItsBytes) {
    std::mt19937 random(7);
    std::string body;
    for (int i = 0; i < 400; ++i) {
        std::uniform_real_distribution<double> at(5, 95);
        std::string points;
        for (int k = 0; k < 12; ++k) points += std::to_string(at(random)) + "," + std::to_string(at(random)) + " ";
        body += "<polygon fill='#" + std::string(i % 2 ? "f00" : "00f") + "' points='" + points + "'/>";
    }
    for (int limit : {1024, 300, 40}) {
        ImportOptions options;
        options.max_bytes = limit;
        const ImportResult r = Import(body, options);
        EXPECT_LE(r.bytes.size(), std::size_t(limit));
        EXPECT_GT(r.simplification_steps + r.dropped, 0);
        EXPECT_EQ(CompileText(r.text), r.bytes);
        EXPECT_TRUE(Has(r.text, "to fit " + std::to_string(limit) + " bytes")) << r.text.substr(0, 400);
    }
    // A small picture is not simplified.
    const ImportResult small = Import("<circle cx='50' cy='50' r='20'/>");
    EXPECT_EQ(small.simplification_steps, 0);
    EXPECT_EQ(small.dropped, 0);
}

TEST(ImportFitting, ThePictureIsFittedToTheNearestAspect) {
    const auto text = [](const std::string& box) {
        return ImportSvgText("<svg xmlns='http://www.w3.org/2000/svg' viewBox='" + box + "'><circle cx='1' cy='1' r='1'/></svg>", {}).text;
    };
    EXPECT_TRUE(Has(text("0 0 100 100"), "portrait=0 aspect_code=0"));
    EXPECT_TRUE(Has(text("0 0 160 120"), "portrait=0 aspect_code=1"));
    EXPECT_TRUE(Has(text("0 0 170 100"), "portrait=0 aspect_code=2"));
    EXPECT_TRUE(Has(text("0 0 90 160"), "portrait=1 aspect_code=2"));
    EXPECT_TRUE(Has(text("0 0 75 100"), "portrait=1 aspect_code=1"));
}

}  // namespace
}  // namespace kova::tool
