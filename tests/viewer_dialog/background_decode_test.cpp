// Decodes that are still under way when the user acts again, on the headless backend: each decode
// is held until the test finishes it, so the order of events is the test's. A newer load
// supersedes a held decode, and settings changed meanwhile survive its end.
#include <cstdlib>

#include "viewer_harness.h"

namespace kova::test {
namespace {

// Where frame pixel (0, 0) of a frame of stride columns and height rows lands: the frames are
// centred in the display area by stride and fitted height.
ui::Colour FrameOrigin(const Viewer& v, int stride, int height) {
    const ui::Rect area = v.window->ClientRect(kIdDisplay);
    return v.At((area.Width() - stride) / 2, (area.Height() - height) / 2);
}

// The first decode (160 x 120) and a second one started by "80*64" are both held; whichever
// ends first, only the second one's texts and frames are installed and shown.
TEST(ViewerBackground, ANewerLoadSupersedesAHeldDecode) {
    for (const bool older_ends_first : {true, false}) {
        SCOPED_TRACE(older_ends_first ? "older ends first" : "newer ends first");
        Viewer v;
        ui::HeadlessWindow& w = *v.window;
        w.hold_work = true;
        v.Load(kStill);
        EXPECT_EQ(w.WorkStarted(), 1u);
        EXPECT_TRUE(w.Busy());
        EXPECT_EQ(w.Text(kIdFileSize), "3");     // written before the decode
        EXPECT_EQ(w.Text(kIdDrawingSize), "N/A");
        w.Click(kIdScreen80x64);
        ASSERT_EQ(w.WorkStarted(), 2u);
        EXPECT_EQ(v.Decodes(), 0u);

        if (older_ends_first) {
            w.FinishWork(0);
            EXPECT_EQ(v.Decodes(), 0u);          // superseded before it started: it never ran
            EXPECT_TRUE(w.Busy());
            EXPECT_FALSE(v.dialog.m_bFramesReady);
            EXPECT_EQ(w.Text(kIdDrawingSize), "N/A");
            EXPECT_EQ(w.Text(kIdUserWidth), "320");
            w.FinishWork(1);
        } else {
            w.FinishWork(1);
            w.FinishWork(0);
        }
        EXPECT_EQ(v.Decodes(), 1u);
        EXPECT_EQ(v.dialog.m_pCancelledDecodes->load(), 1);
        EXPECT_FALSE(w.Busy());
        EXPECT_TRUE(v.dialog.m_bFramesReady);
        EXPECT_EQ(w.Text(kIdDrawingSize), "80*64");
        EXPECT_EQ(w.Text(kIdUserWidth), "80");
        EXPECT_EQ(w.Text(kIdUserHeight), "64");
        EXPECT_EQ(v.dialog.m_nStride, 80);
        w.Uncover();
        EXPECT_EQ(FrameOrigin(v, 80, 64), kRed);
    }
}

// Decoding again draws into the memory of the table the last install replaced: at 160 x 120,
// 80 x 64, then 160 x 120 and 80 x 64 again, the third decode's frames are where the first one's
// were and the fourth's where the second one's were, with no block taken for them, and each
// decode shows its own frames.
TEST(ViewerBackground, DecodingAgainDrawsIntoTheTableBeforeLast) {
    struct Counted {
        int blocks = 0;
    } counted;
    const FrameMemory memory{
        [](std::size_t bytes, void* state) {
            ++static_cast<Counted*>(state)->blocks;
            return std::malloc(bytes);
        },
        [](void* block, void*) { std::free(block); }, &counted};
    Viewer v(false);
    v.dialog.m_pFrameMemory = &memory;
    v.Open();
    ui::HeadlessWindow& w = *v.window;
    std::vector<const uint8_t*> pixels;
    std::vector<int> blocks;
    const auto shown = [&](int stride, int height) {
        ASSERT_TRUE(v.dialog.m_bFramesReady);
        EXPECT_EQ(v.dialog.m_nStride, stride);
        pixels.push_back(v.dialog.m_frameTable.slots()[0].pixels);
        blocks.push_back(counted.blocks);
        w.Uncover();
        EXPECT_EQ(FrameOrigin(v, stride, height), kRed);
    };
    v.Load(kStill);
    shown(160, 120);
    w.Click(kIdScreen80x64);
    shown(80, 64);
    w.Click(kIdScreen160x120);
    shown(160, 120);
    w.Click(kIdScreen80x64);
    shown(80, 64);
    ASSERT_EQ(pixels.size(), 4u);
    EXPECT_GT(blocks[0], 0);
    EXPECT_GT(blocks[1], blocks[0]);
    EXPECT_EQ(blocks[3], blocks[1]);
    EXPECT_EQ(pixels[2], pixels[0]);
    EXPECT_EQ(pixels[3], pixels[1]);
}

// A load that finds nothing to decode (an empty path is impossible after Browse; a missing file
// is not) still supersedes the held decode: the frames of the file before never appear.
TEST(ViewerBackground, AFailedLoadSupersedesAHeldDecode) {
    Viewer v;
    ui::HeadlessWindow& w = *v.window;
    w.hold_work = true;
    v.Load(kStill);
    v.Browse((v.folder / "missing.kva").string());
    ASSERT_EQ(v.backend.messages.size(), 1u);
    EXPECT_FALSE(w.Busy());
    w.FinishWork(0);
    EXPECT_FALSE(v.dialog.m_bFramesReady);
    EXPECT_EQ(w.Text(kIdDrawingSize), "N/A");
    EXPECT_FALSE(w.Busy());
    EXPECT_EQ(FrameOrigin(v, 160, 120), kGrey);
}

// With animation off, "User Define" decodes at once (at the 160 x 120 the boxes show); the colour
// and size chosen while that decode runs are deferred, as they would be after it, and the
// decode's end does not undo them.
TEST(ViewerBackground, SettingsChosenDuringADecodeSurviveItsEnd) {
    Viewer v;
    ui::HeadlessWindow& w = *v.window;
    v.Load(kTimed);
    w.Click(kIdAnimationOff);
    w.hold_work = true;
    w.Click(kIdUserDefine);
    ASSERT_EQ(w.WorkStarted(), 1u);
    w.Click(kIdBlackWhite);
    w.Click(kIdScreen40x32);
    EXPECT_TRUE(v.dialog.m_bRedecodePending);
    w.FinishWork(0);
    EXPECT_EQ(v.LastDecode().width, 160);
    EXPECT_EQ(v.LastDecode().colour_request, 5);
    EXPECT_EQ(v.LastDecode().frame_count, 1);
    EXPECT_EQ(w.Text(kIdUserWidth), "160");   // the boxes show what was decoded
    EXPECT_EQ(v.dialog.m_wScreenWidth, 40);
    EXPECT_TRUE(v.dialog.m_bRedecodePending);

    w.hold_work = false;
    w.Click(kIdAnimationOn);
    EXPECT_EQ(v.LastDecode().width, 40);
    EXPECT_EQ(v.LastDecode().height, 32);
    EXPECT_EQ(v.LastDecode().colour_request, 1);
    EXPECT_EQ(v.LastDecode().frame_count, 24);
}

// "Off" while an animated decode runs: its frames are installed, but playback stays stopped, as
// if the click had come after the decode; "On" then plays them.
TEST(ViewerBackground, AnimationSwitchedOffDuringADecodeStaysOff) {
    Viewer v;
    ui::HeadlessWindow& w = *v.window;
    v.Load(kTimed);
    ASSERT_TRUE(w.TimerRunning(1));
    w.hold_work = true;
    w.Click(kIdScreen80x64);
    w.Click(kIdAnimationOff);
    EXPECT_FALSE(w.TimerRunning(1));
    w.FinishWork(0);
    EXPECT_EQ(v.LastDecode().frame_count, 24);
    EXPECT_TRUE(v.dialog.m_bFramesReady);
    EXPECT_FALSE(w.TimerRunning(1));
    w.Click(kIdAnimationOn);
    EXPECT_EQ(w.TimerPeriod(1), 83);
}

// Enter (Exit) or the close box while a decode runs: the dialog ends at once and the decode's end
// installs nothing.
TEST(ViewerBackground, ClosingDuringADecodeDropsIt) {
    for (const bool close_box : {false, true}) {
        SCOPED_TRACE(close_box ? "close box" : "Exit");
        Viewer v;
        ui::HeadlessWindow& w = *v.window;
        w.hold_work = true;
        v.Load(kStill);
        if (close_box) {
            w.Close();
        } else {
            w.PressEnter();
        }
        int result = 0;
        EXPECT_TRUE(w.EndedWith(result));
        EXPECT_EQ(result, close_box ? ui::kResultCancel : ui::kResultOk);
        w.FinishWork(0);
        EXPECT_FALSE(v.dialog.m_bFramesReady);
        EXPECT_TRUE(v.dialog.m_frameTable.empty());
        EXPECT_EQ(v.backend.live_images, 0);
    }
}

}  // namespace
}  // namespace kova::test
