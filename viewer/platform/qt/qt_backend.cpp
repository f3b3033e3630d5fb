#include "qt_backend.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QShowEvent>
#include <QStyleOptionFrame>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <map>

namespace kova::ui {

namespace {

constexpr const char* kProgramName = "Kova Line Drawing Viewer";

// How long the program waits at exit for a decode still running, in milliseconds.
constexpr int kExitWaitMs = 2000;

// Radio buttons and labels keep their place but grow to show their whole text: this platform's
// faces and button marks are larger than those the template's sizes were made for. They grow to
// the right, and in height about their middle.
void WidenToText(QWidget* widget) {
    if (qobject_cast<QRadioButton*>(widget) || qobject_cast<QLabel*>(widget)) {
        const QSize needed = widget->sizeHint();
        const int height = std::max(widget->height(), needed.height());
        widget->setGeometry(widget->x(), widget->y() - (height - widget->height()) / 2,
                            std::max(widget->width(), needed.width()), height);
    }
}

// A group box as the template's positions expect it: the frame line runs through the middle of
// the title, so that the controls placed below the title lie inside the frame.
constexpr const char* kGroupBoxStyle =
    "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
    "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }";

// The width an edit has for its text: its contents less the text margins, the edit's own two
// pixels each side, and the cursor after the text.
int TextRoom(const QLineEdit& edit) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2 - 2;
}

// The platform's own face for the dialog's texts, at a size near the one the template's units were
// made for: 11 pixels, or less for a face whose lines, or radio buttons, are taller than they are
// at that size in the face the dialog was designed in (DejaVu Sans: 13 and 19 pixels), since the
// template's rows are that tall. A monospaced answer is a font-matching fallback, not a
// desktop's face: sans-serif then.
QFont DialogFace(QFont face) {
    if (QFontInfo(face).fixedPitch()) {
        face.setFamilies({"DejaVu Sans", "Liberation Sans"});
        face.setStyleHint(QFont::SansSerif);
    }
    constexpr int kLineHeight = 13;
    constexpr int kRadioHeight = 19;
    QRadioButton probe(QStringLiteral("0"));
    int size = 11;
    for (; size > 8; --size) {
        face.setPixelSize(size);
        probe.setFont(face);
        if (QFontMetrics(face).height() <= kLineHeight && probe.sizeHint().height() <= kRadioHeight) break;
    }
    face.setPixelSize(size);
    return face;
}

// The pixel size of a face asked for by its character cell: a sans-serif face's em is about 0.9
// of it.
int PixelSize(const FontRequest& request) { return std::max(1, (request.height * 9 + 5) / 10); }

QImage ToImage(const Picture& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Colour c = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            image.setPixel(x, y, qRgb(c.red, c.green, c.blue));
        }
    }
    return image;
}

PixelBuffer BufferOf(QImage& image) {
    return {reinterpret_cast<uint32_t*>(image.bits()), image.width(), image.height(),
            static_cast<int>(image.bytesPerLine() / 4)};
}

class QtImage final : public Image {
public:
    explicit QtImage(QImage image) : image_(std::move(image)) {}
    PixelBuffer Pixels() override { return BufferOf(image_); }

private:
    QImage image_;
};

// The display area: a black frame whose pixels the dialog's code draws; it shows them as they
// were when the drawing was last released.
class DisplayArea final : public QWidget {
public:
    DisplayArea(QWidget* parent, int width, int height)
        : QWidget(parent), image_(width, height, QImage::Format_RGB32) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        image_.fill(palette().color(QPalette::Window));
        QPainter painter(&image_);
        painter.setPen(Qt::black);
        painter.drawRect(0, 0, width - 1, height - 1);
    }
    QImage& Pixels() { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.drawImage(event->rect(), image_, event->rect());
    }

private:
    QImage image_;
};

// The threads of background work. The pool is never destroyed: destroying it would wait for the
// work still running, and the program ends without waiting for a decode whose result nobody wants.
QThreadPool& WorkerThreads() {
    static QThreadPool* const pool = new QThreadPool;
    return *pool;
}

}  // namespace

class QtDialogWindow final : public QDialog, public DialogWindow {
public:
    QtDialogWindow(const DialogTemplate& dialog, DialogEvents& events, const QtBackend& backend);
    ~QtDialogWindow() override = default;

