// The viewer dialog's settings, handlers, debounce timers and deferral, on the headless backend.
#include "viewer_harness.h"

namespace kova::test {
namespace {

// Opens the dialog and touches nothing, so these values are the starting point the other tests
// build on. The size boxes say 320 and 240 although the 160*120 preset is selected; the two agree
// only once a decode has written its own size into them.
TEST(ViewerStart, ShowsTheDefaultsAndLoadsNothing) {
    Viewer v;
    ui::HeadlessWindow& w = *v.window;
    for (int id : {kIdScreen160x120, kIdFullColor, kIdLandscape, kIdAnimationOn}) EXPECT_TRUE(w.Checked(id)) << id;
    for (int id : {kIdScreen40x32, kIdScreen320x240, kIdUserDefine, kIdBlackWhite, kIdGray, kIdPortrait,
                   kIdAnimationOff}) {
        EXPECT_FALSE(w.Checked(id)) << id;
    }
    // The size boxes take input only in "User Define", which is not selected, while the rate box
    // is open because animation is on.
    EXPECT_FALSE(w.Enabled(kIdUserWidth));
    EXPECT_FALSE(w.Enabled(kIdUserHeight));
    EXPECT_TRUE(w.Enabled(kIdFrameRate));
    EXPECT_EQ(w.Text(kIdUserWidth), "320");
    EXPECT_EQ(w.Text(kIdUserHeight), "240");
    EXPECT_EQ(w.Text(kIdFrameRate), "0");
    EXPECT_EQ(w.Text(kIdDrawingSize), "N/A");
    EXPECT_EQ(w.Text(kIdFileSize), "0");
    EXPECT_EQ(w.Text(kIdFileName), "");
    EXPECT_EQ(v.Decodes(), 0u);
    EXPECT_TRUE(v.backend.messages.empty());
    // The first texts of the user-size and rate boxes started both debounce timers.
    EXPECT_EQ(w.TimerPeriod(2), 1000);
    // Timer 2 watches the size boxes and timer 3 the rate box, each with a one second debounce;
    // timer 1 steps the frames and has none to step yet.
    EXPECT_EQ(w.TimerPeriod(3), 1000);
    EXPECT_FALSE(w.TimerRunning(1));
    EXPECT_EQ(w.WindowIcon()->big.width, 32);
    EXPECT_EQ(w.WindowIcon()->small.width, 16);
    EXPECT_EQ(w.PictureOf(kIdBanner)->width, 404);
    EXPECT_EQ(w.PictureOf(kIdBanner)->height, 42);
    EXPECT_EQ(w.Font(kIdFileSize)->height, 48);
    EXPECT_TRUE(w.Font(kIdFileSize)->fit_to_box);   // four digits get a smaller face
    EXPECT_FALSE(w.Font(kIdFooter)->fit_to_box);
    EXPECT_EQ(w.Font(kIdFooter)->height, 12);
    EXPECT_TRUE(w.Font(kIdFooter)->italic);
}

// Follows both debounce timers from the opening of the dialog through a first load. The point is
// that the 320 and 240 left in the boxes must not replace the 160 x 120 of the selected preset
// when timer 2 fires.
TEST(ViewerStart, TheSizeTimerKeepsThePresetTargetOutsideUserDefine) {
    Viewer v;
    v.window->Advance(1000);
    // Timer 2 read "320" and "240" but "160*120" is selected: it stops and the target stays.
    EXPECT_FALSE(v.window->TimerRunning(2));
    EXPECT_EQ(v.dialog.m_wScreenWidth, 160);
    EXPECT_EQ(v.dialog.m_wScreenHeight, 120);
    EXPECT_TRUE(v.window->Checked(kIdScreen160x120));
    // Timer 3 reads "0" and keeps trying.
    EXPECT_TRUE(v.window->TimerRunning(3));
    // Three more periods of timer 3 with "0" in the box: the timer keeps firing, but a rate of 0
    // starts nothing.
    v.window->Advance(3000);
    EXPECT_EQ(v.Decodes(), 0u);

    v.Load(kStill);
    // One decode, at the preset's size: had timer 2 taken over the boxes, the target here would be
    // 320 x 240.
    ASSERT_EQ(v.Decodes(), 1u);
    EXPECT_EQ(v.LastDecode().width, 160);
    EXPECT_EQ(v.LastDecode().height, 120);
    EXPECT_EQ(v.window->Text(kIdUserWidth), "160");
    EXPECT_EQ(v.window->Text(kIdUserHeight), "120");
    EXPECT_EQ(v.window->Text(kIdFileName), "drawing.kva");
    EXPECT_EQ(v.window->Text(kIdFileSize), "3");
    EXPECT_EQ(v.window->Text(kIdDrawingSize), "160*120");
    EXPECT_EQ(v.window->Text(kIdFrameRate), "0");   // a still drawing has no rate
    EXPECT_EQ(v.dialog.m_nFrames, 1);
    // The decode rewrote the boxes, which restarted timer 2; it stops again without a decode.
    EXPECT_TRUE(v.window->TimerRunning(2));
    v.window->Advance(1000);
    EXPECT_FALSE(v.window->TimerRunning(2));
    EXPECT_EQ(v.Decodes(), 1u);
}

// The three decodes are the load, the 320*240 preset and the first Portrait click. Portrait swaps
// the target to 240 x 320; clicking it again changes nothing and so costs no decode, and Landscape
// swaps back with a fourth.
TEST(ViewerSettings, PortraitTwiceDecodesOnce) {
    Viewer v;
    v.Load(kStill);
    v.window->Click(kIdScreen320x240);
    v.window->Click(kIdPortrait);
    ASSERT_EQ(v.Decodes(), 3u);
    EXPECT_EQ(v.LastDecode().width, 240);
    EXPECT_EQ(v.LastDecode().height, 320);
    EXPECT_EQ(v.window->Text(kIdUserWidth), "240");
    EXPECT_EQ(v.window->Text(kIdUserHeight), "320");
    v.window->Click(kIdPortrait);
    EXPECT_EQ(v.Decodes(), 3u);
    v.window->Click(kIdLandscape);
    EXPECT_EQ(v.Decodes(), 4u);
    EXPECT_EQ(v.LastDecode().width, 320);
    EXPECT_EQ(v.LastDecode().height, 240);
}

// Unlike the orientation buttons, a colour button decodes on each click, even if its colour is
// already selected. The first two cases click Full Color while it is already chosen.
// EveryDecodeReadsTheFileAgain depends on this to force a decode without changing a setting.
TEST(ViewerSettings, ColourButtonsDecodeEvenWhenUnchanged) {
    Viewer v;
    v.Load(kStill);
    struct Case { int button; int32_t request; };
    const Case cases[] = {{kIdFullColor, 5}, {kIdFullColor, 5}, {kIdBlackWhite, 1}, {kIdGray, 3}, {kIdFullColor, 5}};
    // Starts from the count after the load; the increment inside the assertion then demands
    // exactly one more decode per click.
    std::size_t decodes = v.Decodes();
    for (const Case& c : cases) {
        v.window->Click(c.button);
        ASSERT_EQ(v.Decodes(), ++decodes);
        EXPECT_EQ(v.LastDecode().colour_request, c.request);
    }
}

// While an animated drawing is paused, size, colour and orientation are only noted and
// m_bRedecodePending is set. "On" then makes a single decode that carries all three changes, so
// three clicks cost one decode, not three.
TEST(ViewerDeferral, PausedAnimationDefersSettingsUntilOn) {
    Viewer v;
    v.Load(kTimed);
    EXPECT_EQ(v.LastDecode().frame_count, 24);
    v.window->Click(kIdAnimationOff);
    EXPECT_FALSE(v.window->TimerRunning(1));
    EXPECT_FALSE(v.window->Enabled(kIdFrameRate));
    v.window->Click(kIdScreen40x32);
    v.window->Click(kIdGray);
    v.window->Click(kIdPortrait);
    // Still only the decode of the load.
    EXPECT_EQ(v.Decodes(), 1u);
    EXPECT_TRUE(v.dialog.m_bRedecodePending);

    v.window->Click(kIdAnimationOn);
    ASSERT_EQ(v.Decodes(), 2u);
    EXPECT_FALSE(v.dialog.m_bRedecodePending);
    EXPECT_TRUE(v.window->Enabled(kIdFrameRate));
    // 40 x 32 in portrait: the longer side upright.
    EXPECT_EQ(v.LastDecode().width, 32);
    EXPECT_EQ(v.LastDecode().height, 40);
    EXPECT_EQ(v.LastDecode().colour_request, 3);
    EXPECT_EQ(v.LastDecode().frame_count, 24);
    // The drawing plays at 12 frames a second: 1000 / 12 cut to whole milliseconds is 83, and two
    // seconds of it are the 24 frames.
    EXPECT_EQ(v.window->TimerPeriod(1), 83);
}

// The counterpart of the test above: here nothing was changed while paused, so no decode is
// pending and "On" must not start one. The drawing is still known to be animated although only one
// of its frames was asked for, since m_bAnimated describes the file and not the number of frames
// decoded.
TEST(ViewerDeferral, AnimatedDrawingOpenedWhilePausedGetsOneFrameAndOnOnlyResumes) {
    Viewer v;
    v.window->Click(kIdAnimationOff);
    v.Load(kTimed);
    ASSERT_EQ(v.Decodes(), 1u);
    EXPECT_EQ(v.LastDecode().frame_count, 1);
    EXPECT_TRUE(v.dialog.m_bAnimated);
    EXPECT_EQ(v.window->TimerPeriod(1), 250);   // the frame timer runs with the last delay
    EXPECT_EQ(v.window->Text(kIdFrameRate), "0");
    v.window->Click(kIdAnimationOn);
    // The count stays at the load's single decode.
    EXPECT_EQ(v.Decodes(), 1u);
    EXPECT_EQ(v.window->TimerPeriod(1), 250);
}

// Three actions do not wait for "On" even with an animated drawing paused: choosing "User Define",
// a typed size once timer 2 fires, and opening a file. A preset click does wait, as the last step
// shows.
TEST(ViewerDeferral, UserDefineBrowseAndTypedSizesDecodeAtOnceWhilePaused) {
    Viewer v;
    const std::string path = v.Write("timed.kva", kTimed);
    v.Browse(path);
    v.window->Click(kIdAnimationOff);
    v.window->Click(kIdUserDefine);   // applies the boxes' "160" and "120" at once
    ASSERT_EQ(v.Decodes(), 2u);
    EXPECT_TRUE(v.window->Enabled(kIdUserWidth));
    v.window->Type(kIdUserWidth, "200");
    // One debounce period after the typing, timer 2 reads both boxes: the new 200 and the 120 that
    // the earlier decode left there.
    v.window->Advance(1000);
    ASSERT_EQ(v.Decodes(), 3u);
    EXPECT_EQ(v.LastDecode().width, 200);
    EXPECT_EQ(v.LastDecode().height, 120);
    // Opening the very same path counts as a new load and decodes again.
    v.Browse(path);
    EXPECT_EQ(v.Decodes(), 4u);
    // A preset ends "User Define" mode.
    v.window->Click(kIdScreen80x64);
    EXPECT_FALSE(v.window->Enabled(kIdUserWidth));
    EXPECT_EQ(v.Decodes(), 4u);   // deferred: the drawing is animated and paused
}

// Each case types one pair of sizes and follows it through reading, the 16-bit limit, the turn to
// the chosen orientation and the caps. w and h are the target expected after all of that, not the
// typed numbers, and stay 0 where no decode may happen. Text without a leading number counts as 0,
// while blanks, a plus sign and trailing letters around a number are tolerated.
TEST(ViewerTypedSizes, ZeroAndUnreadableSizesNeverDecodeAndSizesBeyond16BitsAreTheLargest) {
    // The other box holds 240 in every case.
    struct Case { int box; std::string text; bool portrait; bool decodes; uint16_t w, h; };
    const Case cases[] = {
        {kIdUserWidth, "0", false, false, 0, 0},
        {kIdUserWidth, "abc", false, false, 0, 0},
        {kIdUserWidth, "", false, false, 0, 0},
        {kIdUserHeight, "0", false, false, 0, 0},
        // Beyond 16 bits a size is 65535, never its low 16 bits (0 for 65536, 64 for 65600, 120
        // for 65656); the landscape caps make 320 x 240.
        {kIdUserWidth, "65536", false, true, 320, 240},
        {kIdUserHeight, "65536", false, true, 320, 240},
        {kIdUserWidth, "65600", false, true, 320, 240},
        {kIdUserHeight, "65656", false, true, 320, 240},
        {kIdUserWidth, "70000", false, true, 320, 240},
        // In portrait 65535 x 240 turns upright, 240 x 65535, capped to 240 x 320.
        {kIdUserWidth, "70000", true, true, 240, 320},
        {kIdUserWidth, "-5", false, true, 320, 240},    // 65531
        {kIdUserWidth, "-5", true, true, 240, 320},
        {kIdUserWidth, "  +90x", false, true, 240, 90},  // 90 x 240 lies down in landscape
        {kIdUserHeight, "100", false, true, 240, 100},
        // Beyond an int the value saturates at 2147483647, then 65535.
        {kIdUserWidth, "99999999999", false, true, 320, 240},
        // 2^64 + 100 has twenty digits: wrapped in 64 bits it would be 100, a 100 x 240 target
        // that lies down as 240 x 100; saturated it is 65535 wide, capped to 320 x 240.
        {kIdUserWidth, "18446744073709551716", false, true, 320, 240},
        {kIdUserHeight, "18446744073709551716", false, true, 320, 240},
        // Saturated below: -2147483648, whose low 16 bits are 0.
        {kIdUserHeight, "-18446744073709551716", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.box == kIdUserWidth ? "width " : "height ") + c.text +
                     (c.portrait ? " portrait" : " landscape"));
        // A new viewer for each case, so no timer, size or orientation carries over from the one
        // before.
        Viewer v;
        v.Load(kStill);
        if (c.portrait) v.window->Click(kIdPortrait);
        v.window->Click(kIdUserDefine);
        // Taken after the setup clicks, because the load and the buttons may decode by themselves;
        // only the typed sizes are measured from here.
        const std::size_t before = v.Decodes();
        // Both boxes are typed with no time passing between them, so timer 2 cannot fire on a
        // half-entered pair. One Advance then applies the two values together, as one decode.
        v.window->Type(c.box == kIdUserWidth ? kIdUserHeight : kIdUserWidth, "240");
        v.window->Type(c.box, c.text);
        v.window->Advance(1000);
        if (!c.decodes) {
            EXPECT_EQ(v.Decodes(), before);
            EXPECT_TRUE(v.window->TimerRunning(2));   // it keeps trying every second
            // Two more firings of the running timer on the same unusable text still give no
            // decode.
            v.window->Advance(2000);
            EXPECT_EQ(v.Decodes(), before);
            continue;
        }
        ASSERT_EQ(v.Decodes(), before + 1);
        EXPECT_EQ(v.LastDecode().width, c.w);
        EXPECT_EQ(v.LastDecode().height, c.h);
        // The boxes are rewritten with the size really decoded: typing 70000 beside 240 in
        // portrait leaves "240" and "320" in them.
        EXPECT_EQ(v.window->Text(kIdUserWidth), std::to_string(c.w));
        EXPECT_EQ(v.window->Text(kIdUserHeight), std::to_string(c.h));
        // Applied once: the decode's own texts start no second decode while nothing changes.
        EXPECT_FALSE(v.window->TimerRunning(2));
        // Five further periods would expose a loop in which the decode's own texts restart timer 2
        // and lead to another decode.
        v.window->Advance(5000);
        EXPECT_EQ(v.Decodes(), before + 1);
    }
}

TEST(ViewerDeferral, OnlyAnimatedDrawingsWaitForOn) {
    // With animation Off a still drawing has nothing to wait for: every change decodes at once.
    Viewer v;
    v.Load(kStill);
    v.window->Click(kIdAnimationOff);
    struct Case { int button; uint16_t w, h; int32_t colour; };
    // The rows run in order on one viewer and build on each other, so each lists the complete
    // state after its click. Portrait, for instance, turns the 40 x 32 of the first row into 32 x
    // 40 and keeps the gray request 3 of the second. Reordering rows changes what they must
    // expect.
    const Case cases[] = {
        {kIdScreen40x32, 40, 32, 5},
        {kIdGray, 40, 32, 3},
        {kIdPortrait, 32, 40, 3},
        {kIdBlackWhite, 32, 40, 1},
        {kIdLandscape, 40, 32, 1},
        {kIdScreen160x160, 160, 160, 1},
    };
    std::size_t decodes = v.Decodes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        v.window->Click(c.button);
        ASSERT_EQ(v.Decodes(), ++decodes);
        EXPECT_EQ(v.LastDecode().width, c.w);
        EXPECT_EQ(v.LastDecode().height, c.h);
        EXPECT_EQ(v.LastDecode().colour_request, c.colour);
        // With a still drawing the change was already applied, so nothing may be left waiting for
        // "On".
        EXPECT_FALSE(v.dialog.m_bRedecodePending);
    }
}

