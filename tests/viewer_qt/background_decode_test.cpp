// The Qt dialog decodes on a thread of its own: while a decode is under way the window answers,
// shows a busy pointer, and a newer setting supersedes the decode, whose frames never appear.
// Each decode is held at a gate on its thread until the test lets it go, so nothing here depends
// on how long a decode takes. (The application object is the one viewer_qt_test.cpp sets up.)
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "viewer/dialog.h"
#include "player/player.h"
#include "viewer/platform/qt/qt_backend.h"
#include "viewer/resources.h"

namespace kova {
namespace {

const std::string kStill = std::string(KOVA_SOURCE_DIR) + "/examples/stroke-and-circle.kva";

// The n-th background job to start (from 0) waits at the gate until Release(n).
class WorkGate {
public:
    std::function<void()> Hook() {
        return [this] {
            std::unique_lock lock(mutex_);
            const int number = entered_++;
            changed_.notify_all();
            changed_.wait(lock, [&] { return all_ || released_.count(number) != 0; });
        };
    }
    // How many jobs have reached the gate.
    int Entered() {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    void Release(int number) {
        std::lock_guard lock(mutex_);
        released_.insert(number);
        changed_.notify_all();
    }
    void ReleaseAll() {
        std::lock_guard lock(mutex_);
        all_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    std::set<int> released_;
    bool all_ = false;
};

// Runs the event loop until done() holds, for five seconds at most.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) QTest::qWait(10);
    return done();
}

// The display area as painting leaves it: the olive ground with the grey target rectangle
// centred. Positions follow from the area's own size, wherever the layout puts it.
QImage EmptyScreen(QSize area, ScreenSize target) {
    QImage screen(area, QImage::Format_RGB32);
    screen.fill(qRgb(128, 128, 0));
    const int left = (area.width() - target.width) / 2;
    const int top = (area.height() - target.height) / 2;
    for (int y = top; y < top + target.height; ++y) {
        for (int x = left; x < left + target.width; ++x) screen.setPixel(x, y, qRgb(170, 170, 170));
    }
    return screen;
}

// What the dialog shows of a still drawing decoded for target in Full Color: frame 0 on the empty
// screen, centred by its stride and fitted height, and the fitted size in the "Drawing Size:" box.
struct Shown {
    QImage screen;
    std::string drawing_size;
};

Shown StillDrawingShown(QSize area, ScreenSize target, const std::string& path) {
    FileBuffer file{};
    EXPECT_EQ(LoadDrawingFile(path, file).status, LoadStatus::Loaded);
    DecodeSettings settings{};
    settings.file = &file;
    settings.screen = target;
    settings.options = {{1, 2, 3, 4}, 3, 3, 21, 5, 0};
    settings.animation_on = true;
    settings.timer_delay = 250;
    FrameTable table;
    const DecodeOutcome outcome = DecodeDrawing(settings, table);
    EXPECT_EQ(table.count(), 1);
    const FrameFormat format{outcome.stride, outcome.drawing.height, outcome.bits_per_pixel,
                             outcome.background, outcome.mono_ink};
    const FrameImage image = ConvertFrame(table.slots()[0].pixels, table.slots()[0].dirty, format);
    Shown shown{EmptyScreen(area, target), std::to_string(outcome.drawing.width) + "*" +
                                               std::to_string(outcome.drawing.height)};
    const int x0 = (area.width() - outcome.stride) / 2;
    const int y0 = (area.height() - outcome.drawing.height) / 2;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = image.at(x, y);
            shown.screen.setPixel(x0 + x, y0 + y, qRgb(c.r, c.g, c.b));
        }
    }
    return shown;
}

// The dialog open on the Qt backend with every decode held at the gate until released.
struct Session {
    WorkGate gate;
    ui::QtBackend backend;
    CViewerDlg dialog;
    ui::QtWindowPtr window;

