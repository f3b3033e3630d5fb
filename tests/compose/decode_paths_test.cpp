// The decoder's fast paths (row runs, byte-wise floods and masks, box-limited fills, later frames
// of a drawing without animation copied from frame 1) draw exactly the frames of its
// straightforward pixel-by-pixel paths, on whole decodes.
#include <gtest/gtest.h>

#include <random>

#include "compose/element_list.h"
#include "compose/frame_loop.h"
#include "decode_run.h"
#include "raster/pixels.h"
#include "support/surface.h"

namespace kova {
namespace {

// Decodes bytes both ways and expects the same frames, dirty rectangles, options and charges.
void ExpectSameBothWays(const std::vector<uint8_t>& bytes, uint16_t width, uint16_t height,
                        int32_t request, int32_t frames, const std::string& name) {
    // The switch is set on the shared context and reaches the decode because DecodeFrames ties its
    // own context to the same shared state. The slow run comes first, so the switch ends at 0 and
    // later tests do not inherit it.
    StraightforwardPaths(test::SharedContext()) = 1;
    const test::DecodedFrames slow = test::DecodeFrames(bytes, width, height, request, frames);
    // This is a copy, taken before the second decode records its own work in the same shared
    // state.
    const DecodeWork slow_work = LastDecodeWork(test::SharedState());
    StraightforwardPaths(test::SharedContext()) = 0;
    const test::DecodedFrames fast = test::DecodeFrames(bytes, width, height, request, frames);
    const DecodeWork& fast_work = LastDecodeWork(test::SharedState());
    const std::string where = name + " at " + std::to_string(width) + "x" +
                              std::to_string(height) + " request " + std::to_string(request);
    // Equal counts come first because the loop indexes both runs with f. A failed ASSERT leaves
    // just this helper, so the calling test goes on with its next drawing.
    ASSERT_EQ(fast.pixels.size(), slow.pixels.size()) << where;
    for (size_t f = 0; f < fast.pixels.size(); ++f) {
        ASSERT_EQ(fast.pixels[f], slow.pixels[f]) << where << " frame " << f;
        const DirtyRect& a = fast.dirty[f];
        const DirtyRect& b = slow.dirty[f];
        ASSERT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right &&
                    a.bottom == b.bottom)
            << where << " frame " << f;
    }
    EXPECT_EQ(fast.options.dash_on, slow.options.dash_on) << where;
    EXPECT_EQ(fast.options.dash_off, slow.options.dash_off) << where;
    // The paths taken never change what the budget charges.
    EXPECT_EQ(fast_work.first_charged, slow_work.first_charged) << where;
    EXPECT_EQ(fast_work.most_later_charged, slow_work.most_later_charged) << where;
    EXPECT_EQ(fast_work.frames_cut, slow_work.frames_cut) << where;
}

TEST(DecodePaths, TheGalleryDecodesAlikeAtEveryDepth) {
    for (const auto& path : test::DrawingsIn(KOVA_EXAMPLES_DIR)) {
        const std::vector<uint8_t> bytes = test::ReadDrawing(path);
        ExpectSameBothWays(bytes, 320, 240, 5, 8, path.filename().string());
        for (int32_t request : {1, 3, 5}) {
            ExpectSameBothWays(bytes, 160, 120, request, 8, path.filename().string());
        }
    }
}

// Three frames, so that a frame cut by the budget is also repeated from frame 1.
TEST(DecodePaths, TheWorstDrawingsFoundDecodeAlike) {
    for (const auto& path : test::DrawingsIn(KOVA_WORST_DIR)) {
        ExpectSameBothWays(test::ReadDrawing(path), 160, 120, 5, 3, path.filename().string());
    }
}

// Random bytes make drawings of every kind of element, nesting and field value; odd sizes put
// outlines on the edges and rows on odd bit positions.
TEST(DecodePaths, RandomDrawingsDecodeAlike) {
    // The fixed seed repeats the same drawings on each run, so the round number in a failure
    // message identifies one. The standard leaves the distribution's algorithm open, so another
    // standard library may give other drawings.
    std::mt19937 random(20261224);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const std::pair<uint16_t, uint16_t> sizes[] = {{96, 72}, {61, 47}, {120, 160}, {320, 240}};
    for (int round = 0; round < 160; ++round) {
        // DecodeFrames resizes its buffer to 1024 bytes but passes on the full length, so 1024 is
        // the longest drawing allowed here. round % 4 also picks the size, so the long drawings
        // are those at 96x72.
        std::vector<uint8_t> bytes(static_cast<size_t>(uniform(4, round % 4 == 0 ? 1024 : 120)));
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(uniform(0, 255));
        const auto [w, h] = sizes[round % 4];
        // The request changes after four rounds, when the four sizes have been through: rounds 0
        // to 3 use 1, 4 to 7 use 3, 8 to 11 use 5. Round 6, for example, is 120x160 with 1 % 3 * 2
        // + 1 = 3.
        const int32_t request = (round / 4) % 3 * 2 + 1;
        ExpectSameBothWays(bytes, w, h, request, 3, "random drawing " + std::to_string(round));
    }
}

// Pseudo-random element lists in which the same paints come back again and again: elements
// drawn from a few fixed ones, nested Groups that revisit them, masked groups that read their
// masks between the repeats, animations whose first one copies frame 0, shadows and fills.
class RepeatingList {
  public:
    explicit RepeatingList(std::mt19937& random) : random_(random) {
        for (int k = 0; k < 6; ++k) {
            std::vector<Point> points;
            for (int n = Uniform(2, 7); n > 0; --n) {
                // Paths can cross the edges of the 40x30 surface on all sides. Values in braces
                // are evaluated left to right, so x is drawn before y.
                points.push_back({static_cast<int16_t>(Uniform(-6, 50)), static_cast<int16_t>(Uniform(-6, 40))});
            }
            points_.push_back(points);
            bulges_.push_back(std::vector<uint8_t>(points.size()));
            for (uint8_t& b : bulges_.back()) b = static_cast<uint8_t>(Uniform(0, 14));
        }
        // Eight elements share six paths: numbers 6 and 7 take paths 0 and 1 again, so two strokes
        // can follow the same points in different styles.
        for (int k = 0; k < 8; ++k) drawn_.push_back(Drawn(k % 6));
        int open = 0;  // Groups and masked groups, which stay few so that visits stay bounded
        for (int n = Uniform(6, 28); n > 0; --n) {
            // Of twenty picks, three give a Group, two a masked group, two an Animation, one an
            // Instance and twelve a drawn element. Once four groups exist, picks 0 to 4 fall
            // through to the Animation branch; pick 7 on an empty list gives a drawn element.
            const int pick = Uniform(0, 19);
            if (pick < 3 && open < 4) {
                list_.elements.push_back(test::GroupOf(ElementKind::Group, static_cast<uint8_t>(Uniform(1, 3))));
                ++open;
            } else if (pick < 5 && open < 4) {
                // At least two members, since the first is the outline and the content follows it.
                list_.elements.push_back(test::GroupOf(ElementKind::MaskedGroup, static_cast<uint8_t>(Uniform(2, 3))));
                ++open;
            } else if (pick < 7) {
                list_.elements.push_back(Animated());
            } else if (pick < 8 && !list_.elements.empty()) {
                DrawingElement e = test::Element(ElementKind::Instance);
                // The list does not hold this Instance yet, so the target is an earlier element;
                // with at most 28 elements the index fits in a byte.
                e.instance.target = static_cast<uint8_t>(Uniform(0, static_cast<int>(list_.elements.size()) - 1));
                e.instance.x = static_cast<int16_t>(Uniform(0, 30));
                e.instance.y = static_cast<int16_t>(Uniform(0, 30));
                e.instance.repeated = 1;
                e.instance.repeat_x = static_cast<uint8_t>(Uniform(0, 2));
                e.instance.repeat_y = static_cast<uint8_t>(Uniform(0, 2));
                e.instance.step_x = static_cast<uint8_t>(Uniform(0, 6));
                e.instance.step_y = static_cast<uint8_t>(Uniform(0, 6));
                list_.elements.push_back(e);
            } else {
                list_.elements.push_back(drawn_[static_cast<size_t>(Uniform(0, 7))]);
            }
        }
        // Linking waits for the last push_back, because a growing vector may move its elements.
        list_.Link();
    }

