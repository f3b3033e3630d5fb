// PNG and GIF encodings of screen images, built in memory so that a file is only written whole.
#pragma once

#include <cstdint>
#include <vector>

#include "player/player.h"

namespace kova::tool {

// A part of an animation's picture that changes at one step, placed at (left, top).
struct GifPatch {
    int left;
    int top;
    FrameImage image;
};

// Every pixel repeated factor times across and down.
FrameImage Enlarge(const FrameImage& image, int factor);

// An 8-bit RGB PNG of the image, or an empty result when libpng fails.
std::vector<uint8_t> EncodePng(const FrameImage& image);

// A GIF of width x height built from patches: each patch is painted over what the picture showed
// before and stays up for delay_ms. With more than one patch the animation loops forever. Every
// colour must be one of the 64 expansions of a 6-bit colour. Empty result when giflib fails.
std::vector<uint8_t> EncodeGif(int width, int height, const std::vector<GifPatch>& patches,
                               int delay_ms);

}  // namespace kova::tool
