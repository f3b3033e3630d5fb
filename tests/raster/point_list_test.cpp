#include "raster/point_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "raster/work_budget.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Surface;
using Cells = std::set<std::pair<int, int>>;

std::vector<Point> Stamp(Point centre, int width) {
    std::vector<Point> out(512);
    out.resize(MakeBrushStamp(centre, width, out.data()));
    return out;
}

Cells AsCells(const std::vector<Point>& points) {
    Cells cells;
    for (Point p : points) cells.insert({p.x, p.y});
    return cells;
}

// Every cell of the square x0..x1 × y0..y1 except the listed ones.
Cells SquareWithout(int x0, int x1, int y0, int y1, const Cells& cut) {
    Cells cells;
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
            if (!cut.count({x, y})) cells.insert({x, y});
        }
    }
    return cells;
}

// The cells of a frame whose stored value is not `background`.
Cells Painted(const Surface& s, int background, int frame = 0) {
    Cells cells;
    for (int y = 0; y < s.context.height; ++y) {
        for (int x = 0; x < s.context.stride; ++x) {
            if (s.Pixel(x, y, frame) != background) cells.insert({x, y});
        }
    }
    return cells;
}

TEST(MakeBrushStamp, SquarePensWithCutCorners) {
    EXPECT_EQ(AsCells(Stamp({10, 10}, 1)), (Cells{{10, 10}}));
    EXPECT_EQ(AsCells(Stamp({10, 10}, 2)), SquareWithout(10, 11, 10, 11, {}));
    EXPECT_EQ(AsCells(Stamp({10, 10}, 3)), (Cells{{9, 10}, {10, 9}, {10, 10}, {10, 11}, {11, 10}}));
    EXPECT_EQ(AsCells(Stamp({10, 10}, 4)), SquareWithout(9, 12, 9, 12, {{9, 9}, {12, 9}, {9, 12}, {12, 12}}));
    const Cells cut6 = {{8, 8},  {9, 8},  {8, 9},  {12, 8},  {13, 8},  {13, 9},
                        {8, 12}, {8, 13}, {9, 13}, {13, 12}, {12, 13}, {13, 13}};
    const std::vector<Point> six = Stamp({10, 10}, 6);
    EXPECT_EQ(AsCells(six), SquareWithout(8, 13, 8, 13, cut6));
    ASSERT_EQ(six.size(), 24u);
    // Columns left to right, rows top to bottom within a column.
    EXPECT_EQ(six[0], (Point{8, 10}));
    EXPECT_EQ(six[1], (Point{8, 11}));
    EXPECT_EQ(six[2], (Point{9, 9}));
}

TEST(MakeBrushStamp, CountsByWidth) {
    // width² up to 2, four corners fewer up to 5, twelve fewer from 6 on.
    const int expected[17] = {0, 1, 4, 5, 12, 21, 24, 37, 52, 69, 88, 109, 132, 157, 184, 213, 244};
    for (int w = 0; w <= 16; ++w) EXPECT_EQ(Stamp({100, 100}, w).size(), static_cast<size_t>(expected[w])) << w;
}

TEST(MakeBrushStamp, CoordinatesWrapAtSixteenBits) {
    EXPECT_EQ(AsCells(Stamp({32767, -32768}, 2)),
              (Cells{{32767, -32768}, {-32768, -32768}, {32767, -32767}, {-32768, -32767}}));
}

ElementStyle Style(int width_class, int colour, int fill_colour = 0, bool filled = false, bool shadow = false) {
    ElementStyle style = {};
    style.width_class = width_class;
    style.colour = colour;
    style.fill_colour = fill_colour;
    style.filled = filled;
    style.shadow = shadow;
    return style;
}

// The square (x0, y0)-(x1, y1) traced edge by edge, one point per pixel, ending where it began.
std::vector<Point> SquareOutline(int x0, int y0, int x1, int y1) {
    std::vector<Point> points;
    auto add = [&](int x, int y) { points.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)}); };
    for (int x = x0; x < x1; ++x) add(x, y0);
    for (int y = y0; y < y1; ++y) add(x1, y);
    for (int x = x1; x > x0; --x) add(x, y1);
    for (int y = y1; y > y0; --y) add(x0, y);
    add(x0, y0);
    return points;
}

