// The work budget of a frame: what it charges, where it ends a frame's walk, and that drawings
// which do not explode never meet it.
#include "raster/work_budget.h"

#include <gtest/gtest.h>

#include <string>

#include "compose/frame_loop.h"
#include "decode_run.h"
#include "element_list.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Element;
using test::ElementList;
using test::Surface;

TEST(ChargeWork, RefusesTheChargeThatWouldPassTheBudgetAndEverythingAfterIt) {
    StartFrameWork(*test::SharedContext().state, false);
    EXPECT_EQ(FrameWorkBudget(*test::SharedContext().state), kFrameWorkBudget);
    EXPECT_TRUE(ChargeWork(test::SharedContext(), kFrameWorkBudget - 10));
    EXPECT_TRUE(ChargeWork(test::SharedContext(), 10));  // exactly the budget is still within it
    EXPECT_FALSE(FrameWorkSpent(test::SharedContext()));
    EXPECT_FALSE(ChargeWork(test::SharedContext(), 1));
    EXPECT_TRUE(FrameWorkSpent(test::SharedContext()));
    EXPECT_EQ(FrameWorkCharged(*test::SharedContext().state), kFrameWorkBudget);

    StartFrameWork(*test::SharedContext().state, false);  // a new frame has the whole budget again
    EXPECT_TRUE(ChargeWork(test::SharedContext(), kFrameWorkBudget - 10));
    EXPECT_FALSE(ChargeWork(test::SharedContext(), 11));
    EXPECT_FALSE(ChargeWork(test::SharedContext(), 1));  // a refusal ends the frame's drawing, small charges included
    EXPECT_EQ(FrameWorkCharged(*test::SharedContext().state), kFrameWorkBudget - 10);

    StartFrameWork(*test::SharedContext().state, true);  // the first frame draws the whole drawing and has more
    EXPECT_EQ(FrameWorkBudget(*test::SharedContext().state), kFirstFrameWorkBudget);
    EXPECT_TRUE(ChargeWork(test::SharedContext(), kFirstFrameWorkBudget));
    EXPECT_FALSE(ChargeWork(test::SharedContext(), 1));

    StopFrameWork(*test::SharedContext().state);  // outside a decode's frames nothing is metered
    EXPECT_TRUE(ChargeWork(test::SharedContext(), 2 * kFrameWorkBudget));
    EXPECT_FALSE(FrameWorkSpent(test::SharedContext()));
}

// Charging n pieces at once leaves the frame exactly as n charges in a row: with 100 units left,
// pieces of 40 fit twice, so the third is refused with 20 left over and the frame is spent.
TEST(ChargeWorkTimes, ChargesThePiecesThatFitAsSingleChargesWould) {
    StartFrameWork(*test::SharedContext().state, false);
    EXPECT_TRUE(ChargeWork(test::SharedContext(), kFrameWorkBudget - 100));
    EXPECT_TRUE(ChargeWorkTimes(test::SharedContext(), 40, 2));
    EXPECT_EQ(FrameWorkCharged(*test::SharedContext().state), kFrameWorkBudget - 20);
    EXPECT_FALSE(FrameWorkSpent(test::SharedContext()));
    EXPECT_FALSE(ChargeWorkTimes(test::SharedContext(), 10, 3));  // two fit, the third does not
    EXPECT_EQ(FrameWorkCharged(*test::SharedContext().state), kFrameWorkBudget);
    EXPECT_TRUE(FrameWorkSpent(test::SharedContext()));
    EXPECT_TRUE(ChargeWorkTimes(test::SharedContext(), 10, 0));  // no pieces, nothing refused
    EXPECT_FALSE(ChargeWorkTimes(test::SharedContext(), 0, 1));  // a spent frame refuses even nothing, as ChargeWork(test::SharedContext(), 0)

    // Against single charges, over pieces and counts around the room left.
    for (uint64_t left : {0u, 1u, 39u, 40u, 41u, 119u, 120u, 121u}) {
        for (uint64_t count : {0u, 1u, 2u, 3u, 4u}) {
            StartFrameWork(*test::SharedContext().state, false);
            ChargeWork(test::SharedContext(), kFrameWorkBudget - left);
            bool one_by_one = true;
            for (uint64_t k = 0; k < count && one_by_one; ++k) one_by_one = ChargeWork(test::SharedContext(), 40);
            const uint64_t charged = FrameWorkCharged(*test::SharedContext().state);
            const bool spent = FrameWorkSpent(test::SharedContext());
            StartFrameWork(*test::SharedContext().state, false);
            ChargeWork(test::SharedContext(), kFrameWorkBudget - left);
            EXPECT_EQ(ChargeWorkTimes(test::SharedContext(), 40, count), one_by_one) << left << " " << count;
            EXPECT_EQ(FrameWorkCharged(*test::SharedContext().state), charged) << left << " " << count;
            EXPECT_EQ(FrameWorkSpent(test::SharedContext()), spent) << left << " " << count;
        }
    }
    StopFrameWork(*test::SharedContext().state);
    EXPECT_TRUE(ChargeWorkTimes(test::SharedContext(), kFrameWorkBudget, 3));  // unmetered
}