    // Opens the dialog on path; its first decode starts once the window shows, and waits at the
    // gate.
    explicit Session(const std::string& path) {
        backend.show_messages = false;
        backend.work_gate = gate.Hook();
        dialog.OpenAtStart(path);
        window = backend.Open(ViewerDialogTemplate(), dialog);
        EXPECT_TRUE(WaitFor([&] { return gate.Entered() == 1; }));
    }
    ~Session() {
        gate.ReleaseAll();
        ui::WaitForBackgroundWork();
        window.reset();
    }
    QWidget* Widget(int id) const { return ui::ControlWidget(*window, id); }
    QImage Grab() const {
        return Widget(kIdDisplay)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    bool Busy() const { return Widget(kIdExit)->window()->cursor().shape() == Qt::BusyCursor; }
    int Pending() const { return ui::PendingBackgroundWork(*window); }
};

TEST(ViewerQtBackground, TheWindowAnswersWhileADecodeRuns) {
    Session s(kStill);
    EXPECT_TRUE(s.Busy());

    // A timer due at once is handled at once: nothing waits for the decode.
    QElapsedTimer clock;
    clock.start();
    qint64 handled_after = -1;
    QTimer::singleShot(0, [&] { handled_after = clock.elapsed(); });
    ASSERT_TRUE(WaitFor([&] { return handled_after >= 0; }));
    EXPECT_LT(handled_after, 100);

    // So is a click: "Off" stops playback and disables the rate box while the decode still runs.
    QTest::mouseClick(s.Widget(kIdAnimationOff), Qt::LeftButton);
    EXPECT_EQ(s.dialog.m_nAnimationRadio, 1);
    EXPECT_FALSE(s.Widget(kIdFrameRate)->isEnabled());
    EXPECT_EQ(s.Pending(), 1);
    EXPECT_FALSE(s.dialog.m_bFramesReady);

    s.gate.Release(0);
    ASSERT_TRUE(WaitFor([&] { return s.dialog.m_bFramesReady; }));
    QTest::qWait(30);
    EXPECT_FALSE(s.Busy());
    const Shown shown = StillDrawingShown(s.Widget(kIdDisplay)->size(), {160, 120}, kStill);
    EXPECT_EQ(s.dialog.m_strDrawingSize, shown.drawing_size);
    EXPECT_TRUE(s.Grab() == shown.screen);
}

// While the first decode (160 x 120) waits, "80*64" starts a second one. Whichever ends first,
// only the second one's frames and texts are ever shown.
TEST(ViewerQtBackground, ANewerSettingSupersedesARunningDecode) {
    struct Case {
        const char* name;
        bool older_ends_first;
    };
    const Case cases[] = {{"older ends first", true}, {"newer ends first", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(kStill);
        const QSize area = s.Widget(kIdDisplay)->size();
        ASSERT_TRUE(WaitFor([&] { return s.Grab() == EmptyScreen(area, {160, 120}); }));

        QTest::mouseClick(s.Widget(kIdScreen80x64), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return s.gate.Entered() == 2; }));
        EXPECT_EQ(s.Pending(), 2);
        const Shown newer = StillDrawingShown(area, {80, 64}, kStill);

        if (c.older_ends_first) {
            s.gate.Release(0);
            ASSERT_TRUE(WaitFor([&] { return s.Pending() == 1; }));
            QTest::qWait(30);   // room for a repaint, were one asked for
            EXPECT_FALSE(s.dialog.m_bFramesReady);
            EXPECT_EQ(s.dialog.m_strDrawingSize, "N/A");
            EXPECT_TRUE(s.Busy());
            EXPECT_TRUE(s.Grab() == EmptyScreen(area, {160, 120}));   // nothing new was painted
            s.gate.Release(1);
            ASSERT_TRUE(WaitFor([&] { return s.Pending() == 0 && s.dialog.m_bFramesReady; }));
        } else {
            s.gate.Release(1);
            ASSERT_TRUE(WaitFor([&] { return s.Pending() == 1 && s.dialog.m_bFramesReady; }));
            EXPECT_FALSE(s.Busy());
            s.gate.Release(0);
            ASSERT_TRUE(WaitFor([&] { return s.Pending() == 0; }));
        }
        QTest::qWait(30);
        EXPECT_FALSE(s.Busy());
        EXPECT_EQ(s.dialog.m_strDrawingSize, newer.drawing_size);
        EXPECT_EQ(s.dialog.m_nStride % 8, 0);
        EXPECT_TRUE(s.Grab() == newer.screen);
    }
}

// Exit, or closing and destroying the window, while a decode waits: the dialog ends at once, and
// the decode's end later installs nothing and reaches no window.
TEST(ViewerQtBackground, ExitAndClosingDuringADecode) {
    struct Case {
        const char* name;
        bool destroy_window;
    };
    const Case cases[] = {{"Exit", false}, {"close box, window destroyed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(kStill);
        QWidget* top = s.Widget(kIdExit)->window();
        if (c.destroy_window) {
            top->close();
            EXPECT_FALSE(top->isVisible());
            s.window.reset();
            s.gate.Release(0);
            ui::WaitForBackgroundWork();
            QTest::qWait(30);
        } else {
            QTest::mouseClick(s.Widget(kIdExit), Qt::LeftButton);
            EXPECT_FALSE(top->isVisible());
            s.gate.Release(0);
            ASSERT_TRUE(WaitFor([&] { return s.Pending() == 0; }));
        }
        EXPECT_FALSE(s.dialog.m_bFramesReady);
        EXPECT_TRUE(s.dialog.m_frameTable.empty());
        EXPECT_EQ(s.dialog.m_strDrawingSize, "N/A");
    }
}

// 200 quick preset changes on a drawing whose decode takes many frames of work: each change stops
// the decode it supersedes before that one's next frame, so once the changes end the only work
// left is the last decode. Superseded decodes are counted as they stop early; none is ever shown.
TEST(ViewerQtBackground, SupersededDecodesStopAndTheWorkEndsSoonAfterTheLastChange) {
    const std::string slow = std::string(KOVA_SOURCE_DIR) + "/benchmarks/worst/nested-masks-moving.kva";
    ui::QtBackend backend;
    backend.show_messages = false;
    CViewerDlg dialog;
    dialog.OpenAtStart(slow);
    ui::QtWindowPtr window = backend.Open(ViewerDialogTemplate(), dialog);
    const auto widget = [&](int id) { return ui::ControlWidget(*window, id); };
    QTest::mouseClick(widget(kIdScreen320x240), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return ui::PendingBackgroundWork(*window) == 0 && dialog.m_bFramesReady; }));
    const int cancelled_before = dialog.m_pCancelledDecodes->load();

    constexpr int kChanges = 200;
    for (int i = 0; i < kChanges; ++i) {
        QTest::mouseClick(widget(i % 2 == 0 ? kIdScreen160x160 : kIdScreen320x240), Qt::LeftButton);
    }
    // The last change asked for 320 x 240; every earlier decode was asked to stop. A decode
    // stops at its next frame, a few milliseconds of work away, so a tenth of a second later
    // only the last one may still run.
    QTest::qWait(100);
    EXPECT_LE(ui::PendingBackgroundWork(*window), 1);
    ASSERT_TRUE(WaitFor([&] { return ui::PendingBackgroundWork(*window) == 0 && dialog.m_bFramesReady; }));
    EXPECT_EQ(dialog.m_pCancelledDecodes->load() - cancelled_before, kChanges - 1);
    EXPECT_EQ(dialog.m_strUserWidth, "320");
    EXPECT_EQ(dialog.m_strUserHeight, "240");
    EXPECT_EQ(dialog.m_wScreenWidth, 320);
    EXPECT_EQ(dialog.m_nFrames, 24);
    window.reset();
    ui::WaitForBackgroundWork();
}

}  // namespace
}  // namespace kova
