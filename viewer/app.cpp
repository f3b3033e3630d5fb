#include "app.h"

#include "dialog.h"

namespace kova {

bool CViewerApp::InitInstance() {
    CViewerDlg dialog;
    if (!m_strStartPath.empty()) dialog.OpenAtStart(m_strStartPath);
    m_pMainWnd = &dialog;
    dialog.DoModal();   // its result is not looked at
    m_pMainWnd = nullptr;
    return false;
}

}  // namespace kova
