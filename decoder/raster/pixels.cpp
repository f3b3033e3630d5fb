#include "raster/pixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace kova {
namespace {

// Writes the bits first .. last (inclusive, most significant first) of buffer with the same bits
// of the repeated byte pattern. Unsigned, as every run lies on the surface: the divisions are
// shifts.
void WriteBitRun(uint8_t* buffer, uint64_t first, uint64_t last, uint8_t pattern) {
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
    // Short middles, the common case, go a byte at a time rather than through a call.
    const size_t middle = static_cast<size_t>(e - b - 1);
    if (middle <= 8) {
        for (uint8_t* p = b + 1; p < e; ++p) *p = pattern;
    } else {
        std::memset(b + 1, pattern, middle);
    }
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

inline uint64_t Load64(const uint8_t* b) {
    uint64_t v;
    std::memcpy(&v, b, sizeof v);
    return v;
}

inline void Store64(uint8_t* b, uint64_t v) { std::memcpy(b, &v, sizeof v); }

// Replaces the bits of mask in the n bytes at b (n = 1, 2, 4 or 8) by those of pattern.
template <typename Word>
inline void BlendBytes(uint8_t* b, uint64_t mask, uint64_t pattern) {
    Word v;
    std::memcpy(&v, b, sizeof v);
    v = static_cast<Word>(v ^ ((v ^ static_cast<Word>(pattern)) & static_cast<Word>(mask)));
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

// The 24 bytes of four groups of eight 6-bit pixels as three words in memory order: the six
// pattern bytes four times over. Word 0 alone is also one group and the first two bytes of the
// next.
struct SixBitPeriod {
    uint64_t words[3];
};

inline SixBitPeriod MakeSixBitPeriod(uint64_t pattern) {
    return {{pattern | pattern << 48, pattern >> 16 | pattern << 32, pattern >> 32 | pattern << 16}};
}

// Paints pixels first .. last (counted from the buffer's start) of a 6-bit buffer whose rows are
// whole groups of eight pixels. A run within one group blends its six bytes. A longer one blends
// the last group from the bytes it held before, writes the first group's eight bytes (the two
// past it are the next group's, rewritten after), the whole groups between as pattern words (the
// last one's two spare bytes land in the last group, stored after them), then the last group.
// Every access is of 2, 4 or 8 bytes within the run's own row, a plain one in every build.
[[gnu::noinline]] void PaintSixBitChunks(uint8_t* buffer, uint64_t first, uint64_t last, int c) {
    const uint64_t pattern = kSixBitChunks[c];
    uint8_t* b = buffer + 6 * (first / 8);
    uint8_t* const e = buffer + 6 * (last / 8);
    const uint64_t head = kChunkMasks6[(0xFFu << (first % 8)) & 0xFF];
    const uint64_t tail = kChunkMasks6[0xFFu >> (7 - last % 8)];
    if (b == e) {
        BlendSixBytes(b, head & tail, pattern);
        return;
    }
    uint32_t tail_low;
    uint16_t tail_high;
    std::memcpy(&tail_low, e, 4);
    std::memcpy(&tail_high, e + 4, 2);
    tail_low = static_cast<uint32_t>(tail_low ^ ((tail_low ^ static_cast<uint32_t>(pattern)) & static_cast<uint32_t>(tail)));
    tail_high = static_cast<uint16_t>(tail_high ^ ((tail_high ^ static_cast<uint16_t>(pattern >> 32)) &
                                                   static_cast<uint16_t>(tail >> 32)));
    const uint64_t group = pattern | pattern << 48;
    const uint64_t v = Load64(b);
    Store64(b, v ^ ((v ^ group) & head));
    b += 6;
    if (e - b >= 24) {
        const SixBitPeriod period = MakeSixBitPeriod(pattern);
        do {
            Store64(b, period.words[0]);
            Store64(b + 8, period.words[1]);
            Store64(b + 16, period.words[2]);
            b += 24;
        } while (e - b >= 24);
    }
    for (; b < e; b += 6) Store64(b, group);
    std::memcpy(e, &tail_low, 4);
    std::memcpy(e + 4, &tail_high, 2);
}

// What covered pixels are painted with at one depth: the depth's bytes of eight pixels of the
// colour in memory order, and the masks of a coverage byte.
struct CoveredPattern {
    uint64_t pattern;
    const uint64_t* masks;
};

// Paints the covered pixels of one word of coverage m (not 0), bit j for pixel j, over the
// 8 × Depth bytes at chunks, eight pixels a byte of bits; at 6 bits a word of all ones as whole
// pattern words. A group of 6-bit pixels is blended as four bytes and two, not as a word of eight
// over the next group's first two: the next group's read would then wait on that wider write.
template <int Depth>
[[gnu::always_inline]] inline void PaintCoveredWord(uint8_t* chunks, uint64_t m, const CoveredPattern& p) {
    if constexpr (Depth == 6) {
        if (m == ~uint64_t{0}) {
            // Eight groups are the 24 bytes of four twice over.
            const SixBitPeriod period = MakeSixBitPeriod(p.pattern);
            for (int i = 0; i < 6; ++i) Store64(chunks + 8 * i, period.words[i % 3]);
            return;
        }
    }
    do {
        // The lowest byte with a set bit, its mask, and the bytes of its eight pixels.
        const unsigned j = static_cast<unsigned>(__builtin_ctzll(m)) / 8;
        const uint64_t mask = p.masks[static_cast<unsigned>(m >> (8 * j)) & 0xFF];
        m &= ~(uint64_t{0xFF} << (8 * j));
        uint8_t* b = chunks + Depth * j;
        if constexpr (Depth == 1) {
            BlendBytes<uint8_t>(b, mask, p.pattern);
        } else if constexpr (Depth == 2) {
            BlendBytes<uint16_t>(b, mask, p.pattern);
        } else {
            BlendSixBytes(b, mask, p.pattern);
        }
    } while (m != 0);
}

// Writes the pattern over the covered pixels of the rows, eight pixels a byte of bits; line is the
// first byte of the first row's pixel x, and rows lie line_bytes apart. Each row's first and
// last covered words are found first: the words between are painted, and with Track box grows by
// them (x counted from pixel x), once a row. Depth 0 stands for the depths that write nothing,
// whose box still grows.
template <int Depth, bool Track>
void PaintCoveredBits(uint8_t* line, int64_t line_bytes, int y, int rows,
                      const uint64_t* bits, int pitch, int words, uint64_t last_mask, const CoveredPattern& p,
                      CoveredBox& box) {
    int left = box.left, right = box.right, top = box.top, bottom = box.bottom;
    const int last = words - 1;
    constexpr std::ptrdiff_t word_bytes = 8 * Depth;
    for (int r = 0; r < rows; ++r, line += line_bytes, bits += pitch) {
        int k0 = 0;
        uint64_t m0 = bits[0];
        while (m0 == 0 && k0 < last) m0 = bits[++k0];
        int k1 = k0;
        uint64_t m1 = m0;
        if (k0 == last) {
            m0 &= last_mask;
            if (m0 == 0) continue;
            m1 = m0;
        } else {
            // A covered word before the last stops the search down from it.
            k1 = last;
            m1 = bits[last] & last_mask;
            while (m1 == 0) m1 = bits[--k1];
        }
        if (Track) {
            const int l = 64 * k0 + __builtin_ctzll(m0);
            const int h = 64 * k1 + 63 - __builtin_clzll(m1);
            left = l < left ? l : left;
            right = h > right ? h : right;
            top = y + r < top ? y + r : top;
            bottom = y + r;
        }
        if constexpr (Depth != 0) {
            // The last covered word apart, already cut by its mask.
            for (int k = k0; k < k1; ++k) {
                if (bits[k] != 0) PaintCoveredWord<Depth>(line + word_bytes * k, bits[k], p);
            }
            PaintCoveredWord<Depth>(line + word_bytes * k1, m1, p);
        }
    }
    box = {left, top, right, bottom};
}

template <int Depth>
void PaintCoveredDepth(uint8_t* line, int64_t line_bytes, int y, int rows,
                       const uint64_t* bits, int pitch, int words, uint64_t last_mask, const CoveredPattern& p,
                       CoveredBox* box) {
    if (box != nullptr) {
        PaintCoveredBits<Depth, true>(line, line_bytes, y, rows, bits, pitch, words, last_mask, p, *box);
        return;
    }
    CoveredBox unused = {0, 0, 0, -1};
    PaintCoveredBits<Depth, false>(line, line_bytes, y, rows, bits, pitch, words, last_mask, p, unused);
}

// PaintRow's pixels first .. last (counted from the buffer's start) in colour c at 1 and 2 bits,
// and at 6 bits in rows that are not whole groups of eight pixels.
[[gnu::noinline]] void PaintRowBits(uint8_t* buffer, uint64_t first, uint64_t last, int c, int bits_per_pixel) {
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
        int64_t n = static_cast<int64_t>(last - first + 1);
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

}  // namespace

void PaintCoveredRows(uint8_t* buffer, int stride, int y, int rows, int x, const uint64_t* bits, int pitch,
                      int words, uint64_t last_mask, int colour, int bits_per_pixel, CoveredBox* box) {
    if (rows <= 0 || words <= 0) return;
    const int c = colour & 63;
    // The byte of pixel x of row y, and the bytes of a row at one bit a pixel.
    // Unsigned, as the rows lie on the surface: the divisions are shifts.
    const uint64_t chunk = (static_cast<uint64_t>(x) + static_cast<uint64_t>(stride) * static_cast<uint64_t>(y)) / 8;
    const int64_t row_bytes = static_cast<unsigned>(stride) / 8;
    // Found counting from pixel x, then moved to the row's start.
    CoveredBox found = {64 * words, y + rows, -1, -1};
    CoveredBox* track = box != nullptr ? &found : nullptr;
    switch (bits_per_pixel) {
    case 1: {
        const uint64_t pattern = c == 63 ? 0x00 : 0xFF;
        const CoveredPattern p = {pattern, kChunkMasks1.data()};
        PaintCoveredDepth<1>(buffer + chunk, row_bytes, y, rows, bits, pitch, words, last_mask, p,
                             track);
        break;
    }
    case 2: {
        const uint64_t pattern = static_cast<uint64_t>(GreyLevel(c)) * 0x5555;
        const CoveredPattern p = {pattern, kChunkMasks2.data()};
        PaintCoveredDepth<2>(buffer + 2 * chunk, 2 * row_bytes, y, rows, bits, pitch, words,
                             last_mask, p, track);
        break;
    }
    case 6: {
        const uint64_t pattern = kSixBitChunks[c];
        const CoveredPattern p = {pattern, kChunkMasks6.data()};
        PaintCoveredDepth<6>(buffer + 6 * chunk, 6 * row_bytes, y, rows, bits, pitch, words,
                             last_mask, p, track);
        break;
    }
    default: {
        const CoveredPattern p = {0, kChunkMasks1.data()};
        PaintCoveredDepth<0>(buffer, 0, y, rows, bits, pitch, words, last_mask, p, track);
        break;
    }
    }
    if (box == nullptr || found.bottom < 0) return;
    if (found.left + x < box->left) box->left = found.left + x;
    if (found.right + x > box->right) box->right = found.right + x;
    if (found.top < box->top) box->top = found.top;
    if (found.bottom > box->bottom) box->bottom = found.bottom;
}

void PaintRow(uint8_t* buffer, int stride, int y, int x0, int x1, int colour, int bits_per_pixel) {
    if (x1 < x0) return;
    // Unsigned, as the run lies on the surface; 64-bit so that no surface size can overflow it.
    const uint64_t first = static_cast<uint64_t>(x0) + static_cast<uint64_t>(stride) * static_cast<uint64_t>(y);
    const uint64_t last = first + static_cast<uint64_t>(x1 - x0);
    // Rows of whole groups of eight 6-bit pixels, as every surface has, go a group at a time, in a
    // function of their own that saves few registers.
    if (bits_per_pixel == 6 && stride % 8 == 0) {
        PaintSixBitChunks(buffer, first, last, colour & 63);
    } else {
        PaintRowBits(buffer, first, last, colour & 63, bits_per_pixel);
    }
}

void FillSixBitColour(uint8_t* buffer, uint32_t frame_size, int colour) {
    uint8_t pattern[3];
    SixBitPattern(colour, pattern);
    if (frame_size < 3) return;
    const uint32_t whole = frame_size / 3 * 3;
    // Black, white and the two greys of equal levels repeat a single byte.
    if (pattern[0] == pattern[1] && pattern[1] == pattern[2]) {
        std::memset(buffer, pattern[0], whole);
        return;
    }
    std::memcpy(buffer, pattern, 3);
    // Doubling copies of the whole groups written so far.
    uint32_t done = 3;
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
