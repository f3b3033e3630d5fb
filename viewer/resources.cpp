/*
 * Holds the fixed layout of the viewer's dialog and computes its artwork instead of loading it.
 * Icon and banner are made the same way: for each pixel a background colour is chosen, the
 * distance from the pixel's centre to the strokes and rings is measured, and that distance decides
 * how much ink is blended in. The icon can be drawn at any size, while the banner has one fixed
 * size. The dialog's icons and the banner are drawn on first use and then kept.
 */
#include "resources.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kova {

namespace {

using ui::ControlKind;
using ui::ControlTemplate;

// Marks the first radio button of each set in the table below; the rest of the set follows it
// without the flag, so the order of the entries matters.
constexpr uint32_t kGroup = ui::StartsGroup;

// The user-size boxes are wide enough for five digits and the footer stays clear of "Exit", in
// the platform's faces.
const ControlTemplate kControls[] = {
    {kIdExit, ControlKind::DefaultButton, "Exit", 326, 271, 50, 14, 0},
    {kIdFileName, ControlKind::Edit, "", 76, 48, 101, 13, ui::ReadOnly | ui::Border},
    {-1, ControlKind::Label, "Open a Kova File:", 7, 50, 68, 11, 0},
    {kIdBrowse, ControlKind::PushButton, "Browse...", 184, 48, 45, 13, 0},
    {kIdDisplay, ControlKind::Frame, "", 7, 64, 223, 221, 0},
    {-1, ControlKind::Label, "Size:", 258, 58, 20, 10, 0},
    {kIdFileSize, ControlKind::Edit, "", 279, 42, 50, 28, ui::ReadOnly | ui::DigitsOnly | ui::AlignRight},
    {-1, ControlKind::GroupBox, "Colors", 312, 130, 66, 61, 0},
    {kIdBlackWhite, ControlKind::Radio, "Black/White", 315, 144, 59, 9, kGroup},
    {kIdFullColor, ControlKind::Radio, "Full Color", 315, 173, 58, 12, 0},
    {kIdGray, ControlKind::Radio, "2-bit Gray", 315, 159, 58, 9, 0},
    {-1, ControlKind::GroupBox, "Orientation", 312, 80, 66, 45, 0},
    {kIdPortrait, ControlKind::Radio, "Portrait", 315, 110, 51, 8, kGroup},
    {kIdLandscape, ControlKind::Radio, "Landscape", 315, 93, 51, 11, 0},
    {-1, ControlKind::GroupBox, "Screen Size", 237, 80, 72, 111, 0},
    {kIdScreen40x32, ControlKind::Radio, "40*32", 243, 92, 37, 10, kGroup},
    {kIdScreen80x64, ControlKind::Radio, "80*64", 243, 106, 38, 10, 0},
    {kIdScreen160x120, ControlKind::Radio, "160*120", 243, 120, 41, 10, 0},
    {kIdScreen160x160, ControlKind::Radio, "160*160", 243, 135, 40, 10, 0},
    {kIdScreen320x240, ControlKind::Radio, "320*240", 243, 150, 39, 10, 0},
    {kIdUserDefine, ControlKind::Radio, "User Define", 243, 163, 60, 10, 0},
    {-1, ControlKind::Label, "Drawing Size:", 244, 243, 53, 9, 0},
    {kIdDrawingSize, ControlKind::Edit, "", 300, 243, 39, 12, ui::ReadOnly},
    {-1, ControlKind::GroupBox, "Animation", 237, 194, 141, 42, 0},
    {kIdAnimationOn, ControlKind::Radio, "On", 243, 204, 27, 10, kGroup},
    {kIdAnimationOff, ControlKind::Radio, "Off", 272, 204, 27, 10, 0},
    {-1, ControlKind::Label, "frames per sec", 274, 218, 62, 12, kGroup},
    {kIdFrameRate, ControlKind::Edit, "", 243, 218, 24, 12, ui::Border | ui::DigitsOnly},
    {-1, ControlKind::Label, "bytes", 336, 58, 20, 10, 0},
    {kIdUserWidth, ControlKind::Edit, "", 240, 175, 29, 12, ui::Border},
    {kIdUserHeight, ControlKind::Edit, "", 276, 175, 29, 12, ui::Border},
    {-1, ControlKind::Label, "*", 270, 177, 4, 8, kGroup},
    {kIdBanner, ControlKind::Picture, "", 61, 5, 15, 14, 0},
    {kIdFooter, ControlKind::Label, "For Lumarin Internal Use", 233, 271, 90, 9, kGroup},
};

// Ctrl+O opens a drawing as "Browse..." does.
const ui::Accelerator kAccelerators[] = {{"Ctrl+O", kIdBrowse}};

const ui::DialogTemplate kDialog{"Kova Line Drawing Viewer", 385, 291, kControls, kAccelerators};

// The artwork is a small line drawing on a screen, drawn with soft edges: every pixel takes the
// ink in proportion to how close it lies to the nearest line.
struct Segment {
    // End points in the units of the drawing: a 32 x 32 grid for the icon, pixels for the banner.
    double x0, y0, x1, y1;
};

// Projects the point onto the segment's line, where t runs from 0 at the first end to 1 at the
// second. Clamping t makes points past an end measure to that end, which rounds the stroke's tips:
// for (0, 0) to (10, 0) and the point (13, 4), t is 1.3, becomes 1, and the distance is 5.
double DistanceToSegment(double px, double py, const Segment& s) {
    const double dx = s.x1 - s.x0;
    const double dy = s.y1 - s.y0;
    const double length2 = dx * dx + dy * dy;
    // A segment of no length would divide by zero; it counts as its first point.
    double t = length2 > 0 ? ((px - s.x0) * dx + (py - s.y0) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = s.x0 + t * dx - px;
    const double ey = s.y0 + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

ui::Colour Mix(ui::Colour a, ui::Colour b, double amount) {
    amount = std::clamp(amount, 0.0, 1.0);
    auto channel = [amount](uint8_t x, uint8_t y) {
        // The difference is taken in int, so a channel can fall as well as rise: from 170 to 0 by
        // 0.25 gives 127.5, rounded to 128.
        return static_cast<uint8_t>(std::lround(x + (y - x) * amount));
    };
    return {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue)};
}

// Ink coverage of a line of half-width h at distance d.
double Coverage(double d, double h) { return std::clamp(h + 0.5 - d, 0.0, 1.0); }

}  // namespace

const ui::DialogTemplate& ViewerDialogTemplate() { return kDialog; }

ui::Picture DrawApplicationIcon(int size) {
    // A grey screen in an olive bezel, showing a zig-zag stroke and a circle in dark blue.
    const ui::Colour bezel{128, 128, 0};
    const ui::Colour screen{170, 170, 170};
    const ui::Colour ink{0, 0, 170};
    const ui::Colour edge{64, 64, 0};
    // Pixels per grid unit: 1 at size 32, 0.5 at size 16.
    const double s = size / 32.0;
    const Segment strokes[] = {{6, 23, 12, 11}, {12, 11, 17, 19}, {17, 19, 25, 8}};
    ui::Picture picture{size, size, {}};
    picture.pixels.reserve(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The pixel's centre is mapped back to the grid. At size 16 the first pixel lands on
            // 1.0, which is not above 1, so the dark edge is still one pixel wide there.
            const double px = (x + 0.5) / s;
            const double py = (y + 0.5) / s;
            ui::Colour colour = edge;
            if (px > 1 && px < 31 && py > 1 && py < 31) colour = bezel;
            if (px > 3.5 && px < 28.5 && py > 3.5 && py < 28.5) colour = screen;
            // Larger than any distance in the drawing, so the first stroke always replaces it.
            // Only the nearest stroke counts, which keeps the joints from being inked twice.
            double d = 1e9;
            for (const Segment& segment : strokes) d = std::min(d, DistanceToSegment(px, py, segment));
            // Distance and half-width are both scaled to pixels, so the soft edge spans one pixel
            // at every size. At size 32 the ink is full up to 0.6 from the stroke and gone at 1.6.
            colour = Mix(colour, ink, Coverage(d * s, 1.1 * s));
            // Distance to a circle of radius 3.5 around (22, 22), measured from its line and not
            // its middle; the centre is 3.5 away and so stays clear of ink.
            const double ring = std::fabs(std::hypot(px - 22, py - 22) - 3.5);
            colour = Mix(colour, ink, Coverage(ring * s, 0.8 * s));
            picture.pixels.push_back(colour);
        }
    }
    return picture;
}

