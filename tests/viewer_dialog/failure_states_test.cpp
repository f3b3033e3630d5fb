// After any failure (a file that cannot be opened, read or used, on open or on a reload for a new
// setting) the window shows one consistent state: the last drawing that decoded, under its name,
// with its size, its settings and its picture.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "viewer_harness.h"

namespace kova::test {
namespace {

// Describe prints one digit per entry in this order. With 80x64 and Gray chosen, as in CheckCase,
// the first nine digits read 010000010.
const int kRadios[] = {kIdScreen40x32,  kIdScreen80x64, kIdScreen160x120, kIdScreen160x160,
                       kIdScreen320x240, kIdUserDefine, kIdBlackWhite,    kIdGray,
                       kIdFullColor,    kIdPortrait,    kIdLandscape};

// Everything the window shows that a failure could leave wrong.
struct WindowState {
    std::string caption, name, file_size, drawing_size, user_width, user_height;
    std::vector<bool> radios;
    std::vector<uint32_t> display;
    // Compares the display pixels too, and takes in a member added later without a change here.
    bool operator==(const WindowState&) const = default;
};

WindowState StateOf(Viewer& v) {
    ui::HeadlessWindow& w = *v.window;
    w.Pump();
    // The values follow the order in which the members are declared; the empty braces hold the
    // place of radios, which the loop fills. Two of the strings swapped would still compile.
    WindowState s{w.Caption(),           w.Text(kIdFileName),  w.Text(kIdFileSize),
                  w.Text(kIdDrawingSize), w.Text(kIdUserWidth), w.Text(kIdUserHeight),
                  {},                     w.Screen(kIdDisplay).bits};
    for (const int id : kRadios) s.radios.push_back(w.Checked(id));
    return s;
}

// The pixels are left out, so two states that differ just in the picture give the same text.
std::string Describe(const WindowState& s) {
    std::string radios;
    for (const bool on : s.radios) radios += on ? '1' : '0';
    return "caption \"" + s.caption + "\", name \"" + s.name + "\", size " + s.file_size +
           ", drawing " + s.drawing_size + ", user " + s.user_width + "x" + s.user_height +
           ", radios " + radios;
}

// A wide still drawing for the scripted decoder: its picture differs with every setting.
const std::vector<uint8_t> kWide{0, 40, 0, 1, 2};

// CheckCase runs fail on a window that already shows a decoded drawing, passes that file's path as
// shown, and wants exactly one message from it.
struct Case {
    std::string what;
    std::string message;   // a part of the one message the failure gives
    std::function<void(Viewer&, const std::string& shown)> fail;
};

const Case kCases[] = {
    {"opening a missing file", "No such file or directory",
     [](Viewer& v, const std::string&) { v.Browse((v.folder / "missing.kva").string()); }},
    {"opening a FIFO", "not a regular file",
     [](Viewer& v, const std::string&) {
         const std::string fifo = (v.folder / "fifo.kva").string();
         // Nothing opens this FIFO for writing, so a blocking open for reading would hang the test
         // instead of failing it.
         mkfifo(fifo.c_str(), 0600);
         v.Browse(fifo);
     }},
    {"opening a file over 1024 bytes", "1024",
     [](Viewer& v, const std::string&) { v.Load(std::vector<uint8_t>(1025, 1), "big-1025.kva"); }},
    {"opening an empty file", "the file is empty",
     [](Viewer& v, const std::string&) { v.Load({}, "empty.kva"); }},
    {"dropping a missing file", "No such file or directory",
     [](Viewer& v, const std::string&) { v.window->Drop({(v.folder / "gone.kva").string()}); }},
    {"a preset after the shown file was deleted", "No such file or directory",
     [](Viewer& v, const std::string& shown) {
         // Deleting the file changes nothing by itself; the click on another size makes the window
         // read it again.
         std::filesystem::remove(shown);
         v.window->Click(kIdScreen40x32);
     }},
    {"a colour after the shown file grew past the limit", "1024",
     [](Viewer& v, const std::string&) {
         v.Write("shown.kva", std::vector<uint8_t>(1025, 1));
         v.window->Click(kIdBlackWhite);
     }},
    {"portrait after the shown file was emptied", "the file is empty",
     [](Viewer& v, const std::string&) {
         v.Write("shown.kva", {});
         v.window->Click(kIdPortrait);
     }},
    {"a typed size after the shown file was deleted", "No such file or directory",
     [](Viewer& v, const std::string& shown) {
         std::filesystem::remove(shown);
         v.window->Click(kIdUserDefine);
         v.window->Type(kIdUserWidth, "100");
         // A typed size is applied after a delay, so the clock must move on before the reload is
         // tried.
         v.window->Advance(1000);
     }},
};

void CheckCase(const Case& c) {
    Viewer v;
    const std::string shown = v.Write("shown.kva", kWide);
    v.Browse(shown);
    // These differ from the 160 x 120 Full Color the window starts with, so a fall back to the
    // start settings would show in the comparison.
    v.window->Click(kIdScreen80x64);
    v.window->Click(kIdGray);
    const WindowState before = StateOf(v);
    ASSERT_EQ(before.caption, "shown.kva - Kova Viewer");
    ASSERT_EQ(before.file_size, "5");
    ASSERT_TRUE(v.dialog.m_bFramesReady);
    v.backend.messages.clear();

    c.fail(v, shown);
    ASSERT_EQ(v.backend.messages.size(), 1u);
    EXPECT_NE(v.backend.messages[0].find(c.message), std::string::npos) << v.backend.messages[0];
    const WindowState after = StateOf(v);
    EXPECT_TRUE(after == before) << "before: " << Describe(before) << "\nafter:  " << Describe(after);
    EXPECT_TRUE(v.dialog.m_bFramesReady);

    // The settings shown are the ones in effect: the next change decodes from them.
    v.Write("shown.kva", kWide);
    // The file had to be made good first, as some cases deleted or replaced it. The target handed
    // to the decoder is still 80 x 64, although this drawing is fitted to a width of 40. A failed
    // setting that was kept would give 40 x 32 after the preset case.
    v.window->Click(kIdFullColor);
    EXPECT_EQ(v.LastDecode().width, 80);
    EXPECT_EQ(v.LastDecode().height, 64);
}

TEST(ViewerFailureStates, AfterAnyFailureTheWindowShowsTheLastDrawingThatDecoded) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A failed ASSERT returns from CheckCase but not from this loop, so the remaining cases
        // still run.
        CheckCase(c);
    }
}

TEST(ViewerFailureStates, AFailureBeforeAnyDrawingDecodedShowsTheEmptyWindow) {
    Viewer v;
    v.Load({}, "empty.kva");
    ASSERT_EQ(v.backend.messages.size(), 1u);
    EXPECT_NE(v.backend.messages[0].find("empty.kva: the file is empty"), std::string::npos);
    EXPECT_EQ(v.window->Caption(), "Kova Line Drawing Viewer");
    EXPECT_EQ(v.window->Text(kIdFileName), "");
    EXPECT_EQ(v.window->Text(kIdFileSize), "0");
    // The empty file is turned away before the decoder is called.
    EXPECT_EQ(v.Decodes(), 0u);
    EXPECT_FALSE(v.dialog.m_bFramesReady);
}

}  // namespace
}  // namespace kova::test
