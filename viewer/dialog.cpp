#include "dialog.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "resources.h"

namespace kova {

namespace {

constexpr int kDebounceMs = 1000;

constexpr const char* kFileFilter = "Kova Line Drawing File (*.kva)|*.kva||";

const RenderOptions kDefaultOptions{{1, 2, 3, 4}, 3, 3, 21, 5, 0};

// The decimal value of a typed text: leading spaces and a sign are allowed, the number ends at the
// first character that is not a digit, no digits at all give 0. Values beyond an int saturate.
int DecimalValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

const CViewerDlg::MessageEntry CViewerDlg::kMessageMap[] = {
    {kIdBrowse, ui::Notification::Clicked, &CViewerDlg::OnBrowse},
    {kIdScreen40x32, ui::Notification::Clicked, &CViewerDlg::OnScreen40x32},
    {kIdScreen80x64, ui::Notification::Clicked, &CViewerDlg::OnScreen80x64},
    {kIdScreen160x120, ui::Notification::Clicked, &CViewerDlg::OnScreen160x120},
    {kIdScreen160x160, ui::Notification::Clicked, &CViewerDlg::OnScreen160x160},
    {kIdScreen320x240, ui::Notification::Clicked, &CViewerDlg::OnScreen320x240},
    {kIdUserDefine, ui::Notification::Clicked, &CViewerDlg::OnUserDefine},
    {kIdBlackWhite, ui::Notification::Clicked, &CViewerDlg::OnBlackWhite},
    {kIdGray, ui::Notification::Clicked, &CViewerDlg::OnGray},
    {kIdFullColor, ui::Notification::Clicked, &CViewerDlg::OnFullColor},
    {kIdPortrait, ui::Notification::Clicked, &CViewerDlg::OnPortrait},
    {kIdLandscape, ui::Notification::Clicked, &CViewerDlg::OnLandscape},
    {kIdAnimationOn, ui::Notification::Clicked, &CViewerDlg::OnAnimationOn},
    {kIdAnimationOff, ui::Notification::Clicked, &CViewerDlg::OnAnimationOff},
    {kIdUserWidth, ui::Notification::TextChanged, &CViewerDlg::OnUserSizeChange},
    {kIdUserHeight, ui::Notification::TextChanged, &CViewerDlg::OnUserSizeChange},
    {kIdFrameRate, ui::Notification::TextChanged, &CViewerDlg::OnFrameRateChange},
};

CViewerDlg::CViewerDlg()
    : ui::Dialog(ViewerDialogTemplate()),
      m_nScreenSizeRadio(2),
      m_nColorRadio(1),
      m_nOrientationRadio(1),
      m_strDrawingSize("N/A"),
      m_nFileSize(0),
      m_strUserWidth("320"),
      m_strUserHeight("240"),
      m_nAnimationRadio(0),
      m_strFrameRate("0"),
      m_nCurFrame(0),
      m_hIcon(&ApplicationIcon()) {}

CViewerDlg::~CViewerDlg() = default;

void CViewerDlg::OnCommand(int id, ui::Notification notification) {
    for (const MessageEntry& entry : kMessageMap) {
        if (entry.id == id && entry.notification == notification) {
            (this->*entry.handler)();
            return;
        }
    }
    ui::Dialog::OnCommand(id, notification);
}

void CViewerDlg::DoDataExchange(ui::DataExchange& exchange) {
    exchange.Bind(kIdDisplay, m_display);
    exchange.Text(kIdFileName, m_strFileName);
    exchange.Radio(kIdScreen40x32, m_nScreenSizeRadio);
    exchange.Radio(kIdBlackWhite, m_nColorRadio);
    exchange.Radio(kIdPortrait, m_nOrientationRadio);
    exchange.Text(kIdDrawingSize, m_strDrawingSize);
    exchange.Text(kIdFileSize, m_nFileSize);
    exchange.Text(kIdUserWidth, m_strUserWidth);
    exchange.Text(kIdUserHeight, m_strUserHeight);
    exchange.Radio(kIdAnimationOn, m_nAnimationRadio);
    exchange.Text(kIdFrameRate, m_strFrameRate);
}

bool CViewerDlg::OnInitDialog() {
    // Writing the members into the controls starts both debounce timers: the user-size and rate
    // boxes receive their first texts.
    ui::Dialog::OnInitDialog();

    SetIcon(*m_hIcon);

    const std::vector<std::string> faces{"Arial", "Liberation Sans", "DejaVu Sans"};
    // Four-digit sizes get a smaller font, so that every size shows whole.
    m_fontSize = {48, 500, false, faces, true};
    m_fontFooter = {12, 300, true, faces};
    SetFont(kIdFileSize, m_fontSize);
    SetFont(kIdFooter, m_fontFooter);

    SetPicture(kIdBanner, BannerPicture());

    m_pEditWidth = GetDlgItem(kIdUserWidth);
    m_pEditHeight = GetDlgItem(kIdUserHeight);
    m_pEditWidth->Enable(false);
    m_pEditHeight->Enable(false);
    m_bUserSize = false;
    m_pEditRate = GetDlgItem(kIdFrameRate);

    m_options = kDefaultOptions;
    m_frameTable.Release();
    m_nFrames = 0;
    m_nCurFrame = 0;
    m_wScreenWidth = 160;
    m_wScreenHeight = 120;
    m_bPortrait = false;
    m_nTimerDelay = kDefaultTimerDelay;
    m_nFrameRate = 0;
    m_bAnimated = false;
    m_bFramesReady = false;
    m_bRedecodePending = false;
    m_crInk = {0, 0, 0};

    m_dcMem = ui::CurrentBackend().CreateMemoryContext();
    if (!m_dcMem) ui::CurrentBackend().MessageBox("Unable to create memory device context");

    DragAcceptFiles(true);
    return true;
}

// A drawing named at start opens once the window is on the screen, so that a message about it
// appears over the window, as for "Browse...".
void CViewerDlg::OnShowWindow() {
    if (!m_strStartPath.empty()) OpenDrawing(m_strStartPath, FileNameOf(m_strStartPath));
}

// A dropped drawing opens as if chosen with "Browse...": the first dropped file named .kva.
void CViewerDlg::OnDropFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const std::string name = FileNameOf(path);
        if (name.size() > 4 && EqualsIgnoringCase(name.substr(name.size() - 4), ".kva")) {
            OpenDrawing(path, name);
            return;
        }
    }
}

