#include "frames.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// An image of the rectangle's size with no pixels yet; 0 x 0 for an empty or inverted rectangle.
FrameImage SizedImage(const DirtyRect& rect) {
    FrameImage image;
    image.width = std::max(0, rect.right - rect.left + 1);
    image.height = std::max(0, rect.bottom - rect.top + 1);
    if (image.width == 0 || image.height == 0) image.width = image.height = 0;
    return image;
}

// An image of the rectangle's size all in the paper.
FrameImage PaperImage(const DirtyRect& rect, const FrameFormat& format) {
    FrameImage image = SizedImage(rect);
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, Paper(format));
    return image;
}

// A colour's three bytes in memory order, in the low 24 bits of a word.
uint32_t Packed(Rgb c) { return c.r | (uint32_t{c.g} << 8) | (uint32_t{c.b} << 16); }

// Writes four pixels of packed colours as one 8-byte and one 4-byte store: the conversion's
// stores are its cost, most of all in instrumented builds, where each one is checked.
void PutFour(Rgb* out, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    static_assert(sizeof(Rgb) == 3);
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t low = a | (uint64_t{b} << 24) | (uint64_t{c} << 48);
        const uint32_t high = (c >> 16) | (d << 8);
        std::memcpy(bytes, &low, 8);
        std::memcpy(bytes + 8, &high, 4);
    } else {
        const uint32_t all[4] = {a, b, c, d};
        for (int k = 0; k < 4; ++k) {
            bytes[3 * k] = static_cast<unsigned char>(all[k]);
            bytes[3 * k + 1] = static_cast<unsigned char>(all[k] >> 8);
            bytes[3 * k + 2] = static_cast<unsigned char>(all[k] >> 16);
        }
    }
}

// The rectangle's row of screen colours at row y of the surface, pixels x0 .. x1 (on the
// surface); out is pixel x0.
void ConvertRow(const uint8_t* buffer, const FrameFormat& format, const uint32_t* colours, int y,
                int x0, int x1, Rgb* out) {
    const auto one = [&](int x, uint32_t c) {
        out[x - x0] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                       static_cast<uint8_t>(c >> 16)};
    };
    int x = x0;
    switch (format.bits_per_pixel) {
    case 1: {
        // colours holds the paper and the ink.
        const uint8_t* row = buffer + static_cast<long>(y) * (format.stride / 8);
        for (; x <= x1 && x % 8 != 0; ++x) one(x, colours[(row[x / 8] >> (7 - x % 8)) & 1]);
        for (; x + 7 <= x1; x += 8) {
            const unsigned v = row[x / 8];
            PutFour(out + (x - x0), colours[v >> 7], colours[(v >> 6) & 1], colours[(v >> 5) & 1],
                    colours[(v >> 4) & 1]);
            PutFour(out + (x - x0 + 4), colours[(v >> 3) & 1], colours[(v >> 2) & 1],
                    colours[(v >> 1) & 1], colours[v & 1]);
        }
        for (; x <= x1; ++x) one(x, colours[(row[x / 8] >> (7 - x % 8)) & 1]);
        break;
    }
    case 2: {
        // colours holds the four greys.
        const uint8_t* row = buffer + static_cast<long>(y) * (format.stride / 4);
        for (; x <= x1 && x % 4 != 0; ++x) one(x, colours[(row[x / 4] >> (6 - 2 * (x % 4))) & 3]);
        for (; x + 3 <= x1; x += 4) {
            const unsigned v = row[x / 4];
            PutFour(out + (x - x0), colours[v >> 6], colours[(v >> 4) & 3], colours[(v >> 2) & 3],
                    colours[v & 3]);
        }
        for (; x <= x1; ++x) one(x, colours[(row[x / 4] >> (6 - 2 * (x % 4))) & 3]);
        break;
    }
    case 6: {
        // Rows start on a group of four pixels in three bytes, since stride is a multiple of 8.
        const uint8_t* row = buffer + static_cast<long>(y) * format.stride / 4 * 3;
        for (; x <= x1 && x % 4 != 0; ++x) one(x, colours[SixBitPixel(row, x)]);
        for (; x + 3 <= x1; x += 4) {
            const uint8_t* b = row + x / 4 * 3;
            const uint32_t v = (uint32_t{b[0]} << 16) | (uint32_t{b[1]} << 8) | b[2];
            PutFour(out + (x - x0), colours[(v >> 18) & 63], colours[(v >> 12) & 63],
                    colours[(v >> 6) & 63], colours[v & 63]);
        }
        for (; x <= x1; ++x) one(x, colours[SixBitPixel(row, x)]);
        break;
    }
    default:
        break;
    }
}

}  // namespace

// The image is built a row at a time in a row buffer and appended whole, so that every pixel is
// written once in the row and copied once into the image.
FrameImage ConvertFrame(const uint8_t* buffer, const DirtyRect& rect, const FrameFormat& format) {
    FrameImage image = SizedImage(rect);
    if (image.width == 0) return image;
    const auto width = static_cast<std::size_t>(image.width);
    const std::vector<Rgb> paper_row(width, Paper(format));
    image.pixels.reserve(width * image.height);

    // The rectangle's part on the surface is converted with a table of the depth's colours; the
    // rest keeps the paper.
    const int x0 = std::max<int>(rect.left, 0);
    const int x1 = std::min<int>(rect.right, format.stride - 1);
    uint32_t colours[64];
    if (format.bits_per_pixel == 1) {
        colours[0] = Packed(kWhite);
        colours[1] = Packed(ExpandColour(format.mono_ink));
    } else if (format.bits_per_pixel == 2) {
        for (int c = 0; c < 4; ++c) colours[c] = 0x010101u * static_cast<uint32_t>(85 * c);
    } else {
        for (int c = 0; c < 64; ++c) colours[c] = Packed(ExpandColour(c));
    }
    std::vector<Rgb> image_row = paper_row;
    for (int y = rect.top; y <= rect.bottom; ++y) {
        if (y < 0 || y >= format.height || x0 > x1) {
            image.pixels.insert(image.pixels.end(), paper_row.begin(), paper_row.end());
            continue;
        }
        ConvertRow(buffer, format, colours, y, x0, x1, image_row.data() + (x0 - rect.left));
        image.pixels.insert(image.pixels.end(), image_row.begin(), image_row.end());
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
