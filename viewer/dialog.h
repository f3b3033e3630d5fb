// CViewerDlg: the viewer's one dialog. It holds every setting and the state of the current decode,
// reacts to its controls, decodes the chosen drawing for the chosen target and plays its frames.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "player/player.h"
#include "platform/dialog.h"

namespace kova {

class CViewerDlg : public ui::Dialog {
public:
    CViewerDlg();
    ~CViewerDlg() override;

    // A drawing to open as soon as the dialog is shown, as if chosen with "Browse...".
    void OpenAtStart(const std::string& path) { m_strStartPath = path; }

    // The icon a minimised window is dragged by.
    const ui::Icon& OnQueryDragIcon() const { return *m_hIcon; }

protected:
    bool DestroyWindow() override;
    void DoDataExchange(ui::DataExchange& exchange) override;
    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notification notification) override;
    void OnPaint() override;
    void OnTimer(int id) override;
    void OnShowWindow() override;
    void OnDropFiles(const std::vector<std::string>& paths) override;

private:
    enum TimerId : int {
        kFrameTimer = 1,       // shows the next frame
        kUserSizeTimer = 2,    // applies a typed size a second after its last change
        kFrameRateTimer = 3,   // applies a typed rate a second after its last change
    };

    // Handlers of the controls.
    void OnBrowse();
    // Opens a chosen, dropped or named drawing: path in full, name without its folder.
    void OpenDrawing(const std::string& path, const std::string& name);
    void OnScreen40x32();
    void OnScreen80x64();
    void OnScreen160x120();
    void OnScreen160x160();
    void OnScreen320x240();
    void OnUserDefine();
    void OnBlackWhite();
    void OnGray();
    void OnFullColor();
    void OnPortrait();
    void OnLandscape();
    void OnAnimationOn();
    void OnAnimationOff();
    void OnUserSizeChange();
    void OnFrameRateChange();

    void SelectPreset(uint16_t width, uint16_t height);
    void SelectColour(int32_t colour_request);
    void RequestRedecode();
    void ApplyUserSize();
    void ApplyFrameRate();

    // Reading and decoding the file.
    void LoadDrawing();
    // After a failure the window shows the last drawing that decoded again: its name, size and
    // settings, or the empty state when none has.
    void RememberShown();
    void RestoreShown();
    // Asks the decode still running, if any, to stop before its next frame.
    void CancelDecode();
    void DecodeDrawing();
    void InstallDecode(const DecodeSettings& settings, const DecodeOutcome& outcome,
                       FrameTable& frames, DecodeReuse& reuse);
    // Frame images.
    bool CreateFrameImages();
    void DeleteFrameImages(int count);
    void ConvertFrames();
    void ConvertFrame(int frame, int dx, int dy);
    void ReleaseFrames();
    // Painting and playback.
    void PaintScreenArea();
    void ShowNextFrame();

    struct MessageEntry {
        int id;
        ui::Notification notification;
        void (CViewerDlg::*handler)();
    };
    static const MessageEntry kMessageMap[];

public:
    // The dialog's state, open to the code that runs it and to its tests.
    int m_nFrames = 0;
    ui::Control m_display;
    std::string m_strFileName;
    int m_nScreenSizeRadio;
    int m_nColorRadio;
    int m_nOrientationRadio;
    std::string m_strDrawingSize;
    int m_nFileSize;
    std::string m_strUserWidth;
    std::string m_strUserHeight;
    int m_nAnimationRadio;
    std::string m_strFrameRate;
    int m_nCurFrame;
    const ui::Icon* m_hIcon;
    RenderOptions m_options{};
    ui::Colour m_crInk{0, 0, 0};
    FrameTable m_frameTable;          // the frame table and its buffers, owned here
    const FrameMemory* m_pFrameMemory = &SystemFrameMemory();  // where frame buffers come from
    int m_nStride = 0;
    int m_nBitsPerPixel = 0;
    uint16_t m_wScreenWidth = 160;
    uint16_t m_wScreenHeight = 120;
    uint16_t m_wDrawWidth = 0;
    uint16_t m_wDrawHeight = 0;
    // A 1-bit frame shows in the drawing's own ink, which is black unless the drawing has one.
    bool m_bColorInk = true;
    int m_nBackground = 0;
    int m_nMonoInk = 0;
    bool m_bPortrait = false;
    std::unique_ptr<ui::MemoryContext> m_dcMem;
    std::array<std::unique_ptr<ui::Image>, kMaxFrames> m_bmpFrames;
    FileBuffer m_fileData{};          // the file's bytes and, in length, how many were read
    int m_nTimerDelay = kDefaultTimerDelay;
    int m_nFrameRate = 0;
    ui::FontRequest m_fontSize{};
    ui::FontRequest m_fontFooter{};
    std::string m_strPathName;
    ui::Control* m_pEditWidth = nullptr;
    ui::Control* m_pEditHeight = nullptr;
    ui::Control* m_pEditRate = nullptr;
    bool m_bUserSize = false;
    bool m_bAnimated = false;
    bool m_bFramesReady = false;
    bool m_bRedecodePending = false;
    // Counts the decodes started; only the latest one's result is installed.
    unsigned m_nDecodeSerial = 0;
    std::string m_strStartPath;
    // The running decode's stop request: set when a newer load or the window's end supersedes it.
    std::shared_ptr<std::atomic<bool>> m_pDecodeCancel;
    // Superseded decodes that stopped early on their request (they never reach the window).
    std::shared_ptr<std::atomic<int>> m_pCancelledDecodes = std::make_shared<std::atomic<int>>(0);
    // Decodes running on a worker thread now (queued ones, and ended ones whose results wait for
    // the dialog's thread, are not counted).
    std::shared_ptr<std::atomic<int>> m_pRunningDecodes = std::make_shared<std::atomic<int>>(0);
    // The memory of ended decodes (frame tables, decoder states, buffers), for the next ones to
    // draw into, so that decoding again after a change of a setting touches no fresh pages. A
    // decode takes one while it runs; two are kept, for the next decode and one overlapping it.
    static constexpr size_t kKeptDecodeMemory = 2;
    std::vector<std::shared_ptr<DecodeReuse>> m_decodeReuse;

    // What the window shows since the last decode that was installed.
    struct ShownDrawing {
        bool valid = false;
        std::string path;
        std::string name;
        int file_size = 0;
        int screen_radio = 0;
        int colour_radio = 0;
        int orientation_radio = 0;
        std::string user_width;
        std::string user_height;
        uint16_t screen_width = 0;
        uint16_t screen_height = 0;
        bool portrait = false;
        bool user_size = false;
        int32_t colour_request = 0;
    };
    ShownDrawing m_shown;
};

}  // namespace kova
