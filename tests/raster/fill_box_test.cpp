// The fill within an outline's own box paints exactly what the whole-surface flood paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "raster/fill.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Surface;

Point P(int x, int y) { return {static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

// Every pixel from a to b, stepping along the longer axis.
void TraceLine(Point a, Point b, std::vector<Point>& out) {
    const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    for (int i = 0; i <= steps; ++i) {
        const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
        out.push_back(P(static_cast<int>(std::lround(a.x + t * (b.x - a.x))),
                        static_cast<int>(std::lround(a.y + t * (b.y - a.y)))));
    }
}

struct Case {
    int stride, height, depth;
    std::vector<Point> points;
    int dx, dy;
};

// Paints case c on a cleared surface, by the box fill or by the whole-surface flood; colour 5 is
// nonzero at every depth, so the buffer shows exactly which pixels were painted.
std::vector<uint8_t> Paint(const Case& c, bool across_surface) {
    Surface s(c.stride, c.height, c.depth);
    ElementStyle style = {};
    style.fill_colour = 5;
    style.filled = 1;
    const int n = static_cast<int>(c.points.size());
    if (across_surface) FillOutlineAcrossSurface(s.context, style, c.points.data(), n, c.dx, c.dy);
    else FillOutline(s.context, style, c.points.data(), n, c.dx, c.dy);
    return s.buffers[0];
}

bool AnyPainted(const std::vector<uint8_t>& buffer) {
    for (uint8_t b : buffer) if (b != 0) return true;
    return false;
}

TEST(FillOutline, PaintsWhatTheWholeSurfaceFloodPaints) {
    const std::pair<int, int> sizes[] = {{8, 1}, {8, 8}, {16, 24}, {40, 32}, {320, 240}, {240, 320}};
    const int depths[] = {1, 2, 6};
    std::mt19937 random(20261222);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

    int painted = 0;
    for (int round = 0; round < 1500; ++round) {
        Case c;
        const auto [stride, height] = sizes[round % std::size(sizes)];
        c.stride = stride;
        c.height = height;
        c.depth = depths[uniform(0, 2)];
        // Small shapes like the dots of a dotted line, and large ones; anywhere from beyond the
        // top-left edge to beyond the bottom-right one.
        const int extent = uniform(0, 3) == 0 ? uniform(0, std::max(stride, height)) : uniform(0, 12);
        const int cx = uniform(-8, stride + 8);
        const int cy = uniform(-8, height + 8);
        auto near = [&] { return P(cx + uniform(-extent, extent), cy + uniform(-extent, extent)); };
        const int shape = uniform(0, 3);
        if (shape == 0) {
            for (int i = uniform(0, 12); i > 0; --i) c.points.push_back(near());
        } else if (shape == 1) {
            // A round dot: a regular polygon around the centre.
            const int sides = uniform(3, 16);
            std::vector<Point> corners;
            for (int i = 0; i < sides; ++i) {
                const double a = 6.283185307179586 * i / sides;
                corners.push_back(P(cx + static_cast<int>(std::lround(extent * std::cos(a))),
                                    cy + static_cast<int>(std::lround(extent * std::sin(a)))));
            }
            for (int i = 0; i < sides; ++i) TraceLine(corners[i], corners[(i + 1) % sides], c.points);
        } else {
            std::vector<Point> corners;
            for (int i = uniform(1, 7); i > 0; --i) corners.push_back(near());
            for (size_t i = 0; i < corners.size(); ++i) {
                TraceLine(corners[i], corners[(i + 1) % corners.size()], c.points);
            }
        }
        if (uniform(0, 1) == 0) {
            c.dx = c.dy = uniform(2, 32);  // a shadow's offset
        } else {
            c.dx = uniform(-40, 40);
            c.dy = uniform(-40, 40);
        }
        const std::vector<uint8_t> expected = Paint(c, true);
        ASSERT_EQ(Paint(c, false), expected) << "round " << round;
        painted += AnyPainted(expected);
    }
    // The cases are not all trivial: many of them paint something.
    EXPECT_GT(painted, 150);
}

TEST(FillOutline, TheBoxFillAgreesOnItsBorderCases) {
    // Squares whose grown box just fits the surface, just reaches past an edge, holds the
    // bottom-left pixel, or is the whole surface; lines that cut the surface apart, one of them
    // shutting the bottom-left pixel into its own corner; hooks that close a region against one
    // edge; a lone point; a point on the bottom-left
    // pixel; points only off the surface; no points; boxes on one, two or three edges.
    auto path = [](std::initializer_list<Point> corners) {
        std::vector<Point> out;
        for (auto p = corners.begin(); p + 1 < corners.end(); ++p) TraceLine(p[0], p[1], out);
        return out;
    };
    auto square = [&](int x0, int y0, int x1, int y1) {
        return path({P(x0, y0), P(x1, y0), P(x1, y1), P(x0, y1), P(x0, y0)});
    };
    const std::vector<Point> outlines[] = {
        square(1, 1, 14, 10), square(0, 1, 14, 10), square(1, 0, 14, 10), square(1, 1, 15, 10),
        square(1, 1, 14, 11), square(1, 5, 4, 10), square(0, 0, 15, 11), square(-3, -3, 18, 14),
        path({P(0, 5), P(15, 5)}), path({P(9, 0), P(9, 11)}), path({P(0, 9), P(2, 9), P(2, 11)}),
        path({P(0, 3), P(5, 3), P(5, 8), P(0, 8)}), path({P(3, 0), P(3, 4), P(8, 4), P(8, 0)}),
        path({P(15, 2), P(11, 2), P(11, 6), P(15, 6)}), path({P(4, 11), P(4, 8), P(9, 8), P(9, 11)}),
        {P(7, 6)}, {P(0, 11)}, {P(-1, 4), P(16, 4), P(3, 12)}, {},
        // Boxes on one or two edges that leave the rest of the surface in one piece, and boxes
        // that span every column or every row yet leave one strip or none beside them.
        square(0, 2, 6, 8), square(0, 0, 6, 8), square(5, 0, 15, 7), square(6, 3, 15, 11),
        square(3, 4, 15, 8), square(2, 0, 9, 11), square(0, 0, 15, 6), square(0, 4, 15, 11),
        square(0, 0, 7, 11), square(5, 0, 15, 11), square(0, 3, 6, 11),
        path({P(0, 2), P(6, 2), P(6, 9), P(0, 9)}), path({P(15, 1), P(15, 10), P(3, 10), P(3, 4)}),
        path({P(0, 0), P(15, 11)}), path({P(15, 0), P(0, 11)}),
    };
    int index = 0;
    for (const std::vector<Point>& points : outlines) {
        for (auto [dx, dy] : {std::pair{0, 0}, std::pair{3, 3}, std::pair{-2, 5}}) {
            const Case c = {16, 12, 6, points, dx, dy};
            EXPECT_EQ(Paint(c, false), Paint(c, true)) << "outline " << index << " shifted " << dx << ", " << dy;
        }
        ++index;
    }
}

TEST(FillOutline, EveryPointOfASmallClosedOutlineCounts) {
    // Small rings and a diamond, closed only when every point is marked; counts that leave a
    // partial last group of four. In every rotation of the points each one falls in turn in that
    // last group, and the fill must still keep the inside from the flood.
    auto square = [](int x0, int y0, int x1, int y1) {
        std::vector<Point> out;
        const Point corners[] = {P(x0, y0), P(x1, y0), P(x1, y1), P(x0, y1), P(x0, y0)};
        for (int i = 0; i < 4; ++i) TraceLine(corners[i], corners[i + 1], out);
        return out;
    };
    const std::vector<Point> outlines[] = {
        square(2, 2, 4, 4), square(2, 2, 5, 4), square(3, 2, 5, 6), square(2, 2, 7, 6),
        square(2, 2, 7, 7), square(2, 2, 8, 7),
        {P(4, 1), P(5, 2), P(6, 3), P(5, 4), P(4, 5), P(3, 4), P(2, 3), P(3, 2), P(4, 1)},
    };
    int index = 0;
    for (const std::vector<Point>& points : outlines) {
        for (size_t r = 0; r < points.size(); ++r) {
            Case c = {16, 12, 6, points, 0, 0};
            std::rotate(c.points.begin(), c.points.begin() + static_cast<std::ptrdiff_t>(r), c.points.end());
            const std::vector<uint8_t> expected = Paint(c, true);
            ASSERT_TRUE(AnyPainted(expected));
            EXPECT_EQ(Paint(c, false), expected) << "outline " << index << " rotated by " << r;
        }
        ++index;
    }
}

TEST(FillOutline, TheSideRunsAreTheWholeFloodExactlyWhenNothingLeaksPastThem) {
    // Outlines whose flood is their side runs alone (a diamond, a ring) and outlines whose flood
    // spreads from the side runs into their box: cups open at the top and at the bottom, whose
    // leak lies beside the first or the last row of the box, a comb open at the top, a spiral
    // an outline with a gap in one side, wedges open on their wide side, and boxes with a lone
    // point beside a corner. Each on boxes of one to six 64-bit words a row, well
    // inside the surface and on each of its edges, at every depth.
    auto path = [](std::initializer_list<Point> corners, bool closed) {
        std::vector<Point> out;
        for (auto p = corners.begin(); p + 1 < corners.end(); ++p) TraceLine(p[0], p[1], out);
        if (closed) TraceLine(*(corners.end() - 1), *corners.begin(), out);
        return out;
    };
    // An outline w wide and h high with its top-left corner at (x, y).
    auto outlines = [&](int x, int y, int w, int h) {
        const int r = x + w - 1, b = y + h - 1, mx = x + w / 2, my = y + h / 2;
        std::vector<std::vector<Point>> all = {
            path({P(mx, y), P(r, my), P(mx, b), P(x, my)}, true),
            path({P(x, y), P(r, y), P(r, b), P(x, b)}, true),
            path({P(x, y), P(x, b), P(r, b), P(r, y), P(r - 3, y), P(r - 3, b - 3), P(x + 3, b - 3), P(x + 3, y)}, true),
            path({P(x, b), P(x, y), P(r, y), P(r, b), P(r - 3, b), P(r - 3, y + 3), P(x + 3, y + 3), P(x + 3, b)}, true),
            path({P(x, y), P(x, b), P(r, b), P(r, y), P(r - 2, y), P(r - 2, b - 2), P(mx + 1, b - 2), P(mx + 1, y),
                  P(mx - 1, y), P(mx - 1, b - 2), P(x + 2, b - 2), P(x + 2, y)}, true),
            path({P(x, b), P(x, y), P(r, y), P(r, b), P(x + 3, b), P(x + 3, y + 3), P(r - 3, y + 3), P(r - 3, b - 3),
                  P(x + 6, b - 3), P(x + 6, y + 6)}, false),
            path({P(x + 1, y), P(r, y), P(r, b), P(x, b), P(x, y + 2)}, false),
            // Wedges without their wide side: on the top or bottom edge of the surface the
            // flood spreads from the side runs of the row next to the box's first or last row.
            path({P(x, b), P(mx, y), P(r, b)}, false),
            path({P(x, y), P(mx, b), P(r, y)}, false),
        };
        // A box with a lone point beside its bottom (top) corner: on the bottom (top) edge of
        // the surface, the pixels between them are flooded from the row above (below) alone.
        all.push_back(path({P(x + 5, y), P(x + 5, b), P(r, b), P(r, y)}, true));
        all.back().push_back(P(x, b));
        all.push_back(path({P(x + 5, b), P(x + 5, y), P(r, y), P(r, b)}, true));
        all.back().push_back(P(x, y));
        return all;
    };
    const int depths[] = {6, 1, 2};
    int index = 0;
    for (int words = 1; words <= 6; ++words) {
        const int stride = 64 * words + 16, height = 40;
        const int w = 64 * words - 10 + words % 3 * 5;  // grown boxes of exactly `words` words
        // Inside, then against the left, right, top and bottom edges.
        const std::pair<int, int> places[] = {{3, 4}, {0, 5}, {stride - w, 6}, {5, 0}, {4, height - 30}};
        for (const auto& [x, y] : places) {
            for (const std::vector<Point>& points : outlines(x, y, w, 30)) {
                const Case c = {stride, height, depths[index % 3], points, index % 2, 0};
                const std::vector<uint8_t> expected = Paint(c, true);
                ASSERT_EQ(Paint(c, false), expected) << "outline " << index << ", " << words << " words";
                ++index;
            }
        }
    }
}

TEST(FillOutline, TallAndWindingOutlinesInBoxesOfOneToFiveWords) {
    // Boxes inside the surface taller than 64 rows or wider than 64 columns, up to five words a
    // row: a diamond, a heart-like outline with a notch between two lobes, a comb open at the
    // top, runs that cross from one word into the next, points off the surface among the
    // outline's, and rectangular spirals open on the outside, whose flood winds in turn by turn
    // (from a few turns to many, so that the sweeps end either way) and so leave no inside.
    auto path = [](std::initializer_list<Point> corners, bool closed) {
        std::vector<Point> out;
        for (auto p = corners.begin(); p + 1 < corners.end(); ++p) TraceLine(p[0], p[1], out);
        if (closed) TraceLine(*(corners.end() - 1), *corners.begin(), out);
        return out;
    };
    auto spiral = [](int x, int y, int w, int h, int gap) {
        std::vector<Point> out;
        int l = x, t = y, r = x + w - 1, b = y + h - 1;
        Point at = P(l, t);
        while (r - l > gap && b - t > gap) {
            const Point corners[] = {P(r, t), P(r, b), P(l, b), P(l, t + gap)};
            for (Point c : corners) {
                TraceLine(at, c, out);
                at = c;
            }
            l += gap;
            t += gap;
            r -= gap;
            b -= gap;
            TraceLine(at, P(l, at.y), out);
            at = P(l, at.y);
        }
        return out;
    };
    const int depths[] = {6, 1, 2};
    int index = 0;
    const std::pair<int, int> sizes[] = {{40, 200}, {100, 70}, {130, 150}, {190, 100}, {250, 220}, {300, 60}};
    for (const auto& [w, h] : sizes) {
        const int x = 3 + index % 5, y = 2 + index % 7;
        const int r = x + w - 1, b = y + h - 1, mx = x + w / 2, my = y + h / 2;
        std::vector<std::vector<Point>> all = {
            path({P(mx, y), P(r, my), P(mx, b), P(x, my)}, true),
            path({P(x, y + h / 4), P(x + w / 4, y), P(mx, y + h / 4), P(r - w / 4, y), P(r, y + h / 4), P(mx, b)}, true),
            path({P(x, y), P(x, b), P(r, b), P(r, y), P(r - 2, y), P(r - 2, b - 2), P(mx + 1, b - 2), P(mx + 1, y),
                  P(mx - 1, y), P(mx - 1, b - 2), P(x + 2, b - 2), P(x + 2, y)}, true),
            path({P(x, y), P(x + 62, y), P(x + 62, b), P(x + 63, b), P(x + 63, y + 1), P(r, y + 1), P(r, b), P(x, b)}, true),
            spiral(x, y, w, h, 3),
            spiral(x, y, w, h, std::max(w, h) / 5),
        };
        all[1].push_back(P(-5, my));
        all[1].push_back(P(320, -1));
        for (size_t i = 0; i < all.size(); ++i) {
            const Case c = {320, 240, depths[index % 3], all[i], index % 3 - 1, index % 2};
            const std::vector<uint8_t> expected = Paint(c, true);
            // The spirals' flood reaches every clear pixel, so they paint nothing: a flood that
            // stopped short of one would paint it.
            ASSERT_EQ(AnyPainted(expected), i < 4) << "outline " << index;
            ASSERT_EQ(Paint(c, false), expected) << "outline " << index << ", " << w << " x " << h;
            ++index;
        }
    }
}

TEST(FindOutlineBox, BoundsExactlyThePointsOnTheSurface) {
    // Counts below, at and between multiples of four; points on every edge, just off it and far
    // off it; surfaces wider than any 16-bit column, and empty ones.
    const std::pair<int, int> sizes[] = {{16, 12}, {320, 240}, {1, 1}, {40000, 3}, {0, 5}, {8, 0}};
    std::mt19937 random(20261223);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 3000; ++round) {
        const auto [stride, height] = sizes[round % std::size(sizes)];
        RenderContext context = {};
        context.stride = stride;
        context.height = height;
        std::vector<Point> points;
        for (int i = uniform(0, 13); i > 0; --i) {
            const int far = uniform(0, 9) == 0;
            points.push_back(far ? P(uniform(-32768, 32767), uniform(-32768, 32767))
                                 : P(uniform(-2, std::min(stride, 400) + 1), uniform(-2, height + 1)));
        }
        bool empty = true;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (Point p : points) {
            if (p.x < 0 || p.x >= stride || p.y < 0 || p.y >= height) continue;
            x0 = empty || p.x < x0 ? p.x : x0;
            y0 = empty || p.y < y0 ? p.y : y0;
            x1 = empty || p.x > x1 ? p.x : x1;
            y1 = empty || p.y > y1 ? p.y : y1;
            empty = false;
        }
        const OutlineBox b = FindOutlineBox(context, points.data(), static_cast<int>(points.size()));
        ASSERT_EQ(b.empty, empty) << "round " << round;
        if (!empty) {
            ASSERT_EQ(std::vector<int>({b.x0, b.y0, b.x1, b.y1}), std::vector<int>({x0, y0, x1, y1}))
                << "round " << round;
        }
    }
}

}  // namespace
}  // namespace kova