// The typed rate is capped at 30 before it is used: the decode asks for 60 frames, twice the rate,
// the box is corrected to "30", and the frame delay is 1000 / 30, cut to 33 ms.
TEST(ViewerTypedRate, FiftyPlaysAtThirty) {
    Viewer v;
    v.Load(kTimed);
    // The decode wrote "12" into the rate box; a second later that rate is applied once more.
    EXPECT_EQ(v.window->Text(kIdFrameRate), "12");
    // Timer 3 applies the "12" the load wrote, which makes the second decode, and then stops.
    v.window->Advance(1000);
    ASSERT_EQ(v.Decodes(), 2u);
    EXPECT_FALSE(v.window->TimerRunning(3));

    v.window->Type(kIdFrameRate, "50");
    v.window->Advance(1000);
    ASSERT_EQ(v.Decodes(), 3u);
    EXPECT_EQ(v.LastDecode().frame_count, 60);
    EXPECT_EQ(v.window->Text(kIdFrameRate), "30");
    EXPECT_EQ(v.window->TimerPeriod(1), 33);
    // Writing "30" over "50" restarted timer 3 inside the decode, and the timer's own handler
    // stops it right after its decode: no second decode follows.
    EXPECT_FALSE(v.window->TimerRunning(3));
    // Long enough for timer 3 to fire five times if it had been left running.
    v.window->Advance(5000);
    EXPECT_EQ(v.Decodes(), 3u);
}

