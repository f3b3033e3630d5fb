// The real dialog on the Qt backend, drawn off screen: a drawing is loaded, the display area is
// grabbed, and its pixels are checked against where painting and playback put them. The frames
// themselves come from a separate decode of the same file by the decode driver.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMimeData>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>

#include "player/player.h"
#include "support/bit_writer.h"
#include "support/decoder_state.h"
#include "viewer/dialog.h"
#include "viewer/platform/qt/qt_backend.h"
#include "viewer/resources.h"

namespace kova {
namespace {

constexpr const char* kDesignFace = "DejaVu Sans";

// One application for all tests, drawn off screen unless the caller chose a platform.
class QtApplication : public ::testing::Environment {
public:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QApplication>(argc_, argv_);
        // The face the dialog is designed for, chosen explicitly: what fontconfig falls back to
        // differs between machines (a bare system may answer a monospaced face).
        QApplication::setFont(QFont(kDesignFace));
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

// The room an edit has for its text, as the edit lays it out: its contents less its text margins,
// its own two pixels on each side and the one-pixel cursor after the text with a pixel between.
int TextRoom(const QLineEdit& edit) {
    const QMargins margins = edit.textMargins();
    const int frame = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    return edit.width() - 2 * frame - margins.left() - margins.right() - 2 * 2 - 2;
}

bool ShowsWhole(const QLineEdit& edit) {
    return QFontMetrics(edit.font()).horizontalAdvance(edit.text()) <= TextRoom(edit);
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
    // applied a second later, decoding once more on another thread, and its frames are installed
    // and repainted from frame 0.
    void Settle() {
        WaitFor([&] {
            return !ui::WindowTimer(*window, 3)->isActive() && ui::PendingBackgroundWork(*window) == 0;
        });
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

    EXPECT_EQ(ui::ControlWidget(*window, kIdExit)->window()->windowTitle(),
              "stroke-and-circle.kva - Kova Viewer");
}

// A drawing of the largest size the viewer opens: its length shows whole in the large face.
// KOVA_VIEWER_SCREENSHOT_DRAWING may name the drawing (of 1024 bytes) and KOVA_VIEWER_SCREENSHOT
// a PNG file that receives the dialog's picture.
TEST_F(ViewerQt, ShowsTheLengthOfAFullDrawingWhole) {
    std::string path;
    if (const char* drawing = std::getenv("KOVA_VIEWER_SCREENSHOT_DRAWING")) {
        path = drawing;
    } else {
        path = (std::filesystem::path(::testing::TempDir()) / "viewer-qt-full.kva").string();
        std::ifstream in(std::string(KOVA_SOURCE_DIR) + "/examples/stroke-and-circle.kva", std::ios::binary);
        std::vector<char> bytes(1024, 0);   // the zeros read as one more stroke of many points
        in.read(bytes.data(), 1024);
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), 1024);
    }
    Open(path);
    QTest::qWait(50);
    auto* size = qobject_cast<QLineEdit*>(ui::ControlWidget(*window, kIdFileSize));
    EXPECT_EQ(size->text(), "1024");
    EXPECT_TRUE(ShowsWhole(*size));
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

// The least size in which a label or button shows its whole text: the text's extent, and for a
// radio button its mark and the space after it, for a push button its margins. Invalid for other
// controls.
QSize TextSize(const QWidget& control) {
    const QFontMetrics metrics(control.font());
    const QStyle& style = *control.style();
    if (auto* label = qobject_cast<const QLabel*>(&control)) {
        if (label->text().isEmpty()) return {};
        return {metrics.horizontalAdvance(label->text()), metrics.height()};
    }
    if (auto* radio = qobject_cast<const QRadioButton*>(&control)) {
        const int mark = style.pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                         style.pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
        return {mark + metrics.horizontalAdvance(radio->text()),
                std::max(metrics.height(), style.pixelMetric(QStyle::PM_ExclusiveIndicatorHeight))};
    }
    if (auto* button = qobject_cast<const QPushButton*>(&control)) {
        const int margin = style.pixelMetric(QStyle::PM_ButtonMargin);
        return {metrics.horizontalAdvance(button->text()) + 2 * margin, metrics.height()};
    }
    return {};
}

// The dialog's layout in one face of the user's desktop: every control inside the window, every
// text whole, no control across another or across a group box's frame.
void ExpectTextsWholeAndNoControlCrossesAFrame(ui::QtBackend& backend, const QString& face) {
    SCOPED_TRACE(face.toStdString());
    struct FaceForThisCheck {
        QFont designed = QApplication::font();
        explicit FaceForThisCheck(const QString& face) { QApplication::setFont(QFont(face)); }
        ~FaceForThisCheck() { QApplication::setFont(designed); }
    } chosen(face);
    CViewerDlg dialog;
    ui::QtWindowPtr window = backend.Open(ViewerDialogTemplate(), dialog);
    QTest::qWait(20);
    QWidget* top = ui::ControlWidget(*window, kIdExit)->window();
    const QList<QWidget*> controls = top->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(controls.size(), 34);
    EXPECT_FALSE(QFontInfo(top->font()).fixedPitch()) << top->font().family().toStdString();
    // Texts that the user-size and rate boxes must show whole: the largest size a width or
    // height box can hold that is not cut to its low 16 bits, and the highest rate.
    const std::pair<int, const char*> texts[] = {
        {kIdUserWidth, "65535"}, {kIdUserHeight, "65535"}, {kIdFrameRate, "30"}, {kIdDrawingSize, "320*240"}};
    for (const auto& [id, text] : texts) {
        ui::ControlWidget(*window, id)->setEnabled(true);
        qobject_cast<QLineEdit*>(ui::ControlWidget(*window, id))->setText(text);
    }
    for (QWidget* control : controls) {
        const QRect box = control->geometry();
        SCOPED_TRACE(control->metaObject()->className() + QString(" at %1,%2").arg(box.x()).arg(box.y()).toStdString());
        EXPECT_TRUE(top->rect().contains(box));
        if (const QSize needed = TextSize(*control); needed.isValid()) {
            // Neither cut across nor along.
            EXPECT_GE(box.width(), needed.width());
            EXPECT_GE(box.height(), needed.height());
        }
        if (auto* edit = qobject_cast<QLineEdit*>(control); edit && edit != ui::ControlWidget(*window, kIdFileName)) {
            EXPECT_TRUE(ShowsWhole(*edit)) << edit->text().toStdString();
        }
        for (QWidget* other : controls) {
            if (other == control) continue;
            const QRect other_box = other->geometry();
            if (auto* group = qobject_cast<QGroupBox*>(other); group && other_box.intersects(box)) {
                // A control in a group box lies inside its frame, below its title.
                const QRect inside = group->contentsRect().translated(other_box.topLeft());
                EXPECT_TRUE(inside.contains(box)) << group->title().toStdString();
                EXPECT_GE(box.top(), other_box.top() + QFontMetrics(group->font()).height())
                    << group->title().toStdString();
            } else if (!qobject_cast<QGroupBox*>(control)) {
                EXPECT_FALSE(other_box.intersects(box))
                    << other->metaObject()->className() << " at " << other_box.x() << "," << other_box.y();
            }
        }
    }
}

// The common sans-serif faces of desktops: the designed one must be installed; the others are
// checked where this machine has them. A monospaced face, which a bare system's font matching may
// answer for the default, gives way to a sans-serif one.
TEST_F(ViewerQt, EveryTextShowsWholeAndNoControlCrossesAFrame) {
    ASSERT_TRUE(QFontDatabase::hasFamily(kDesignFace)) << kDesignFace << " is not installed";
    ASSERT_EQ(QFontInfo(QApplication::font()).family(), kDesignFace);
    for (const char* face : {"DejaVu Sans", "Liberation Sans", "Noto Sans", "Cantarell", "FreeSans",
                             "Liberation Mono", "DejaVu Sans Mono"}) {
        if (QFontDatabase::hasFamily(face)) {
            ExpectTextsWholeAndNoControlCrossesAFrame(*backend, face);
        } else {
            std::printf("%s is not installed: the layout is not checked in it\n", face);
        }
    }
}

TEST_F(ViewerQt, TheSizeBoxShowsEverySizeWhole) {
    window = backend->Open(ViewerDialogTemplate(), dialog);
    QTest::qWait(20);
    auto* size = qobject_cast<QLineEdit*>(ui::ControlWidget(*window, kIdFileSize));
    ASSERT_NE(size, nullptr);
    const int full = size->font().pixelSize();   // the 48-pixel cell's face, while "0" shows
    EXPECT_EQ(full, 43);
    for (int n = 0; n <= 1024; ++n) {
        size->setText(QString::number(n));
        ASSERT_TRUE(ShowsWhole(*size)) << n;
    }
    // Short sizes keep the large face; four digits make it smaller, as little as needed.
    size->setText("10");
    EXPECT_EQ(size->font().pixelSize(), full);
    size->setText("1024");
    const int smaller = size->font().pixelSize();
    EXPECT_LT(smaller, full);
    QFont larger = size->font();
    larger.setPixelSize(smaller + 1);
    EXPECT_GT(QFontMetrics(larger).horizontalAdvance("1024"), TextRoom(*size));
}

TEST_F(ViewerQt, ADroppedDrawingOpens) {
    window = backend->Open(ViewerDialogTemplate(), dialog);
    QTest::qWait(20);
    QWidget* top = ui::ControlWidget(*window, kIdExit)->window();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString(KOVA_SOURCE_DIR) + "/examples/stroke-and-circle.kva")});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top, &drop);
    WaitFor([&] { return dialog.m_bFramesReady; });
    EXPECT_EQ(qobject_cast<QLineEdit*>(ui::ControlWidget(*window, kIdFileName))->text(), "stroke-and-circle.kva");
    EXPECT_EQ(top->windowTitle(), "stroke-and-circle.kva - Kova Viewer");

    // Text is no file: it cannot be dropped.
    QMimeData text;
    text.setText("stroke-and-circle.kva");
    QDragEnterEvent refused(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    refused.setAccepted(false);
    QApplication::sendEvent(top, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(ViewerQt, CtrlOOpensTheFileDialog) {
    window = backend->Open(ViewerDialogTemplate(), dialog);
    QTest::qWait(20);
    QWidget* top = ui::ControlWidget(*window, kIdExit)->window();
    // The file dialog runs its own loop; it is cancelled as soon as it is seen.
    bool seen = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            seen = true;
            chooser->reject();
        }
    });
    closer.start(10);
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));   // shortcuts reach the active window
    QTest::keyClick(top, Qt::Key_O, Qt::ControlModifier);
    closer.stop();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(dialog.m_bFramesReady);   // cancelled: nothing opened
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

