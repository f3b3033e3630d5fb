// The base of a dialog's code: runs it modally from its template, routes events to overridable
// handlers, exchanges member values with the controls, and wraps the window's operations.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "dialog_template.h"
#include "window.h"

namespace kova::ui {

class Dialog;

// A control of an open dialog, reached by its id.
class Control {
public:
    Control() = default;
    Control(Dialog* dialog, int id) : dialog_(dialog), id_(id) {}
    int Id() const { return id_; }
    void Enable(bool enabled);
    bool Enabled() const;
    Rect ClientRect() const;
    // A device context on the control's client area; EndDraw releases it to the same control.
    DeviceContext BeginDraw();
    void EndDraw();

private:
    Dialog* dialog_ = nullptr;
    int id_ = -1;
};

// One pass of data exchange, either from the controls into the members (saving) or back.
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saving) : dialog_(dialog), saving_(saving) {}
    bool Saving() const { return saving_; }

    void Text(int id, std::string& value);
    // An integer shown as decimal text. A text that is no number leaves the member as it was.
    void Text(int id, int& value);
    // The index of the checked button of the radio group that starts at first_id, -1 for none.
    void Radio(int first_id, int& index);
    void Bind(int id, Control& control);

private:
    Dialog& dialog_;
    bool saving_;
};

class Dialog : public DialogEvents {
public:
    explicit Dialog(const DialogTemplate& dialog) : template_(dialog) {}
    ~Dialog() override = default;

    // Shows the dialog and returns when it has ended, with kResultOk or kResultCancel.
    int DoModal();

    bool UpdateData(bool save);
    Control* GetDlgItem(int id);
    // The open window; null before the dialog is shown and after it ended.
    DialogWindow* Window() const { return window_; }
    const DialogTemplate& Template() const { return template_; }

protected:
    // Writes the members into the controls.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange& exchange);
    // Routes a notification of a control; the base handles the Exit (id 1) and Cancel (id 2)
    // buttons.
    virtual void OnCommand(int id, Notification notification);
    virtual void OnPaint() {}
    virtual void OnTimer(int) {}
    virtual void OnShowWindow() {}
    virtual void OnDropFiles(const std::vector<std::string>&) {}
    // Reads the controls into the members and ends the dialog.
    virtual void OnOK();
    virtual void OnCancel();
    // Called while the window still exists, when the dialog ends.
    virtual bool DestroyWindow();

    void EndDialog(int result);
    void SetTimer(int id, int period_ms);
    void KillTimer(int id);
    void SetIcon(const Icon& icon);
    void SetWindowText(const std::string& caption);
    void DragAcceptFiles(bool accept);
    void SetFont(int id, const FontRequest& font);
    void SetPicture(int id, const Picture& picture);
    void Invalidate();
    void RunInBackground(std::function<void()> work, std::function<void()> done);
    void ShowBusy(bool busy);
    bool IsIconic() const;

private:
    void Attach(DialogWindow& window) final;
    void Command(int id, Notification notification) final;
    void Paint() final;
    void Timer(int id) final;
    void Enter() final;
    void Cancel() final;
    void Shown() final;
    void DropFiles(const std::vector<std::string>& paths) final;
    void Detach() final;

    const DialogTemplate& template_;
    DialogWindow* window_ = nullptr;
    std::map<int, Control> controls_;
};

}  // namespace kova::ui
