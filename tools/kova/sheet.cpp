// kova sheet: a contact sheet of one drawing at every target the viewer offers: each screen preset
// in landscape and in portrait, in each colour depth, every cell labelled with its setting.
#include "sheet.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "drawing_file.h"
#include "image_files.h"
#include "output_file.h"
#include "player/player.h"
#include "screen.h"

namespace kova::tool {

namespace {

constexpr Rgb kGround{128, 128, 0};        // the viewer's display area
constexpr Rgb kInk{255, 255, 255};         // labels

// Glyphs of 5 x 7 pixels, row by row, '#' set; a character without one is a space.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// One blank column separates characters, and kLineHeight likewise leaves two blank rows between
// lines.
constexpr int kAdvance = kGlyphWidth + 1;
constexpr int kLineHeight = kGlyphHeight + 2;

struct Glyph {
    char c;
    // Every row must be a string of kGlyphWidth characters and all kGlyphHeight rows must be
    // given, because DrawText indexes them without checking.
    const char* rows[kGlyphHeight];
};

constexpr Glyph kFont[] = {
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'*', {"     ", "  #  ", "# # #", " ### ", "# # #", "  #  ", "     "}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
};

// Matches the exact character, so lower-case letters find nothing. The pointer refers to the
// constant table and stays valid.
const Glyph* FindGlyph(char c) {
    for (const Glyph& glyph : kFont) {
        if (glyph.c == c) return &glyph;
    }
    return nullptr;
}

// The last character needs no gap after it, hence the -1: the 10 characters of "FULL COLOR" take
// 10 * 6 - 1 = 59 pixels.
int TextWidth(const std::string& text) {
    return text.empty() ? 0 : static_cast<int>(text.size()) * kAdvance - 1;
}

// Pixels outside the image are dropped silently, so DrawText and Paste need no clipping of their
// own.
void Put(FrameImage& image, int x, int y, Rgb colour) {
    if (x >= 0 && y >= 0 && x < image.width && y < image.height) {
        image.pixels[static_cast<std::size_t>(y) * image.width + x] = colour;
    }
}

// x and y are the top left corner of the first glyph. Only set pixels are written, so the
// background shows through the rest.
void DrawText(FrameImage& image, int x, int y, const std::string& text) {
    for (char c : text) {
        if (const Glyph* glyph = FindGlyph(c)) {
            for (int row = 0; row < kGlyphHeight; ++row) {
                for (int column = 0; column < kGlyphWidth; ++column) {
                    if (glyph->rows[row][column] == '#') Put(image, x + column, y + row, kInk);
                }
            }
        }
        // Advances for characters without a glyph too, which is what makes a space and keeps the
        // drawn text in step with TextWidth.
        x += kAdvance;
    }
}

// screen holds the preset's size as listed, even for portrait; the flag tells the decoder and
// ApplyOrientation to turn it.
struct Target {
    ScreenSize screen;
    bool portrait;
    std::string label;
};

struct Depth {
    int32_t colour_request;
    std::string label;
};

// The viewer's presets, landscape then portrait; a square needs no second orientation.
std::vector<Target> Targets() {
    const ScreenSize presets[] = {{40, 32}, {80, 64}, {160, 120}, {160, 160}, {320, 240}};
    std::vector<Target> targets;
    // Orientation is the outer loop, so the five landscape or square targets come first and the
    // four portrait ones follow: nine columns, with 160*160 appearing once.
    for (bool portrait : {false, true}) {
        for (const ScreenSize& preset : presets) {
            const bool square = preset.width == preset.height;
            if (portrait && square) continue;
            std::string label = std::to_string(preset.width) + "*" + std::to_string(preset.height);
            // A portrait label keeps the preset's own numbers, as in "80*64 PORTRAIT". Labels must
            // keep to upper case and the characters in kFont, or blanks appear in them.
            if (!square) label += portrait ? " PORTRAIT" : " LANDSCAPE";
            targets.push_back({preset, portrait, label});
        }
    }
    return targets;
}

// The order here is the order of the rows from top to bottom. The request values are the ones the
// viewer's three colour buttons select.
const Depth kDepths[] = {{1, "BLACK/WHITE"}, {3, "2-BIT GRAY"}, {5, "FULL COLOR"}};

// The screen as the viewer shows it at the first paint: the target in light grey with frame 0
// copied over it. Only frame 0 is shown, so only frame 0 is drawn.
FrameImage Screen(const std::vector<uint8_t>& bytes, const Target& target, const Depth& depth,
                  const std::string& path) {
    // The last three values are fps 0, animation on and first frame only; jobs keeps its default
    // of 1. Since only frame 0 is decoded, ShowFrame below must not be given another index.
    const ScreenSettings settings{target.screen, target.portrait, depth.colour_request, 0, true, true};
    const Decoded d = DecodeForScreen(bytes, settings, path);
    FrameImage screen = EmptyScreen(d);
    ShowFrame(screen, d, 0);
    return screen;
}

// Copies every pixel of the image opaquely, with its top left corner at left, top.
void Paste(FrameImage& sheet, const FrameImage& image, int left, int top) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) Put(sheet, left + x, top + y, image.at(x, y));
    }
}

}  // namespace

