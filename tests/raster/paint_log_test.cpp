// Deferred point-list paints: nothing reaches the pixels before a flush, and a flush paints the
// last copy of each distinct paint, in the order of those last copies.
#include "raster/paint_log.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <vector>

#include "raster/fill.h"
#include "raster/pixels.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Surface;

constexpr int White = 63;

// Paints pen-1 stamps in colour at points of the surface's single frame, growing its dirty
// rectangle when track is set.
PointListPaint Stamps(Surface& s, const std::vector<Point>& points, int colour, bool track) {
    FrameSlot& slot = s.context.frames[0];
    return {slot.pixels, track ? &slot.dirty : nullptr, s.context.stride, s.context.height,
            s.context.bits_per_pixel, 1, colour, 0, 0, 0, {0, 0, -1, -1, true, false},
            points.data(), static_cast<int32_t>(points.size())};
}

// Row 2 from x = 0 to 7, and column 3 from y = 0 to 5: they cross at (3, 2).
const std::vector<Point> kRow = {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}};
const std::vector<Point> kColumn = {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}};

TEST(PaintLog, AFlushPaintsTheLastCopiesInTheirOrder) {
    struct Case {
        std::vector<int> order;  // 0 the row in colour 9, 1 the column in colour 12
        int crossing;
    };
    const Case cases[] = {
        {{0, 1, 0}, 9},      // the row's last copy comes after the column
        {{1, 0, 1}, 12},     // and the other way round
        {{0, 1, 1, 1}, 12},  // repeats of the last paint keep it last
        {{1, 0, 0, 1, 0}, 9},
    };
    for (const Case& c : cases) {
        Surface s(8, 6, 6, 1, 0xFF);
        s.context.frames[0].dirty = {-1, 0, 0, 0};
        {
            const PaintDeferral deferral(*s.context.state);
            for (int k : c.order) QueuePaint(s.context, k == 0 ? Stamps(s, kRow, 9, true) : Stamps(s, kColumn, 12, true));
            for (int x = 0; x < 8; ++x) EXPECT_EQ(s.Pixel(x, 2), White) << "painted before the flush";
            FlushPaints(*s.context.state);
        }
        EXPECT_EQ(s.Pixel(3, 2), c.crossing);
        EXPECT_EQ(s.Pixel(0, 2), 9);
        EXPECT_EQ(s.Pixel(7, 2), 9);
        EXPECT_EQ(s.Pixel(3, 0), 12);
        EXPECT_EQ(s.Pixel(3, 5), 12);
        EXPECT_EQ(s.Pixel(0, 0), White);
        // The union of the row's and the column's boxes.
        EXPECT_EQ(s.context.frames[0].dirty, (DirtyRect{0, 0, 7, 5}));
    }
}

TEST(PaintLog, PaintsThatDifferInAnyOneFieldAreOtherPaints) {
    // A filled square outline and one that differs from it in one field, queued in both orders
    // onto two surfaces: the flush paints what painting them at once paints (were they taken for
    // one paint, the first one's fields would be painted in the second one's place).
    std::vector<Point> square;
    for (int i = 1; i <= 5; ++i) {
        square.push_back({static_cast<int16_t>(i), 1});
        square.push_back({5, static_cast<int16_t>(i)});
        square.push_back({static_cast<int16_t>(6 - i), 5});
        square.push_back({1, static_cast<int16_t>(6 - i)});
    }
    std::vector<Point> moved = square;
    moved[7].x = 7;
    using Change = void (*)(PointListPaint&, Surface& other);
    const Change changes[] = {
        [](PointListPaint& p, Surface&) { p.colour = 20; },
        [](PointListPaint& p, Surface& other) { p.pixels = other.context.frames[0].pixels; },
        [](PointListPaint& p, Surface& other) { p.dirty = &other.context.frames[0].dirty; },
        [](PointListPaint& p, Surface&) { p.dirty = nullptr; },
        [](PointListPaint& p, Surface&) { p.offset = 2; },
        [](PointListPaint& p, Surface&) { p.pen = 3; },
        [](PointListPaint& p, Surface&) { p.fill_colour = 31; },
        [](PointListPaint& p, Surface&) { p.filled = 0; },
        [](PointListPaint& p, Surface&) { p.count /= 2; },  // half the outline, open
        [](PointListPaint&, Surface&) {},  // one point moved, below
    };
    for (size_t c = 0; c < std::size(changes); ++c) {
        for (int order = 0; order < 2; ++order) {
            std::vector<uint8_t> pixels[2][2];
            DirtyRect dirty[2][2];
            for (int deferred = 0; deferred < 2; ++deferred) {
                Surface s(8, 8, 6, 1, 0xFF);
                Surface other(8, 8, 6, 1, 0xFF);
                s.context.frames[0].dirty = other.context.frames[0].dirty = {-1, 0, 0, 0};
                PointListPaint base = Stamps(s, square, 9, true);
                base.filled = 1;
                base.fill_colour = 30;
                base.box = FindOutlineBox(s.context, square.data(), static_cast<int>(square.size()));
                PointListPaint changed = base;
                changes[c](changed, other);
                if (c == std::size(changes) - 1) changed.points = moved.data();
                std::optional<PaintDeferral> deferral;
                if (deferred) deferral.emplace(*s.context.state);
                QueuePaint(s.context, order == 0 ? base : changed);
                QueuePaint(s.context, order == 0 ? changed : base);
                FlushPaints(*s.context.state);
                deferral.reset();
                pixels[deferred][0] = s.buffers[0];
                pixels[deferred][1] = other.buffers[0];
                dirty[deferred][0] = s.context.frames[0].dirty;
                dirty[deferred][1] = other.context.frames[0].dirty;
            }
            for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(pixels[1][k], pixels[0][k]) << "change " << c << " order " << order;
                EXPECT_EQ(dirty[1][k], dirty[0][k]) << "change " << c << " order " << order;
            }
        }
    }
}

