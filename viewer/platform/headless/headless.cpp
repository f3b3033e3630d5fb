/*
 * Runs dialogs in memory, with method calls in place of user input and drawing kept in rasters
 * that can be read back. Open creates a window, attaches the event handler and shows it; RunModal
 * adds the scripted user and the closing. User actions go through Deliver, which drops events once
 * the dialog has ended, and then through Pump, which delivers a waiting paint. These paths share
 * ended_ and detached_, so Detach is sent at most once.
 */
#include "headless.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace kova::ui {

namespace {

constexpr Colour kFace{240, 240, 240};    // the dialog's own background
constexpr Colour kBlack{0, 0, 0};

class HeadlessImage final : public Image {
public:
    HeadlessImage(int width, int height, int& live) : raster_(width, height, kBlack), live_(live) {
        ++live_;
    }
    ~HeadlessImage() override { --live_; }
    PixelBuffer Pixels() override { return raster_.Buffer(); }

private:
    Raster raster_;
    int& live_;
};

}  // namespace

HeadlessWindow::HeadlessWindow(const DialogTemplate& dialog, DialogEvents& events, int& visible)
    : template_(dialog), events_(events), caption_(dialog.caption), visible_windows_(visible) {
    const PixelBox client = DialogUnitsToPixels(0, 0, dialog.width, dialog.height);
    dialog_raster_ = Raster(client.width, client.height, kFace);
    for (const ControlTemplate& control : dialog.controls) {
        if (control.id == -1) continue;
        ControlState state;
        state.control = &control;
        if (control.kind != ControlKind::Edit) state.text = control.caption;
        controls_.emplace(control.id, std::move(state));
        if (control.kind == ControlKind::Frame) {
            const PixelBox box =
                DialogUnitsToPixels(control.x, control.y, control.width, control.height);
            display_id_ = control.id;
            display_ = Raster(box.width, box.height, kFace);
            DeviceContext frame{display_.Buffer()};
            frame.FillRect({0, 0, box.width, box.height}, kBlack);
            frame.FillRect({1, 1, box.width - 1, box.height - 1}, kFace);
        }
    }
}

HeadlessWindow::~HeadlessWindow() {
    if (visible_) --visible_windows_;
    if (!detached_) {
        detached_ = true;
        events_.Detach();
    }
}

HeadlessWindow::ControlState& HeadlessWindow::State(int id) { return controls_.at(id); }
const HeadlessWindow::ControlState& HeadlessWindow::State(int id) const { return controls_.at(id); }

// Detach waits until the event has returned, so a handler that calls End is not detached in the
// middle of its own code.
void HeadlessWindow::Deliver(const std::function<void()>& event) {
    if (ended_) return;
    event();
    if (ended_ && !detached_) {
        detached_ = true;
        events_.Detach();
    }
}

void HeadlessWindow::Click(int id) {
    ControlState& state = State(id);
    if (!state.enabled || ended_) return;
    if (state.control->kind == ControlKind::Radio) {
        // The marks change before the event, so the handler already reads the new choice.
        for (int member : RadioGroup(template_, id)) State(member).checked = member == id;
    }
    Deliver([&] { events_.Command(id, Notification::Clicked); });
    Pump();
}

void HeadlessWindow::Type(int id, const std::string& text) {
    ControlState& state = State(id);
    if (!state.enabled || ended_ || state.control->kind != ControlKind::Edit ||
        (state.control->style & ReadOnly)) {
        return;
    }
    std::string typed = text;
    if (state.control->style & DigitsOnly) {
        // The edit refuses every key that is not a digit.
        std::erase_if(typed, [](char c) { return !std::isdigit(static_cast<unsigned char>(c)); });
    }
    // SetText raises the change event itself, and none when the text stays the same; Deliver
    // around it sends Detach if that handler ends the dialog.
    Deliver([&] { SetText(id, typed); });
    Pump();
}

void HeadlessWindow::PressEnter() {
    Deliver([&] { events_.Enter(); });
    Pump();
}

void HeadlessWindow::PressEscape() {
    Deliver([&] { events_.Cancel(); });
    Pump();
}

