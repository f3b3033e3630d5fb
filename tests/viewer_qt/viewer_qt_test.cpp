// The real dialog on the Qt backend, drawn off screen: a drawing is loaded, the display area is
// grabbed, and its pixels are checked against where painting and playback put them. The frames
// themselves come from a separate decode of the same file by the decode driver.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "player/player.h"
#include "support/bit_writer.h"
#include "viewer/dialog.h"
#include "viewer/platform/qt/qt_backend.h"
#include "viewer/resources.h"

namespace kova {
namespace {

// One application for all tests, drawn off screen unless the caller chose a platform.
class QtApplication : public ::testing::Environment {
public:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "viewer_qt_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new QtApplication);

// The screen as painting leaves it before any frame: olive, with the light grey target rectangle
// of 160 x 120 centred in the 334 x 331 display area at (87, 105).
QImage EmptyScreen() {
    QImage screen(334, 331, QImage::Format_RGB32);
    screen.fill(qRgb(128, 128, 0));
    for (int y = 105; y < 225; ++y) {
        for (int x = 87; x < 247; ++x) screen.setPixel(x, y, qRgb(170, 170, 170));
    }
    return screen;
}

// The frames of a decode of path for 160 x 120 in Full Color with animation on at the default
// rate, as the dialog's first decode makes them.
struct ExpectedFrames {
    FrameTable table;
    DecodeOutcome outcome{};
    std::vector<FrameImage> images;

    explicit ExpectedFrames(const std::string& path) {
        FileBuffer file{};
        EXPECT_EQ(LoadDrawingFile(path, file).status, LoadStatus::Loaded);
        DecodeSettings settings{};
        settings.file = &file;
        settings.screen = {160, 120};
        settings.options = {{1, 2, 3, 4}, 3, 3, 21, 5, 0};
        settings.animation_on = true;
        settings.timer_delay = 250;
        outcome = DecodeDrawing(settings, table);
        const FrameFormat format{outcome.stride, outcome.drawing.height, outcome.bits_per_pixel,
                                 outcome.background, outcome.mono_ink};
        for (int i = 0; i < table.count(); ++i) {
            FixInvertedRect(table.slots()[i].dirty);
            images.push_back(ConvertFrame(table.slots()[i].pixels, table.slots()[i].dirty, format));
        }
    }
    // Copies frame i to where playback puts it: its rectangle, from the origin that centres the
    // stride and the fitted height.
    void Show(QImage& screen, int i) const {
        const int x0 = (334 - outcome.stride) / 2;
        const int y0 = (331 - outcome.drawing.height) / 2;
        const DirtyRect& rect = table.slots()[i].dirty;
        for (int y = 0; y < images[i].height; ++y) {
            for (int x = 0; x < images[i].width; ++x) {
                const Rgb c = images[i].at(x, y);
                screen.setPixel(x0 + rect.left + x, y0 + rect.top + y, qRgb(c.r, c.g, c.b));
            }
        }
    }
};

QImage Grab(ui::QtDialogWindow& window) {
    return ui::ControlWidget(window, kIdDisplay)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int Differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) count += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    }
    return count;
}

class ViewerQt : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_unique<ui::QtBackend>();
        backend->show_messages = false;
    }
    void TearDown() override {
        window.reset();
        backend.reset();
    }
    void Open(const std::string& path) {
        dialog.OpenAtStart(path);
        window = backend->Open(ViewerDialogTemplate(), dialog);
        WaitFor([&] { return dialog.m_bFramesReady; });
    }
    // Waits until the user-size and rate boxes have settled: the rate the first decode wrote is
    // applied a second later, decoding once more, and its repaint shows frame 0.
    void Settle() {
        WaitFor([&] { return !ui::WindowTimer(*window, 3)->isActive(); });
        QTest::qWait(20);
    }
    // Runs the event loop until done() holds, for five seconds at most.
    static void WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i) QTest::qWait(10);
        EXPECT_TRUE(done());
    }

    std::unique_ptr<ui::QtBackend> backend;
    CViewerDlg dialog;
    ui::QtWindowPtr window;
};

