// The window side of the platform: a running dialog as its backend shows it, the events the
// backend delivers to the dialog's code, and the services of the backend itself.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog_template.h"
#include "surface.h"

namespace kova::ui {

enum class Notification {
    Clicked,      // a button was clicked
    TextChanged,  // an edit's text changed, typed or written by the program
};

// Identifier of the dialog's own client area where a control id is expected.
constexpr int kDialogItself = 0;

// Results of a modal dialog.
constexpr int kResultOk = 1;
constexpr int kResultCancel = 2;

// One open dialog window. Everything runs on the thread that runs the dialog.
class DialogWindow {
public:
    virtual ~DialogWindow() = default;

    virtual std::string Text(int id) const = 0;
    // Writes an edit's or label's text; when an edit's text actually changes, its TextChanged
    // notification reaches the dialog before this returns.
    virtual void SetText(int id, const std::string& text) = 0;
    virtual bool Checked(int id) const = 0;
    virtual void SetChecked(int id, bool checked) = 0;
    virtual bool Enabled(int id) const = 0;
    virtual void Enable(int id, bool enabled) = 0;
    virtual void SetFont(int id, const FontRequest& font) = 0;
    virtual void SetPicture(int id, const Picture& picture) = 0;
    virtual void SetIcon(const Icon& icon) = 0;
    // The window's title.
    virtual void SetCaption(const std::string& caption) = 0;
    // Whether files dragged onto the window may be dropped on it (DropFiles then tells).
    virtual void AcceptFiles(bool accept) = 0;

    // A timer repeats every period_ms until killed; setting a running id restarts it.
    virtual void SetTimer(int id, int period_ms) = 0;
    virtual void KillTimer(int id) = 0;

    // The client rectangle of a control, or of the dialog for kDialogItself, at (0, 0).
    virtual Rect ClientRect(int id) const = 0;
    // The pixels of a control's client area (the display area) or of the dialog's own client
    // area, to draw into between BeginDraw and EndDraw; EndDraw puts them on the screen.
    virtual PixelBuffer BeginDraw(int id) = 0;
    virtual void EndDraw(int id) = 0;
    // Asks for a paint event later, once the events before it have been handled.
    virtual void Invalidate() = 0;

    // Runs work away from the dialog's thread, where the backend has threads, and then done on
    // the dialog's thread as an event of its own, so that the window stays live meanwhile. A
    // backend without threads runs both before returning. work must touch neither the dialog nor
    // the window. done is dropped when the dialog has ended before work does.
    virtual void RunInBackground(std::function<void()> work, std::function<void()> done) = 0;
    // A busy pointer over the window while set; the window still answers.
    virtual void ShowBusy(bool busy) = 0;

    virtual bool Minimised() const = 0;
    virtual Size IconSize() const = 0;
    // The colour behind a minimised window's icon.
    virtual Colour IconBackground() const = 0;

    // Ends the modal loop with result once the current event has been handled.
    virtual void End(int result) = 0;
};

// What a backend delivers to the code of a dialog.
class DialogEvents {
public:
    virtual ~DialogEvents() = default;
    // The window exists with all its controls; the dialog initialises it.
    virtual void Attach(DialogWindow& window) = 0;
    virtual void Command(int id, Notification notification) = 0;
    virtual void Paint() = 0;
    virtual void Timer(int id) = 0;
    virtual void Enter() = 0;    // the Enter key: the default button
    virtual void Cancel() = 0;   // Escape or the close box
    // The window has appeared on the screen, after its first paint; delivered once.
    virtual void Shown() = 0;
    // Files were dropped on a window that accepts them; full paths, in the order given.
    virtual void DropFiles(const std::vector<std::string>& paths) = 0;
    // The window is about to go; the dialog lets go of it.
    virtual void Detach() = 0;
};

struct ChosenFile {
    std::string path;   // full path
    std::string name;   // the file name without its folder
};

class Backend {
public:
    virtual ~Backend() = default;
    // Shows the dialog and runs it until it ends; returns its result.
    virtual int RunModal(const DialogTemplate& dialog, DialogEvents& events) = 0;
    // An open-file dialog for existing files; filter is "Name|pattern|...|" as a list of pairs.
    virtual std::optional<ChosenFile> ChooseFile(const std::string& filter) = 0;
    // A message with an OK button; returns when the user has seen it.
    virtual void MessageBox(const std::string& text) = 0;
    // A memory context compatible with the display, or null when none can be made.
    virtual std::unique_ptr<MemoryContext> CreateMemoryContext() = 0;
    // An image in the display's format, or null when none can be made. A width or height of 0
    // gives a 1 x 1 image.
    virtual std::unique_ptr<Image> CreateImage(int width, int height) = 0;
};

// The backend the program runs on; set once at start, before any dialog exists.
Backend& CurrentBackend();
void SetBackend(Backend* backend);

}  // namespace kova::ui