// Works in two passes: the first measures all columns and the common row height so that the sheet
// can be allocated once, the second draws the cells. Every cell decodes the bytes anew, 9 targets
// times 3 depths making 27 decodes, and a ToolError from any of them abandons the whole sheet.
FrameImage ContactSheet(const std::vector<uint8_t>& bytes, const std::string& path) {
    constexpr int kGap = 8;   // around and between cells

    // One column per target, one row per colour depth; each cell is its two label lines over the
    // screen, and each column is as wide as its widest cell.
    const std::vector<Target> targets = Targets();
    // Runs parallel to targets: widths[t] belongs to targets[t], and the drawing pass relies on
    // that.
    std::vector<int> widths;
    int screen_height = 0;
    for (const Target& target : targets) {
        const ScreenSize shown = ApplyOrientation(target.screen, target.portrait);
        // A label can be wider than its screen: "40*32 LANDSCAPE" has 15 characters and takes 89
        // pixels, more than either side of that preset. Without this, it would run into the next
        // column.
        int width = std::max<int>(shown.width, TextWidth(target.label));
        for (const Depth& depth : kDepths) width = std::max(width, TextWidth(depth.label));
        widths.push_back(width);
        // The tallest screen sets the height of every row, so shorter screens leave ground colour
        // beneath them.
        screen_height = std::max<int>(screen_height, shown.height);
    }
    const int row_height = 2 * kLineHeight + screen_height;

    FrameImage sheet;
    // Starts with the left margin, and each column then adds its own right gap, so nine columns
    // bring ten gaps, 80 pixels in all. The height is built the same way, with four gaps for three
    // rows.
    sheet.width = kGap;
    for (int width : widths) sheet.width += width + kGap;
    sheet.height = kGap + static_cast<int>(std::size(kDepths)) * (row_height + kGap);
    // Filling everything with the ground colour first means that gaps and unused cell space need
    // no drawing later. The cast makes the multiplication run in size_t rather than int.
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * sheet.height, kGround);

    int top = kGap;
    for (const Depth& depth : kDepths) {
        int left = kGap;
        for (std::size_t t = 0; t < targets.size(); ++t) {
            DrawText(sheet, left, top, targets[t].label);
            DrawText(sheet, left, top + kLineHeight, depth.label);
            Paste(sheet, Screen(bytes, targets[t], depth, path), left, top + 2 * kLineHeight);
            // Must advance by the same width plus gap that was summed into sheet.width, or the
            // last columns would be cut off by Put.
            left += widths[t] + kGap;
        }
        top += row_height + kGap;
    }
    return sheet;
}

void AddSheetCommand(CLI::App& app) {
    struct Args {
        std::string input;
        std::string output;
        int scale = 1;
    };
    // The options store references to these fields and the callback runs during parsing, after
    // this function has returned. Shared ownership, captured by value in the callback, keeps the
    // fields alive until then.
    auto a = std::make_shared<Args>();
    CLI::App* sheet = app.add_subcommand(
        "sheet", "A PNG of one drawing at every screen preset, in landscape and portrait, in every "
                 "colour depth (the first frame of an animation)");
    sheet->add_option("FILE", a->input, "Drawing file (.kva)")->required();
    sheet->add_option("-o,--output", a->output, "Output PNG file, or - for standard output")->required();
    // Values outside 1 to 16 are rejected during parsing. The factor goes only to WritePngFile;
    // ContactSheet always works at one pixel per pixel.
    sheet->add_option("--scale", a->scale, "Enlarge by whole pixels")
        ->check(CLI::Range(1, 16))
        ->capture_default_str();
    sheet->callback([a] {
        // Comes before any reading or writing, so a refusal costs no decoding.
        RefuseOutputOverInput({a->input}, {a->output});
        // The sheet is complete before WritePngFile is entered, so a failed read or decode happens
        // before any output is written.
        WritePngFile(a->output, ContactSheet(ReadDrawingFile(a->input), a->input), a->scale);
    });
}

}  // namespace kova::tool
