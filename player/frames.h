// Frame images: a decoded frame's packed pixels as screen colours, one pixel per frame pixel of the
// frame's dirty rectangle. Pure mappings; the dialog copies the result into its platform images and
// the command-line tool writes it into files.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder.h"

namespace kova {

// An 8-bit red, green, blue screen colour.
struct Rgb {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A 6-bit colour (two bits a channel, red highest) as a screen colour: levels 0..3 become
// 0, 85, 170, 255.
Rgb ExpandColour(int colour);

// How the frames of one decode are stored and shown.
struct FrameFormat {
    int stride;                   // pixels per buffer row
    int height;                   // rows
    int bits_per_pixel;           // 1, 2 or 6
    int background;               // 6-bit colour the buffers of 6-bit frames start from
    int mono_ink;                 // 6-bit colour set pixels of 1-bit frames show in
};

// An inverted rectangle (right < left - 1 or bottom < top - 1), such as the marker of a frame in
// which nothing was drawn, becomes the single pixel (0, 0). A rectangle one short of empty
// (right = left - 1 or bottom = top - 1) stays: its image is empty. Returns whether it changed.
bool FixInvertedRect(DirtyRect& rect);

// Rows of screen colours, row 0 at the top.
struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;      // width * height, row by row
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The pixels of buffer inside rect (inclusive) as an image of (right - left + 1) x
// (bottom - top + 1) pixels; image pixel (0, 0) is frame pixel (left, top). Set 1-bit pixels show
// in the ink, clear ones white; 2-bit values 0, 1, 2, 3 are black, two greys and white; 6-bit
// values are their own colours. A pixel of the rectangle outside the surface keeps the paper:
// white at 1 and 2 bits, the background at 6. An empty or inverted rectangle gives an empty image
// (fix inverted ones with FixInvertedRect first). buffer holds the frame's frame_size bytes.
FrameImage ConvertFrame(const uint8_t* buffer, const DirtyRect& rect, const FrameFormat& format);

// The same image converted pixel by pixel, the straightforward way ConvertFrame's rows must match.
FrameImage ConvertFrameByPixels(const uint8_t* buffer, const DirtyRect& rect,
                                const FrameFormat& format);

}  // namespace kova