// A charge that does not fit whole is refused without spending the frame, so the same work can
// still be charged piece by piece; one that fits is an ordinary charge.
TEST(ChargeWorkIfAllFit, RefusesWithoutSpendingTheFrame) {
    StartFrameWork(*test::SharedContext().state, false);
    EXPECT_TRUE(ChargeWork(test::SharedContext(), kFrameWorkBudget - 100));
    EXPECT_FALSE(ChargeWorkIfAllFit(test::SharedContext(), 101));
    EXPECT_FALSE(FrameWorkSpent(test::SharedContext()));
    EXPECT_EQ(FrameWorkCharged(*test::SharedContext().state), kFrameWorkBudget - 100);
    EXPECT_TRUE(ChargeWork(test::SharedContext(), 60));  // the pieces that fit are still charged
    EXPECT_TRUE(ChargeWorkIfAllFit(test::SharedContext(), 40));  // exactly what is left
    EXPECT_EQ(FrameWorkCharged(*test::SharedContext().state), kFrameWorkBudget);
    EXPECT_FALSE(ChargeWork(test::SharedContext(), 1));
    EXPECT_FALSE(ChargeWorkIfAllFit(test::SharedContext(), 0));  // a spent frame refuses even nothing
    StopFrameWork(*test::SharedContext().state);
    EXPECT_TRUE(ChargeWorkIfAllFit(test::SharedContext(), 2 * kFrameWorkBudget));  // unmetered
}

// A solid stroke of pen 1 (width class 0: painted in its fill colour) across row y (y-up) from
// x0 to x1.
DrawingElement Row(Point* points, int x0, int x1, int y, uint8_t colour) {
    points[0] = {static_cast<int16_t>(x0), static_cast<int16_t>(y)};
    points[1] = {static_cast<int16_t>(x1), static_cast<int16_t>(y)};
    DrawingElement e = Element(ElementKind::Stroke);
    e.stroke.point_count = 2;
    e.stroke.points = points;
    e.style_present = 1;
    e.colour = colour;
    e.fill_colour = colour;
    return e;
}

bool RowPainted(const Surface& s, int x0, int x1, int y, int colour, int frame) {
    const int row = s.context.height - 1 - y;
    for (int x = x0; x <= x1; ++x) {
        if (s.Pixel(x, row, frame) != colour) return false;
    }
    return true;
}

TEST(RenderFrames, TheBudgetEndsAFramesWalkKeepsWhatItDrewAndTheNextFrameStartsAfresh) {
    // A row, then forty nested Groups of 255 members that revisit the second row 2^40 times as
    // written, then 300 Styles (which draw nothing) and a third row: that row lies beyond the
    // groups' members, so the walk reaches it only after all those visits.
    Point a[2], b[2], c[2];
    ElementList list = {};
    list.elements.push_back(Row(a, 1, 6, 1, 9));
    for (int i = 0; i < 40; ++i) list.elements.push_back(test::GroupOf(ElementKind::Group, 255));
    list.elements.push_back(Row(b, 1, 6, 4, 12));
    for (int i = 0; i < 300; ++i) list.elements.push_back(Element(ElementKind::Style));
    list.elements.push_back(Row(c, 1, 6, 7, 15));
    list.Link();
    Surface s(16, 10, 6, 2, 0);
    s.header.first_element = list.first();
    s.header.background_colour = 0;
    RenderFrames(s.context);

    for (int f = 0; f < 2; ++f) {
        EXPECT_TRUE(RowPainted(s, 1, 6, 1, 9, f)) << f;     // drawn before the budget ran out
        EXPECT_TRUE(RowPainted(s, 1, 6, 4, 12, f)) << f;    // drawn many times over, then cut
        EXPECT_TRUE(RowPainted(s, 1, 6, 7, 0, f)) << f;     // never reached
    }
    // Each visit of a Style charges an element; each visit of the second row its element (two
    // points), one traced line of six steps and one painted list of six one-position stamps. The
    // walk ended at the first charge that did not fit, so less than the largest of them was left.
    const uint64_t largest = std::max({kElementWork + 2 * kStrokePointWork,
                                       kTraceWork + 6 * kTraceStepWork,
                                       kPaintWork + 6 * (kStampPointWork + kStampRowWork + kStampWork)});
    const DecodeWork& work = LastDecodeWork(test::SharedState());
    EXPECT_EQ(work.frames_cut, 2);
    EXPECT_LE(work.first_charged, kFirstFrameWorkBudget);
    EXPECT_GT(work.first_charged + largest, kFirstFrameWorkBudget);
    EXPECT_LE(work.most_later_charged, kFrameWorkBudget);
    EXPECT_GT(work.most_later_charged + largest, kFrameWorkBudget);
}

