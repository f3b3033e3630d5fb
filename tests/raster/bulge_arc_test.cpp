#include "raster/bulge_arc.h"

#include <gtest/gtest.h>

#include "support/decoder_state.h"

#include <random>
#include <string>
#include <vector>

#include "raster/element_drawer.h"
#include "raster/pixels.h"
#include "support/points.h"

namespace kova {
namespace {

struct Surface {
    RenderOptions options{{1, 2, 3, 4}, 3, 3, 21, 5, 0};
    RenderContext context{};
    Surface() {
        context.height = 100;
        context.stride = 104;
        context.width = 100;
        context.options = &options;
        test::UseSharedState(context);
    }
};

std::vector<Point> Arc(Point a, Point b, float bulge, int room = 1024,
                       const ElementStyle& style = ElementStyle{}) {
    Surface s;
    int phase = 0;
    std::vector<Point> out(room);
    out.resize(TraceBulgeArc(s.context, style, a, b, bulge, out.data(), room, phase));
    return out;
}

std::vector<Point> Shifted(std::vector<Point> points, int16_t dx, int16_t dy) {
    for (Point& p : points) p = {static_cast<int16_t>(p.x + dx), static_cast<int16_t>(p.y + dy)};
    return points;
}

// The half circle over the chord (10, 10)-(30, 10): centre (20, 10), radius 10, along the top.
const std::vector<Point> kTopHalf = {
    {20, 0},  {20, 0},  {21, 0},  {19, 0},  {22, 0},  {18, 0},  {23, 0},  {17, 0},  {24, 1},
    {16, 1},  {25, 1},  {15, 1},  {26, 2},  {14, 2},  {27, 3},  {13, 3},  {28, 4},  {12, 4},
    {29, 5},  {11, 5},  {29, 6},  {11, 6},  {30, 7},  {10, 7},  {30, 8},  {10, 8},  {30, 9},
    {10, 9},  {30, 10}, {10, 10},  // the walk, quadrants 0 and 3 of each position
    {10, 10}, {30, 10},            // the end points
    {30, 10}, {10, 10},            // where the arc meets the horizontal line
};

TEST(ArcCentre, MovesTheChordsMidpointAwayFromTheBulge) {
    struct Case {
        Point a, b;
        float bulge;
        float cx, cy, r;
    };
    // Sagitta h = |bulge| * L, radius (4h² + L²) / 8h, centre R - h from the chord's midpoint.
    const Case cases[] = {
        {{10, 10}, {30, 10}, 0.5f, 20, 10, 10},
        {{0, 0}, {20, 0}, 0.25f, 10, 7.5f, 12.5f},   // h 5, R 12.5: below the chord on screen
        {{0, 0}, {20, 0}, -0.25f, 10, -7.5f, 12.5f},
        {{0, 0}, {0, 20}, 0.25f, -7.5f, 10, 12.5f},  // running down, it bulges to the right
        {{0, 20}, {0, 0}, 0.25f, 7.5f, 10, 12.5f},
        // A chord of 60000 pixels: its sum of squares does not fit in 32 bits.
        {{-30000, 5}, {30000, 5}, 0.5f, 0, 5, 30000},
    };
    for (const Case& c : cases) {
        const ArcCircle circle = ArcCentre(c.a, c.b, c.bulge);
        EXPECT_EQ(circle.cx, c.cx);
        EXPECT_EQ(circle.cy, c.cy);
        EXPECT_EQ(circle.r, c.r);
    }
}

TEST(ArcQuadrantBounds, DiagonalEndsPassWholeThroughTheQuadrantOnTheBulgeSide) {
    const Point a{57, 43}, b{43, 57};
    const QuadrantBounds through1 = ArcQuadrantBounds(a, b, 50, 50, 10, 0.5f);
    EXPECT_EQ(std::vector<float>(through1.y, through1.y + 8),
              (std::vector<float>{43, 50, 60, 50, 60, 57, -50, -50}));
    EXPECT_EQ(std::vector<float>(through1.x, through1.x + 8),
              (std::vector<float>{60, 57, 60, 50, 43, 50, -50, -50}));
    EXPECT_EQ(std::vector<int>(through1.on_arc, through1.on_arc + 4),
              (std::vector<int>{1, 1, 1, 0}));

    const QuadrantBounds through3 = ArcQuadrantBounds(a, b, 50, 50, 10, -0.5f);
    EXPECT_EQ(std::vector<float>(through3.y, through3.y + 8),
              (std::vector<float>{40, 43, -50, -50, 57, 50, 40, 50}));
    EXPECT_EQ(std::vector<float>(through3.x, through3.x + 8),
              (std::vector<float>{57, 50, -50, -50, 40, 43, 40, 50}));
    EXPECT_EQ(std::vector<int>(through3.on_arc, through3.on_arc + 4),
              (std::vector<int>{1, 0, 1, 1}));
}

TEST(TraceBulgeArc, HalfCircleAlongTheTop) { EXPECT_EQ(Arc({10, 10}, {30, 10}, 0.5f), kTopHalf); }

// Arcs of a sixth: chords of 12 at distance 8 from the centre (50, 50) of the radius-10 circle,
// sagitta 2, bulge 2 / 12 (its rounding to single precision leaves the centre and R = 10 exact).
// The walk of radius 10 is the one of the half circle above, as offsets (X, Y): (0, 10), (1, 10),
// (2, 10), (3, 10), (4, 9), (5, 9), (6, 8) while X < Y, then (7, 7), (8, 6), (9, 5), (9, 4),
// (10, 3), (10, 2), (10, 1), (10, 0). An arc over the top or the bottom takes the steep positions
// with X up to 6 in its two quadrants; one on the right or the left takes the flat positions with
// Y up to 6 (the far bound 6 plus 0.27), and meets the horizontal line at (60, 50) or (40, 50),
// which is appended for both of its quadrants. A chord written the other way round, with the
// bulge of the other sign, gives the same arc with its end points in that order.
TEST(TraceBulgeArc, ArcsShorterThanAHalfCircleInEveryDirection) {
    const float sixth = static_cast<float>(2.0 / 12);
    const std::vector<Point> top = {{50, 40}, {50, 40}, {51, 40}, {49, 40}, {52, 40}, {48, 40}, {53, 40},
                                    {47, 40}, {54, 41}, {46, 41}, {55, 41}, {45, 41}, {56, 42}, {44, 42}};
    const std::vector<Point> bottom = {{50, 60}, {50, 60}, {51, 60}, {49, 60}, {52, 60}, {48, 60}, {53, 60},
                                       {47, 60}, {54, 59}, {46, 59}, {55, 59}, {45, 59}, {56, 58}, {44, 58}};
    const std::vector<Point> right = {{58, 44}, {58, 56}, {59, 45}, {59, 55}, {59, 46}, {59, 54}, {60, 47},
                                      {60, 53}, {60, 48}, {60, 52}, {60, 49}, {60, 51}, {60, 50}, {60, 50}};
    const std::vector<Point> left = {{42, 56}, {42, 44}, {41, 55}, {41, 45}, {41, 54}, {41, 46}, {40, 53},
                                     {40, 47}, {40, 52}, {40, 48}, {40, 51}, {40, 49}, {40, 50}, {40, 50}};
    struct Case {
        Point a, b;
        float bulge;
        std::vector<Point> walk;
        std::vector<Point> axis;   // appended after the end points
    };
    const Case cases[] = {
        {{44, 42}, {56, 42}, sixth, top, {}},     // left to right over the top, clockwise
        {{56, 42}, {44, 42}, -sixth, top, {}},
        {{44, 58}, {56, 58}, -sixth, bottom, {}},
        {{56, 58}, {44, 58}, sixth, bottom, {}},
        {{58, 44}, {58, 56}, sixth, right, {{60, 50}, {60, 50}}},   // downwards on the right
        {{58, 56}, {58, 44}, -sixth, right, {{60, 50}, {60, 50}}},
        {{42, 56}, {42, 44}, sixth, left, {{40, 50}, {40, 50}}},     // upwards on the left
        {{42, 44}, {42, 56}, -sixth, left, {{40, 50}, {40, 50}}},
        // A third: the chord of 16 at distance 6, sagitta 4, bulge 0.25. It starts in the steep
        // part at (6, 8), X reaching its near bound 6, and takes every flat position, Y up to 8.27.
        {{56, 42}, {56, 58}, 0.25f,
         {{56, 42}, {56, 58}, {57, 43}, {57, 57}, {58, 44}, {58, 56}, {59, 45}, {59, 55}, {59, 46},
          {59, 54}, {60, 47}, {60, 53}, {60, 48}, {60, 52}, {60, 49}, {60, 51}, {60, 50}, {60, 50}},
         {{60, 50}, {60, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y);
        std::vector<Point> expected = c.walk;
        expected.push_back(c.a);
        expected.push_back(c.b);
        expected.insert(expected.end(), c.axis.begin(), c.axis.end());
        EXPECT_EQ(Arc(c.a, c.b, c.bulge), expected);
    }
}

TEST(TraceBulgeArc, NegativeBulgeRunsAlongTheBottom) {
    // Quadrants 1 and 2 mirror the walk below the horizontal line y = 10.
    std::vector<Point> expected(kTopHalf.begin(), kTopHalf.begin() + 30);
    for (Point& p : expected) p.y = static_cast<int16_t>(20 - p.y);
    expected.insert(expected.end(), {{10, 10}, {30, 10}, {30, 10}, {10, 10}});
    EXPECT_EQ(Arc({10, 10}, {30, 10}, -0.5f), expected);
}

TEST(TraceBulgeArc, CentresOnTheMarkerValuesStillDrawTheWholeArc) {
    // Centre x 0 makes the unused quadrants' bounds equal to the centre, and centre x 5 makes
    // the left end's bound equal to -cx: neither may add points off the arc or drop any of it.
    for (int16_t dx : {-20, -15}) {
        SCOPED_TRACE(dx);
        const Point a{static_cast<int16_t>(10 + dx), 10};
        const Point b{static_cast<int16_t>(30 + dx), 10};
        EXPECT_EQ(Arc(a, b, 0.5f), Shifted(kTopHalf, dx, 0));
    }
    // The same on the other axis: the half circle turned a quarter, centred on y = 0.
    const std::vector<Point> right = Arc({0, -10}, {0, 10}, 0.5f);
    EXPECT_EQ(right.size(), 34u);
    for (Point p : right) EXPECT_GE(p.x, 0) << p.x << "," << p.y;
}

TEST(TraceBulgeArc, RoomCutsTheWalkAndLeavesOutTheEndPoints) {
    const std::vector<Point> five(kTopHalf.begin(), kTopHalf.begin() + 5);
    EXPECT_EQ(Arc({10, 10}, {30, 10}, 0.5f, 5), five);
    EXPECT_TRUE(Arc({10, 10}, {30, 10}, 0.5f, 0).empty());
}

TEST(TraceBulgeArc, RoundedCornerBulgesOutwards) {
    // Bulge 0.207 over the chord (58, 54)-(60, 56): centre (57.9993, 56.0007), radius 2.0007.
    // The walk's positions X = 1, Y = R; X = 2, Y = R - 1; X = 2, Y = R - 2 fall in quadrant 0
    // (X = 0 lies just left of a's x); then the two end points. No axis point: neither bound
    // lies on an axis.
    EXPECT_EQ(Arc({58, 54}, {60, 56}, 0.207f),
              (std::vector<Point>{{59, 54}, {60, 55}, {60, 56}, {58, 54}, {60, 56}}));
}

TEST(TraceBulgeArc, CoincidentEndsKeepOnlyTheEndPoints) {
    EXPECT_EQ(Arc({7, 8}, {7, 8}, 0.207f), (std::vector<Point>{{7, 8}, {7, 8}}));
    EXPECT_EQ(Arc({7, 8}, {7, 8}, 0.207f, 1), (std::vector<Point>{{7, 8}}));
}

std::vector<Point>& DotCentres() {
    static std::vector<Point> dots;
    return dots;
}

const DrawingElement* RecordDot(RenderContext&, const DrawingElement* element) {
    DotCentres().push_back({element->shape.x, element->shape.y});
    return element->next;
}

TEST(TraceBulgeArc, DottedArcsDotTheWalkAndStoreTheEndAndAxisPoints) {
    // Pen 1: a dot at every fourth walk position (0, 4, 8, 12), in both quadrants.
    ElementStyle dotted{};
    dotted.line_type = 2;
    DotCentres().clear();
    SetElementDrawer(*test::SharedContext().state, RecordDot);
    Surface s;
    int phase = 0;
    Point out[8];
    const int n = TraceBulgeArc(s.context, dotted, {10, 10}, {30, 10}, 0.5f, out, 8, phase);
    SetElementDrawer(*test::SharedContext().state, nullptr);
    EXPECT_EQ(std::vector<Point>(out, out + n),
              (std::vector<Point>{{10, 10}, {30, 10}, {30, 10}, {10, 10}}));
    EXPECT_EQ(phase, 15 % 4);
    // Element rows: 99 - screen row.
    EXPECT_EQ(DotCentres(), (std::vector<Point>{{20, 99}, {20, 99}, {24, 98}, {16, 98}, {28, 95},
                                                {12, 95}, {30, 91}, {10, 91}}));
}

// The walk that stops looking once it is past every quadrant's stretch stores and dots what the
// whole walk does, and leaves the same phase: arcs of every size and side, solid, dashed and
// dotted, with rooms that cut them and phases that start anywhere.
TEST(TraceBulgeArc, StoppingPastTheStretchesChangesNothing) {
    std::mt19937 random(20261222);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    SetElementDrawer(*test::SharedContext().state, RecordDot);
    for (int round = 0; round < 4000; ++round) {
        Surface s;
        s.options.dash_on = uniform(0, 6);
        s.options.dash_off = uniform(0, 4);
        ElementStyle style{};
        style.line_type = static_cast<uint8_t>(uniform(0, 2));
        style.width_class = static_cast<uint8_t>(uniform(0, 3));
        const int reach = round % 8 == 0 ? 400 : 40;
        const Point a{static_cast<int16_t>(uniform(-reach, reach)),
                      static_cast<int16_t>(uniform(-reach, reach))};
        const Point b{static_cast<int16_t>(uniform(-reach, reach)),
                      static_cast<int16_t>(uniform(-reach, reach))};
        const int neutral = uniform(0, 1) ? 15 : 7;
        int level = uniform(0, 2 * neutral);
        if (level == neutral) level = 0;
        const float bulge = static_cast<float>((level - neutral) / static_cast<double>(neutral) * 0.5);
        const int room = uniform(0, 3) == 0 ? uniform(0, 40) : 1024;
        const int start = uniform(0, 9);
        std::vector<Point> slow(1024), fast(1024);
        int slow_phase = start;
        int fast_phase = start;
        StraightforwardPaths(test::SharedContext()) = 1;
        DotCentres().clear();
        slow.resize(TraceBulgeArc(s.context, style, a, b, bulge, slow.data(), room, slow_phase));
        const std::vector<Point> slow_dots = DotCentres();
        StraightforwardPaths(test::SharedContext()) = 0;
        DotCentres().clear();
        fast.resize(TraceBulgeArc(s.context, style, a, b, bulge, fast.data(), room, fast_phase));
        ASSERT_EQ(fast, slow) << "round " << round;
        ASSERT_EQ(DotCentres(), slow_dots) << "round " << round;
        ASSERT_EQ(fast_phase, slow_phase) << "round " << round;
    }
    SetElementDrawer(*test::SharedContext().state, nullptr);
}

// Solid arcs at phase 0 walk the steep and the flat part of the quarter circle apart: arcs in
// every direction, of half circles, corners and shallow bulges to either side, small and large,
// with rooms that cut them in either part, store what the whole walk does.
TEST(TraceBulgeArc, SolidArcsWalkedInTwoPartsStoreWhatTheWholeWalkDoes) {
    struct Case {
        Point a, b;
    };
    const Case chords[] = {
        {{10, 10}, {30, 10}}, {{30, 10}, {10, 10}}, {{20, 0}, {20, 30}}, {{20, 30}, {20, 0}},
        {{0, 0}, {13, 29}},   {{13, 29}, {0, 0}},   {{-7, 5}, {40, -3}}, {{-200, 50}, {200, 61}},
    };
    for (const Case& c : chords) {
        for (const float bulge : {0.5f, -0.5f, 0.207f, -0.207f, 0.05f, -0.05f}) {
            for (const int room : {1, 5, 12, 1024}) {
                Surface s;
                std::vector<Point> slow(1024), fast(1024);
                int slow_phase = 0;
                int fast_phase = 0;
                StraightforwardPaths(test::SharedContext()) = 1;
                slow.resize(TraceBulgeArc(s.context, ElementStyle{}, c.a, c.b, bulge, slow.data(), room, slow_phase));
                StraightforwardPaths(test::SharedContext()) = 0;
                fast.resize(TraceBulgeArc(s.context, ElementStyle{}, c.a, c.b, bulge, fast.data(), room, fast_phase));
                const std::string where = std::to_string(c.a.x) + "," + std::to_string(c.a.y) + " to " +
                                          std::to_string(c.b.x) + "," + std::to_string(c.b.y) +
                                          " bulge " + std::to_string(bulge) + " room " + std::to_string(room);
                EXPECT_EQ(fast, slow) << where;
                EXPECT_EQ(fast_phase, 0) << where;
                EXPECT_EQ(slow_phase, 0) << where;
            }
        }
    }
}

TEST(Distance, IsEuclidean) {
    EXPECT_EQ(Distance(0, 0, 3, 4), 5.0);
    EXPECT_EQ(Distance(3, 4, 0, 0), 5.0);
}

}  // namespace
}  // namespace kova
