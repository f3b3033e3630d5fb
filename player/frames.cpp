#include "frames.h"

#include <algorithm>

namespace kova {
namespace {

constexpr Rgb kWhite{255, 255, 255};

// The 6-bit value of pixel p: pixels run on across byte boundaries, four in every three bytes.
int SixBitPixel(const uint8_t* buffer, long p) {
    const long bit = p * 6;
    const long byte = bit / 8;
    const int offset = static_cast<int>(bit % 8);  // 0, 6, 4 or 2
    if (offset <= 2) return (buffer[byte] >> (2 - offset)) & 63;
    // The pixel continues in the next byte, which therefore belongs to the buffer.
    const int pair = (buffer[byte] << 8) | buffer[byte + 1];
    return (pair >> (10 - offset)) & 63;
}

}  // namespace

Rgb ExpandColour(int colour) {
    const auto level = [](int v) { return static_cast<uint8_t>((v & 3) * 85); };
    return {level(colour >> 4), level(colour >> 2), level(colour)};
}

bool FixInvertedRect(DirtyRect& rect) {
    const int width = rect.right - rect.left + 1;
    const int height = rect.bottom - rect.top + 1;
    if (width >= 0 && height >= 0) return false;
    rect = DirtyRect{0, 0, 0, 0};
    return true;
}

FrameImage ConvertFrame(const uint8_t* buffer, const DirtyRect& rect, const FrameFormat& format) {
    FrameImage image;
    image.width = std::max(0, rect.right - rect.left + 1);
    image.height = std::max(0, rect.bottom - rect.top + 1);
    if (image.width == 0 || image.height == 0) {
        image.width = image.height = 0;
        return image;
    }

    const Rgb paper = format.bits_per_pixel == 6 ? ExpandColour(format.background) : kWhite;
    const Rgb ink = ExpandColour(format.mono_ink);
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, paper);

    for (int y = std::max<int>(rect.top, 0); y <= rect.bottom && y < format.height; ++y) {
        for (int x = std::max<int>(rect.left, 0); x <= rect.right && x < format.stride; ++x) {
            Rgb colour = paper;
            switch (format.bits_per_pixel) {
            case 1: {
                const uint8_t byte = buffer[y * (format.stride / 8) + x / 8];
                if ((byte >> (7 - x % 8)) & 1) colour = ink;
                break;
            }
            case 2: {
                const uint8_t byte = buffer[y * (format.stride / 4) + x / 4];
                const auto v = static_cast<uint8_t>(((byte >> (6 - 2 * (x % 4))) & 3) * 85);
                colour = {v, v, v};
                break;
            }
            case 6:
                colour = ExpandColour(SixBitPixel(buffer, static_cast<long>(y) * format.stride + x));
                break;
            default:
                break;
            }
            image.pixels[static_cast<std::size_t>(y - rect.top) * image.width + (x - rect.left)] =
                colour;
        }
    }
    return image;
}

}  // namespace kova
