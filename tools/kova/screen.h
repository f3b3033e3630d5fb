// The target screen as the viewer shows it, for the commands that draw it (render, sheet): a
// drawing decoded with the viewer's settings, the screen in light grey, and frames copied onto it
// by their dirty rectangles, centred by stride and fitted height.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/player.h"

namespace kova::tool {

// What a drawing is decoded for.
struct ScreenSettings {
    ScreenSize screen;
    bool portrait;
    int colour_request;           // 1 black and white, 3 grey, 5 full colour
    int fps;                      // 0 stands for 12
    bool animation_on;
    bool first_frame_only = false;  // frame 0 alone is decoded; the others are not to be used
    int jobs = 1;                   // threads that draw frames 1 and up, 0 one for each core
};

struct Decoded {
    int file_size;
    DecodeOutcome outcome;
    FrameTable table;
    std::vector<DirtyRect> dirty;  // as the renderer left them
    FrameFormat format;
};

// A rectangle of the screen, right and bottom exclusive.
struct Region {
    int left, top, right, bottom;
    bool empty() const { return right <= left || bottom <= top; }
};

// The drawing's bytes decoded as the viewer decodes them; path names it in messages.
Decoded DecodeForScreen(const std::vector<uint8_t>& bytes, const ScreenSettings& s,
                        const std::string& path);

// The target screen before any frame: light grey.
FrameImage EmptyScreen(const Decoded& d);

// Shows frame k on the screen as playback does: the image of its dirty rectangle is copied over
// what the screen showed, the frames centred by stride and height, cut to the screen. Returns the
// part of the screen that was written.
Region ShowFrame(FrameImage& screen, const Decoded& d, int k);

}  // namespace kova::tool
