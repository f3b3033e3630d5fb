// A viewer dialog open on the headless backend, with drawing files of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "scripted_decoder.h"
#include "viewer/app.h"
#include "viewer/dialog.h"
#include "viewer/platform/headless/headless.h"
#include "viewer/resources.h"

namespace kova::test {

inline constexpr ui::Colour kOlive{128, 128, 0};
inline constexpr ui::Colour kGrey{170, 170, 170};
inline constexpr ui::Colour kBlack{0, 0, 0};
// Two bits per channel turn the scripted marks 48 (110000), 12 (001100) and 3 (000011) into full
// red, green and blue.
inline constexpr ui::Colour kRed{255, 0, 0};
inline constexpr ui::Colour kGreen{0, 255, 0};
inline constexpr ui::Colour kBlue{0, 0, 255};

// Drawings for the scripted decoder (see scripted_decoder.h).
inline const std::vector<uint8_t> kStill{0, 0, 0};
inline const std::vector<uint8_t> kTimed{AnimTimed, 0, 0};

struct Viewer {
    ui::HeadlessBackend backend;
    CViewerDlg dialog;
    std::unique_ptr<ui::HeadlessWindow> window;
    std::filesystem::path folder;

    // Opens the dialog unless told not to, for tests that first set up the backend.
    explicit Viewer(bool open = true) {
        // The call list is static and outlives a test, so counts would otherwise include earlier
        // tests' decodes.
        DecodeCalls().clear();
        // Null outside a running test, so a Viewer has to be created within one. Suite and test
        // name together give each test its own folder.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::path(::testing::TempDir()) /
                 (std::string("viewer-") + test->test_suite_name() + "-" + test->name());
        // Clears what a run that ended before the destructor may have left.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (open) Open();
    }
    ~Viewer() {
        // The window was opened on backend and dialog, so it goes while both still exist, and
        // before its drawing files are deleted.
        window.reset();
        std::filesystem::remove_all(folder);
    }
    void Open() { window = backend.Open(ViewerDialogTemplate(), dialog); }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::filesystem::path path = folder / name;
        // Binary mode keeps a byte 10 from being expanded on Windows. An existing file is
        // replaced, so a test can change a drawing under the same path.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    // Chooses a file with "Browse...".
    void Browse(const std::string& path) {
        // The answer must be queued before the click that asks for it.
        backend.file_answers.push_back(
            ui::ChosenFile{path, std::filesystem::path(path).filename().string()});
        window->Click(kIdBrowse);
    }
    void Load(const std::vector<uint8_t>& bytes, const std::string& name = "drawing.kva") {
        Browse(Write(name, bytes));
    }
    ui::Colour At(int x, int y) const { return window->Screen(kIdDisplay).At(x, y); }
    std::size_t Decodes() const { return DecodeCalls().size(); }
    // Needs at least one decode, because back() on an empty list is undefined; check Decodes()
    // first.
    const DecodeCall& LastDecode() const { return DecodeCalls().back(); }
};

}  // namespace kova::test
