/*
 * Connects a dialog's members and handlers to the window that a backend runs for it. DoModal hands
 * the dialog to the backend; Attach then stores the window and initialises the controls, events
 * reach the virtual handlers through the private forwarders, and Detach ends the connection. Every
 * wrapper here tests the window pointer first, so calls made before Attach or after DestroyWindow
 * do nothing. Data exchange relies on UpdateData for that test.
 */
#include "dialog.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace kova::ui {

void Control::Enable(bool enabled) {
    if (dialog_ && dialog_->Window()) dialog_->Window()->Enable(id_, enabled);
}

bool Control::Enabled() const {
    return dialog_ && dialog_->Window() && dialog_->Window()->Enabled(id_);
}

Rect Control::ClientRect() const {
    if (!dialog_ || !dialog_->Window()) return {0, 0, 0, 0};
    return dialog_->Window()->ClientRect(id_);
}

DeviceContext Control::BeginDraw() {
    if (!dialog_ || !dialog_->Window()) return DeviceContext{};
    return DeviceContext{dialog_->Window()->BeginDraw(id_)};
}

void Control::EndDraw() {
    if (dialog_ && dialog_->Window()) dialog_->Window()->EndDraw(id_);
}

void DataExchange::Text(int id, std::string& value) {
    DialogWindow* window = dialog_.Window();
    if (saving_) {
        value = window->Text(id);
    } else if (window->Text(id) != value) {
        window->SetText(id, value);
    }
}

void DataExchange::Text(int id, int& value) {
    if (saving_) {
        const std::string text = dialog_.Window()->Text(id);
        char* end = nullptr;
        errno = 0;
        const long number = std::strtol(text.c_str(), &end, 10);
        // strtol stops at the first character that is no digit, so "12ab" stores 12, while "ab",
        // an empty text or a number beyond int keeps the old value.
        if (end != text.c_str() && errno == 0 && number >= INT_MIN && number <= INT_MAX) {
            value = static_cast<int>(number);
        }
    } else {
        std::string text = std::to_string(value);
        Text(id, text);
    }
}

void DataExchange::Radio(int first_id, int& index) {
    DialogWindow* window = dialog_.Window();
    const std::vector<int> group = RadioGroup(dialog_.Template(), first_id);
    if (saving_) {
        // The index counts from the group's first button, so the third one checked gives 2; with
        // none checked the -1 stays, and writing -1 back unchecks the whole group.
        index = -1;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (window->Checked(group[i])) {
                index = static_cast<int>(i);
                break;
            }
        }
    } else {
        for (std::size_t i = 0; i < group.size(); ++i) {
            window->SetChecked(group[i], static_cast<int>(i) == index);
        }
    }
}

// Copies the handle, and dereferences the lookup unchecked, so id must be in the template.
void DataExchange::Bind(int id, Control& control) { control = *dialog_.GetDlgItem(id); }

int Dialog::DoModal() { return CurrentBackend().RunModal(template_, *this); }

bool Dialog::UpdateData(bool save) {
    // The exchange functions use the window without a test of their own, so no exchange may start
    // without one.
    if (!window_) return false;
    DataExchange exchange(*this, save);
    DoDataExchange(exchange);
    return true;
}

Control* Dialog::GetDlgItem(int id) {
    if (!FindControl(template_, id)) return nullptr;
    // One handle is made per id and then reused; map entries do not move, so a caller may keep the
    // pointer as long as the dialog lives.
    auto [it, inserted] = controls_.try_emplace(id, this, id);
    return &it->second;
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::OnCommand(int id, Notification notification) {
    if (notification != Notification::Clicked) return;
    if (id == kResultOk) OnOK();
    if (id == kResultCancel) OnCancel();
}

void Dialog::OnOK() {
    // Without a window there is nothing to read, and the dialog is not ended either.
    if (UpdateData(true)) EndDialog(kResultOk);
}

void Dialog::OnCancel() { EndDialog(kResultCancel); }

// An override that still needs the window must do its work before calling this, since the wrappers
// go silent once the pointer is null.
bool Dialog::DestroyWindow() {
    window_ = nullptr;
    return true;
}

void Dialog::EndDialog(int result) {
    if (window_) window_->End(result);
}

void Dialog::SetTimer(int id, int period_ms) {
    if (window_) window_->SetTimer(id, period_ms);
}

void Dialog::KillTimer(int id) {
    if (window_) window_->KillTimer(id);
}

void Dialog::SetIcon(const Icon& icon) {
    if (window_) window_->SetIcon(icon);
}

void Dialog::SetWindowText(const std::string& caption) {
    if (window_) window_->SetCaption(caption);
}

void Dialog::DragAcceptFiles(bool accept) {
    if (window_) window_->AcceptFiles(accept);
}

void Dialog::SetFont(int id, const FontRequest& font) {
    if (window_) window_->SetFont(id, font);
}

void Dialog::SetPicture(int id, const Picture& picture) {
    if (window_) window_->SetPicture(id, picture);
}

void Dialog::Invalidate() {
    if (window_) window_->Invalidate();
}

void Dialog::RunInBackground(std::function<void()> work, std::function<void()> done) {
    // Without a window neither work nor done runs.
    if (window_) window_->RunInBackground(std::move(work), std::move(done));
}

void Dialog::ShowBusy(bool busy) {
    if (window_) window_->ShowBusy(busy);
}

bool Dialog::IsIconic() const { return window_ && window_->Minimised(); }

void Dialog::Attach(DialogWindow& window) {
    // The pointer must be set before OnInitDialog, whose UpdateData would otherwise return without
    // filling the controls.
    window_ = &window;
    OnInitDialog();
}

void Dialog::Command(int id, Notification notification) { OnCommand(id, notification); }

void Dialog::Paint() { OnPaint(); }

void Dialog::Timer(int id) { OnTimer(id); }

// Enter presses the default button.
void Dialog::Enter() {
    for (const ControlTemplate& control : template_.controls) {
        if (control.kind == ControlKind::DefaultButton) {
            // Goes through the virtual OnCommand, so a derived dialog sees Enter as a click on
            // that button.
            OnCommand(control.id, Notification::Clicked);
            return;
        }
    }
}

void Dialog::Cancel() { OnCancel(); }

void Dialog::Shown() { OnShowWindow(); }

void Dialog::DropFiles(const std::vector<std::string>& paths) { OnDropFiles(paths); }

void Dialog::Detach() {
    // DestroyWindow runs while the pointer is still valid; it is cleared again afterwards in case
    // an override skips the base, and a second Detach finds null and does nothing.
    if (window_) DestroyWindow();
    window_ = nullptr;
}

}  // namespace kova::ui