    std::string Text(int id) const override;
    void SetText(int id, const std::string& text) override;
    bool Checked(int id) const override;
    void SetChecked(int id, bool checked) override;
    bool Enabled(int id) const override { return Widget(id)->isEnabled(); }
    void Enable(int id, bool enabled) override { Widget(id)->setEnabled(enabled); }
    void SetFont(int id, const FontRequest& font) override;
    void SetPicture(int id, const Picture& picture) override;
    void SetIcon(const Icon& icon) override;
    void SetCaption(const std::string& caption) override {
        setWindowTitle(QString::fromStdString(caption));
    }
    void AcceptFiles(bool accept) override { setAcceptDrops(accept); }
    void SetTimer(int id, int period_ms) override;
    void KillTimer(int id) override;
    Rect ClientRect(int id) const override;
    PixelBuffer BeginDraw(int id) override;
    void EndDraw(int id) override;
    void Invalidate() override;
    void RunInBackground(std::function<void()> work, std::function<void()> done) override;
    void ShowBusy(bool busy) override;
    bool Minimised() const override { return isMinimized(); }
    Size IconSize() const override { return {32, 32}; }
    Colour IconBackground() const override;
    void End(int result) override {
        ended_ = true;
        for (auto& [id, timer] : timers_) timer->stop();
        QDialog::done(result);
    }

    QWidget* Widget(int id) const { return widgets_.at(id); }
    QTimer* Timer(int id) const {
        auto it = timers_.find(id);
        return it == timers_.end() ? nullptr : it->second;
    }
    void DeliverDetach() {
        if (attached_) {
            attached_ = false;
            for (auto& [id, timer] : timers_) timer->stop();
            events_.Detach();
        }
    }
    void MarkAttached() { attached_ = true; }
    int PendingWork() const { return pending_work_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void reject() override;

private:
    void FitToBox(int id);

    DialogEvents& events_;
    const QtBackend& backend_;
    std::map<int, QWidget*> widgets_;
    std::map<int, QButtonGroup*> groups_;   // radio id to its group
    std::map<int, QTimer*> timers_;
    std::map<int, FontRequest> fitted_fonts_;   // edits whose font shrinks to show their text
    DisplayArea* display_ = nullptr;
    int display_id_ = -1;
    QImage dialog_scratch_;
    bool paint_pending_ = false;
    bool attached_ = false;
    bool shown_ = false;
    bool ended_ = false;
    int pending_work_ = 0;   // background work whose done has not been delivered yet
};

QtDialogWindow::QtDialogWindow(const DialogTemplate& dialog, DialogEvents& events,
                               const QtBackend& backend)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      events_(events),
      backend_(backend) {
    setWindowTitle(QString::fromUtf8(dialog.caption));
    setFont(DialogFace(font()));
    const PixelBox client = DialogUnitsToPixels(0, 0, dialog.width, dialog.height);
    setFixedSize(client.width, client.height);

    QButtonGroup* group = nullptr;
    QWidget* previous_focusable = nullptr;
    for (const ControlTemplate& control : dialog.controls) {
        const PixelBox box = DialogUnitsToPixels(control.x, control.y, control.width, control.height);
        const QString caption = QString::fromUtf8(control.caption);
        if (control.style & StartsGroup) group = nullptr;
        QWidget* widget = nullptr;
        switch (control.kind) {
            case ControlKind::DefaultButton:
            case ControlKind::PushButton: {
                auto* button = new QPushButton(caption, this);
                button->setDefault(control.kind == ControlKind::DefaultButton);
                button->setAutoDefault(false);
                const int id = control.id;
                connect(button, &QPushButton::clicked, this,
                        [this, id] { events_.Command(id, Notification::Clicked); });
                widget = button;
                break;
            }
            case ControlKind::Edit: {
                auto* edit = new QLineEdit(this);
                edit->setReadOnly(control.style & ReadOnly);
                edit->setFrame(control.style & Border);
                if (control.style & AlignRight) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                if (control.style & DigitsOnly) {
                    edit->setValidator(
                        new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
                }
                const int id = control.id;
                connect(edit, &QLineEdit::textChanged, this, [this, id] {
                    FitToBox(id);
                    if (attached_) events_.Command(id, Notification::TextChanged);
                });
                widget = edit;
                break;
            }
            case ControlKind::Label:
                widget = new QLabel(caption, this);
                break;
            case ControlKind::GroupBox:
                widget = new QGroupBox(caption, this);
                widget->setStyleSheet(kGroupBoxStyle);
                break;
            case ControlKind::Radio: {
                auto* radio = new QRadioButton(caption, this);
                if (!group) group = new QButtonGroup(this);
                group->addButton(radio);
                groups_[control.id] = group;
                const int id = control.id;
                connect(radio, &QRadioButton::clicked, this,
                        [this, id] { events_.Command(id, Notification::Clicked); });
                widget = radio;
                break;
            }
            case ControlKind::Frame:
                display_ = new DisplayArea(this, box.width, box.height);
                display_id_ = control.id;
                widget = display_;
                break;
            case ControlKind::Picture:
                widget = new QLabel(this);
                break;
        }
        widget->setGeometry(box.x, box.y, box.width, box.height);
        WidenToText(widget);
        if (control.id != -1) widgets_[control.id] = widget;
        if (widget->focusPolicy() != Qt::NoFocus) {
            if (previous_focusable) QWidget::setTabOrder(previous_focusable, widget);
            previous_focusable = widget;
        }
    }
    for (const Accelerator& accelerator : dialog.accelerators) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromUtf8(accelerator.keys)), this);
        const int id = accelerator.id;
        connect(shortcut, &QShortcut::activated, this, [this, id] {
            if (attached_ && Widget(id)->isEnabled()) events_.Command(id, Notification::Clicked);
        });
    }
    dialog_scratch_ = QImage(client.width, client.height, QImage::Format_RGB32);
}