TEST(RenderFrames, TheGalleryNeverMeetsTheBudget) {
    for (const auto& path : test::DrawingsIn(KOVA_EXAMPLES_DIR)) {
        for (int32_t request : {1, 3, 5}) {
            test::DecodeFrames(test::ReadDrawing(path), 320, 240, request, 60);
            EXPECT_EQ(LastDecodeWork(test::SharedState()).frames_cut, 0) << path << " request " << request;
        }
    }
}

// Ordinary drawings that the budget once cut short render whole, at the size and frame count of
// the worst drawings below: 41 records of filled shapes in masked groups, and three drawings of
// benchmarks/ordinary_drawings.py: numbers 16 and 76, whose later frames ask for about 29,000,000
// units each, and number 174, about 44,000,000.
TEST(RenderFrames, OrdinaryDrawingsNeverMeetTheBudget) {
    const auto paths = test::DrawingsIn(KOVA_ORDINARY_DIR);
    ASSERT_FALSE(paths.empty());
    for (const auto& path : paths) {
        test::DecodeFrames(test::ReadDrawing(path), 320, 240, 5, 60);
        EXPECT_EQ(LastDecodeWork(test::SharedState()).frames_cut, 0) << path;
    }
}

// What one frame charges: every frame walks the whole list (later frames pass over what the
// first Animation froze without drawing it), so the first and the later frames charge alike.
uint64_t ChargedEachFrame(ElementList& list, int frames) {
    Surface s(16, 16, 6, frames, 0);
    s.header.first_element = list.first();
    RenderFrames(s.context);
    const DecodeWork& work = LastDecodeWork(test::SharedState());
    EXPECT_EQ(work.frames_cut, 0);
    EXPECT_EQ(work.first_charged, work.most_later_charged);
    return work.first_charged;
}

// Members of an animated Group that paint nothing still cost their walk. A time window of the
// first quarter of two frames ends at 1 x 2 / 4 = 0, so no frame is in it: each member is charged
// as a member and as an animated element, and nothing more.
TEST(RenderFrames, TimedMembersOutsideTheirWindowAreChargedAsAnimatedElements) {
    std::vector<Point> point = {{3, 3}};
    ElementList list = {test::TimedAnimation(), test::GroupOf(ElementKind::Group, 3),
                        test::Stroke(point, 9), test::Stroke(point, 9), test::Circle(4, 4, 3, 9)};
    EXPECT_EQ(ChargedEachFrame(list, 2), kElementWork + 3 * (kMemberWork + kAnimateWork));
}

// An Instance member of an animated Group is charged as an Instance, and its way to its target a
// list step an element passed: one of element 0 (the Style) passes none, one of element 1 (the
// Animation) one. Neither target is a stroke or a shape, so neither places a copy.
TEST(RenderFrames, InstanceMembersThatPlaceNothingAreChargedAsInstances) {
    DrawingElement of_style = Element(ElementKind::Instance);
    DrawingElement of_animation = Element(ElementKind::Instance);
    of_animation.instance.target = 1;
    DrawingElement moving = Element(ElementKind::Animation);
    moving.animation.moving = 1;
    moving.animation.target_x = 5;
    ElementList list = {Element(ElementKind::Style), moving, test::GroupOf(ElementKind::Group, 2),
                        of_style, of_animation};
    // Every frame visits the Style and the Animation.
    EXPECT_EQ(ChargedEachFrame(list, 2),
              2 * kElementWork + 2 * (kMemberWork + kInstanceWork) + kListStepWork);
}