// The frames asked for are twice the rate and the delay is 1000 divided by it, rounded down, so 7
// gives 14 frames of 142 ms. A number too large for an int must end at the cap and not wrap to
// some small or negative rate.
TEST(ViewerTypedRate, RatesGiveTwiceAsManyFramesUpToSixty) {
    struct Case { std::string rate; int frames; int delay; };
    const Case cases[] = {
        {"7", 14, 142},             // 1000 / 7
        {"30", 60, 33},
        {"99999999999", 60, 33},    // saturates, then the 30 fps cap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Viewer v;
        v.Load(kTimed);
        // Lets timer 3 apply the loaded rate first. That is the second decode, so the third one
        // checked below belongs to the typed rate alone.
        v.window->Advance(1000);
        v.window->Type(kIdFrameRate, c.rate);
        v.window->Advance(1000);
        ASSERT_EQ(v.Decodes(), 3u);
        EXPECT_EQ(v.LastDecode().frame_count, c.frames);
        EXPECT_EQ(v.window->TimerPeriod(1), c.delay);
    }
}

// The two decodes are the load and the loaded rate applied a second later. The typed 0 is stored
// in m_nFrameRate but starts none, and timer 3 stays on, ready for a usable number.
TEST(ViewerTypedRate, ZeroStartsNoDecodeButIsKept) {
    Viewer v;
    v.Load(kTimed);
    v.window->Advance(1000);
    v.window->Type(kIdFrameRate, "0");
    v.window->Advance(3000);
    EXPECT_EQ(v.Decodes(), 2u);
    EXPECT_TRUE(v.window->TimerRunning(3));
    EXPECT_EQ(v.dialog.m_nFrameRate, 0);
}

