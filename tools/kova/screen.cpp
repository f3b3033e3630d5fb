/*
 * Turns a drawing's bytes into frames for a chosen screen and composes them onto an image of it.
 * DecodeForScreen must come first: its Decoded supplies the other two functions with the screen
 * size, frame table, dirty rectangles and pixel format. EmptyScreen then gives the grey base, and
 * ShowFrame changes that base in place, so what was drawn before stays visible outside the
 * rectangle being copied.
 */
#include "screen.h"

#include <algorithm>

#include "drawing_file.h"

namespace kova::tool {
namespace {

constexpr Rgb kScreenGrey{170, 170, 170};

}  // namespace

Decoded DecodeForScreen(const std::vector<uint8_t>& bytes, const ScreenSettings& s,
                        const std::string& path) {
    FileBuffer file{};
    std::copy(bytes.begin(), bytes.end(), file.data);
    file.length = static_cast<int>(bytes.size());

    DecodeSettings settings{};
    settings.file = &file;
    settings.screen = s.screen;
    settings.portrait = s.portrait;
    settings.options = RenderOptions{{1, 2, 3, 4}, 3, 3, 21, s.colour_request, 0};
    settings.animation_on = s.animation_on;
    settings.frame_rate = s.fps;
    settings.timer_delay = kDefaultTimerDelay;
    settings.first_frame_only = s.first_frame_only;
    settings.jobs = s.jobs;

    Decoded d{static_cast<int>(bytes.size()), {}, {}, {}, {}};
    d.outcome = DecodeDrawing(settings, d.table);
    if (!d.outcome.installed) throw ToolError(path + ": not enough memory for the frames");
    for (int k = 0; k < d.table.count(); ++k) d.dirty.push_back(d.table.slots()[k].dirty);
    d.format = {d.outcome.stride, d.outcome.drawing.height, d.outcome.bits_per_pixel,
                d.outcome.background, d.outcome.mono_ink};
    return d;
}

FrameImage EmptyScreen(const Decoded& d) {
    FrameImage screen;
    screen.width = d.outcome.screen.width;
    screen.height = d.outcome.screen.height;
    screen.pixels.assign(static_cast<std::size_t>(screen.width) * screen.height, kScreenGrey);
    return screen;
}

Region ShowFrame(FrameImage& screen, const Decoded& d, int k) {
    DirtyRect rect = d.dirty[k];
    // Works on a copy, so d.dirty keeps the rectangle as the renderer left it.
    FixInvertedRect(rect);
    const FrameImage image = ConvertFrame(d.table.slots()[k].pixels, rect, d.format);
    // The frame is centred first, then offset to the rectangle. With a 160-wide screen, a stride
    // of 168 and rect.left 0, left is -4: the region starts at 0 and copying begins at image
    // column 4.
    const int left = (screen.width - d.format.stride) / 2 + rect.left;
    const int top = (screen.height - d.format.height) / 2 + rect.top;
    const Region region{std::max(left, 0), std::max(top, 0),
                        std::min(left + image.width, screen.width),
                        std::min(top + image.height, screen.height)};
    for (int y = region.top; y < region.bottom; ++y) {
        for (int x = region.left; x < region.right; ++x) {
            screen.pixels[static_cast<std::size_t>(y) * screen.width + x] =
                image.at(x - left, y - top);
        }
    }
    return region;
}

}  // namespace kova::tool