    DrawingElement* first() { return list_.first(); }

  private:
    // Both ends are included. Each draw advances the one engine held by reference, so an added or
    // reordered call changes the rest of this list and the lists after it.
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    // Kinds 0 and 1 give a stroke along path k, with bulges for 1; kinds 2 to 5 give the shape
    // types[kind - 2], such as Star for 4, and leave the path unused.
    DrawingElement Drawn(int k) {
        DrawingElement e = test::Element(ElementKind::Shape);
        const int kind = Uniform(0, 5);
        if (kind < 2) {
            e = test::Element(ElementKind::Stroke);
            e.stroke.point_count = static_cast<int32_t>(points_[k].size());
            // The element borrows the points, so the RepeatingList has to outlive its renders, and
            // a copy of it would still point into the original.
            e.stroke.points = points_[k].data();
            if (kind == 1) {
                e.stroke.has_bulges = 1;
                e.stroke.bulges = bulges_[k].data();
            }
        } else {
            const ShapeType types[] = {ShapeType::Circle, ShapeType::Rectangle, ShapeType::Star, ShapeType::Dot};
            e.shape.shape_type = types[kind - 2];
            e.shape.x = static_cast<int16_t>(Uniform(-4, 44));
            e.shape.y = static_cast<int16_t>(Uniform(-4, 34));
            e.shape.diameter = static_cast<uint8_t>(Uniform(2, 30));
            e.shape.width = static_cast<int16_t>(Uniform(2, 40));
            e.shape.height = static_cast<int16_t>(Uniform(2, 30));
            e.shape.rotation = static_cast<int16_t>(Uniform(0, 359));
            e.shape.rounded = static_cast<uint8_t>(Uniform(0, 1));
            e.shape.sides_code = static_cast<uint8_t>(Uniform(0, 7));
            e.shape.size = static_cast<uint8_t>(Uniform(2, 30));
            e.shape.point_angle_code = static_cast<uint8_t>(Uniform(20, 60));
        }
        e.style_present = 1;
        e.colour = static_cast<uint8_t>(Uniform(0, 63));
        e.fill_colour = static_cast<uint8_t>(Uniform(0, 63));
        e.width_class = static_cast<uint8_t>(Uniform(0, 3));
        e.line_type = static_cast<uint8_t>(Uniform(0, 3));
        e.filled = Uniform(0, 9) < 4;
        e.shadow = Uniform(0, 9) < 2;
        return e;
    }