// Ending the dialog must release the images: there is one for each of the 24 frames before Enter
// and none afterwards, with the frame table emptied as well.
TEST(ViewerClose, EnterEndsTheDialogAndReleasesEverything) {
    Viewer v;
    v.Load(kTimed);
    EXPECT_EQ(v.backend.live_images, 24);
    v.window->Type(kIdUserWidth, "1");   // disabled: nothing happens
    v.window->PressEnter();
    int result = 0;
    ASSERT_TRUE(v.window->EndedWith(result));
    EXPECT_EQ(result, ui::kResultOk);
    EXPECT_EQ(v.backend.live_images, 0);
    EXPECT_TRUE(v.dialog.m_frameTable.empty());
}

TEST(ViewerClose, EscapeCancels) {
    Viewer v;
    v.window->PressEscape();
    int result = 0;
    ASSERT_TRUE(v.window->EndedWith(result));
    EXPECT_EQ(result, ui::kResultCancel);
}

// Messages pile up in the backend, so the count tells whether a failure was reported once, and the
// last entry belongs to the newest failure. Both files are turned away while being read, before
// the decoder is called.
TEST(ViewerFiles, ReadErrorsAreReportedAndNothingIsDecoded) {
    Viewer v;
    v.Browse((v.folder / "missing.kva").string());
    ASSERT_EQ(v.backend.messages.size(), 1u);
    EXPECT_NE(v.backend.messages[0].find("missing.kva"), std::string::npos);
    EXPECT_NE(v.backend.messages[0].find("No such file or directory"), std::string::npos);
    v.Load(std::vector<uint8_t>(1025, 0), "big.kva");
    ASSERT_EQ(v.backend.messages.size(), 2u);
    EXPECT_NE(v.backend.messages[1].find("big.kva"), std::string::npos);
    EXPECT_EQ(v.Decodes(), 0u);
    // Cancel in the file dialog changes nothing.
    v.backend.file_answers.push_back(std::nullopt);
    // The empty answer queued above plays the part of Cancel. The filter is still recorded, which
    // shows that the file dialog did open.
    v.window->Click(kIdBrowse);
    EXPECT_EQ(v.backend.file_filters.back(), "Kova Line Drawing File (*.kva)|*.kva||");
    EXPECT_EQ(v.Decodes(), 0u);
}