// The frames of a drawing decoded straight through the decoder's three entry points, with the
// settings of the dialog's first decode: 160 x 120 landscape in full colour, pens scaled from the
// fitted size (classes 1 to 3: 1/100, 1/60 and 1/35 of the shorter side, halves up, at least 1),
// frame_count frames. Pixels are expanded by hand: six bits a pixel, most significant first, each
// channel level 0..3 times 85.
struct DecoderFrames {
    int stride = 0;
    int height = 0;
    uint8_t anim_flags = 0;
    std::vector<DirtyRect> dirty;
    std::vector<QImage> frames;

    DecoderFrames(const std::vector<uint8_t>& bytes, int frame_count) {
        std::vector<uint8_t> data(1024, 0);
        std::copy(bytes.begin(), bytes.end(), data.begin());
        uint16_t width = 160;
        uint16_t fitted_height = 120;
        DrawingHeader header{};
        test::OwnedState state;
        PrepareDrawing(*state, data.data(), static_cast<uint16_t>(bytes.size()), 1, width, fitted_height,
                       header);
        const double m = std::min(width, fitted_height);
        const auto pen = [m](double f) { return std::max(1, static_cast<int>(m * f + 0.5)); };
        RenderOptions options{{1, pen(0.01), pen(0.016666666666666666), pen(0.02857142857142857)}, 3, 3, 21, 5, 0};
        RenderContext context{};
        context.styled = 1;
        context.options = &options;
        context.header = &header;
        SetupRenderContext(context, fitted_height, 5);
        context.frame_count = frame_count;
        state.Attach(context);
        std::vector<std::vector<uint8_t>> buffers(frame_count, std::vector<uint8_t>(context.frame_size, 0));
        std::vector<FrameSlot> slots(frame_count);
        for (int i = 0; i < frame_count; ++i) slots[i].pixels = buffers[i].data();
        context.frames = slots.data();
        RenderFrames(context);

        stride = context.stride;
        height = context.height;
        anim_flags = context.anim_flags;
        for (int i = 0; i < frame_count; ++i) {
            dirty.push_back(slots[i].dirty);
            QImage frame(stride, height, QImage::Format_RGB32);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < stride; ++x) {
                    int c = 0;
                    const long bit = 6L * (static_cast<long>(y) * stride + x);
                    for (int k = 0; k < 6; ++k) c = c << 1 | (buffers[i][(bit + k) / 8] >> (7 - (bit + k) % 8) & 1);
                    frame.setPixel(x, y, qRgb((c >> 4 & 3) * 85, (c >> 2 & 3) * 85, (c & 3) * 85));
                }
            }
            frames.push_back(frame);
        }
    }
    // Copies frame i's dirty rectangle to where playback puts it: from the origin that centres the
    // stride and the height in the 334 x 331 display area.
    void Show(QImage& screen, int i) const {
        const int x0 = (334 - stride) / 2;
        const int y0 = (331 - height) / 2;
        const DirtyRect& r = dirty[i];
        for (int y = r.top; y <= r.bottom; ++y) {
            for (int x = r.left; x <= r.right; ++x) screen.setPixel(x0 + x, y0 + y, frames[i].pixel(x, y));
        }
    }
};

