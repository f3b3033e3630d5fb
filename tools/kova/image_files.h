// PNG and GIF encodings of screen images, handed on as they are made: PNG row by row, GIF picture
// by picture, so that memory does not grow with the scale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "player/player.h"

struct GifFileType;

namespace kova::tool {

// Takes every byte of an encoding in order; false when it cannot.
using PngSink = std::function<bool(const uint8_t* bytes, std::size_t size)>;

// An 8-bit RGB PNG of the image, every pixel repeated factor times across and down, handed to the
// sink as it is encoded (one enlarged row is held at a time). False when libpng or the sink fails.
bool EncodePng(const FrameImage& image, int factor, const PngSink& sink);

// Writes that PNG as one output file; throws ToolError naming the path and the reason.
void WritePngFile(const std::string& path, const FrameImage& image, int factor);

// A GIF written as it is built: each patch goes to the sink as it is put, so memory does not grow
// with the number of pictures or their size. Every colour must be one of the 64 expansions of a
// 6-bit colour.
class GifEncoder {
public:
    // The sink takes every byte of the GIF in order and returns false when it cannot.
    using Sink = std::function<bool(const uint8_t* bytes, std::size_t size)>;

    // A picture of width x height. An animation loops forever and shows each patch for delay_ms;
    // otherwise exactly one patch follows.
    GifEncoder(int width, int height, bool animation, int delay_ms, Sink sink);
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    // Paints the image, every pixel repeated factor times across and down, at (left, top) of the
    // picture over what it showed before. False when giflib or the sink fails, then and after.
    bool Put(const FrameImage& image, int left, int top, int factor);

    // Ends the GIF; false when anything failed.
    bool Finish();

private:
    ::GifFileType* gif_ = nullptr;
    Sink sink_;
    bool animation_;
    int delay_cs_;
    bool ok_ = false;
};

}  // namespace kova::tool