std::string QtDialogWindow::Text(int id) const {
    QWidget* widget = Widget(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
    return {};
}

void QtDialogWindow::SetText(int id, const std::string& text) {
    const QString value = QString::fromStdString(text);
    QWidget* widget = Widget(id);
    // An edit tells of its change itself, at once, through textChanged.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (edit->text() != value) edit->setText(value);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    }
}

bool QtDialogWindow::Checked(int id) const {
    auto* button = qobject_cast<QAbstractButton*>(Widget(id));
    return button && button->isChecked();
}

void QtDialogWindow::SetChecked(int id, bool checked) {
    auto* button = qobject_cast<QAbstractButton*>(Widget(id));
    if (!button || button->isChecked() == checked) return;
    auto group = groups_.find(id);
    // An exclusive group refuses to clear its checked button; clearing is allowed here.
    if (!checked && group != groups_.end()) {
        group->second->setExclusive(false);
        button->setChecked(false);
        group->second->setExclusive(true);
    } else {
        button->setChecked(checked);
    }
}

void QtDialogWindow::SetFont(int id, const FontRequest& request) {
    QFont font;
    QStringList faces;
    for (const std::string& face : request.faces) faces << QString::fromStdString(face);
    font.setFamilies(faces);
    font.setPixelSize(PixelSize(request));
    font.setWeight(static_cast<QFont::Weight>(request.weight));
    font.setItalic(request.italic);
    Widget(id)->setFont(font);
    WidenToText(Widget(id));
    if (request.fit_to_box) {
        fitted_fonts_[id] = request;
        FitToBox(id);
    } else {
        fitted_fonts_.erase(id);
    }
}

// The largest size up to the requested one at which the edit shows its whole text.
void QtDialogWindow::FitToBox(int id) {
    auto request = fitted_fonts_.find(id);
    auto* edit = qobject_cast<QLineEdit*>(Widget(id));
    if (request == fitted_fonts_.end() || !edit) return;
    QFont font = edit->font();
    const int room = TextRoom(*edit);
    int size = PixelSize(request->second);
    for (; size > 1; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(edit->text()) <= room) break;
    }
    font.setPixelSize(size);
    edit->setFont(font);
}

void QtDialogWindow::SetPicture(int id, const Picture& picture) {
    auto* label = qobject_cast<QLabel*>(Widget(id));
    if (!label) return;
    label->setPixmap(QPixmap::fromImage(ToImage(picture)));
    label->resize(picture.width, picture.height);   // the control takes the picture's size
}

void QtDialogWindow::SetIcon(const Icon& icon) {
    QIcon window_icon;
    window_icon.addPixmap(QPixmap::fromImage(ToImage(icon.big)));
    window_icon.addPixmap(QPixmap::fromImage(ToImage(icon.small)));
    setWindowIcon(window_icon);
}

void QtDialogWindow::SetTimer(int id, int period_ms) {
    QTimer*& timer = timers_[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { if (attached_) events_.Timer(id); });
    }
    timer->start(period_ms);   // restarts a running timer with the new period
}

void QtDialogWindow::KillTimer(int id) {
    if (QTimer* timer = Timer(id)) timer->stop();
}

Rect QtDialogWindow::ClientRect(int id) const {
    const QWidget* widget = id == kDialogItself ? static_cast<const QWidget*>(this) : Widget(id);
    return {0, 0, widget->width(), widget->height()};
}

PixelBuffer QtDialogWindow::BeginDraw(int id) {
    if (id == display_id_) return BufferOf(display_->Pixels());
    if (id == kDialogItself) return BufferOf(dialog_scratch_);
    return {};
}

void QtDialogWindow::EndDraw(int id) {
    if (id == display_id_) display_->update();
}

void QtDialogWindow::Invalidate() {
    if (paint_pending_) return;
    paint_pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            paint_pending_ = false;
            if (attached_) events_.Paint();
        },
        Qt::QueuedConnection);
}

