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

namespace {

// The colour of unpainted paper: white at 1 and 2 bits, the background at 6.
Rgb Paper(const FrameFormat& format) {
    return format.bits_per_pixel == 6 ? ExpandColour(format.background) : kWhite;
}

// An image of the rectangle's size all in the paper; empty for an empty or inverted rectangle.
FrameImage PaperImage(const DirtyRect& rect, const FrameFormat& format) {
    FrameImage image;
    image.width = std::max(0, rect.right - rect.left + 1);
    image.height = std::max(0, rect.bottom - rect.top + 1);
    if (image.width == 0 || image.height == 0) {
        image.width = image.height = 0;
        return image;
    }
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, Paper(format));
    return image;
}

}  // namespace

FrameImage ConvertFrame(const uint8_t* buffer, const DirtyRect& rect, const FrameFormat& format) {
    FrameImage image = PaperImage(rect, format);
    if (image.pixels.empty()) return image;
    const Rgb ink = ExpandColour(format.mono_ink);

    // The rectangle's part on the surface, converted row by row with a table of the depth's
    // colours; the rest keeps the paper.
    const int x0 = std::max<int>(rect.left, 0);
    const int x1 = std::min<int>(rect.right, format.stride - 1);
    if (x0 > x1) return image;
    Rgb colours[64];
    for (int c = 0; c < 64; ++c) colours[c] = ExpandColour(c);
    const Rgb greys[4] = {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}};
    for (int y = std::max<int>(rect.top, 0); y <= rect.bottom && y < format.height; ++y) {
        Rgb* out = image.pixels.data() + static_cast<std::size_t>(y - rect.top) * image.width +
                   (x0 - rect.left);
        switch (format.bits_per_pixel) {
        case 1: {
            const uint8_t* row = buffer + static_cast<long>(y) * (format.stride / 8);
            for (int x = x0; x <= x1; ++x) {
                if ((row[x / 8] >> (7 - x % 8)) & 1) out[x - x0] = ink;
            }
            break;
        }
        case 2: {
            const uint8_t* row = buffer + static_cast<long>(y) * (format.stride / 4);
            for (int x = x0; x <= x1; ++x) out[x - x0] = greys[(row[x / 4] >> (6 - 2 * (x % 4))) & 3];
            break;
        }
        case 6: {
            // Rows start on a group of four pixels in three bytes, since stride is a multiple of 8.
            const uint8_t* row = buffer + static_cast<long>(y) * format.stride / 4 * 3;
            int x = x0;
            for (; x <= x1 && x % 4 != 0; ++x) out[x - x0] = colours[SixBitPixel(row, x)];
            for (; x + 3 <= x1; x += 4) {
                const uint8_t* b = row + x / 4 * 3;
                const uint32_t v = (uint32_t{b[0]} << 16) | (uint32_t{b[1]} << 8) | b[2];
                out[x - x0] = colours[(v >> 18) & 63];
                out[x - x0 + 1] = colours[(v >> 12) & 63];
                out[x - x0 + 2] = colours[(v >> 6) & 63];
                out[x - x0 + 3] = colours[v & 63];
            }
            for (; x <= x1; ++x) out[x - x0] = colours[SixBitPixel(row, x)];
            break;
        }
        default:
            break;
        }
    }
    return image;
}

FrameImage ConvertFrameByPixels(const uint8_t* buffer, const DirtyRect& rect, const FrameFormat& format) {
    FrameImage image = PaperImage(rect, format);
    if (image.pixels.empty()) return image;
    const Rgb paper = Paper(format);
    const Rgb ink = ExpandColour(format.mono_ink);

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
