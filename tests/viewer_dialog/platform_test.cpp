// The platform layer's own rules: dialog units, radio groups, timers and data exchange.
#include <gtest/gtest.h>

#include "viewer/platform/dialog.h"
#include "viewer/platform/headless/headless.h"
#include "viewer/resources.h"

namespace kova {
namespace {

TEST(DialogUnits, UseBaseUnitsOfSixByTwelvePixels) {
    // 223 x 221 units: 223 * 6 / 4 = 334.5 and 221 * 12 / 8 = 331.5, fractions cut off.
    const ui::PixelBox display = ui::DialogUnitsToPixels(7, 64, 223, 221);
    EXPECT_EQ(display.x, 10);
    EXPECT_EQ(display.y, 96);
    EXPECT_EQ(display.width, 334);
    EXPECT_EQ(display.height, 331);
    const ui::PixelBox dialog = ui::DialogUnitsToPixels(0, 0, 385, 291);
    EXPECT_EQ(dialog.width, 577);
    EXPECT_EQ(dialog.height, 436);
}

TEST(DialogTemplate, HasItsControlsInTabOrderAndGroupsRadiosByGroupStarts) {
    const ui::DialogTemplate& dialog = ViewerDialogTemplate();
    EXPECT_STREQ(dialog.caption, "Kova Line Drawing Viewer");
    ASSERT_EQ(dialog.controls.size(), 34u);
    EXPECT_EQ(dialog.controls.front().kind, ui::ControlKind::DefaultButton);
    EXPECT_EQ(dialog.controls[4].id, kIdDisplay);
    EXPECT_STREQ(dialog.controls.back().caption, "For Lumarin Internal Use");
    // Indexes count the buttons of a group in template order, so Full Color is 1 and Portrait 0.
    EXPECT_EQ(ui::RadioGroup(dialog, kIdBlackWhite), (std::vector<int>{kIdBlackWhite, kIdFullColor, kIdGray}));
    EXPECT_EQ(ui::RadioGroup(dialog, kIdPortrait), (std::vector<int>{kIdPortrait, kIdLandscape}));
    EXPECT_EQ(ui::RadioGroup(dialog, kIdScreen40x32),
              (std::vector<int>{kIdScreen40x32, kIdScreen80x64, kIdScreen160x120, kIdScreen160x160,
                                kIdScreen320x240, kIdUserDefine}));
    EXPECT_EQ(ui::RadioGroup(dialog, kIdAnimationOn), (std::vector<int>{kIdAnimationOn, kIdAnimationOff}));
}

// A dialog that counts what reaches it.
class Probe : public ui::Dialog {
public:
    Probe() : ui::Dialog(ViewerDialogTemplate()) {}
    std::string width = "7";
    int size = 42;
    int colour = 2;
    std::vector<int> events;   // ids of text changes, 1000 + id of timers
protected:
    void DoDataExchange(ui::DataExchange& exchange) override {
        exchange.Text(kIdUserWidth, width);
        exchange.Text(kIdFileSize, size);
        exchange.Radio(kIdBlackWhite, colour);
    }
    void OnCommand(int id, ui::Notification notification) override {
        if (notification == ui::Notification::TextChanged) events.push_back(id);
        ui::Dialog::OnCommand(id, notification);
    }
    void OnTimer(int id) override { events.push_back(1000 + id); }
    friend struct ProbeAccess;
};

struct ProbeAccess {
    static void SetTimer(Probe& p, int id, int ms) { p.SetTimer(id, ms); }
    static void KillTimer(Probe& p, int id) { p.KillTimer(id); }
};

TEST(DataExchange, WritesOnlyChangedTextsAndEachChangeIsReportedAtOnce) {
    ui::HeadlessBackend backend;
    Probe probe;
    auto window = backend.Open(ViewerDialogTemplate(), probe);
    // The first exchange writes "7" and "42" into two empty edits: two changes.
    EXPECT_EQ(probe.events, (std::vector<int>{kIdUserWidth, kIdFileSize}));
    EXPECT_EQ(window->Text(kIdFileSize), "42");
    EXPECT_TRUE(window->Checked(kIdGray));   // index 2 of Black/White, Full Color, 2-bit Gray
    probe.UpdateData(false);                 // same texts: nothing changes
    EXPECT_EQ(probe.events.size(), 2u);
    probe.width = "8";
    probe.UpdateData(false);
    EXPECT_EQ(probe.events, (std::vector<int>{kIdUserWidth, kIdFileSize, kIdUserWidth}));

    window->Click(kIdFullColor);
    window->Type(kIdUserWidth, "x1");
    probe.UpdateData(true);
    EXPECT_EQ(probe.colour, 1);
    EXPECT_EQ(probe.width, "x1");
}

TEST(HeadlessTimers, RepeatAndRestartWhenSetAgain) {
    ui::HeadlessBackend backend;
    Probe probe;
    auto window = backend.Open(ViewerDialogTemplate(), probe);
    probe.events.clear();
    ProbeAccess::SetTimer(probe, 1, 300);
    window->Advance(200);
    ProbeAccess::SetTimer(probe, 1, 300);   // restarts: next at 500, then 800
    ProbeAccess::SetTimer(probe, 2, 250);   // at 450, 700
    window->Advance(650);                   // up to 850
    EXPECT_EQ(probe.events, (std::vector<int>{1002, 1001, 1002, 1001}));
    ProbeAccess::KillTimer(probe, 1);
    window->Advance(300);                   // 950 only timer 2
    EXPECT_EQ(probe.events.size(), 5u);
    EXPECT_FALSE(window->TimerRunning(1));
}

}  // namespace
}  // namespace kova