// An animated copy of a stroke is charged before it is built: the copy, each of its points, and
// its turning, moving and scaling; then it is drawn as any element. A stroke without points
// traces and paints nothing, so the frame's charge is exactly that.
TEST(RenderFrames, AnAnimatedCopyIsChargedForItsPointsAndItsMotions) {
    struct Case {
        bool rotating, moving, scaling;
        uint64_t motion_work;
    };
    const Case cases[] = {
        {false, false, false, 0},
        {true, false, false, kAnimatedTurnWork},
        {false, true, false, kAnimatedMoveWork},
        {false, false, true, kAnimatedScaleWork},
        {true, true, true, kAnimatedTurnWork + kAnimatedMoveWork + kAnimatedScaleWork},
    };
    for (const Case& c : cases) {
        DrawingElement anim = Element(ElementKind::Animation);
        anim.animation.rotating = c.rotating;
        anim.animation.moving = c.moving;
        anim.animation.scaling = c.scaling;
        anim.animation.scale_start = 8;
        std::vector<Point> none;
        ElementList list = {anim, test::Stroke(none, 9)};
        EXPECT_EQ(ChargedEachFrame(list, 2),
                  kElementWork + kAnimateWork + kAnimatedCopyWork + c.motion_work + kElementWork)
            << c.rotating << c.moving << c.scaling;
    }
}

// The worst drawings found, kept beside the decode benchmark: nested Groups over wide pens,
// grids, dashes, arcs, ellipses, animated instances, fills, masks and stars, random files, and
// animated drawings that draw anew in every frame: copies at distinct offsets of long strokes in
// each pen, of bulged strokes, of ellipses and of filled shapes, and masked groups nested in Groups.
// The constructed ones ask for more than the budget in every frame after the first, which keeps a
// whole decode short, but for two whose copies are finite, made to pass a budget of 100,000,000
// units a later frame: distinct-box-fills (4 Instances of 16 x 9 filled rectangles) and tiny-dots
// (126 Instances of 16 x 16 dots);
// the random files are kept for being slow, and may fit the budget. A decode that exploded would
// make this test time out.
TEST(RenderFrames, TheWorstDrawingsFoundStopAtTheBudgetInEveryLaterFrame) {
    const auto paths = test::DrawingsIn(KOVA_WORST_DIR);
    ASSERT_FALSE(paths.empty());
    for (const auto& path : paths) {
        test::DecodeFrames(test::ReadDrawing(path), 320, 240, 5, 60);
        const DecodeWork& work = LastDecodeWork(test::SharedState());
        const std::string name = path.filename().string();
        const bool may_fit = name.rfind("random-", 0) == 0 || name == "distinct-box-fills.kva" ||
                             name == "tiny-dots.kva";
        if (!may_fit) {
            EXPECT_GE(work.frames_cut, 59) << path;
        }
        EXPECT_LE(work.first_charged, kFirstFrameWorkBudget) << path;
        EXPECT_LE(work.most_later_charged, kFrameWorkBudget) << path;
    }
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

TEST(RenderFrames, AMaskedGroupWhoseMembersRunOutOfBudgetPaintsNothingOfThem) {
    // A circle clips a masked group whose member is forty nested Groups over a row through the
    // circle: the row is drawn into the group's mask until the budget runs out, and then the
    // group ends there: neither its masked content (which would show in colour 0, the colour of
    // the Group after the outline) nor its outline reaches the frame, which stays white.
    Point a[2];
    ElementList list = {};
    list.elements.push_back(test::GroupOf(ElementKind::MaskedGroup, 2));
    DrawingElement circle = Element(ElementKind::Shape);
    circle.shape.shape_type = ShapeType::Circle;
    circle.shape.x = 16;
    circle.shape.y = 16;
    circle.shape.diameter = 20;
    list.elements.push_back(test::Styled(circle, 48));
    for (int i = 0; i < 40; ++i) list.elements.push_back(test::GroupOf(ElementKind::Group, 255));
    list.elements.push_back(Row(a, 0, 31, 16, 12));
    list.Link();
    Surface s(32, 32, 6, 1, 0);
    s.header.first_element = list.first();
    s.header.background_colour = 63;
    RenderFrames(s.context);
    EXPECT_EQ(LastDecodeWork(test::SharedState()).frames_cut, 1);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) EXPECT_EQ(s.Pixel(x, y), 63) << x << ", " << y;
    }
}

}  // namespace
}  // namespace kova
