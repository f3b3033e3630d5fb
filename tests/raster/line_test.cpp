/*
 * Checks TraceLine and the line walk beneath it, partly against points worked out by hand and
 * partly by running the same random line twice, once position by position and once by runs, and
 * asking for equal results. The StraightforwardPaths flag picks between the two walks; it sits in
 * state shared by the tests, as do the element drawer and the frame's work budget, so a test that
 * changes one puts it back when done. Phase passes by reference through each call, which lets a
 * pattern continue from one segment to the next. Dotted lines store no points, so their tests
 * install a drawer that records the dots instead.
 */
#include "raster/line.h"

#include <gtest/gtest.h>

#include "support/decoder_state.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "raster/element_drawer.h"
#include "raster/pixels.h"
#include "raster/work_budget.h"
#include "support/points.h"

namespace kova {
namespace {

// The context points at this object's own options, so a copied Surface would still read the
// original's; tests therefore pass it by reference and edit options in place. No frame or pixel
// buffer is set up, as these tests only look at stored points and recorded dots.
struct Surface {
    RenderOptions options{{1, 2, 3, 4}, 3, 3, 21, 5, 0};
    RenderContext context{};
    Surface() {
        context.height = 100;
        // 104 is the width of 100 rounded up to a multiple of 8.
        context.stride = 104;
        context.width = 100;
        context.options = &options;
        test::UseSharedState(context);
    }
};

// Returns just the positions TraceLine reports as stored, and leaves in phase the value the next
// segment should start from.
std::vector<Point> Trace(Surface& s, const ElementStyle& style, Point a, Point b, int room,
                         int& phase) {
    // A negative room would turn into a huge unsigned size here, so the buffer is empty then,
    // while TraceLine still receives the negative value itself.
    std::vector<Point> out(room > 0 ? room : 0, Point{-99, -99});
    const int n = TraceLine(s.context, style, a, b, out.data(), room, phase);
    out.resize(n);
    return out;
}

// A zeroed style has line type 0, which is solid, so the phase has no bearing on the points and is
// dropped.
std::vector<Point> Solid(Point a, Point b, int room = 1024) {
    Surface s;
    int phase = 0;
    return Trace(s, ElementStyle{}, a, b, room, phase);
}

TEST(TraceLine, FollowsTheNearestPixelWithHalvesGoingForward) {
    struct Case {
        Point a, b;
        std::vector<Point> expected;
    };
    // From (0, 0) to (2, 1) the exact y at x = 1 is 0.5, and the half goes to 1, towards the end
    // point. From (5, 2) back to (0, 0) the exact y at x = 4 is 1.6, giving 2, and at x = 1 it is
    // 0.4, giving 0. The steep lines step in y instead, and a line of no length still yields its
    // one point.
    const Case cases[] = {
        {{0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {{0, 0}, {2, 1}, {{0, 0}, {1, 1}, {2, 1}}},
        {{5, 2}, {0, 0}, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{0, 0}, {1, 5}, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}}},
        {{0, 0}, {-1, -5}, {{0, 0}, {0, -1}, {0, -2}, {-1, -3}, {-1, -4}, {-1, -5}}},
        {{3, 3}, {3, 3}, {{3, 3}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Solid(c.a, c.b), c.expected);
}

TEST(TraceLine, StopsAtTheRoomItIsGiven) {
    // The line has 11 positions, of which the first four are kept; a room of zero or less keeps
    // none.
    EXPECT_EQ(Solid({0, 0}, {10, 0}, 4),
              (std::vector<Point>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_TRUE(Solid({0, 0}, {10, 0}, 0).empty());
    EXPECT_TRUE(Solid({0, 0}, {10, 0}, -3).empty());
}

TEST(TraceLine, DashesRunOnAcrossAJoint) {
    Surface s;
    s.options.dash_on = 3;
    s.options.dash_off = 2;
    ElementStyle dashed{};
    dashed.line_type = 1;
    int phase = 0;
    const std::vector<Point> first = Trace(s, dashed, {0, 0}, {12, 0}, 1024, phase);
    std::vector<int16_t> xs;
    for (Point p : first) xs.push_back(p.x);
    // The pattern repeats every 3 + 2 = 5 positions and draws at phases 0 to 2. The 13 positions
    // from x = 0 to 12 leave the phase at 13 % 5 = 3.
    EXPECT_EQ(xs, (std::vector<int16_t>{0, 1, 2, 5, 6, 7, 10, 11, 12}));
    EXPECT_EQ(phase, 3);
    // The next segment starts in the gap: its first two positions are left out.
    const std::vector<Point> second = Trace(s, dashed, {12, 0}, {12, 5}, 1024, phase);
    // The joint (12, 0) is counted again by the second segment: y = 0 and 1 take phases 3 and 4, y
    // = 2 to 4 take phases 0 to 2, and y = 5 is back in the gap.
    EXPECT_EQ(second, (std::vector<Point>{{12, 2}, {12, 3}, {12, 4}}));
}

TEST(TraceLine, DashLengthsAreTheLowBytesOfTheOptions) {
    Surface s;
    s.options.dash_on = 256 + 2;  // on 2
    s.options.dash_off = 512 + 1; // off 1
    ElementStyle dashed{};
    dashed.line_type = 1;
    int phase = 0;
    // 258 and 513 have low bytes 2 and 1, so x = 2 and x = 5 fall in the gaps of a pattern of 3.
    EXPECT_EQ(Trace(s, dashed, {0, 0}, {5, 0}, 1024, phase),
              (std::vector<Point>{{0, 0}, {1, 0}, {3, 0}, {4, 0}}));
}

// The walk by runs stores the positions, count and phase of the position-by-position walk, for
// solid and dashed patterns (gaps of 0 included), rooms that cut a dash or a line, phases left in a
// dash or a gap, and phases the pattern never reaches.
TEST(TraceLine, RunsStoreWhatThePositionByPositionWalkStores) {
    // The fixed seed repeats the same rounds on each run, so a round number in a failure message
    // can be reproduced.
    std::mt19937 random(20261222);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 20000; ++round) {
        Surface s;
        s.options.dash_on = uniform(0, 6);
        s.options.dash_off = uniform(0, 4);
        ElementStyle style{};
        // Gives types 0, 1 or 3. Type 2 is left out because dotted lines store no points to
        // compare.
        style.line_type = static_cast<uint8_t>(uniform(0, 1) * (round % 3 == 0 ? 3 : 1));
        // Every tenth round reaches so far that the distance between the ends, up to 60000, no
        // longer fits in 16 signed bits.
        const int reach = round % 10 == 0 ? 30000 : 40;
        const Point a{static_cast<int16_t>(uniform(-reach, reach)),
                      static_cast<int16_t>(uniform(-reach, reach))};
        const Point b{static_cast<int16_t>(uniform(-reach, reach)),
                      static_cast<int16_t>(uniform(-reach, reach))};
        const int room = uniform(0, 4) == 0 ? uniform(-1, 12) : 1024;
        // The longest pattern is 6 + 4 = 10 positions, so 0 to 9 covers each of its phases and
        // overshoots shorter ones; one round in nine may also start below zero or above 9.
        const int start = uniform(0, 8) == 0 ? uniform(-2, 12) : uniform(0, 9);
        int slow_phase = start;
        // Surface joined its context to the shared state, so setting the flag through
        // SharedContext also governs the walk made with s.context.
        StraightforwardPaths(test::SharedContext()) = 1;
        const std::vector<Point> slow = Trace(s, style, a, b, room, slow_phase);
        StraightforwardPaths(test::SharedContext()) = 0;
        int fast_phase = start;
        const std::vector<Point> fast = Trace(s, style, a, b, room, fast_phase);
        ASSERT_EQ(fast, slow) << "round " << round;
        ASSERT_EQ(fast_phase, slow_phase) << "round " << round;
    }
}

// Runs are stored as whole words, x and y together, where x's 16 bits cannot wrap between
// 0xFFFF (-1) and 0: lines that stop just short of that edge, cross it either way, or stand
// still on it (vertical lines at x 0 and -1), solid and dashed, whole and cut by the room, store
// what the position-by-position walk stores.
TEST(TraceLine, RunsAcrossTheEdgeOfXs16BitsStoreWhatTheWalkStores) {
    struct Case {
        Point a, b;
    };
    // The lines from x = -3 end just before 0, on 0 and beyond it. The last one runs through 65535
    // steps in y, the longest that 16-bit coordinates allow.
    const Case cases[] = {
        {{-3, 0}, {-1, 2}},     {{-3, 0}, {0, 2}},       {{-3, 0}, {5, 2}},
        {{5, 7}, {-4, 1}},      {{2, 1}, {0, 1}},        {{2, 1}, {-1, 1}},
        {{0, -9}, {0, 9}},      {{-1, -5}, {-1, 20}},    {{-2, 10}, {-1, 40}},
        {{-2, 10}, {0, 40}},    {{1, 40}, {-1, 10}},     {{-32768, 3}, {-32760, 9}},
        {{32767, 3}, {32760, -9}}, {{7, 32767}, {9, -32768}},
    };
    for (const Case& c : cases) {
        for (const uint8_t line_type : {0, 1}) {
            // Rooms 1 and 2 end inside the first dash of 3 positions and room 3 ends exactly with
            // it; 1024 holds every line here whole except the last.
            for (const int room : {1, 2, 3, 1024}) {
                Surface s;
                s.options.dash_on = 3;
                s.options.dash_off = 2;
                ElementStyle style{};
                style.line_type = line_type;
                int slow_phase = 0;
                StraightforwardPaths(test::SharedContext()) = 1;
                const std::vector<Point> slow = Trace(s, style, c.a, c.b, room, slow_phase);
                StraightforwardPaths(test::SharedContext()) = 0;
                int fast_phase = 0;
                const std::vector<Point> fast = Trace(s, style, c.a, c.b, room, fast_phase);
                const std::string where = std::to_string(c.a.x) + "," + std::to_string(c.a.y) +
                                          " to " + std::to_string(c.b.x) + "," +
                                          std::to_string(c.b.y) + " type " +
                                          std::to_string(line_type) + " room " +
                                          std::to_string(room);
                EXPECT_EQ(fast, slow) << where;
                EXPECT_EQ(fast_phase, slow_phase) << where;
            }
        }
    }
}

// Skipping n steps at once, by short runs or by the division, lands where n single steps do.
TEST(LineWalk, SkippingLandsWhereSteppingDoes) {
    std::mt19937 random(20261223);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 20000; ++round) {
        const int reach = round % 10 == 0 ? 30000 : 60;
        const Point a{static_cast<int16_t>(uniform(-reach, reach)),
                      static_cast<int16_t>(uniform(-reach, reach))};
        const Point b{static_cast<int16_t>(uniform(-reach, reach)),
                      static_cast<int16_t>(uniform(-reach, reach))};
        int32_t major;
        // StartLineWalk also hands back in major the number of steps from a to b. Both walks begin
        // as copies of one state, so any later difference comes from the skipping.
        LineWalk skipped = StartLineWalk(a, b, major);
        LineWalk stepped = skipped;
        int32_t left = major;
        while (left > 0) {
            // Clipped to what is left so that the walk never passes b. n may be 0, and such a skip
            // must change nothing.
            const int32_t n = std::min(left, uniform(0, 3) == 0 ? uniform(9, 40) : uniform(0, 9));
            SkipLineWalk(skipped, n);
            for (int32_t i = 0; i < n; ++i) StepLineWalk(stepped);
            ASSERT_EQ(skipped.x, stepped.x) << "round " << round;
            ASSERT_EQ(skipped.y, stepped.y) << "round " << round;
            // The error term is compared as well, since a wrong one might not move the position
            // until some steps later.
            ASSERT_EQ(skipped.err, stepped.err) << "round " << round;
            left -= n;
        }
        ASSERT_EQ((Point{static_cast<int16_t>(skipped.x), static_cast<int16_t>(skipped.y)}), b);
    }
}

// The drawer is a plain function with no captures, so the dots it records go through this static
// list. It outlives each test, hence the clearing before each use.
std::vector<DrawingElement>& Dots() {
    static std::vector<DrawingElement> dots;
    return dots;
}

// Stores a copy, so the checks made after TraceLine returns do not depend on the element still
// existing.
const DrawingElement* RecordDot(RenderContext&, const DrawingElement* element) {
    Dots().push_back(*element);
    return element->next;
}

TEST(TraceLine, DottedLinesDrawCirclesEverySoManyPositionsAndStoreNothing) {
    Surface s;  // width class 1 reads cell 1: pen 2, so one dot every 1 + 6 positions
    ElementStyle dotted{};
    dotted.line_type = 2;
    dotted.width_class = 1;
    dotted.colour = 45;
    Dots().clear();
    SetElementDrawer(*test::SharedContext().state, RecordDot);
    int phase = 0;
    Point out[4] = {{-99, -99}, {-99, -99}, {-99, -99}, {-99, -99}};
    EXPECT_EQ(TraceLine(s.context, dotted, {0, 10}, {15, 10}, out, 4, phase), 0);
    // Removed before the checks, because a failing ASSERT below leaves the test at once and would
    // keep the drawer installed.
    SetElementDrawer(*test::SharedContext().state, nullptr);
    for (Point p : out) EXPECT_EQ(p, (Point{-99, -99}));
    // 16 positions, x = 0 to 15, with a dot wherever the phase is 0: x = 0, 7 and 14, leaving
    // phase 2.
    EXPECT_EQ(phase, 16 % 7);

    ASSERT_EQ(Dots().size(), 3u);
    const int16_t xs[] = {0, 7, 14};
    for (size_t i = 0; i < 3; ++i) {
        const DrawingElement& dot = Dots()[i];
        EXPECT_EQ(dot.kind, ElementKind::Shape);
        EXPECT_EQ(dot.shape.shape_type, ShapeType::Circle);
        EXPECT_EQ(dot.shape.x, xs[i]);
        // 100 - 1 - 10 = 89.
        EXPECT_EQ(dot.shape.y, 89);  // row 10 of 100, counted from the bottom
        EXPECT_EQ(dot.shape.diameter, 4);
        EXPECT_EQ(dot.filled, 1);
        // The line's colour becomes the dot's fill, while the dot's own colour, width class and
        // line type are 0 and not the line's values.
        EXPECT_EQ(dot.fill_colour, 45);
        EXPECT_EQ(dot.colour, 0);
        EXPECT_EQ(dot.width_class, 0);
        EXPECT_EQ(dot.line_type, 0);
        EXPECT_EQ(dot.shadow, 0);
        EXPECT_EQ(dot.style_present, 0);
    }
}

// Records the dot and charges for it as a drawn circle would, so that a small budget runs out
// part of the way along a line.
const DrawingElement* RecordChargedDot(RenderContext&, const DrawingElement* element) {
    // A dot that the budget refuses is not recorded, so the list shows where along the line the
    // work ran out.
    if (ChargeWork(test::SharedContext(), 1000)) Dots().push_back(*element);
    return element->next;
}

TEST(TraceLine, DottedRunsDrawTheDotsOfThePositionByPositionWalk) {
    std::mt19937 random(20261223);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    SetElementDrawer(*test::SharedContext().state, RecordChargedDot);
    for (int round = 0; round < 5000; ++round) {
        Surface s;
        s.options.line_width[1] = uniform(0, 3);
        ElementStyle style{};
        style.line_type = 2;
        // Class 0 keeps the pen of 1 set up by Surface; class 1 takes the random width above.
        style.width_class = static_cast<uint8_t>(uniform(0, 1));
        const int reach = round % 10 == 0 ? 30000 : 60;
        const Point a{static_cast<int16_t>(uniform(-reach, reach)),
                      static_cast<int16_t>(uniform(-reach, reach))};
        const Point b{static_cast<int16_t>(uniform(-reach, reach)),
                      static_cast<int16_t>(uniform(-reach, reach))};
        const int start = uniform(0, 8) == 0 ? uniform(-2, 12) : uniform(0, 9);
        // Unmetered, or a budget that runs out after a few dots.
        const bool metered = uniform(0, 1);
        const uint64_t left = static_cast<uint64_t>(uniform(0, 40000));
        // Restarts the frame's work before each walk, so both face the same remaining budget. The
        // fast walk runs second, which leaves the flag at 0 after every round.
        const auto run = [&](uint8_t straightforward, int& phase) {
            StraightforwardPaths(test::SharedContext()) = straightforward;
            StartFrameWork(*test::SharedContext().state, false);
            // Spends all but left of the budget in advance. With 2500 left, at most two dots at
            // 1000 each can be paid for.
            if (metered) ChargeWork(test::SharedContext(), kFrameWorkBudget - left);
            else StopFrameWork(*test::SharedContext().state);
            Dots().clear();
            EXPECT_EQ(TraceLine(s.context, style, a, b, nullptr, 0, phase), 0);
            std::vector<Point> centres;
            for (const DrawingElement& dot : Dots()) centres.push_back({dot.shape.x, dot.shape.y});
            return centres;
        };
        int slow_phase = start;
        const std::vector<Point> slow = run(1, slow_phase);
        // Read before the fast walk, which starts the count afresh.
        const uint64_t slow_charged = FrameWorkCharged(*test::SharedContext().state);
        int fast_phase = start;
        const std::vector<Point> fast = run(0, fast_phase);
        ASSERT_EQ(fast, slow) << "round " << round;
        ASSERT_EQ(fast_phase, slow_phase) << "round " << round;
        ASSERT_EQ(FrameWorkCharged(*test::SharedContext().state), slow_charged) << "round " << round;
    }
    StopFrameWork(*test::SharedContext().state);
    SetElementDrawer(*test::SharedContext().state, nullptr);
}

TEST(TraceLine, DottedLinesIgnoreTheRoom) {
    Surface s;
    ElementStyle dotted{};
    dotted.line_type = 2;  // width class 0: pen 1, one dot every 4 positions
    Dots().clear();
    SetElementDrawer(*test::SharedContext().state, RecordDot);
    int phase = 0;
    // With no points to store, a null buffer and a room of 0 are enough. The nine positions at a
    // spacing of 4 give dots at x = 0, 4 and 8.
    EXPECT_EQ(TraceLine(s.context, dotted, {0, 0}, {8, 0}, nullptr, 0, phase), 0);
    SetElementDrawer(*test::SharedContext().state, nullptr);
    EXPECT_EQ(Dots().size(), 3u);
}

}  // namespace
}  // namespace kova
