#include "raster/pixels.h"

#include <algorithm>

namespace kova {
namespace {

// Two-bit brightness of a colour: black, dim, bright (some channel at full level), white.
int GreyLevel(int c) {
    if (c == 63) return 3;
    if (c == 0) return 0;
    const bool full = ((c >> 4) & 3) == 3 || ((c >> 2) & 3) == 3 || (c & 3) == 3;
    return full ? 2 : 1;
}

}  // namespace

void PlotPixel(uint8_t* buffer, int stride, Point p, int colour, int bits_per_pixel) {
    // Colours are six bits; masking keeps a stray high bit out of the neighbouring pixel.
    const int c = colour & 63;
    // 64-bit so that no surface size can overflow the offset.
    const int64_t o = static_cast<int64_t>(bits_per_pixel) * (p.x + static_cast<int64_t>(stride) * p.y);
    uint8_t* b = buffer + o / 8;
    const int pos = static_cast<int>(o % 8);
    switch (bits_per_pixel) {
    case 1:
        if (c == 63) *b = static_cast<uint8_t>(*b & ~(0x80 >> pos));
        else *b = static_cast<uint8_t>(*b | (0x80 >> pos));
        break;
    case 2: {
        const int shift = 6 - pos;
        *b = static_cast<uint8_t>((*b & ~(3 << shift)) | (GreyLevel(c) << shift));
        break;
    }
    case 6:
        // Four pixels in three bytes: at positions 4 and 6 the value runs on into the next byte.
        switch (pos) {
        case 0: b[0] = static_cast<uint8_t>((b[0] & 0x03) | (c << 2)); break;
        case 2: b[0] = static_cast<uint8_t>((b[0] & 0xC0) | c); break;
        case 4:
            b[0] = static_cast<uint8_t>((b[0] & 0xF0) | (c >> 2));
            b[1] = static_cast<uint8_t>((b[1] & 0x3F) | ((c & 3) << 6));
            break;
        case 6:
            b[0] = static_cast<uint8_t>((b[0] & 0xFC) | (c >> 4));
            b[1] = static_cast<uint8_t>((b[1] & 0x0F) | ((c & 15) << 4));
            break;
        }
        break;
    default:
        break;
    }
}

void GrowBox(Point p, Point& min, Point& max) {
    min.x = std::min(min.x, p.x);
    min.y = std::min(min.y, p.y);
    max.x = std::max(max.x, p.x);
    max.y = std::max(max.y, p.y);
}

void MergeDirtyRect(DirtyRect& rect, Point min, Point max) {
    if (rect.left == -1) {
        rect = {min.x, min.y, max.x, max.y};
        return;
    }
    rect.left = std::min(rect.left, min.x);
    rect.top = std::min(rect.top, min.y);
    rect.right = std::max(rect.right, max.x);
    rect.bottom = std::max(rect.bottom, max.y);
}

}  // namespace kova