TEST_F(ViewerQt, PlaysTheFramesOfAnAnimationInOrder) {
    const std::vector<uint8_t> bytes = MovingStroke();
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "viewer-qt-moving.kva";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A moving drawing at the default 12 frames per second: 24 frames, 1000 / 12 ms each.
    const DecoderFrames expected(bytes, 24);
    ASSERT_EQ(expected.anim_flags, AnimMoving);
    // The stroke moves: some later frame shows something else than frame 0 at the same place.
    int changing = 0;
    for (int i = 1; i < 24; ++i) {
        const DirtyRect& r = expected.dirty[i];
        ASSERT_TRUE(r.left <= r.right && r.top <= r.bottom) << i;   // every frame changes something
        for (int y = r.top; y <= r.bottom; ++y) {
            for (int x = r.left; x <= r.right; ++x) changing += expected.frames[i].pixel(x, y) != expected.frames[0].pixel(x, y);
        }
    }
    ASSERT_GT(changing, 0);

    Open(path.string());
    Settle();
    // From here the ticks are given by hand, one at a time, so that each copy is seen whatever the
    // machine's speed. Showing the window again repaints it: frame 0, and playback goes on from 1.
    QTimer* timer = ui::WindowTimer(*window, 1);
    EXPECT_EQ(timer->interval(), 83);
    timer->stop();
    QWidget* top = ui::ControlWidget(*window, kIdExit)->window();
    top->hide();
    top->show();
    QImage screen = EmptyScreen();
    expected.Show(screen, 0);
    WaitFor([&] { return Differences(Grab(*window), screen) == 0; });

    // Every tick copies the next frame; after the last, frame 0 starts the cycle again.
    for (int tick = 1; tick <= 30; ++tick) {
        ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
        expected.Show(screen, tick % 24);
        ASSERT_EQ(Differences(Grab(*window), screen), 0) << "after " << tick << " ticks";
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace kova