bool CViewerDlg::DestroyWindow() {
    ++m_nDecodeSerial;   // a decode still running is dropped when it ends
    CancelDecode();
    m_dcMem.reset();
    ReleaseFrames();
    return ui::Dialog::DestroyWindow();
}

void CViewerDlg::OnBrowse() {
    const std::optional<ui::ChosenFile> chosen = ui::CurrentBackend().ChooseFile(kFileFilter);
    if (chosen) OpenDrawing(chosen->path, chosen->name);
}

void CViewerDlg::OpenDrawing(const std::string& path, const std::string& name) {
    m_strPathName = path;
    m_strFileName = name;
    SetWindowText(name + " - Kova Viewer");   // tells several viewers apart
    UpdateData(false);
    LoadDrawing();
}

void CViewerDlg::SelectPreset(uint16_t width, uint16_t height) {
    m_wScreenWidth = width;
    m_wScreenHeight = height;
    if (m_bUserSize) {
        m_pEditWidth->Enable(false);
        m_pEditHeight->Enable(false);
        m_bUserSize = false;
    }
    RequestRedecode();
}

void CViewerDlg::OnScreen40x32() { SelectPreset(40, 32); }
void CViewerDlg::OnScreen80x64() { SelectPreset(80, 64); }
void CViewerDlg::OnScreen160x120() { SelectPreset(160, 120); }
void CViewerDlg::OnScreen160x160() { SelectPreset(160, 160); }
void CViewerDlg::OnScreen320x240() { SelectPreset(320, 240); }