// The file is replaced on disk under the same name, from a still drawing to an animated one. A
// click on the already selected Full Color must pick up the new content, so neither the bytes nor
// m_bAnimated may be kept from the earlier read.
TEST(ViewerFiles, EveryDecodeReadsTheFileAgain) {
    Viewer v;
    const std::string path = v.Write("drawing.kva", kStill);
    v.Browse(path);
    EXPECT_FALSE(v.dialog.m_bAnimated);
    v.Write("drawing.kva", kTimed);
    v.window->Click(kIdFullColor);
    EXPECT_TRUE(v.dialog.m_bAnimated);
    EXPECT_EQ(v.LastDecode().frame_count, 24);
}

TEST(ViewerFiles, TheTitleNamesTheOpenDrawing) {
    Viewer v;
    EXPECT_EQ(v.window->Caption(), "Kova Line Drawing Viewer");
    v.Load(kStill, "clock.kva");
    EXPECT_EQ(v.window->Caption(), "clock.kva - Kova Viewer");
    v.Load(kTimed, "heart.kva");
    EXPECT_EQ(v.window->Caption(), "heart.kva - Kova Viewer");
}

// Compares a viewer that got its file by drop with a second one that got it through Browse: path,
// texts, caption, frame delay and frame count must agree. An empty opened means that no dropped
// name qualifies and the viewer stays as it was.
TEST(ViewerFiles, ADroppedDrawingOpensAsIfChosenWithBrowse) {
    struct Case { std::vector<std::string> dropped; std::string opened; };
    // The name must end in the extension with its dot, in upper or lower case: "kva" lacks the dot
    // and ".kva.txt" ends in another extension.
    const Case cases[] = {
        {{"clock.kva"}, "clock.kva"},
        {{"notes.txt", "clock.kva", "heart.kva"}, "clock.kva"},   // the first drawing
        {{"CLOCK.KVA"}, "CLOCK.KVA"},
        {{"notes.txt"}, ""},
        {{"kva"}, ""},
        {{".kva.txt"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped.front());
        Viewer dropped;
        EXPECT_TRUE(dropped.window->AcceptsFiles());
        std::vector<std::string> paths;
        // All names get the same valid drawing as content, even notes.txt, so the choice can rest
        // only on the name.
        for (const std::string& name : c.dropped) paths.push_back(dropped.Write(name, kTimed));
        dropped.window->Drop(paths);
        if (c.opened.empty()) {
            EXPECT_EQ(dropped.Decodes(), 0u);
            EXPECT_EQ(dropped.window->Text(kIdFileName), "");
            continue;
        }
        // Counted before the second viewer exists, so that the decode made by Browse cannot enter
        // this number.
        const std::size_t dropped_decodes = dropped.Decodes();
        Viewer browsed;
        browsed.Browse(browsed.Write(c.opened, kTimed));
        EXPECT_EQ(dropped.dialog.m_strPathName, (dropped.folder / c.opened).string());
        EXPECT_EQ(dropped_decodes, browsed.Decodes());
        for (int id : {kIdFileName, kIdFileSize, kIdDrawingSize, kIdUserWidth, kIdUserHeight, kIdFrameRate}) {
            EXPECT_EQ(dropped.window->Text(id), browsed.window->Text(id)) << id;
        }
        EXPECT_EQ(dropped.window->Caption(), browsed.window->Caption());
        EXPECT_EQ(dropped.window->TimerPeriod(1), browsed.window->TimerPeriod(1));
        EXPECT_EQ(dropped.LastDecode().frame_count, browsed.LastDecode().frame_count);
    }
}

// The name passes the extension check, so the drop goes on to open the file and reports the
// failure just as Browse does.
TEST(ViewerFiles, ADroppedFileThatCannotBeReadIsReported) {
    Viewer v;
    v.window->Drop({(v.folder / "missing.kva").string()});
    ASSERT_EQ(v.backend.messages.size(), 1u);
    EXPECT_NE(v.backend.messages[0].find("missing.kva"), std::string::npos);
    EXPECT_EQ(v.Decodes(), 0u);
}

// The answer is queued before the key is pressed, because the file dialog takes it during the key
// press. One filter is recorded per opening, so its count shows that Ctrl+P opened nothing.
TEST(ViewerFiles, CtrlOOpensTheFileDialog) {
    Viewer v;
    v.backend.file_answers.push_back(ui::ChosenFile{v.Write("clock.kva", kStill), "clock.kva"});
    v.window->PressKeys("Ctrl+O");
    ASSERT_EQ(v.backend.file_filters.size(), 1u);
    EXPECT_EQ(v.backend.file_filters[0], "Kova Line Drawing File (*.kva)|*.kva||");
    EXPECT_EQ(v.Decodes(), 1u);
    EXPECT_EQ(v.window->Text(kIdFileName), "clock.kva");
    v.window->PressKeys("Ctrl+P");   // no other key opens anything
    EXPECT_EQ(v.backend.file_filters.size(), 1u);
}

TEST(ViewerApp, ADrawingNamedAtStartThatCannotBeOpenedIsReportedOverTheWindow) {
    ui::HeadlessBackend backend;
    // The record of decodes is not tied to one test, so it is emptied before anything is counted.
    DecodeCalls().clear();
    const std::string path = ::testing::TempDir() + "/viewer-app-missing.kva";
    // Removes a file an earlier run may have left, since the test needs the path to be missing.
    std::filesystem::remove(path);
    bool ran = false;
    // Acts as the user while the dialog is up. The flag proves that it was called; without it the
    // expectations inside could be skipped unnoticed.
    backend.user = [&](ui::HeadlessWindow& w) {
        ran = true;
        EXPECT_TRUE(w.Visible());
        // Nothing decoded: the window names no file.
        EXPECT_EQ(w.Text(kIdFileName), "");
        EXPECT_EQ(w.Caption(), "Kova Line Drawing Viewer");
        w.Click(kIdExit);
    };
    CViewerApp app(path);
    // InitInstance returns false once the dialog has ended, the usual way for a dialog-only
    // application to exit without entering a main message loop.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(ran);
    ASSERT_EQ(backend.messages.size(), 1u);
    EXPECT_NE(backend.messages[0].find("viewer-app-missing.kva"), std::string::npos);
    // Exactly one message, shown while the window was already there to carry it.
    EXPECT_EQ(backend.messages_over_window, std::vector<bool>{true});
    EXPECT_EQ(DecodeCalls().size(), 0u);
}

TEST(ViewerApp, RunsTheDialogAndOpensTheFileGivenAtStart) {
    ui::HeadlessBackend backend;
    DecodeCalls().clear();
    const std::string path = ::testing::TempDir() + "/viewer-app-start.kva";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(kStill.data()), 3);
    }
    bool ran = false;
    // By the time the user can act, the file named at start is already decoded and shown in the
    // texts and the caption.
    backend.user = [&](ui::HeadlessWindow& w) {
        ran = true;
        EXPECT_EQ(w.Text(kIdFileName), "viewer-app-start.kva");
        EXPECT_EQ(w.Text(kIdDrawingSize), "160*120");
        EXPECT_EQ(w.Caption(), "viewer-app-start.kva - Kova Viewer");
        w.Click(kIdExit);
    };
    CViewerApp app(path);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(ran);
    EXPECT_EQ(DecodeCalls().size(), 1u);
    std::filesystem::remove(path);

    // Without a file nothing is decoded.
    DecodeCalls().clear();
    backend.user = nullptr;
    // Built without a path, and with no user step set; the dialog still runs to its end and the
    // decoder is not called.
    CViewerApp plain;
    EXPECT_FALSE(plain.InitInstance());
    EXPECT_EQ(DecodeCalls().size(), 0u);
}

}  // namespace
}  // namespace kova::test
