/*
 * Fills, copies and plots pixels in a block of 32-bit memory that belongs to someone else. Each
 * operation clips to the target's width and height before it forms an address, and steps between
 * rows by row_pixels, which may differ from the width. A memory context uses the same operations
 * and only swaps the block they work on.
 */
#include "surface.h"

#include <algorithm>

namespace kova::ui {

uint32_t PackColour(Colour colour) {
    return 0xFF000000u | (uint32_t{colour.red} << 16) | (uint32_t{colour.green} << 8) | colour.blue;
}

Colour UnpackColour(uint32_t pixel) {
    return {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
            static_cast<uint8_t>(pixel)};
}

void DeviceContext::FillRect(const Rect& rect, Colour colour) {
    const int left = std::max(rect.left, 0);
    const int top = std::max(rect.top, 0);
    const int right = std::min(rect.right, target_.width);
    const int bottom = std::min(rect.bottom, target_.height);
    const uint32_t pixel = PackColour(colour);
    for (int y = top; y < bottom; ++y) {
        uint32_t* row = target_.bits + static_cast<std::ptrdiff_t>(y) * target_.row_pixels;
        // A rectangle wholly to the right of the target has left beyond right after clipping: 50
        // to 60 on a width of 40 gives left 50 and right 40. Taking the larger as the end makes
        // the range empty instead of reversed.
        std::fill(row + left, row + std::max(left, right), pixel);
    }
}

void DeviceContext::SetPixel(int x, int y, Colour colour) {
    if (x < 0 || y < 0 || x >= target_.width || y >= target_.height) return;
    target_.bits[static_cast<std::ptrdiff_t>(y) * target_.row_pixels + x] = PackColour(colour);
}

Colour DeviceContext::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= target_.width || y >= target_.height) return {0, 0, 0};
    return UnpackColour(target_.bits[static_cast<std::ptrdiff_t>(y) * target_.row_pixels + x]);
}

void DeviceContext::CopyFrom(int x, int y, int width, int height, const DeviceContext& source,
                             int source_x, int source_y) {
    const PixelBuffer& from = source.target_;
    // Clip the block against both targets, moving source and destination together.
    int skip_x = std::max({0, -x, -source_x});
    // The skips are counted from the unclipped corner, and so are the limits below. With x = -3
    // the loop starts at column 3, which writes target column 0 from source_x + 3.
    int skip_y = std::max({0, -y, -source_y});
    width = std::min({width, target_.width - x, from.width - source_x});
    height = std::min({height, target_.height - y, from.height - source_y});
    for (int row = skip_y; row < height; ++row) {
        const uint32_t* in = from.bits + static_cast<std::ptrdiff_t>(source_y + row) * from.row_pixels;
        uint32_t* out = target_.bits + static_cast<std::ptrdiff_t>(y + row) * target_.row_pixels;
        for (int column = skip_x; column < width; ++column) {
            out[x + column] = in[source_x + column];
        }
    }
}

void DeviceContext::DrawPicture(int x, int y, const Picture& picture) {
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column) {
            SetPixel(x + column, y + row,
                     picture.pixels[static_cast<std::size_t>(row) * picture.width + column]);
        }
    }
}

Image* MemoryContext::Select(Image* image) {
    Image* previous = selected_;
    selected_ = image;
    // The pixel block is fetched once, here. With no image the empty buffer has width and height
    // 0, so clipping drops every drawing call.
    target_ = image ? image->Pixels() : PixelBuffer{};
    return previous;
}

}  // namespace kova::ui