void CViewerDlg::OnUserDefine() {
    if (!m_bUserSize) {
        m_pEditWidth->Enable(true);
        m_pEditHeight->Enable(true);
        m_bUserSize = true;
    }
    ApplyUserSize();
}

void CViewerDlg::SelectColour(int32_t colour_request) {
    m_options.colour_request = colour_request;
    RequestRedecode();
}

void CViewerDlg::OnBlackWhite() { SelectColour(1); }
void CViewerDlg::OnGray() { SelectColour(3); }
void CViewerDlg::OnFullColor() { SelectColour(5); }

void CViewerDlg::OnPortrait() {
    if (m_bPortrait) return;
    m_bPortrait = true;
    RequestRedecode();
}

void CViewerDlg::OnLandscape() {
    if (!m_bPortrait) return;
    m_bPortrait = false;
    RequestRedecode();
}

void CViewerDlg::OnAnimationOn() {
    m_nAnimationRadio = 0;
    m_pEditRate->Enable(true);
    if (m_bRedecodePending) {
        if (m_bAnimated) {
            m_bRedecodePending = false;
            LoadDrawing();
        }
    } else if (m_bAnimated) {
        SetTimer(kFrameTimer, m_nTimerDelay);
    }
}

void CViewerDlg::OnAnimationOff() {
    KillTimer(kFrameTimer);
    m_nAnimationRadio = 1;
    m_pEditRate->Enable(false);
}

void CViewerDlg::OnUserSizeChange() {
    KillTimer(kUserSizeTimer);
    SetTimer(kUserSizeTimer, kDebounceMs);
}

void CViewerDlg::OnFrameRateChange() {
    KillTimer(kFrameRateTimer);
    SetTimer(kFrameRateTimer, kDebounceMs);
}

// While an animated drawing is paused, a changed setting waits until animation is switched on.
void CViewerDlg::RequestRedecode() {
    if (m_nAnimationRadio != 0 && m_bAnimated) {
        m_bRedecodePending = true;
        return;
    }
    LoadDrawing();
}

void CViewerDlg::ApplyUserSize() {
    UpdateData(true);
    // Every decode writes the target size into the boxes, which restarts this timer; only a size
    // typed in "User Define" mode is the user's.
    if (!m_bUserSize) {
        KillTimer(kUserSizeTimer);
        return;
    }
    if (m_strUserWidth.empty() || m_strUserHeight.empty()) return;
    // A size beyond 16 bits is taken as the largest, which the orientation rule then caps, as
    // it caps every large size; a negative one keeps its low 16 bits.
    const auto size = [](const std::string& text) {
        return static_cast<uint16_t>(std::min(DecimalValue(text), 65535));   // low 16 bits
    };
    const uint16_t width = size(m_strUserWidth);
    const uint16_t height = size(m_strUserHeight);
    if (width == 0 || height == 0) return;
    m_wScreenWidth = width;
    m_wScreenHeight = height;
    LoadDrawing();
    KillTimer(kUserSizeTimer);
}

void CViewerDlg::ApplyFrameRate() {
    UpdateData(true);
    if (m_strFrameRate.empty()) return;
    m_nFrameRate = DecimalValue(m_strFrameRate);
    if (m_nFrameRate == 0) return;
    LoadDrawing();
    KillTimer(kFrameRateTimer);
}

