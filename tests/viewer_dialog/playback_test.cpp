// Painting the display area and playing the frames, on the headless backend. The display area's
// client area is 334 x 331 pixels.
#include "viewer_harness.h"

namespace kova::test {
namespace {

// Olive outside and grey inside the 160 x 120 screen rectangle at x 87..246, y 105..224:
// left = (334 - 160) / 2 = 87, top = (331 - 120) / 2 = 105.
void ExpectScreenRectangle(const Viewer& v, int left, int top, int right, int bottom) {
    EXPECT_EQ(v.At(left, top), kGrey);
    EXPECT_EQ(v.At(right, bottom), kGrey);
    EXPECT_EQ(v.At(left - 1, top), kOlive);
    EXPECT_EQ(v.At(left, top - 1), kOlive);
    EXPECT_EQ(v.At(right + 1, bottom), kOlive);
    EXPECT_EQ(v.At(right, bottom + 1), kOlive);
    EXPECT_EQ(v.At(0, 0), kOlive);
    EXPECT_EQ(v.At(333, 330), kOlive);
}

TEST(ViewerPainting, BeforeAnyFileShowsTheTargetRectangleOnly) {
    Viewer v;
    EXPECT_EQ(v.window->ClientRect(kIdDisplay), (ui::Rect{0, 0, 334, 331}));
    ExpectScreenRectangle(v, 87, 105, 246, 224);
    EXPECT_EQ(v.At(160, 160), kGrey);
    // The start-up texts of the user-size boxes never become the target outside "User Define".
    v.window->Advance(1000);
    v.window->Uncover();
    ExpectScreenRectangle(v, 87, 105, 246, 224);
    v.window->Click(kIdScreen320x240);   // no file: nothing decodes, the repaint is not asked for
    v.window->Uncover();
    // left = (334 - 320) / 2 = 7, top = (331 - 240) / 2 = 45.
    ExpectScreenRectangle(v, 7, 45, 326, 284);
}

TEST(ViewerPainting, CentresTheFramesByStrideAndFittedHeight) {
    Viewer v;
    // A drawing fitted to 68 x 120: stride 72, origin x0 = (334 - 72) / 2 = 131, y0 = 105.
    v.Load({0, 68, 0});
    EXPECT_EQ(v.window->Text(kIdDrawingSize), "68*120");
    EXPECT_EQ(v.dialog.m_nStride, 72);
    ExpectScreenRectangle(v, 87, 105, 246, 224);
    EXPECT_EQ(v.At(131, 105), kRed);                  // frame pixel (0, 0)
    EXPECT_EQ(v.At(132, 105), kBlack);                // the background of 6-bit frames here
    EXPECT_EQ(v.At(131 + 71, 105 + 119), kBlue);      // frame pixel (71, 119)
    EXPECT_EQ(v.At(130, 105), kGrey);
    EXPECT_EQ(v.At(203, 224), kGrey);
}

TEST(ViewerPlayback, StillDrawingIsShownAgainAtEveryTick) {
    Viewer v;
    const std::string path = v.Write("drawing.kva", kTimed);
    v.Browse(path);
    EXPECT_EQ(v.window->TimerPeriod(1), 83);
    v.Write("drawing.kva", kStill);
    v.window->Click(kIdFullColor);
    ASSERT_EQ(v.LastDecode().frame_count, 1);
    // A decode never stops the frame timer.
    EXPECT_TRUE(v.window->TimerRunning(1));
    EXPECT_EQ(v.dialog.m_nCurFrame, 0);
    // Scribble over the frame; the next tick copies frame 0 back.
    ui::DeviceContext scribble{v.window->BeginDraw(kIdDisplay)};
    scribble.FillRect({87, 105, 247, 225}, {1, 2, 3});
    v.window->Advance(83);
    EXPECT_EQ(v.At(87, 105), kRed);
    EXPECT_EQ(v.At(88, 105), kBlack);
    EXPECT_EQ(v.dialog.m_nCurFrame, 0);
}

TEST(ViewerPlayback, AnimationOffRunsTheTimerOverOneFrame) {
    Viewer v;
    v.window->Click(kIdAnimationOff);
    v.Load(kTimed);
    EXPECT_EQ(v.dialog.m_nFrames, 1);
    v.window->Advance(250 * 3);
    EXPECT_EQ(v.dialog.m_nCurFrame, 0);
    EXPECT_EQ(v.At(87, 105), kRed);
}

TEST(ViewerPlayback, FramesFollowInOrderAndUncoveringStartsAgainFromFrameZero) {
    Viewer v;
    v.Load(kTimed);   // 24 frames at 83 ms; stride 160, origin (87, 105)
    EXPECT_EQ(v.dialog.m_nCurFrame, 1);   // the repaint showed frame 0
    // A second later the "12" the decode wrote into the rate box is applied: a second decode,
    // whose repaint shows frame 0 again; the frame timer restarts with it.
    v.window->Advance(1000);
    ASSERT_EQ(v.Decodes(), 2u);
    EXPECT_EQ(v.dialog.m_nCurFrame, 1);
    v.window->Advance(83 * 3);            // frames 1, 2, 3: green at x = 1, 2, 3
    for (int x = 1; x <= 3; ++x) EXPECT_EQ(v.At(87 + x, 105), kGreen) << x;
    EXPECT_EQ(v.At(87 + 4, 105), kBlack);
    EXPECT_EQ(v.dialog.m_nCurFrame, 4);

    v.window->Uncover();
    for (int x = 1; x <= 3; ++x) EXPECT_EQ(v.At(87 + x, 105), kBlack) << x;
    EXPECT_EQ(v.At(87, 105), kRed);
    EXPECT_EQ(v.dialog.m_nCurFrame, 1);
    v.window->Advance(83);
    EXPECT_EQ(v.At(88, 105), kGreen);
    EXPECT_EQ(v.At(89, 105), kBlack);

    // After the last frame the cycle starts again at frame 0.
    v.window->Advance(83 * 22);
    EXPECT_EQ(v.dialog.m_nCurFrame, 0);
    v.window->Advance(83);
    EXPECT_EQ(v.At(88, 105), kBlack);
    EXPECT_EQ(v.dialog.m_nCurFrame, 1);
}

TEST(ViewerPlayback, InvertedRectangleBecomesThePixelAtTheOrigin) {
    Viewer v;
    v.Load({AnimTimed, 0, 1});   // frame 1 changed nothing: (stride, height, 0, 0)
    const DirtyRect& rect = v.dialog.m_frameTable.slots()[1].dirty;
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 0);
    EXPECT_EQ(rect.bottom, 0);
    EXPECT_EQ(v.At(87, 105), kRed);
    v.window->Advance(83);
    // Its 1 x 1 image holds frame 1's pixel (0, 0), copied to the frame origin.
    EXPECT_EQ(v.At(87, 105), kGreen);
    EXPECT_EQ(v.At(88, 105), kBlack);
}

TEST(ViewerPlayback, EmptyRectangleCopiesNothing) {
    Viewer v;
    v.Load({AnimTimed, 0, 2});   // frame 1's rectangle is (5, 0, 4, 0)
    v.window->Advance(83);
    EXPECT_EQ(v.At(87, 105), kRed);       // frame 1's green (0, 0) lies outside its rectangle
    EXPECT_EQ(v.At(92, 105), kBlack);
    EXPECT_EQ(v.dialog.m_nCurFrame, 2);
    v.window->Advance(83);
    EXPECT_EQ(v.At(89, 105), kGreen);     // frame 2
}

TEST(ViewerPainting, MinimisedDrawsOnlyTheIcon) {
    Viewer v;
    v.Load({0, 68, 0});
    const ui::Raster display = v.window->Screen(kIdDisplay);
    v.window->Minimise(true);
    const ui::Raster& client = v.window->Screen(ui::kDialogItself);
    // Centred in the 577 x 436 client area: x = (577 - 32 + 1) / 2 = 273, y = (436 - 32 + 1) / 2 = 202.
    const ui::Picture& icon = ApplicationIcon().big;
    for (const auto& [x, y] : {std::pair{0, 0}, {31, 31}, {10, 20}, {22, 18}}) {
        EXPECT_EQ(client.At(273 + x, 202 + y), icon.pixels[y * 32 + x]) << x << "," << y;
    }
    EXPECT_EQ(client.At(272, 202), v.window->IconBackground());
    EXPECT_EQ(client.At(273, 201), v.window->IconBackground());
    EXPECT_EQ(v.window->Screen(kIdDisplay).bits, display.bits);
    EXPECT_EQ(&v.dialog.OnQueryDragIcon(), &ApplicationIcon());
    v.window->Minimise(false);
    EXPECT_EQ(v.At(131, 105), kRed);
}

TEST(ViewerFailures, AFrameImageThatCannotBeMadeEndsTheDecode) {
    Viewer v;
    v.backend.fail_image_number = 2;   // frame 1's image of the first decode
    v.Load(kTimed);
    EXPECT_EQ(v.backend.messages, std::vector<std::string>{"Unable to create bitmap"});
    EXPECT_EQ(v.backend.live_images, 0);
    EXPECT_FALSE(v.dialog.m_bFramesReady);
    EXPECT_FALSE(v.window->TimerRunning(1));
    EXPECT_EQ(v.window->Text(kIdDrawingSize), "N/A");
    EXPECT_EQ(v.At(87, 105), kGrey);   // nothing of the drawing is shown
    v.window->Advance(500);
    EXPECT_EQ(v.At(87, 105), kGrey);

    v.window->Click(kIdFullColor);     // a later decode succeeds
    EXPECT_EQ(v.backend.live_images, 24);
    EXPECT_EQ(v.At(87, 105), kRed);
    EXPECT_EQ(v.backend.messages.size(), 1u);
}

TEST(ViewerFailures, WithoutAMemoryContextTheDialogOpensAndShowsNoFrames) {
    Viewer v(false);
    v.backend.fail_memory_context = true;
    v.Open();
    EXPECT_EQ(v.backend.messages, std::vector<std::string>{"Unable to create memory device context"});
    v.Load(kTimed);
    v.window->Advance(200);
    EXPECT_EQ(v.At(87, 105), kGrey);
    EXPECT_EQ(v.Decodes(), 1u);
}

}  // namespace
}  // namespace kova::test