const ui::Icon& ApplicationIcon() {
    // Each size is drawn from the strokes and not scaled from the other. The static keeps both for
    // the rest of the run, so the returned reference stays valid.
    static const ui::Icon icon{DrawApplicationIcon(32), DrawApplicationIcon(16)};
    return icon;
}

const ui::Picture& BannerPicture() {
    // A band that fades from olive to grey, crossed by a wave drawn as short strokes and three
    // rings, the viewer's subject in miniature.
    static const ui::Picture banner = [] {
        constexpr int kWidth = 404;
        constexpr int kHeight = 42;
        const ui::Colour left{128, 128, 0};
        const ui::Colour right{170, 170, 170};
        const ui::Colour ink{0, 0, 85};
        std::array<Segment, 40> wave{};
        for (int i = 0; i < 40; ++i) {
            // The wave swings 11 either side of the middle row 21, so it stays between 10 and 32
            // of the 42 rows.
            auto at = [](int k) { return 21 + 11 * std::sin(k * 0.45); };
            // Each stroke ends where the next begins, as both call at() with the same number.
            // Forty strokes of 10 run from 2 to 402, leaving 2 pixels at each side.
            wave[i] = {i * 10.0 + 2, at(i), (i + 1) * 10.0 + 2, at(i + 1)};
        }
        ui::Picture picture{kWidth, kHeight, {}};
        picture.pixels.reserve(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const double px = x + 0.5;
                const double py = y + 0.5;
                ui::Colour colour = Mix(left, right, px / kWidth);
                double d = 1e9;
                for (const Segment& segment : wave) d = std::min(d, DistanceToSegment(px, py, segment));
                colour = Mix(colour, ink, Coverage(d, 1.0));
                // Rings of radius 9, 132 pixels apart and the outer two 70 from the sides; they
                // cannot touch, so the order of blending them makes no difference.
                for (double cx : {70.0, 202.0, 334.0}) {
                    colour = Mix(colour, ink, Coverage(std::fabs(std::hypot(px - cx, py - 21) - 9), 0.8));
                }
                picture.pixels.push_back(colour);
            }
        }
        return picture;
    }();
    return banner;
}

}  // namespace kova