void CViewerDlg::LoadDrawing() {
    // A decode still running is superseded: whatever this load finds, that one's frames are
    // never shown, and it stops before its next frame.
    ++m_nDecodeSerial;
    CancelDecode();
    ShowBusy(false);
    UpdateData(true);
    if (m_strPathName.empty()) return;

    FileBuffer file{};
    const LoadResult loaded = LoadDrawingFile(m_strPathName, file);
    if (loaded.status != LoadStatus::Loaded || loaded.file_size == 0) {
        if (loaded.status == LoadStatus::Failed) ui::CurrentBackend().MessageBox(loaded.message);
        // An empty file is no drawing: it would show as an empty white one without a word.
        if (loaded.status == LoadStatus::Loaded) {
            ui::CurrentBackend().MessageBox("Cannot open " + m_strPathName + ": the file is empty");
        }
        RestoreShown();
        return;
    }
    m_fileData = file;
    m_bFramesReady = false;
    m_nFileSize = loaded.file_size;
    UpdateData(false);
    // The repaint is asked for once the decode has installed its frames.
    DecodeDrawing();
}

void CViewerDlg::CancelDecode() {
    if (m_pDecodeCancel) m_pDecodeCancel->store(true);
    m_pDecodeCancel.reset();
}

void CViewerDlg::RememberShown() {
    m_shown.valid = true;
    m_shown.path = m_strPathName;
    m_shown.name = m_strFileName;
    m_shown.file_size = m_nFileSize;
    m_shown.screen_radio = m_nScreenSizeRadio;
    m_shown.colour_radio = m_nColorRadio;
    m_shown.orientation_radio = m_nOrientationRadio;
    m_shown.user_width = m_strUserWidth;
    m_shown.user_height = m_strUserHeight;
    m_shown.screen_width = m_wScreenWidth;
    m_shown.screen_height = m_wScreenHeight;
    m_shown.portrait = m_bPortrait;
    m_shown.user_size = m_bUserSize;
    m_shown.colour_request = m_options.colour_request;
}

void CViewerDlg::RestoreShown() {
    if (!m_shown.valid) {
        // Nothing has decoded yet: the window as it first opened, settings as the user left them.
        m_strPathName.clear();
        m_strFileName.clear();
        m_nFileSize = 0;
        m_bFramesReady = false;
        SetWindowText(ViewerDialogTemplate().caption);
        UpdateData(false);
        Invalidate();
        return;
    }
    m_strPathName = m_shown.path;
    m_strFileName = m_shown.name;
    m_nFileSize = m_shown.file_size;
    m_nScreenSizeRadio = m_shown.screen_radio;
    m_nColorRadio = m_shown.colour_radio;
    m_nOrientationRadio = m_shown.orientation_radio;
    m_strUserWidth = m_shown.user_width;
    m_strUserHeight = m_shown.user_height;
    m_wScreenWidth = m_shown.screen_width;
    m_wScreenHeight = m_shown.screen_height;
    m_bPortrait = m_shown.portrait;
    m_options.colour_request = m_shown.colour_request;
    if (m_bUserSize != m_shown.user_size) {
        m_bUserSize = m_shown.user_size;
        m_pEditWidth->Enable(m_bUserSize);
        m_pEditHeight->Enable(m_bUserSize);
    }
    m_bRedecodePending = false;
    m_bFramesReady = !m_frameTable.empty();
    SetWindowText(m_shown.name + " - Kova Viewer");
    UpdateData(false);
    // Restoring the size texts restarts the size timer; the size they hold is the shown one.
    KillTimer(kUserSizeTimer);
    Invalidate();
}