    // The switches are drawn apart from the values that go with them, so target_x may be set while
    // moving is 0.
    DrawingElement Animated() {
        DrawingElement e = test::Element(ElementKind::Animation);
        AnimationRecord& a = e.animation;
        a.timed = static_cast<uint8_t>(Uniform(0, 1));
        a.start_quarter = static_cast<uint8_t>(Uniform(0, 3));
        a.duration_code = static_cast<uint8_t>(Uniform(0, 3));
        a.moving = static_cast<uint8_t>(Uniform(0, 1));
        a.move_mode = static_cast<uint8_t>(Uniform(0, 2));
        a.target_x = static_cast<int16_t>(Uniform(0, 40));
        a.target_y = static_cast<int16_t>(Uniform(0, 30));
        a.rotating = static_cast<uint8_t>(Uniform(0, 1));
        a.pivoted = static_cast<uint8_t>(Uniform(0, 1));
        a.pivot_x = static_cast<int16_t>(Uniform(0, 40));
        a.pivot_y = static_cast<int16_t>(Uniform(0, 30));
        a.scaling = static_cast<uint8_t>(Uniform(0, 1));
        a.scale_mode = static_cast<uint8_t>(Uniform(0, 2));
        a.scale_start = static_cast<uint8_t>(Uniform(0, 15));
        return e;
    }

    std::mt19937& random_;
    std::vector<std::vector<Point>> points_;
    std::vector<std::vector<uint8_t>> bulges_;
    std::vector<DrawingElement> drawn_;
    test::ElementList list_ = {};
};

struct SurfaceFrames {
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<DirtyRect> dirty;
    DecodeWork work;
};

// Each call makes its own Surface, so both runs start from equal buffers. Four frames leave three
// for the first Animation to copy frame 0 into. The switch goes back to 0 afterwards because it
// lies in shared state.
SurfaceFrames RenderList(DrawingElement* first, int stride, int height, int depth, bool shadows,
                         bool straightforward) {
    test::Surface s(stride, height, depth, 4, 0);
    s.header.background_colour = 45;
    s.header.first_element = first;
    s.context.shadow_pass = shadows ? 1 : 0;
    StraightforwardPaths(s.context) = straightforward ? 1 : 0;
    RenderFrames(s.context);
    StraightforwardPaths(s.context) = 0;
    SurfaceFrames out = {s.buffers, {}, LastDecodeWork(test::SharedState())};
    for (const FrameSlot& slot : s.slots) out.dirty.push_back(slot.dirty);
    return out;
}

TEST(DecodePaths, RepeatedPaintsBetweenMaskReadsAndFrameCopiesDecodeAlike) {
    std::mt19937 random(20261222);
    const int depths[] = {1, 2, 6};
    for (int round = 0; round < 240; ++round) {
        RepeatingList list(random);
        // The cycles of 2, 3 and 5 rounds have no common factor, so 30 rounds cover each mix of
        // size, depth and shadows, and 240 rounds do so eight times. Round 7, for example, is
        // 40x30 at depth 2 without shadows.
        const int stride = round % 2 ? 40 : 64;
        const int height = round % 2 ? 30 : 48;
        const bool shadows = round % 5 < 2;
        const SurfaceFrames slow = RenderList(list.first(), stride, height, depths[round % 3], shadows, true);
        const SurfaceFrames fast = RenderList(list.first(), stride, height, depths[round % 3], shadows, false);
        // RenderList fixes four frames for both runs, so no count is compared first. A failed
        // ASSERT here ends the whole test.
        for (size_t f = 0; f < fast.pixels.size(); ++f) {
            ASSERT_EQ(fast.pixels[f], slow.pixels[f]) << "round " << round << " frame " << f;
            ASSERT_EQ(fast.dirty[f], slow.dirty[f]) << "round " << round << " frame " << f;
        }
        EXPECT_EQ(fast.work.first_charged, slow.work.first_charged) << "round " << round;
        EXPECT_EQ(fast.work.most_later_charged, slow.work.most_later_charged) << "round " << round;
        EXPECT_EQ(fast.work.frames_cut, slow.work.frames_cut) << "round " << round;
    }
}

}  // namespace
}  // namespace kova
