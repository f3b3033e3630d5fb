// The dialog's frame images: one image in the display's format per frame, as large as the frame's
// dirty rectangle, made once per decode so that playback only copies.
#include "dialog.h"
#include "player/player.h"

namespace kova {

// Makes one image per frame. When one cannot be made, the images made so far are deleted, the
// user is told, and the decode ends: no frame is shown until a later decode succeeds.
bool CViewerDlg::CreateFrameImages() {
    FrameSlot* slots = m_frameTable.slots();
    for (int i = 0; i < m_nFrames; ++i) {
        DirtyRect& rect = slots[i].dirty;
        FixInvertedRect(rect);
        m_bmpFrames[i] = ui::CurrentBackend().CreateImage(rect.right - rect.left + 1,
                                                          rect.bottom - rect.top + 1);
        if (!m_bmpFrames[i]) {
            DeleteFrameImages(i);
            ui::CurrentBackend().MessageBox("Unable to create bitmap");
            return false;
        }
    }
    return true;
}

void CViewerDlg::DeleteFrameImages(int count) {
    // An image is never deleted while the memory context still draws into it.
    if (m_dcMem) m_dcMem->Select(nullptr);
    for (int i = 0; i < count && i < kMaxFrames; ++i) m_bmpFrames[i].reset();
}

void CViewerDlg::ConvertFrames() {
    if (m_frameTable.empty()) return;
    for (int i = 0; i < m_nFrames; ++i) {
        if (m_dcMem) m_dcMem->Select(m_bmpFrames[i].get());
        ConvertFrame(i, 0, 0);
    }
    m_bFramesReady = true;
}

void CViewerDlg::ConvertFrame(int frame, int dx, int dy) {
    if (!m_dcMem || !m_dcMem->Selected()) return;
    const FrameSlot& slot = m_frameTable.slots()[frame];
    const FrameFormat format{m_nStride, m_wDrawHeight, m_nBitsPerPixel, m_nBackground,
                             m_bColorInk ? m_nMonoInk : 0};
    const FrameImage image = kova::ConvertFrame(slot.pixels, slot.dirty, format);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb colour = image.at(x, y);
            m_dcMem->SetPixel(x + dx, y + dy, {colour.r, colour.g, colour.b});
        }
    }
}

void CViewerDlg::ReleaseFrames() {
    DeleteFrameImages(m_nFrames);
    m_frameTable.Release();
    m_nFrames = 0;
    m_bFramesReady = false;
}

}  // namespace kova