// The decode itself runs away from the dialog's thread, so that the window stays live however
// long it takes. It works on its own copies of the file and the settings, since a load started
// meanwhile refills m_fileData. Its result is installed as if it had ended before the events
// that came while it ran, unless a newer load superseded it.
void CViewerDlg::DecodeDrawing() {
    UpdateData(true);
    const ScreenSize screen = ApplyOrientation({m_wScreenWidth, m_wScreenHeight}, m_bPortrait);
    m_wScreenWidth = screen.width;
    m_wScreenHeight = screen.height;

    struct Job {
        FileBuffer file;
        DecodeSettings settings;
        FrameTable frames;
        DecodeOutcome outcome;
        std::shared_ptr<DecodeReuse> reuse;
        const FrameMemory* memory;
    };
    auto job = std::make_shared<Job>();
    job->memory = m_pFrameMemory;
    if (m_decodeReuse.empty()) {
        job->reuse = std::make_shared<DecodeReuse>();
    } else {
        job->reuse = std::move(m_decodeReuse.back());
        m_decodeReuse.pop_back();
    }
    job->file = m_fileData;
    DecodeSettings& settings = job->settings;
    settings.file = &job->file;
    settings.screen = screen;
    settings.portrait = m_bPortrait;
    settings.options = m_options;
    settings.animation_on = m_nAnimationRadio == 0;
    settings.frame_rate = m_nFrameRate;
    settings.timer_delay = m_nTimerDelay;
    settings.jobs = 0;  // frames 1 and up on every processor: the same frames, sooner

    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_pDecodeCancel = cancel;
    settings.cancel = cancel.get();

    const unsigned serial = m_nDecodeSerial;
    ShowBusy(true);
    RunInBackground(
        [job, cancel, cancelled = m_pCancelledDecodes, running = m_pRunningDecodes] {
            // A decode superseded before it started draws nothing at all.
            if (cancel->load()) {
                job->outcome.cancelled = true;
            } else {
                ++*running;
                job->outcome = kova::DecodeDrawing(job->settings, job->frames, *job->reuse, *job->memory);
                --*running;
            }
            if (job->outcome.cancelled) ++*cancelled;
        },
        [this, job, cancel, serial] {
            if (serial == m_nDecodeSerial && !cancel->load()) {
                m_pDecodeCancel.reset();
                ShowBusy(false);
                InstallDecode(job->settings, job->outcome, job->frames, *job->reuse);
                Invalidate();
            }
            if (m_decodeReuse.size() < kKeptDecodeMemory) m_decodeReuse.push_back(std::move(job->reuse));
        });
}

// The decode's results become the dialog's in one step: texts, frame table, images, playback.
void CViewerDlg::InstallDecode(const DecodeSettings& settings, const DecodeOutcome& outcome,
                               FrameTable& frames, DecodeReuse& reuse) {
    m_strUserWidth = std::to_string(outcome.screen.width);
    m_strUserHeight = std::to_string(outcome.screen.height);
    m_wDrawWidth = outcome.drawing.width;
    m_wDrawHeight = outcome.drawing.height;
    // The decode wrote the pen and dash cells; a colour chosen while it ran stays chosen.
    const int32_t colour_request = m_options.colour_request;
    m_options = outcome.options;
    m_options.colour_request = colour_request;
    m_nFrameRate = outcome.plan.frame_rate;
    m_nTimerDelay = outcome.plan.timer_delay;
    m_bAnimated = outcome.plan.animated;
    m_strFrameRate = std::to_string(m_nFrameRate);
    UpdateData(false);
    // Without memory for the new frames the previous ones stay, and are shown again.
    if (!outcome.installed) {
        RestoreShown();
        return;
    }

    // The previous table goes, and with it the images made from it; its memory is the next
    // decode's.
    m_shown.valid = false;
    DeleteFrameImages(m_nFrames);
    reuse.KeepSpare(std::move(m_frameTable));
    m_frameTable = std::move(frames);
    m_nStride = outcome.stride;
    m_nBitsPerPixel = outcome.bits_per_pixel;
    m_nBackground = outcome.background;
    m_nMonoInk = outcome.mono_ink;
    m_nFrames = m_frameTable.count();
    m_nCurFrame = 0;

    if (!CreateFrameImages()) return;

    char size[32];
    std::snprintf(size, sizeof size, "%d*%d", m_wDrawWidth, m_wDrawHeight);
    m_strDrawingSize = size;
    UpdateData(false);

    ConvertFrames();
    RememberShown();
    // Animation switched off while the decode ran stops playback, as it would have after it.
    const bool switched_off = settings.animation_on && m_nAnimationRadio != 0;
    if (m_bAnimated) {
        if (!switched_off) SetTimer(kFrameTimer, m_nTimerDelay);
    } else {
        ShowNextFrame();
    }
}

}  // namespace kova