TEST(DrawPointList, ClipsThePenAtTheSurfaceCorner) {
    Surface s(16, 16, 6);
    ElementStyle style = Style(2, 9);  // pen 3
    const Point p = {0, 0};
    DrawPointList(s.context, style, &p, 1);
    EXPECT_EQ(Painted(s, 0), (Cells{{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(s.Pixel(1, 0), 9);
}

TEST(DrawPointList, ShadowPassPaintsOnlyTheShadow) {
    Surface s(32, 32, 6);
    s.context.shadow_pass = 1;
    const Point p = {10, 10};
    ElementStyle plain = Style(1, 9);  // pen 2, no shadow
    DrawPointList(s.context, plain, &p, 1);
    EXPECT_TRUE(Painted(s, 0).empty());

    ElementStyle shadowed = Style(1, 9, 0, false, true);
    DrawPointList(s.context, shadowed, &p, 1);
    // Offset by twice the pen: the 2 × 2 block at (10, 10) lands at (14, 14).
    EXPECT_EQ(Painted(s, 0), SquareWithout(14, 15, 14, 15, {}));
    EXPECT_EQ(s.Pixel(14, 14), 21);
}

TEST(DrawPointList, WidthClassZeroPaintsInTheFillColourAndKeepsIt) {
    Surface s(16, 16, 6);
    s.options.line_width[0] = 5;  // class 0 stays one pixel whatever its cell says
    ElementStyle style = Style(0, 9, 5);
    const Point points[] = {{3, 3}, {4, 3}};
    DrawPointList(s.context, style, points, 2);
    EXPECT_EQ(Painted(s, 0), (Cells{{3, 3}, {4, 3}}));
    EXPECT_EQ(s.Pixel(3, 3), 5);
    EXPECT_EQ(style.colour, 5);
}

TEST(DrawPointList, FillsASquareThenPaintsItsOutline) {
    Surface s(32, 32, 6);
    s.options.line_width[1] = 1;
    ElementStyle style = Style(1, 9, 5, true);
    const std::vector<Point> outline = SquareOutline(10, 10, 20, 20);
    DrawPointList(s.context, style, outline.data(), static_cast<int>(outline.size()));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool inside = x > 10 && x < 20 && y > 10 && y < 20;
            const bool edge = !inside && x >= 10 && x <= 20 && y >= 10 && y <= 20;
            ASSERT_EQ(s.Pixel(x, y), inside ? 5 : edge ? 9 : 0) << x << ", " << y;
        }
    }
}

TEST(DrawPointList, ShadowOfAFillNearTheEdgesDoesNotWrap) {
    // Pen 1, square (12, 12)-(15, 15) on a 16 × 16 surface: shifted by 2, the outline's
    // (12..13, 12..13) corner and the inside pixel (13, 13) -> (15, 15) stay on the surface;
    // everything shifted past column 15 or row 15 is dropped rather than run into the next row.
    Surface s(16, 16, 6);
    s.context.shadow_pass = 1;
    s.options.line_width[1] = 1;
    ElementStyle style = Style(1, 9, 5, true, true);
    const std::vector<Point> outline = SquareOutline(12, 12, 15, 15);
    DrawPointList(s.context, style, outline.data(), static_cast<int>(outline.size()));
    EXPECT_EQ(Painted(s, 0), SquareWithout(14, 15, 14, 15, {}));
    EXPECT_EQ(s.Pixel(15, 15), 21);
    EXPECT_EQ(style.fill_colour, 21);  // the element keeps the shadow's fill colour
}

TEST(DrawPointList, APenOfWidthZeroPaintsOnlyTheFill) {
    Surface s(32, 32, 6);
    s.options.line_width[1] = 256;  // low byte 0
    ElementStyle style = Style(1, 9, 5, true);
    const std::vector<Point> outline = SquareOutline(10, 10, 20, 20);
    DrawPointList(s.context, style, outline.data(), static_cast<int>(outline.size()));
    EXPECT_EQ(Painted(s, 0), SquareWithout(11, 19, 11, 19, {}));
}

TEST(DrawPointList, TracksTheStampedBoxWhileTrackingIsOn) {
    Surface s(16, 16, 1);
    TrackDirtyRect(s.context) = 1;
    s.slots[0].dirty = {-1, 0, 0, 0};
    ElementStyle style = Style(2, 9);  // pen 3, clipped at the corner: (0, 0), (1, 0), (0, 1)
    const Point p = {0, 0};
    DrawPointList(s.context, style, &p, 1);
    EXPECT_EQ(s.slots[0].dirty, (DirtyRect{0, 0, 1, 1}));

    // An empty list still merges the empty box: an untouched rectangle comes out inverted.
    s.slots[0].dirty = {-1, 0, 0, 0};
    DrawPointList(s.context, style, nullptr, 0);
    EXPECT_EQ(s.slots[0].dirty, (DirtyRect{16, 16, 0, 0}));
    EXPECT_EQ(Painted(s, 0), (Cells{{0, 0}, {1, 0}, {0, 1}}));
    TrackDirtyRect(s.context) = 0;
}

TEST(DrawPointList, NothingTrackedWhileTrackingIsOff) {
    Surface s(16, 16, 1);
    s.slots[0].dirty = {-1, 0, 0, 0};
    ElementStyle style = Style(2, 9);
    const Point p = {5, 5};
    DrawPointList(s.context, style, &p, 1);
    EXPECT_EQ(s.slots[0].dirty, (DirtyRect{-1, 0, 0, 0}));
}

// A list is charged its paint, each point, and each row of each point's stamp that lies on the
// surface's rows while the stamp's columns meet the surface's, in unwrapped coordinates: lists of
// every length up to 40, of every pen, scattered round the edges and the 16-bit wrap, in the
// drawing pass and moved by twice the pen in the shadow pass.
TEST(DrawPointList, ChargesEachPointAndTheRowsOfItsStampOnTheSurface) {
    std::mt19937 random(20261222);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const int stride = 24, height = 10;
    for (int round = 0; round < 3000; ++round) {
        const int pen = round % 17;
        const bool shadow_pass = round % 3 == 0;
        std::vector<Point> points(static_cast<size_t>(uniform(0, 40)));
        for (Point& p : points) {
            const bool wrap = uniform(0, 7) == 0;
            p.x = static_cast<int16_t>(wrap ? 32767 - uniform(0, 40) : uniform(-20, stride + 20));
            p.y = static_cast<int16_t>(wrap ? uniform(-32768, -32728) : uniform(-20, height + 20));
            if (uniform(0, 7) == 0) std::swap(p.x, p.y);
        }
        const int w = std::max(pen, 1);
        const int offset = shadow_pass ? 2 * pen : 0;
        uint64_t expected = kPaintWork;
        for (Point p : points) {
            expected += kStampPointWork + (w > 1 ? kWidePenPointWork : 0);
            const int x0 = p.x + offset - (w - 1) / 2;
            const int y0 = p.y + offset - (w - 1) / 2;
            if (x0 + w - 1 < 0 || x0 >= stride) continue;
            for (int y = y0; y < y0 + w; ++y) {
                if (y >= 0 && y < height) expected += kStampRowWork + kStampWork * static_cast<uint64_t>(w);
            }
        }
        Surface s(stride, height, 6);
        s.options.line_width[1] = pen;
        s.context.shadow_pass = shadow_pass ? 1 : 0;
        ElementStyle style = Style(1, 9, 0, false, true);
        StartFrameWork(*s.context.state, false);
        DrawPointList(s.context, style, points.data(), static_cast<int>(points.size()));
        const uint64_t charged = FrameWorkCharged(*s.context.state);
        StopFrameWork(*s.context.state);
        ASSERT_EQ(charged, expected) << "round " << round << " pen " << pen << " points " << points.size();
    }
}

}  // namespace
}  // namespace kova
