// The Qt Widgets backend: the program users run. Windows are real widgets, timers are Qt timers,
// the file dialog and message boxes are Qt's own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../window.h"

class QWidget;
class QTimer;

namespace kova::ui {

class QtDialogWindow;

// Closing a window lets its dialog go first, while the window still exists.
struct QtWindowDeleter {
    void operator()(QtDialogWindow* window) const;
};
using QtWindowPtr = std::unique_ptr<QtDialogWindow, QtWindowDeleter>;

class QtBackend final : public Backend {
public:
    QtBackend();
    ~QtBackend() override;

    // Opens the dialog without waiting for it to end, for a test to drive; the window is shown.
    QtWindowPtr Open(const DialogTemplate& dialog, DialogEvents& events);

    int RunModal(const DialogTemplate& dialog, DialogEvents& events) override;
    std::optional<ChosenFile> ChooseFile(const std::string& filter) override;
    void MessageBox(const std::string& text) override;
    std::unique_ptr<MemoryContext> CreateMemoryContext() override;
    std::unique_ptr<Image> CreateImage(int width, int height) override;

    // Messages are shown in a box unless this is cleared; they are always kept here.
    bool show_messages = true;
    std::vector<std::string> messages;
    // Background work started from now on first runs this on its own thread, if set: a test
    // holds the work there until it lets it go.
    std::function<void()> work_gate;
};

// The widget of a control, the timer of an id: for tests that look at the real window.
QWidget* ControlWidget(QtDialogWindow& window, int id);
QTimer* WindowTimer(QtDialogWindow& window, int id);
// Background work of the window whose end has not reached it yet.
int PendingBackgroundWork(QtDialogWindow& window);
// Returns when all background work has ended, whether or not its window still exists.
void WaitForBackgroundWork();

// Creates the application, runs body with the Qt backend as the current one, and returns the
// program's exit code.
int RunQtApplication(int argc, char** argv, const std::function<void()>& body);

}  // namespace kova::ui
