// A backend without a screen: windows are in-memory rasters, time passes only when a test
// advances the clock, the file dialog gives scripted answers and message boxes are recorded.
// Events are delivered in a fixed order, so every run is the same.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../window.h"

namespace kova::ui {

// Pixels a backend owns for one target.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> bits;
    Raster() = default;
    Raster(int w, int h, Colour fill) : width(w), height(h), bits(std::size_t(w) * h, PackColour(fill)) {}
    PixelBuffer Buffer() { return {bits.data(), width, height, width}; }
    Colour At(int x, int y) const { return UnpackColour(bits[std::size_t(y) * width + x]); }
};

class HeadlessWindow final : public DialogWindow {
public:
    // visible counts the windows on the screen: this one while it is shown.
    HeadlessWindow(const DialogTemplate& dialog, DialogEvents& events, int& visible);
    ~HeadlessWindow() override;

    // What a user does. Each action is followed by the paint it asked for.
    void Click(int id);                        // nothing when the control is disabled
    void Type(int id, const std::string& text);   // replaces an enabled edit's text
    void PressEnter();
    void PressEscape();
    // A key combination such as "Ctrl+O": a click on the control the template gives it, if any.
    void PressKeys(const std::string& keys);
    // Drops files on the window; nothing happens unless it accepts them.
    void Drop(const std::vector<std::string>& paths);
    void Minimise(bool minimised);             // restoring repaints
    void Uncover();                            // another window moved away: a repaint
    // Lets time pass: timers fire in the order they fall due, a pending paint before each.
    void Advance(int milliseconds);
    // Delivers a pending paint, as an idle message loop does.
    void Pump();
    // Closes a dialog that is still open as the close box does, then lets it go.
    void Close();

    bool EndedWith(int& result) const;
    bool TimerRunning(int id) const { return timers_.count(id) != 0; }
    int TimerPeriod(int id) const;
    // The pixels of the display area, or of the dialog's own client area for kDialogItself.
    const Raster& Screen(int id) const;
    const FontRequest* Font(int id) const;
    const Picture* PictureOf(int id) const;
    const Icon* WindowIcon() const { return icon_ ? &*icon_ : nullptr; }
    const std::string& Caption() const { return caption_; }
    bool AcceptsFiles() const { return accepts_files_; }
    // The window has appeared: it was shown and painted once.
    bool Visible() const { return visible_; }
    // Shows the window: its first paint, then its Shown event. Open does it.
    void Show();

    std::string Text(int id) const override;
    void SetText(int id, const std::string& text) override;
    bool Checked(int id) const override;
    void SetChecked(int id, bool checked) override;
    bool Enabled(int id) const override;
    void Enable(int id, bool enabled) override;
    void SetFont(int id, const FontRequest& font) override;
    void SetPicture(int id, const Picture& picture) override;
    void SetIcon(const Icon& icon) override;
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    void AcceptFiles(bool accept) override { accepts_files_ = accept; }
    void SetTimer(int id, int period_ms) override;
    void KillTimer(int id) override;
    Rect ClientRect(int id) const override;
    PixelBuffer BeginDraw(int id) override;
    void EndDraw(int id) override;
    void Invalidate() override { paint_pending_ = true; }
    // Work runs at once on the caller's thread, then done, so every run is the same; unless held.
    void RunInBackground(std::function<void()> work, std::function<void()> done) override;
    // While set, background work waits until FinishWork, so that a test can act while it is
    // under way.
    bool hold_work = false;
    std::size_t WorkStarted() const { return held_.size(); }
    // Runs the held work of the given start order, then its done and the paint that asked for.
    void FinishWork(std::size_t index);
    void ShowBusy(bool busy) override { busy_ = busy; }
    bool Busy() const { return busy_; }
    bool Minimised() const override { return minimised_; }
    Size IconSize() const override { return {32, 32}; }
    Colour IconBackground() const override;
    void End(int result) override;

private:
    struct ControlState {
        const ControlTemplate* control = nullptr;
        std::string text;
        bool checked = false;
        bool enabled = true;
        std::optional<FontRequest> font;
        std::optional<Picture> picture;
    };
    struct TimerState {
        int period;
        long due;
        long order;    // restart order, to break ties between timers due at the same time
    };
    struct HeldWork {
        std::function<void()> work;
        std::function<void()> done;
    };
    ControlState& State(int id);
    const ControlState& State(int id) const;
    void Deliver(const std::function<void()>& event);

    const DialogTemplate& template_;
    DialogEvents& events_;
    std::map<int, ControlState> controls_;
    std::map<int, TimerState> timers_;
    std::vector<HeldWork> held_;
    std::optional<Icon> icon_;
    std::string caption_;
    bool accepts_files_ = false;
    bool visible_ = false;
    int& visible_windows_;
    Raster dialog_raster_;
    Raster display_;
    int display_id_ = -1;
    long now_ = 0;
    long timer_order_ = 0;
    bool paint_pending_ = false;
    bool minimised_ = false;
    bool busy_ = false;
    bool ended_ = false;
    bool detached_ = false;
    int result_ = 0;
};

class HeadlessBackend final : public Backend {
public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    // Opens the dialog without waiting for it to end, for a test to drive.
    std::unique_ptr<HeadlessWindow> Open(const DialogTemplate& dialog, DialogEvents& events);
    // What RunModal does with the open window: the user's part; without it the dialog is closed
    // at once as by its close box.
    std::function<void(HeadlessWindow&)> user;

    // Answers of the file dialog, in order; an empty answer is Cancel. With none left: Cancel.
    std::deque<std::optional<ChosenFile>> file_answers;
    std::vector<std::string> file_filters;   // the filter of every file dialog shown
    std::vector<std::string> messages;       // the text of every message box shown
    // For every message box, whether the dialog's window had appeared when it was shown.
    std::vector<bool> messages_over_window;
    int visible_windows = 0;
    // Image creations that fail, counted from 1 over the backend's life; 0 fails none.
    int fail_image_number = 0;
    int images_created = 0;
    bool fail_memory_context = false;
    int live_images = 0;

    int RunModal(const DialogTemplate& dialog, DialogEvents& events) override;
    std::optional<ChosenFile> ChooseFile(const std::string& filter) override;
    void MessageBox(const std::string& text) override;
    std::unique_ptr<MemoryContext> CreateMemoryContext() override;
    std::unique_ptr<Image> CreateImage(int width, int height) override;
};

}  // namespace kova::ui