void HeadlessWindow::PressKeys(const std::string& keys) {
    for (const Accelerator& accelerator : template_.accelerators) {
        if (keys == accelerator.keys) {
            // The first entry with these keys decides: when its control is disabled, later entries
            // are not tried.
            if (State(accelerator.id).enabled) {
                Deliver([&] { events_.Command(accelerator.id, Notification::Clicked); });
            }
            break;
        }
    }
    Pump();
}

void HeadlessWindow::Drop(const std::vector<std::string>& paths) {
    if (!accepts_files_) return;
    Deliver([&] { events_.DropFiles(paths); });
    Pump();
}

void HeadlessWindow::Show() {
    if (visible_) return;
    // The first paint comes before this window counts as visible, so a message box raised during
    // it is not recorded as over this window.
    Invalidate();
    Pump();
    ++visible_windows_;
    visible_ = true;
    Deliver([&] { events_.Shown(); });
    Pump();
}

void HeadlessWindow::Minimise(bool minimised) {
    minimised_ = minimised;
    paint_pending_ = true;
    Pump();
}

void HeadlessWindow::Uncover() {
    paint_pending_ = true;
    Pump();
}

// Each round delivers a waiting paint, then fires the earliest timer due by until, the lower order
// first on a tie. A 40 ms timer set at 0 fires at 40 and 80 during Advance(100) and is next due at
// 120.
void HeadlessWindow::Advance(int milliseconds) {
    const long until = now_ + milliseconds;
    for (;;) {
        Pump();
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due > until) continue;
            if (next == timers_.end() || it->second.due < next->second.due ||
                (it->second.due == next->second.due && it->second.order < next->second.order)) {
                next = it;
            }
        }
        if (next == timers_.end() || ended_) break;
        // The clock stands at the due time during the event, so a timer set by the handler counts
        // from there. The next due time and the copied id come first because the handler may
        // restart or kill this timer, which would overwrite or erase the entry.
        now_ = next->second.due;
        next->second.due += next->second.period;
        const int id = next->first;
        Deliver([&] { events_.Timer(id); });
    }
    now_ = until;
    Pump();
}

void HeadlessWindow::Pump() {
    if (!paint_pending_ || ended_) return;
    // Cleared before the event, so that an Invalidate made while painting stays pending for the
    // next Pump.
    paint_pending_ = false;
    Deliver([&] { events_.Paint(); });
}

void HeadlessWindow::Close() {
    Deliver([&] { events_.Cancel(); });
    // The handler may answer Cancel without calling End; the dialog is then ended here.
    if (!ended_) End(kResultCancel);
    if (!detached_) {
        detached_ = true;
        events_.Detach();
    }
}

bool HeadlessWindow::EndedWith(int& result) const {
    result = result_;
    return ended_;
}

int HeadlessWindow::TimerPeriod(int id) const {
    auto it = timers_.find(id);
    return it == timers_.end() ? 0 : it->second.period;
}

const Raster& HeadlessWindow::Screen(int id) const {
    return id == kDialogItself ? dialog_raster_ : display_;
}

const FontRequest* HeadlessWindow::Font(int id) const {
    const ControlState& state = State(id);
    return state.font ? &*state.font : nullptr;
}

const Picture* HeadlessWindow::PictureOf(int id) const {
    const ControlState& state = State(id);
    return state.picture ? &*state.picture : nullptr;
}

std::string HeadlessWindow::Text(int id) const { return State(id).text; }

void HeadlessWindow::SetText(int id, const std::string& text) {
    ControlState& state = State(id);
    // Equal text raises no event, so a handler that writes back the value it was told of does not
    // call itself again. The event goes out directly, inside the caller's own event.
    if (state.text == text) return;
    state.text = text;
    if (state.control->kind == ControlKind::Edit && !detached_) {
        events_.Command(id, Notification::TextChanged);
    }
}

bool HeadlessWindow::Checked(int id) const { return State(id).checked; }
void HeadlessWindow::SetChecked(int id, bool checked) { State(id).checked = checked; }
bool HeadlessWindow::Enabled(int id) const { return State(id).enabled; }
void HeadlessWindow::Enable(int id, bool enabled) { State(id).enabled = enabled; }
void HeadlessWindow::SetFont(int id, const FontRequest& font) { State(id).font = font; }
void HeadlessWindow::SetPicture(int id, const Picture& picture) { State(id).picture = picture; }
void HeadlessWindow::SetIcon(const Icon& icon) { icon_ = icon; }