// The watcher belongs to the window: when the window goes first, so does the watcher, and done
// with it. The work itself runs on to its end on its thread and its result is dropped.
void QtDialogWindow::RunInBackground(std::function<void()> work, std::function<void()> done) {
    auto* watcher = new QFutureWatcher<void>(this);
    ++pending_work_;
    connect(watcher, &QFutureWatcher<void>::finished, this,
            [this, watcher, done = std::move(done)] {
                watcher->deleteLater();
                --pending_work_;
                if (attached_ && !ended_) done();
            });
    watcher->setFuture(QtConcurrent::run(&WorkerThreads(),
                                         [gate = backend_.work_gate, work = std::move(work)] {
                                             if (gate) gate();
                                             work();
                                         }));
}

void QtDialogWindow::ShowBusy(bool busy) {
    if (busy) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

Colour QtDialogWindow::IconBackground() const {
    const QColor colour = palette().color(QPalette::Window);
    return {static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
            static_cast<uint8_t>(colour.blue())};
}

// The dialog's paint message comes when it is shown, when it is restored from the task bar and when
// its code asks for one. Uncovering needs none: the window system keeps what the window showed.
// Repaints of single controls are theirs alone and never reach the dialog's code.
void QtDialogWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Invalidate();
    if (shown_) return;
    shown_ = true;
    // Queued after the first paint: the window is on the screen when its code hears of it.
    QMetaObject::invokeMethod(
        this, [this] { if (attached_) events_.Shown(); }, Qt::QueuedConnection);
}

// Only local files may be dropped.
void QtDialogWindow::dragEnterEvent(QDragEnterEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void QtDialogWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    }
    if (paths.empty()) return;
    event->acceptProposedAction();
    // Opening may show a message; the drag ends first.
    QMetaObject::invokeMethod(
        this, [this, paths] { if (attached_) events_.DropFiles(paths); }, Qt::QueuedConnection);
}

void QtDialogWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) Invalidate();
}

// Escape and the close box are the dialog's Cancel.
void QtDialogWindow::reject() {
    if (attached_) events_.Cancel();
}

QtBackend::QtBackend() { SetBackend(this); }

QtBackend::~QtBackend() { SetBackend(nullptr); }

QtWindowPtr QtBackend::Open(const DialogTemplate& dialog, DialogEvents& events) {
    QtWindowPtr window(new QtDialogWindow(dialog, events, *this));
    window->MarkAttached();
    events.Attach(*window);
    window->show();
    return window;
}

int QtBackend::RunModal(const DialogTemplate& dialog, DialogEvents& events) {
    QtDialogWindow window(dialog, events, *this);
    window.MarkAttached();
    events.Attach(window);
    const int result = window.exec();
    window.DeliverDetach();
    return result;
}

std::optional<ChosenFile> QtBackend::ChooseFile(const std::string& filter) {
    // "Name|pattern|Name|pattern||" becomes Qt's "Name (pattern);;Name (pattern)".
    QStringList filters;
    const QStringList parts = QString::fromStdString(filter).split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        filters << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + parts[i + 1] + ")");
    }
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(),
                                                      QString(), filters.join(";;"));
    if (path.isEmpty()) return std::nullopt;
    return ChosenFile{path.toStdString(), QFileInfo(path).fileName().toStdString()};
}

void QtBackend::MessageBox(const std::string& text) {
    messages.push_back(text);
    if (show_messages) {
        QMessageBox::information(QApplication::activeWindow(), kProgramName,
                                 QString::fromStdString(text), QMessageBox::Ok);
    }
}

std::unique_ptr<MemoryContext> QtBackend::CreateMemoryContext() {
    return std::make_unique<MemoryContext>();
}

std::unique_ptr<Image> QtBackend::CreateImage(int width, int height) {
    if (width <= 0 || height <= 0) width = height = 1;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return nullptr;
    image.fill(Qt::black);
    return std::make_unique<QtImage>(std::move(image));
}

QWidget* ControlWidget(QtDialogWindow& window, int id) { return window.Widget(id); }

QTimer* WindowTimer(QtDialogWindow& window, int id) { return window.Timer(id); }

int PendingBackgroundWork(QtDialogWindow& window) { return window.PendingWork(); }

void WaitForBackgroundWork() { WorkerThreads().waitForDone(); }

void QtWindowDeleter::operator()(QtDialogWindow* window) const {
    window->DeliverDetach();
    delete window;
}

int RunQtApplication(int argc, char** argv, const std::function<void()>& body) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(kProgramName);
    QtBackend backend;
    body();
    // Work not started yet is dropped; a decode still running gets a moment to end, so that it
    // does not end while the program is being torn down, but the program never waits long for
    // one whose result nobody wants.
    WorkerThreads().clear();
    WorkerThreads().waitForDone(kExitWaitMs);
    return 0;
}

}  // namespace kova::ui
