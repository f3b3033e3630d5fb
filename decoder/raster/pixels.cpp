#include "raster/pixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace kova {
namespace {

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

// Four pixels of colour c in three bytes.
void SixBitPattern(int c, uint8_t pattern[3]) {
    pattern[0] = static_cast<uint8_t>((c << 2) | (c >> 4));
    pattern[1] = static_cast<uint8_t>(((c & 15) << 4) | (c >> 2));
    pattern[2] = static_cast<uint8_t>(((c & 3) << 6) | c);
}

// Eight pixels of a row starting at a multiple of 8 fill depth whole bytes, so a coverage byte (bit
// j for pixel j) maps to a bit mask over those bytes, read as a word in memory order.
static_assert(std::endian::native == std::endian::little, "pixel bytes are read as little-endian words");

constexpr std::array<uint64_t, 256> ChunkMasks(int depth) {
    std::array<uint64_t, 256> masks = {};
    for (int byte = 0; byte < 256; ++byte) {
        for (int j = 0; j < 8; ++j) {
            if (((byte >> j) & 1) == 0) continue;
            // Pixel j holds bits j × depth .. of the run, most significant first in each byte.
            for (int s = j * depth; s < (j + 1) * depth; ++s) masks[byte] |= uint64_t{1} << (s / 8 * 8 + 7 - s % 8);
        }
    }
    return masks;
}

constexpr std::array<uint64_t, 256> kChunkMasks1 = ChunkMasks(1);
constexpr std::array<uint64_t, 256> kChunkMasks2 = ChunkMasks(2);
constexpr std::array<uint64_t, 256> kChunkMasks6 = ChunkMasks(6);

// Replaces the bits of mask in the n bytes at b (n = 1, 2 or 4) by those of pattern.
template <typename Word>
inline void BlendBytes(uint8_t* b, uint64_t mask, uint64_t pattern) {
    Word v;
    std::memcpy(&v, b, sizeof v);
    v = static_cast<Word>((v & ~static_cast<Word>(mask)) | (static_cast<Word>(pattern) & static_cast<Word>(mask)));
    std::memcpy(b, &v, sizeof v);
}

// The same for the six bytes of eight 6-bit pixels, as four and two, each read and written in one
// access.
inline void BlendSixBytes(uint8_t* b, uint64_t mask, uint64_t pattern) {
    BlendBytes<uint32_t>(b, mask, pattern);
    BlendBytes<uint16_t>(b + 4, mask >> 32, pattern >> 32);
}

// Eight 6-bit pixels of each colour in six bytes, in memory order.
constexpr std::array<uint64_t, 64> SixBitChunkPatterns() {
    std::array<uint64_t, 64> patterns = {};
    for (int c = 0; c < 64; ++c) {
        for (int s = 0; s < 48; ++s) {
            // Bit s of the run, most significant first in each byte, is bit 5 - s % 6 of the colour.
            if ((c >> (5 - s % 6)) & 1) patterns[c] |= uint64_t{1} << (s / 8 * 8 + 7 - s % 8);
        }
    }
    return patterns;
}

constexpr std::array<uint64_t, 64> kSixBitChunks = SixBitChunkPatterns();

// Paints pixels first .. last (counted from the buffer's start) of a 6-bit buffer whose rows are
// whole groups of eight pixels: the groups at either end through their masks, the whole groups
// between them as pattern bytes, 24 at a time as three words where there are four or more. Every
// write is of 2, 4 or 8 bytes, a plain store in every build.
void PaintSixBitChunks(uint8_t* buffer, int64_t first, int64_t last, int c) {
    const uint64_t pattern = kSixBitChunks[c];
    const int64_t chunk = first / 8;
    const int64_t end = last / 8;
    uint8_t* b = buffer + 6 * chunk;
    const unsigned head = (0xFFu << (first % 8)) & 0xFF;
    const unsigned tail = 0xFFu >> (7 - last % 8);
    if (chunk == end) {
        BlendSixBytes(b, kChunkMasks6[head & tail], pattern);
        return;
    }
    BlendSixBytes(b, kChunkMasks6[head], pattern);
    b += 6;
    int64_t whole = end - chunk - 1;
    if (whole >= 4) {
        // Four groups are the six pattern bytes four times over.
        const uint64_t first_word = pattern | pattern << 48;
        const uint64_t second_word = pattern >> 16 | pattern << 32;
        const uint64_t third_word = pattern >> 32 | pattern << 16;
        for (; whole >= 4; whole -= 4, b += 24) {
            std::memcpy(b, &first_word, 8);
            std::memcpy(b + 8, &second_word, 8);
            std::memcpy(b + 16, &third_word, 8);
        }
    }
    const uint32_t low = static_cast<uint32_t>(pattern);
    const uint16_t high = static_cast<uint16_t>(pattern >> 32);
    for (; whole > 0; --whole, b += 6) {
        std::memcpy(b, &low, 4);
        std::memcpy(b + 4, &high, 2);
    }
    BlendSixBytes(b, kChunkMasks6[tail], pattern);
}

// Writes pattern (depth bytes in memory order) over the covered pixels of the rows, eight pixels a
// byte of bits; line is the first byte of the first row's pixel x, and rows lie line_bytes apart.
// With Track, widens box by the covered pixels, x counted from pixel x. Depth 0 stands for the
// depths that write nothing, whose box still grows.
template <int Depth, bool Track>
void PaintCoveredBits(uint8_t* line, int64_t line_bytes, int y, int rows, const uint64_t* bits, int pitch,
                      int words, uint64_t last_mask, uint64_t pattern, const std::array<uint64_t, 256>& masks,
                      CoveredBox& box) {
    // The box is kept in locals and chosen without branches: which words are covered follows
    // the drawing, not a pattern a branch could learn.
    int left = box.left, right = box.right, top = box.top, bottom = box.bottom;
    for (int r = 0; r < rows; ++r, line += line_bytes, bits += pitch) {
        for (int k = 0; k < words; ++k) {
            uint64_t m = bits[k];
            if (k == words - 1) m &= last_mask;
            if (m == 0) continue;
            if (Track) {
                const int l = 64 * k + __builtin_ctzll(m);
                const int h = 64 * k + 63 - __builtin_clzll(m);
                left = l < left ? l : left;
                right = h > right ? h : right;
                top = y + r < top ? y + r : top;
                bottom = y + r;
            }
            if (Depth == 0) continue;
            uint8_t* chunks = line + static_cast<std::ptrdiff_t>(8 * Depth) * k;
            do {
                const unsigned j = static_cast<unsigned>(__builtin_ctzll(m)) / 8;
                const uint64_t mask = masks[static_cast<unsigned>(m >> (8 * j)) & 0xFF];
                m &= ~(uint64_t{0xFF} << (8 * j));
                uint8_t* b = chunks + Depth * j;
                if (Depth == 1) {
                    BlendBytes<uint8_t>(b, mask, pattern);
                } else if (Depth == 2) {
                    BlendBytes<uint16_t>(b, mask, pattern);
                } else {
                    BlendSixBytes(b, mask, pattern);
                }
            } while (m != 0);
        }
    }
    box = {left, top, right, bottom};
}

template <int Depth>
void PaintCoveredDepth(uint8_t* line, int64_t line_bytes, int y, int rows, const uint64_t* bits, int pitch,
                       int words, uint64_t last_mask, uint64_t pattern, const std::array<uint64_t, 256>& masks,
                       CoveredBox* box) {
    if (box != nullptr) {
        PaintCoveredBits<Depth, true>(line, line_bytes, y, rows, bits, pitch, words, last_mask, pattern, masks, *box);
        return;
    }
    CoveredBox unused = {};
    PaintCoveredBits<Depth, false>(line, line_bytes, y, rows, bits, pitch, words, last_mask, pattern, masks, unused);
}

}  // namespace