void HeadlessWindow::SetTimer(int id, int period_ms) {
    // A restart counts the period from now and takes a new order, so it falls behind other timers
    // due at the same moment.
    timers_[id] = {period_ms, now_ + period_ms, ++timer_order_};
}

void HeadlessWindow::KillTimer(int id) { timers_.erase(id); }

Rect HeadlessWindow::ClientRect(int id) const {
    if (id == kDialogItself) return {0, 0, dialog_raster_.width, dialog_raster_.height};
    const ControlTemplate* control = State(id).control;
    const PixelBox box = DialogUnitsToPixels(control->x, control->y, control->width, control->height);
    return {0, 0, box.width, box.height};
}

PixelBuffer HeadlessWindow::BeginDraw(int id) {
    if (id == kDialogItself) return dialog_raster_.Buffer();
    if (id == display_id_) return display_.Buffer();
    return {};
}

void HeadlessWindow::EndDraw(int) {}

void HeadlessWindow::RunInBackground(std::function<void()> work, std::function<void()> done) {
    if (hold_work) {
        held_.push_back({std::move(work), std::move(done)});
        return;
    }
    work();
    // Called directly: through Deliver, an End inside done would send Detach while the event that
    // started the work is still running.
    if (!ended_) done();
}

void HeadlessWindow::FinishWork(std::size_t index) {
    // Taking the job out leaves an empty slot, so later indices keep their meaning and a second
    // call does nothing. The local job also survives done starting new held work, which may
    // reallocate held_.
    HeldWork job = std::exchange(held_.at(index), {});
    if (!job.work) return;
    job.work();
    Deliver(job.done);
    Pump();
}

Colour HeadlessWindow::IconBackground() const { return kFace; }

void HeadlessWindow::End(int result) {
    // The first result stands. This only records the end; Detach follows from Deliver, Close or
    // the destructor.
    if (ended_) return;
    ended_ = true;
    result_ = result;
}

HeadlessBackend::HeadlessBackend() { SetBackend(this); }

HeadlessBackend::~HeadlessBackend() { SetBackend(nullptr); }

std::unique_ptr<HeadlessWindow> HeadlessBackend::Open(const DialogTemplate& dialog,
                                                      DialogEvents& events) {
    auto window = std::make_unique<HeadlessWindow>(dialog, events, visible_windows);
    // Attached before showing, because Show delivers the first Paint and Shown at once.
    events.Attach(*window);
    window->Show();
    return window;
}

int HeadlessBackend::RunModal(const DialogTemplate& dialog, DialogEvents& events) {
    std::unique_ptr<HeadlessWindow> window = Open(dialog, events);
    if (user) user(*window);
    window->Close();
    int result = 0;
    window->EndedWith(result);
    return result;
}

std::optional<ChosenFile> HeadlessBackend::ChooseFile(const std::string& filter) {
    file_filters.push_back(filter);
    if (file_answers.empty()) return std::nullopt;
    std::optional<ChosenFile> answer = file_answers.front();
    file_answers.pop_front();
    return answer;
}

void HeadlessBackend::MessageBox(const std::string& text) {
    messages.push_back(text);
    messages_over_window.push_back(visible_windows > 0);
}

std::unique_ptr<MemoryContext> HeadlessBackend::CreateMemoryContext() {
    if (fail_memory_context) return nullptr;
    return std::make_unique<MemoryContext>();
}

std::unique_ptr<Image> HeadlessBackend::CreateImage(int width, int height) {
    ++images_created;
    // Failed creations count too: with fail_image_number 2 the second call returns null and the
    // third succeeds. The count is at least 1 here, so 0 never matches.
    if (images_created == fail_image_number) return nullptr;
    if (width <= 0 || height <= 0) width = height = 1;
    return std::make_unique<HeadlessImage>(width, height, live_images);
}

}  // namespace kova::ui
