// CViewerApp: the application object. Its start runs the viewer dialog modally; the program ends
// when the dialog closes.
#pragma once

#include <string>

namespace kova {

class CViewerDlg;

class CViewerApp {
public:
    // start_path: a drawing to open at start, or empty for none.
    explicit CViewerApp(std::string start_path = {}) : m_strStartPath(std::move(start_path)) {}

    // Runs the dialog; returns false, so that no message loop of the application's own follows.
    bool InitInstance();

    CViewerDlg* m_pMainWnd = nullptr;   // the running dialog

private:
    std::string m_strStartPath;
};

}  // namespace kova