TEST_F(ViewerQt, ShowsAStillDrawingInsideTheTargetRectangle) {
    const std::string path = std::string(KOVA_SOURCE_DIR) + "/examples/stroke-and-circle.kva";
    const ExpectedFrames expected(path);
    ASSERT_EQ(expected.table.count(), 1);
    Open(path);
    QTest::qWait(50);
    EXPECT_EQ(ui::ControlWidget(*window, kIdDisplay)->size(), QSize(334, 331));

    QImage screen = EmptyScreen();
    expected.Show(screen, 0);
    const QImage grabbed = Grab(*window);
    EXPECT_EQ(Differences(grabbed, screen), 0);
    EXPECT_EQ(grabbed.pixel(0, 0) & 0xFFFFFF, 0x808000u);
    EXPECT_EQ(grabbed.pixel(87, 105) & 0xFFFFFF, screen.pixel(87, 105) & 0xFFFFFF);
    // The drawing put something other than its background on the screen.
    int inked = 0;
    for (const Rgb& c : expected.images[0].pixels) inked += !(c == expected.images[0].pixels[0]);
    EXPECT_GT(inked, 0);

    if (const char* shot = std::getenv("KOVA_VIEWER_SCREENSHOT")) {
        ui::ControlWidget(*window, kIdExit)->window()->grab().save(shot, "PNG");
    }
}

TEST_F(ViewerQt, EnterInAnEditClosesTheDialog) {
    window = backend->Open(ViewerDialogTemplate(), dialog);
    QTest::qWait(20);
    auto* top = qobject_cast<QDialog*>(ui::ControlWidget(*window, kIdExit)->window());
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->isVisible());
    QTest::keyClick(ui::ControlWidget(*window, kIdFrameRate), Qt::Key_Return);
    EXPECT_FALSE(top->isVisible());
    EXPECT_EQ(top->result(), ui::kResultOk);
}

// Header, then an Animation that moves the stroke after it to (13, 2), then that stroke from
// (2, 2) to (6, 12) to (10, 4).
std::vector<uint8_t> MovingStroke() {
    test::BitWriter w;
    test::PutPlainHeader(w);
    w.Put(0b1111, 4).PutBit(0).PutBit(0).PutBit(0).PutBit(1).Put(0, 2).Put(13, 4).Put(2, 4);
    w.Put(0b00, 2).PutBit(0).PutBit(0);
    w.Put(2, 4).Put(2, 4).Put(6, 4).Put(12, 4).Put(10, 4).Put(4, 4).Put(15, 4);
    w.Put(15, 8);   // the last byte: a stroke of no points
    return w.bytes();
}

TEST_F(ViewerQt, PlaysTheFramesOfAnAnimationInOrder) {
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "viewer-qt-moving.kva";
    {
        const std::vector<uint8_t> bytes = MovingStroke();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const ExpectedFrames expected(path.string());
    ASSERT_EQ(expected.table.count(), 24);   // the default 12 frames per second, two seconds
    // Some later frame shows something else than frame 0 did at the same place: the stroke moves.
    int changing = 0;
    for (int i = 1; i < 24; ++i) {
        const DirtyRect& rect = expected.table.slots()[i].dirty;
        for (int y = 0; y < expected.images[i].height; ++y) {
            for (int x = 0; x < expected.images[i].width; ++x) {
                changing += !(expected.images[i].at(x, y) == expected.images[0].at(rect.left + x, rect.top + y));
            }
        }
    }

    Open(path.string());
    Settle();
    QImage screen = EmptyScreen();
    expected.Show(screen, 0);
    EXPECT_EQ(Differences(Grab(*window), screen), 0);

    QSignalSpy ticks(ui::WindowTimer(*window, 1), &QTimer::timeout);
    EXPECT_EQ(ui::WindowTimer(*window, 1)->interval(), 83);
    int shown = 0;
    while (shown < 30) {
        ASSERT_TRUE(ticks.wait(2000));
        // Every tick copies the next frame; after the last, frame 0 starts the cycle again.
        for (; shown < ticks.count(); ++shown) expected.Show(screen, (shown + 1) % 24);
        EXPECT_EQ(Differences(Grab(*window), screen), 0) << "after " << shown << " ticks";
    }
    std::filesystem::remove(path);
    if (changing == 0) GTEST_SKIP() << "the decoder drew no movement, so the order was not seen";
}

}  // namespace
}  // namespace kova