TEST(PaintLog, AFullLogIsFlushedAndKeepsRecording) {
    // More distinct single-pixel paints than the log holds: every one of them is painted, and
    // of the repeats at (0, 0) the last one shows.
    Surface s(128, 64, 6, 1, 0xFF);
    std::optional<PaintDeferral> deferral(std::in_place, *s.context.state);
    std::vector<std::vector<Point>> points;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) points.push_back({{static_cast<int16_t>(x), static_cast<int16_t>(y)}});
    }
    for (size_t i = 0; i < points.size(); ++i) {
        QueuePaint(s.context, Stamps(s, points[i], static_cast<int>(i % 61), false));
        QueuePaint(s.context, Stamps(s, points[0], static_cast<int>(i % 2), false));
    }
    FlushPaints(*s.context.state);
    deferral.reset();
    EXPECT_EQ(s.Pixel(0, 0), static_cast<int>((points.size() - 1) % 2));
    for (size_t i = 1; i < points.size(); ++i) {
        ASSERT_EQ(s.Pixel(points[i][0].x, points[i][0].y), static_cast<int>(i % 61)) << i;
    }
}

TEST(PaintLog, PaintsWhosePointsOverflowThePoolAreRecordedAfterTheFlush) {
    // Nine bands of 25 rows, each one paint of 8000 points in its own colour: the points of the
    // first eight fill most of the log's room, so the ninth flushes the log and is recorded in
    // the emptied room. Every band shows its own paint's colour.
    constexpr int kBands = 9;
    constexpr int kRows = 25;
    Surface s(320, kBands * kRows, 6, 1, 0xFF);
    std::optional<PaintDeferral> deferral(std::in_place, *s.context.state);
    std::vector<std::vector<Point>> bands(kBands);
    for (int b = 0; b < kBands; ++b) {
        for (int y = b * kRows; y < (b + 1) * kRows; ++y) {
            for (int x = 0; x < 320; ++x) bands[b].push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
        }
        QueuePaint(s.context, Stamps(s, bands[b], b + 1, false));
    }
    FlushPaints(*s.context.state);
    deferral.reset();
    for (int b = 0; b < kBands; ++b) {
        for (int y = b * kRows; y < (b + 1) * kRows; ++y) {
            for (int x = 0; x < 320; x += 7) ASSERT_EQ(s.Pixel(x, y), b + 1) << x << ", " << y;
        }
    }
}

TEST(PaintLog, WithoutDeferringOrOnTheStraightforwardPathsPaintsAtOnce) {
    for (int straightforward = 0; straightforward < 2; ++straightforward) {
        Surface s(8, 6, 6, 1, 0xFF);
        std::optional<PaintDeferral> deferral;
        if (straightforward) deferral.emplace(*s.context.state);
        StraightforwardPaths(s.context) = static_cast<uint8_t>(straightforward);
        QueuePaint(s.context, Stamps(s, kRow, 9, false));
        EXPECT_EQ(s.Pixel(5, 2), 9);
        StraightforwardPaths(s.context) = 0;
    }
}

TEST(PaintLog, PaintsLeftWhenTheDeferralEndsAreDroppedUnpainted) {
    // As when an exception leaves the frame loop: nothing recorded reaches the buffer later.
    Surface s(8, 6, 6, 1, 0xFF);
    {
        const PaintDeferral deferral(*s.context.state);
        QueuePaint(s.context, Stamps(s, kRow, 9, false));
    }
    FlushPaints(*s.context.state);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.Pixel(x, 2), White) << x;
}

}  // namespace
}  // namespace kova
