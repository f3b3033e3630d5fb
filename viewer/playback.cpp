// Painting the display area and playing the frames: the target screen as a light grey rectangle
// on an olive ground, and the frames copied into it one dirty rectangle at a time.
#include "dialog.h"

namespace kova {

namespace {
constexpr ui::Colour kGround{128, 128, 0};
constexpr ui::Colour kScreen{170, 170, 170};
}  // namespace

void CViewerDlg::OnPaint() {
    if (IsIconic()) {
        ui::DialogWindow& window = *Window();
        ui::DeviceContext dc{window.BeginDraw(ui::kDialogItself)};
        const ui::Rect client = window.ClientRect(ui::kDialogItself);
        dc.FillRect(client, window.IconBackground());
        const ui::Size icon = window.IconSize();
        const int x = (client.Width() - icon.width + 1) / 2;
        const int y = (client.Height() - icon.height + 1) / 2;
        dc.DrawPicture(x, y, m_hIcon->big);
        window.EndDraw(ui::kDialogItself);
        return;
    }
    // Every repaint starts the cycle again from frame 0, which covers the whole surface.
    m_nCurFrame = 0;
    PaintScreenArea();
    ShowNextFrame();
}

void CViewerDlg::PaintScreenArea() {
    const ui::Rect client = m_display.ClientRect();
    ui::DeviceContext dc = m_display.BeginDraw();
    dc.FillRect(client, kGround);
    const int left = client.left + (client.right - client.left - m_wScreenWidth) / 2;
    const int top = client.top + (client.bottom - client.top - m_wScreenHeight) / 2;
    dc.FillRect({left, top, left + m_wScreenWidth, top + m_wScreenHeight}, kScreen);
    m_display.EndDraw();
}

void CViewerDlg::ShowNextFrame() {
    if (!m_bFramesReady) return;
    const ui::Rect client = m_display.ClientRect();
    ui::DeviceContext dc = m_display.BeginDraw();
    // Frames are centred by their stride and fitted height, not by the fitted width.
    const int x0 = client.left + (client.right - client.left - m_nStride) / 2;
    const int y0 = client.top + (client.bottom - client.top - m_wDrawHeight) / 2;
    const DirtyRect& rect = m_frameTable.slots()[m_nCurFrame].dirty;
    if (m_dcMem) {
        m_dcMem->Select(m_bmpFrames[m_nCurFrame].get());
        dc.CopyFrom(x0 + rect.left, y0 + rect.top, rect.right - rect.left + 1,
                    rect.bottom - rect.top + 1, *m_dcMem, 0, 0);
    }
    m_display.EndDraw();
    m_nCurFrame = (m_nCurFrame + 1) % m_nFrames;
}

void CViewerDlg::OnTimer(int id) {
    if (id == kFrameTimer) ShowNextFrame();
    if (id == kUserSizeTimer) ApplyUserSize();
    if (id == kFrameRateTimer) ApplyFrameRate();
}

}  // namespace kova