void PaintCoveredRows(uint8_t* buffer, int stride, int y, int rows, int x, const uint64_t* bits, int pitch,
                      int words, uint64_t last_mask, int colour, int bits_per_pixel, CoveredBox* box) {
    if (rows <= 0 || words <= 0) return;
    const int c = colour & 63;
    // The byte of pixel x of row y, and the bytes of a row at one bit a pixel.
    const int64_t chunk = (x + static_cast<int64_t>(stride) * y) / 8;
    const int64_t row_bytes = stride / 8;
    // Found counting from pixel x, then moved to the row's start.
    CoveredBox found = {64 * words, y + rows, -1, -1};
    CoveredBox* track = box != nullptr ? &found : nullptr;
    switch (bits_per_pixel) {
    case 1:
        PaintCoveredDepth<1>(buffer + chunk, row_bytes, y, rows, bits, pitch, words, last_mask,
                             c == 63 ? 0x00 : 0xFF, kChunkMasks1, track);
        break;
    case 2:
        PaintCoveredDepth<2>(buffer + 2 * chunk, 2 * row_bytes, y, rows, bits, pitch, words, last_mask,
                             static_cast<uint64_t>(GreyLevel(c)) * 0x5555, kChunkMasks2, track);
        break;
    case 6:
        PaintCoveredDepth<6>(buffer + 6 * chunk, 6 * row_bytes, y, rows, bits, pitch, words, last_mask,
                             kSixBitChunks[c], kChunkMasks6, track);
        break;
    default:
        PaintCoveredDepth<0>(buffer, 0, y, rows, bits, pitch, words, last_mask, 0, kChunkMasks1, track);
        break;
    }
    if (box == nullptr || found.bottom < 0) return;
    if (found.left + x < box->left) box->left = found.left + x;
    if (found.right + x > box->right) box->right = found.right + x;
    if (found.top < box->top) box->top = found.top;
    if (found.bottom > box->bottom) box->bottom = found.bottom;
}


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
        // Rows of whole groups of eight pixels, as every surface has, go a group at a time.
        if (stride % 8 == 0) {
            PaintSixBitChunks(buffer, first, last, c);
            break;
        }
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
