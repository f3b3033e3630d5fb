#include <gtest/gtest.h>

#include "support/decoder_state.h"

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "raster/line.h"
#include "raster/pixels.h"
#include "raster/point_list.h"
#include "raster/shapes.h"
#include "raster/transform.h"
#include "support/points.h"

namespace kova {
namespace {

// Equality is directed: a-b differs from b-a, so the expectations also pin the end a segment
// starts from.
struct Segment {
    Point a, b;
    bool operator==(const Segment& o) const { return a == o.a && b == o.b; }
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Segment;
// otherwise failures would print raw bytes.
void PrintTo(const Segment& s, std::ostream* os) {
    PrintTo(s.a, os);
    *os << "-";
    PrintTo(s.b, os);
}

// The other fields start at 0, so a shape is unturned and unrounded until a test says otherwise.
ShapeRecord ShapeAt(ShapeType type, int16_t x, int16_t y) {
    ShapeRecord shape{};
    shape.shape_type = type;
    shape.x = x;
    shape.y = y;
    return shape;
}

std::vector<Segment> EllipseSegments(const ShapeRecord& shape, int32_t height) {
    std::vector<Segment> segments;
    ForEachEllipseSegment(test::SharedContext(), shape, height, [&](Point a, Point b) { segments.push_back({a, b}); });
    return segments;
}

TEST(EllipseOutline, CircleRunsFromTheExtremeRowsInwards) {
    // Diameter 8 at (50, 40) on 100 rows: radius 4, centre row 59, four rows each way.
    ShapeRecord circle = ShapeAt(ShapeType::Circle, 50, 40);
    circle.diameter = 8;
    const std::vector<Segment> segments = EllipseSegments(circle, 100);
    ASSERT_EQ(segments.size(), 16u);
    // One row in from a pole the half width is 4 * sqrt(1 - (3/4)^2) = 2.65, rounded to 3, hence x
    // 47 and 53. In each group the two segments on the higher row numbers come first.
    EXPECT_EQ(std::vector<Segment>(segments.begin(), segments.begin() + 4),
              (std::vector<Segment>{{{50, 63}, {47, 62}},
                                    {{50, 63}, {53, 62}},
                                    {{50, 55}, {53, 56}},
                                    {{50, 55}, {47, 56}}}));
    // The last row is the centre row, at x offsets ±4 on both halves.
    EXPECT_EQ(segments[12].b, (Point{46, 59}));
    EXPECT_EQ(segments[13].b, (Point{54, 59}));
}

TEST(EllipseOutline, TinyCirclesHaveRadiusOne) {
    // Diameter 3 still gives radius 1, so the odd half is dropped here, whereas the ellipse test
    // rounds its 4.5 up to 5. Diameters 0 and 1 are raised to radius 1.
    for (uint8_t d : {0, 1, 2, 3}) {
        ShapeRecord circle = ShapeAt(ShapeType::Circle, 10, 10);
        circle.diameter = d;
        const std::vector<Segment> segments = EllipseSegments(circle, 100);
        ASSERT_EQ(segments.size(), 4u) << int(d);
        // From the bottom pole (10, 90) to the centre row at offsets ±1.
        EXPECT_EQ(segments[0], (Segment{{10, 90}, {9, 89}}));
        EXPECT_EQ(segments[1], (Segment{{10, 90}, {11, 89}}));
    }
}

TEST(EllipseOutline, EllipsesSpanTheirVerticalExtentInRows) {
    // Width 20 and height 9: semi-axes 10 and R(4.5) = 5, so five rows each way from row 49.
    ShapeRecord ellipse = ShapeAt(ShapeType::Ellipse, 30, 50);
    ellipse.width = 20;
    ellipse.height = 9;
    const std::vector<Segment> segments = EllipseSegments(ellipse, 100);
    // Five row steps of four segments; the last group, 16 to 19, ends on the centre row at x = 30
    // ± 10.
    ASSERT_EQ(segments.size(), 20u);
    EXPECT_EQ(segments[0].a, (Point{30, 54}));
    EXPECT_EQ(segments[2].a, (Point{30, 44}));
    EXPECT_EQ(segments[16].b, (Point{20, 49}));
    EXPECT_EQ(segments[17].b, (Point{40, 49}));

    // Turned by 90 degrees it stands upright: ten rows each way, and the centre row reaches the
    // short semi-axis 5 (the sine of the turn is 1 up to 1e-11, its cosine -0.0000037).
    ellipse.rotation = 90;
    const std::vector<Segment> upright = EllipseSegments(ellipse, 100);
    ASSERT_EQ(upright.size(), 40u);
    EXPECT_EQ(upright[0].a, (Point{30, 59}));
    EXPECT_EQ(upright[36].b, (Point{25, 49}));
    EXPECT_EQ(upright[37].b, (Point{35, 49}));
}

// The solid outline traced a segment at a time, each segment charged by itself.
std::vector<Point> SolidEllipseBySegments(const ShapeRecord& shape, int32_t height, int room) {
    std::vector<Point> out(static_cast<size_t>(room));
    int used = 0;
    ForEachEllipseSegment(test::SharedContext(), shape, height, [&](Point a, Point b) {
        used += TraceSolidLine(test::SharedContext(), a, b, out.data() + used, room - used);
    });
    out.resize(static_cast<size_t>(used));
    return out;
}

std::vector<Point> SolidEllipse(const ShapeRecord& shape, int32_t height, int room) {
    std::vector<Point> out(static_cast<size_t>(room));
    out.resize(static_cast<size_t>(TraceSolidEllipse(test::SharedContext(), shape, height, out.data(), room)));
    return out;
}

TEST(EllipseOutline, SolidTraceByRowsStoresAndChargesAsTheSegmentsDo) {
    std::mt19937 random(845);
    const auto pick = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    for (int trial = 0; trial < 4000; ++trial) {
        ShapeRecord shape = ShapeAt(pick(0, 1) ? ShapeType::Circle : ShapeType::Ellipse,
                                    static_cast<int16_t>(pick(-40, 360)),
                                    static_cast<int16_t>(pick(-40, 280)));
        shape.diameter = static_cast<uint8_t>(pick(0, 255));
        // Mostly small outlines, some wide or tall beyond the list, some far out where rows
        // wrap around the 16-bit coordinates.
        const int most = pick(0, 3) ? 40 : 65535;
        shape.width = static_cast<int16_t>(pick(0, most));
        shape.height = static_cast<int16_t>(pick(0, most));
        shape.rotation = static_cast<int16_t>(pick(0, 2) ? 0 : pick(-400, 400));
        if (pick(0, 9) == 0) shape.y = static_cast<int16_t>(pick(0, 1) ? 32700 : -32700);
        if (pick(0, 9) == 0) shape.x = static_cast<int16_t>(pick(0, 1) ? 32760 : -32760);
        const int32_t height = pick(1, 300);
        const int room = pick(0, 3) ? ScratchPointCapacity : pick(0, 40);
        // Unmetered, or a budget with room for all, for none, or running out part of the way.
        const int metering = pick(0, 3);
        const uint64_t left = metering == 1 ? kFrameWorkBudget : static_cast<uint64_t>(pick(0, 20000));
        const auto start = [&] {
            StartFrameWork(*test::SharedContext().state, false);
            if (metering == 0) StopFrameWork(*test::SharedContext().state);
            else ChargeWork(test::SharedContext(), kFrameWorkBudget - left);
        };
        start();
        const std::vector<Point> expected = SolidEllipseBySegments(shape, height, room);
        const uint64_t expected_charged = FrameWorkCharged(*test::SharedContext().state);
        const bool expected_spent = FrameWorkSpent(test::SharedContext());
        start();
        const std::vector<Point> traced = SolidEllipse(shape, height, room);
        const std::string where = "trial " + std::to_string(trial);
        ASSERT_EQ(traced, expected) << where;
        ASSERT_EQ(FrameWorkCharged(*test::SharedContext().state), expected_charged) << where;
        ASSERT_EQ(FrameWorkSpent(test::SharedContext()), expected_spent) << where;
    }
    StopFrameWork(*test::SharedContext().state);
}

// The rows whose four steps are each one pixel wide or none are stored as pairs of ends; their
// extents are those of the points' 16-bit x fields. Outlines centred where x's field wraps (at 0
// and -1, and at the edge of the 16-bit coordinates), turned and not, with rooms that end just
// before, at and after a row's eight points, store and charge what the segments do.
TEST(EllipseOutline, RowsOfShortStepsStoreAndChargeAsTheSegmentsDo) {
    struct Case {
        ShapeType type;
        int16_t x;
        int16_t width;  // or the diameter
        int16_t height;
        int16_t rotation;
    };
    const Case cases[] = {
        {ShapeType::Circle, 0, 30, 0, 0},       {ShapeType::Circle, -1, 31, 0, 0},
        {ShapeType::Circle, 32757, 20, 0, 0},   {ShapeType::Circle, -32760, 16, 0, 0},
        {ShapeType::Ellipse, 0, 9, 40, 0},      {ShapeType::Ellipse, -1, 40, 9, 30},
        {ShapeType::Ellipse, 2, 6, 50, 100},    {ShapeType::Ellipse, 32767, 8, 30, 0},
    };
    for (const Case& c : cases) {
        for (const int room : {1, 7, 8, 9, 15, 16, 17, ScratchPointCapacity}) {
            ShapeRecord shape = ShapeAt(c.type, c.x, 50);
            shape.diameter = static_cast<uint8_t>(c.width);
            shape.width = c.width;
            shape.height = c.height;
            shape.rotation = c.rotation;
            StartFrameWork(*test::SharedContext().state, false);
            const std::vector<Point> expected = SolidEllipseBySegments(shape, 100, room);
            const uint64_t expected_charged = FrameWorkCharged(*test::SharedContext().state);
            StartFrameWork(*test::SharedContext().state, false);
            const std::vector<Point> traced = SolidEllipse(shape, 100, room);
            const std::string where = "x " + std::to_string(c.x) + " width " +
                                      std::to_string(c.width) + " room " + std::to_string(room);
            EXPECT_EQ(traced, expected) << where;
            EXPECT_EQ(FrameWorkCharged(*test::SharedContext().state), expected_charged) << where;
        }
    }
    StopFrameWork(*test::SharedContext().state);
}

// Every circle as small as a dot (diameter 0 .. 32: pens of 1 to 16 draw dots of 2 to 32) has an
// outline of at most 12 points a unit of radius, within the dot list's room, traced row by row or
// segment by segment, wherever it lies within the 16-bit coordinates; those whose rows or
// columns wrap around them are left to the shared list.
TEST(EllipseOutline, DotSizedCirclesFitTheDotList) {
    StopFrameWork(*test::SharedContext().state);
    for (int diameter = 0; diameter <= kDotDiameterMax; ++diameter) {
        const int r = diameter < 2 ? 1 : diameter / 2;
        for (const auto& [x, y, held] : {std::tuple{50, 40, true}, std::tuple{32767 - r, 40, true},
                                         std::tuple{-32768 + r, 99 - 32767 + r, true},
                                         std::tuple{32768 - r, 40, false}, std::tuple{50, 99 - 32768 + r, false}}) {
            ShapeRecord shape = ShapeAt(ShapeType::Circle, static_cast<int16_t>(x), static_cast<int16_t>(y));
            shape.diameter = static_cast<uint8_t>(diameter);
            ASSERT_EQ(DotListHolds(shape, 100), held) << diameter << " at " << x << ", " << y;
            if (!held) continue;
            const size_t rows = SolidEllipse(shape, 100, ScratchPointCapacity).size();
            const size_t segments = SolidEllipseBySegments(shape, 100, ScratchPointCapacity).size();
            EXPECT_LE(rows, static_cast<size_t>(12 * r)) << diameter << " at " << x << ", " << y;
            EXPECT_LE(segments, static_cast<size_t>(12 * r)) << diameter << " at " << x << ", " << y;
            EXPECT_LT(std::max(rows, segments), static_cast<size_t>(kDotOutlineCapacity)) << diameter;
        }
    }
    // A larger circle is never held.
    ShapeRecord large = ShapeAt(ShapeType::Circle, 50, 40);
    large.diameter = kDotDiameterMax + 1;
    EXPECT_FALSE(DotListHolds(large, 100));
}

// Eight corner points, two per corner, and the first one again to close the outline.
std::vector<Point> Outline(const RectangleOutline& outline) {
    return std::vector<Point>(outline.points, outline.points + 9);
}

TEST(RectangleOutline, PlainRoundedAndTurned) {
    ShapeRecord rect = ShapeAt(ShapeType::Rectangle, 50, 40);
    rect.width = 20;
    rect.height = 10;
    // Without rounding each corner's two points coincide.
    EXPECT_EQ(Outline(MakeRectangleOutline(rect, 100)),
              (std::vector<Point>{{40, 54}, {60, 54}, {60, 54}, {60, 64}, {60, 64}, {40, 64},
                                  {40, 64}, {40, 54}, {40, 54}}));
    // Rounded: corner radius 0.2 * 10 = 2 cut from both ends of every edge.
    rect.rounded = 1;
    EXPECT_EQ(Outline(MakeRectangleOutline(rect, 100)),
              (std::vector<Point>{{42, 54}, {58, 54}, {60, 56}, {60, 62}, {58, 64}, {42, 64},
                                  {40, 62}, {40, 56}, {42, 54}}));

    ShapeRecord square = ShapeAt(ShapeType::Square, 50, 40);
    square.side = 20;
    square.rounded = 1;
    square.rotation = 30;
    // Corner radius 0.2 * 20 = 4 puts the first point at (-6, -10) from the centre (50, 59).
    // Turned by 30 degrees that is (-5.20 + 5, -3 - 8.66) = (-0.20, -11.66), which rounds to (50,
    // 47).
    const RectangleOutline turned = MakeRectangleOutline(square, 100);
    EXPECT_EQ(turned.points[0], (Point{50, 47}));
    EXPECT_EQ(turned.points[1], (Point{60, 53}));
    EXPECT_EQ(turned.points[2], (Point{62, 59}));
}

// The outline has sides_code + 3 sides and repeats its first vertex at the end, so code 0 yields
// four points. A star has two vertices per side.
std::vector<Point> Polygon(uint8_t sides_code, uint8_t size, uint8_t star, uint8_t angle = 0) {
    ShapeRecord shape = ShapeAt(star ? ShapeType::Star : ShapeType::Polygon, 50, 40);
    shape.sides_code = sides_code;
    shape.size = size;
    shape.point_angle_code = angle;
    Point out[PolygonOutlineCapacity];
    // The buffer is uninitialised; only the returned count of points may be read.
    return std::vector<Point>(out, out + MakePolygonOutline(shape, 100, star, out));
}

TEST(PolygonOutline, PolygonsStandOnAHorizontalEdge) {
    // Size 20 means radius 10: the apex is at row 59 - 10 = 49, the base corners at 10 * cos 30° =
    // 8.66, so 9 columns out and 5 rows down.
    EXPECT_EQ(Polygon(0, 20, 0), (std::vector<Point>{{59, 64}, {50, 49}, {41, 64}, {59, 64}}));
    EXPECT_EQ(Polygon(1, 20, 0),
              (std::vector<Point>{{57, 66}, {57, 52}, {43, 52}, {43, 66}, {57, 66}}));
    EXPECT_EQ(Polygon(7, 20, 0).size(), 11u);
}

TEST(PolygonOutline, FivePointedStarPointsUp) {
    // Outer vertices lie at radius 20, inner ones at about 7.6, as in (50, 67) below the centre.
    EXPECT_EQ(Polygon(2, 40, 1, 36),
              (std::vector<Point>{{62, 75}, {57, 61}, {69, 53}, {54, 53}, {50, 39}, {46, 53},
                                  {31, 53}, {43, 61}, {38, 75}, {50, 67}, {62, 75}}));
}

// Outlines made one after another, each changing one of what their corners or vertices depend on
// (or nothing, or only the place), match those made the plain way.
TEST(ShapeOutlines, ReusedOffsetsMatchThePlainOutline) {
    std::mt19937 random(20261224);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    ShapeRecord shape = ShapeAt(ShapeType::Rectangle, 50, 40);
    for (int round = 0; round < 4000; ++round) {
        switch (uniform(0, 9)) {
        case 0: shape.shape_type = uniform(0, 1) ? ShapeType::Square : ShapeType::Rectangle; break;
        case 1: shape.width = static_cast<int16_t>(uniform(-3, 40)); break;
        case 2: shape.height = static_cast<int16_t>(uniform(-3, 40)); break;
        case 3: shape.side = static_cast<uint8_t>(uniform(0, 40)); break;
        case 4: shape.rotation = static_cast<int16_t>(uniform(-400, 400)); break;
        case 5: shape.rounded = static_cast<uint8_t>(uniform(0, 2)); break;
        case 6: shape.sides_code = static_cast<uint8_t>(uniform(0, 255)); break;
        case 7: shape.size = static_cast<uint8_t>(uniform(0, 255)); break;
        case 8: shape.point_angle_code = static_cast<uint8_t>(uniform(0, 90)); break;
        default: break;
        }
        shape.x = static_cast<int16_t>(uniform(-32768, 32767));
        shape.y = static_cast<int16_t>(uniform(-32768, 32767));
        const int32_t height = uniform(1, 400);
        const auto star = static_cast<uint8_t>(uniform(0, 1));
        std::vector<Point> outlines[2];
        for (const uint8_t plain : {0, 1}) {
            StraightforwardPaths(test::SharedContext()) = plain;
            const std::vector<Point> rect = Outline(MakeRectangleOutline(shape, height));
            Point out[PolygonOutlineCapacity];
            const int count = MakePolygonOutline(shape, height, star, out);
            outlines[plain] = rect;
            outlines[plain].insert(outlines[plain].end(), out, out + count);
        }
        StraightforwardPaths(test::SharedContext()) = 0;
        ASSERT_EQ(outlines[0], outlines[1]) << "round " << round;
    }
}

// After the point come the place, the turn in degrees, and then a mirror flag and a scale for each
// axis.
TEST(TransformPoint, TurnsScalesAndMirrors) {
    // cos(90 * 0.017453333333333335) is about -0.0000037, not 0: X rounds to 0.
    EXPECT_EQ(TransformPoint({10, 0}, 100, 50, 90, 0, 1, 0, 1), (Point{100, 60}));
    // Unturned: X = 10 * 2 = 20 and Y = 5 * 3 = 15, both mirrored.
    EXPECT_EQ(TransformPoint({10, 5}, 100, 50, 0, 1, 2, 1, 3), (Point{80, 35}));
    // The result keeps the low 16 bits.
    EXPECT_EQ(TransformPoint({1, 0}, 32767, 0, 0, 0, 1, 0, 1), (Point{-32768, 0}));
}

}  // namespace
}  // namespace kova
