#include "raster/pixels.h"

#include <algorithm>
#include <cstring>

namespace kova {
namespace {

// Two-bit brightness of a colour: black, dim, bright (some channel at full level), white.
int GreyLevel(int c) {
    if (c == 63) return 3;
    if (c == 0) return 0;
    const bool full = ((c >> 4) & 3) == 3 || ((c >> 2) & 3) == 3 || (c & 3) == 3;
    return full ? 2 : 1;
}

thread_local uint8_t straightforward_paths = 0;

// Writes the bits first .. last (inclusive, most significant first) of buffer with the same bits
// of the repeated byte pattern.
void WriteBitRun(uint8_t* buffer, int64_t first, int64_t last, uint8_t pattern) {
    uint8_t* b = buffer + first / 8;
    uint8_t* e = buffer + last / 8;
    const uint8_t head = static_cast<uint8_t>(0xFF >> (first % 8));
    const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - last % 8));
    if (b == e) {
        const uint8_t m = head & tail;
        *b = static_cast<uint8_t>((*b & ~m) | (pattern & m));
        return;
    }
    *b = static_cast<uint8_t>((*b & ~head) | (pattern & head));
    std::memset(b + 1, pattern, static_cast<size_t>(e - b - 1));
    *e = static_cast<uint8_t>((*e & ~tail) | (pattern & tail));
}

// Writes the 6-bit pixel at bit position pos (0, 2, 4 or 6) of byte b: four pixels in three
// bytes, so at positions 4 and 6 the value runs on into the next byte.
inline void PutSixBits(uint8_t* b, int pos, int c) {
    switch (pos) {
    case 0: b[0] = static_cast<uint8_t>((b[0] & 0x03) | (c << 2)); break;
    case 2: b[0] = static_cast<uint8_t>((b[0] & 0xC0) | c); break;
    case 4:
        b[0] = static_cast<uint8_t>((b[0] & 0xF0) | (c >> 2));
        b[1] = static_cast<uint8_t>((b[1] & 0x3F) | ((c & 3) << 6));
        break;
    default:
        b[0] = static_cast<uint8_t>((b[0] & 0xFC) | (c >> 4));
        b[1] = static_cast<uint8_t>((b[1] & 0x0F) | ((c & 15) << 4));
        break;
    }
}

// Four pixels of colour c in three bytes.
void SixBitPattern(int c, uint8_t pattern[3]) {
    pattern[0] = static_cast<uint8_t>((c << 2) | (c >> 4));
    pattern[1] = static_cast<uint8_t>(((c & 15) << 4) | (c >> 2));
    pattern[2] = static_cast<uint8_t>(((c & 3) << 6) | c);
}

}  // namespace

uint8_t& StraightforwardPaths() { return straightforward_paths; }

void PaintRow(uint8_t* buffer, int stride, int y, int x0, int x1, int colour, int bits_per_pixel) {
    if (x1 < x0) return;
    const int c = colour & 63;
    const int64_t first = x0 + static_cast<int64_t>(stride) * y;
    const int64_t last = x1 + static_cast<int64_t>(stride) * y;
    switch (bits_per_pixel) {
    case 1:
        WriteBitRun(buffer, first, last, c == 63 ? 0x00 : 0xFF);
        break;
    case 2:
        WriteBitRun(buffer, 2 * first, 2 * last + 1, static_cast<uint8_t>(GreyLevel(c) * 0x55));
        break;
    case 6: {
        uint8_t* b = buffer + 6 * first / 8;
        int pos = static_cast<int>(6 * first % 8);
        int64_t n = last - first + 1;
        // Single pixels up to a byte boundary, then whole groups of four in three bytes.
        for (; n > 0 && pos != 0; --n) {
            PutSixBits(b, pos, c);
            pos += 6;
            if (pos >= 8) {
                ++b;
                pos -= 8;
            }
        }
        if (n >= 4) {
            // Whole groups of four: 24 bytes at a time as three words, then byte by byte.
            uint8_t pattern[3];
            SixBitPattern(c, pattern);
            const int64_t whole = n / 4 * 3;
            int64_t i = 0;
            if (whole >= 24) {
                uint8_t period[24];
                for (int k = 0; k < 24; ++k) period[k] = pattern[k % 3];
                uint64_t words[3];
                std::memcpy(words, period, sizeof words);
                for (; i + 24 <= whole; i += 24) {
                    std::memcpy(b + i, &words[0], 8);
                    std::memcpy(b + i + 8, &words[1], 8);
                    std::memcpy(b + i + 16, &words[2], 8);
                }
            }
            for (; i < whole; i += 3) {
                b[i] = pattern[0];
                b[i + 1] = pattern[1];
                b[i + 2] = pattern[2];
            }
            b += whole;
            n %= 4;
        }
        for (; n > 0; --n) {
            PutSixBits(b, pos, c);
            pos += 6;
            if (pos >= 8) {
                ++b;
                pos -= 8;
            }
        }
        break;
    }
    default:
        break;
    }
}

void FillSixBitColour(uint8_t* buffer, uint32_t frame_size, int colour) {
    uint8_t pattern[3];
    SixBitPattern(colour, pattern);
    if (frame_size < 3) return;
    std::memcpy(buffer, pattern, 3);
    // Doubling copies of the whole groups written so far.
    uint32_t done = 3;
    const uint32_t whole = frame_size / 3 * 3;
    while (done < whole) {
        const uint32_t n = std::min(done, whole - done);
        std::memcpy(buffer + done, buffer, n);
        done += n;
    }
}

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
        PutSixBits(b, pos, c);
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
