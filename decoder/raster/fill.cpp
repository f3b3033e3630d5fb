#include "raster/fill.h"

#include <algorithm>
#include <cstring>

#include "raster/pixels.h"
#include "raster/work_budget.h"

namespace kova {
namespace {

bool MaskBit(const uint8_t* mask, int stride, int x, int y) {
    const int64_t o = x + static_cast<int64_t>(stride) * y;
    return (mask[o / 8] & (0x80 >> (o % 8))) != 0;
}

void SetMaskBit(uint8_t* mask, int stride, int x, int y) {
    const int64_t o = x + static_cast<int64_t>(stride) * y;
    mask[o / 8] = static_cast<uint8_t>(mask[o / 8] | (0x80 >> (o % 8)));
}

// Paints like PaintMask from a mask of mask_stride × mask_height bits whose pixel (x, y) stands
// for the surface pixel (x, y) before the shift (dx, dy).
void PaintMaskAt(const RenderContext& context, int colour, const uint8_t* mask, int mask_stride,
                 int mask_height, uint8_t* destination, int dx, int dy, int paint_set) {
    for (int y = 0; y < mask_height; ++y) {
        for (int x = 0; x < mask_stride; ++x) {
            if (MaskBit(mask, mask_stride, x, y) != (paint_set != 0)) continue;
            const int qx = x + dx;
            const int qy = y + dy;
            // Shifted pixels beyond the last column stay off: they do not run on into the next row.
            if (qx < 0 || qx >= context.stride || qy < 0 || qy >= context.height) continue;
            PlotPixel(destination, context.stride, {static_cast<int16_t>(qx), static_cast<int16_t>(qy)},
                      colour, context.bits_per_pixel);
        }
    }
}

// Boxes are flooded and painted in word masks: one row after another, each of `words` 64-bit
// words, column k of a row in bit 63 - k % 64 of word k / 64. Bits beyond the box's width are set,
// so that a flood stops there as at the box's edge. The scans below run for every row of every
// flood and paint; they are forced inline and use unsigned arithmetic so that instrumented builds
// do not call and check them bit by bit.
struct BoxMask {
    int width, height, words;
    uint64_t* bits;
};

constexpr uint64_t kAllBits = ~uint64_t{0};
constexpr uint64_t kTopBit = uint64_t{1} << 63;

// The box mask's bits, its flood's seeds, the side runs and a mask's row union live in the state's
// surface buffers, which are sized for the whole surface: every box lies within it.

// True when the 8 bytes at p are all zero.
[[gnu::always_inline]] inline bool LoadWordIsZero(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v == 0;
}

// The box mask of width × height pixels (both at least 1), its bits left as they were; a box the
// buffers cannot hold (never one within the surface they were sized for) has no rows.
BoxMask BoxMaskOf(const RenderContext& context, int width, int height) {
    const SurfaceBuffers& buffers = context.state->buffers;
    BoxMask m = {width, height, (width + 63) / 64, buffers.box_words};
    const size_t n = static_cast<size_t>(m.words) * static_cast<size_t>(height);
    if (n > buffers.box_capacity) m.height = 0;
    return m;
}

// The bits of the box mask m beyond its width in a row's last word.
uint64_t BoxWall(const BoxMask& m) { return m.width % 64 == 0 ? 0 : kAllBits >> (m.width % 64); }

// The box mask cleared, its bits beyond the width set.
BoxMask ClearBoxMask(const RenderContext& context, int width, int height) {
    const BoxMask m = BoxMaskOf(context, width, height);
    const size_t n = static_cast<size_t>(m.words) * static_cast<size_t>(m.height);
    std::memset(m.bits, 0, n * sizeof(uint64_t));
    const uint64_t wall = BoxWall(m);
    for (size_t i = static_cast<size_t>(m.words) - 1; wall != 0 && i < n; i += static_cast<size_t>(m.words)) {
        m.bits[i] = wall;
    }
    return m;
}

[[gnu::always_inline]] inline uint64_t* BoxRow(const BoxMask& m, int y) {
    return m.bits + static_cast<size_t>(m.words) * static_cast<unsigned>(y);
}

// Sets the bit of every point on the surface in the mask of `words` words a row whose pixel
// (0, 0) is the surface pixel (gx, gy): column x in bit 63 - x % 64. Consecutive points that
// share a word are gathered before it is written.
void MarkPoints(const RenderContext& context, const Point* points, int count, uint64_t* bits,
                int words, int gx, int gy) {
    const auto stride = static_cast<unsigned>(std::max<int32_t>(context.stride, 0));
    const auto height = static_cast<unsigned>(std::max<int32_t>(context.height, 0));
    size_t at = 0;
    uint64_t gathered = 0;
    for (int i = 0; i < count; ++i) {
        const int px = points[i].x, py = points[i].y;
        if (static_cast<unsigned>(px) >= stride || static_cast<unsigned>(py) >= height) continue;
        const auto x = static_cast<unsigned>(px - gx);
        const auto y = static_cast<unsigned>(py - gy);
        const size_t word = static_cast<size_t>(words) * y + x / 64;
        if (word != at) {
            bits[at] |= gathered;
            at = word;
            gathered = 0;
        }
        gathered |= kTopBit >> (x % 64);
    }
    bits[at] |= gathered;
}

// The first column from x on (x >= 0) whose bit of row, flipped by flip, is set, or 64 × words.
[[gnu::always_inline]] inline int NextSet(const uint64_t* row, int words, int x, uint64_t flip) {
    unsigned w = static_cast<unsigned>(x) / 64;
    const auto n = static_cast<unsigned>(words);
    if (w >= n) return 64 * words;
    uint64_t t = (row[w] ^ flip) & (kAllBits >> (static_cast<unsigned>(x) % 64));
    while (t == 0) {
        if (++w == n) return 64 * words;
        t = row[w] ^ flip;
    }
    return static_cast<int>(64 * w + static_cast<unsigned>(__builtin_clzll(t)));
}

// The last column of 0 .. x whose bit of row is set, or -1.
[[gnu::always_inline]] inline int PrevSet(const uint64_t* row, int x) {
    if (x < 0) return -1;
    unsigned w = static_cast<unsigned>(x) / 64;
    uint64_t t = row[w] & (kAllBits << (63 - static_cast<unsigned>(x) % 64));
    while (t == 0) {
        if (w == 0) return -1;
        t = row[--w];
    }
    return static_cast<int>(64 * w + 63 - static_cast<unsigned>(__builtin_ctzll(t)));
}

// Sets columns a .. b (0 <= a <= b) of row.
[[gnu::always_inline]] inline void SetColumns(uint64_t* row, int a, int b) {
    const unsigned wa = static_cast<unsigned>(a) / 64;
    const unsigned wb = static_cast<unsigned>(b) / 64;
    const uint64_t head = kAllBits >> (static_cast<unsigned>(a) % 64);
    const uint64_t tail = kAllBits << (63 - static_cast<unsigned>(b) % 64);
    if (wa == wb) {
        row[wa] |= head & tail;
        return;
    }
    row[wa] |= head;
    for (unsigned w = wa + 1; w < wb; ++w) row[w] = kAllBits;
    row[wb] |= tail;
}

// A seed as the 16-bit point (x, y), packed into one word so that it is stored and loaded whole.
[[gnu::always_inline]] inline uint32_t PackSeed(int x, int y) {
    return (static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) & 0xFFFF) << 16;
}

// A flood's seed stack, held in locals while the flood runs (instrumented builds reload and
// check whatever may have changed); its storage is the state's seed buffer.
struct SeedRun {
    uint32_t* seeds;
    size_t count, capacity;
    const BoxMask* mask;  // the mask being flooded
    size_t kept;          // the first seeds given, which may lie on set bits: never compacted
};

// Which flood seeds matter: a flood sets exactly the clear pixels joined to its first seeds (a
// first seed spreads even from a set pixel), in whatever order the seeds are taken. Every later
// seed was clear when it was pushed; one that has been set since was set by a run whose rows
// above and below were scanned for seeds then, so leaving it out changes nothing, and of two
// equal seeds one is enough. So a full stack keeps the first seeds and, of the others, one of
// each clear pixel in the box; those are fewer than the box's pixels, for which the buffer has
// room, so no seed that matters is ever lost.
[[gnu::noinline]] void CompactSeeds(SeedRun& s) {
    const BoxMask& m = *s.mask;
    size_t n = s.kept;
    for (size_t i = s.kept; i < s.count; ++i) {
        const uint32_t seed = s.seeds[i];
        const int x = static_cast<int16_t>(seed & 0xFFFF);
        const int y = static_cast<int16_t>(seed >> 16);
        if (x < 0 || x >= m.width || y < 0 || y >= m.height) continue;
        const uint64_t word = m.bits[static_cast<size_t>(m.words) * static_cast<unsigned>(y) + static_cast<unsigned>(x) / 64];
        if ((word & (kTopBit >> (static_cast<unsigned>(x) % 64))) == 0) s.seeds[n++] = seed;
    }
    std::sort(s.seeds + s.kept, s.seeds + n);
    s.count = static_cast<size_t>(std::unique(s.seeds + s.kept, s.seeds + n) - s.seeds);
}

[[gnu::always_inline]] inline void PushBoxSeed(SeedRun& s, uint32_t seed) {
    if (s.count == s.capacity) CompactSeeds(s);
    if (s.count < s.capacity) s.seeds[s.count++] = seed;
}

// A seed stack over the mask m holding the given seeds, the last on top.
SeedRun StartSeeds(const RenderContext& context, const BoxMask& m, const Point* seeds, int count) {
    const SurfaceBuffers& buffers = context.state->buffers;
    SeedRun s = {buffers.seeds, 0, buffers.seed_capacity, &m, 0};
    for (int i = 0; i < count; ++i) PushBoxSeed(s, PackSeed(seeds[i].x, seeds[i].y));
    s.kept = s.count;
    return s;
}

// ScanSeedRow on a box row: pushes, from left to right, the rightmost pixel of every run of clear
// pixels of row y that meets a .. b (0 <= a <= b < width), a word at a time. A pixel ends such a
// run when it is clear and in range and the pixel right of it is not.
[[gnu::always_inline]] inline void ScanBoxSeeds(const uint64_t* row, int a, int b, int y, SeedRun& s) {
    const unsigned wa = static_cast<unsigned>(a) / 64;
    const unsigned wb = static_cast<unsigned>(b) / 64;
    uint64_t clear = ~row[wa] & (kAllBits >> (static_cast<unsigned>(a) % 64));
    for (unsigned w = wa;; ++w) {
        uint64_t next = 0;  // the clear pixels of the next word, whose first pixel follows this word's last
        if (w == wb) clear &= kAllBits << (63 - static_cast<unsigned>(b) % 64);
        else next = ~row[w + 1];
        uint64_t ends = clear & ~((clear << 1) | (next >> 63));
        while (ends != 0) {
            const auto k = static_cast<unsigned>(__builtin_clzll(ends));
            ends ^= kTopBit >> k;
            PushBoxSeed(s, PackSeed(static_cast<int>(64 * w + k), y));
        }
        if (w == wb) return;
        clear = next;
    }
}

// Pops seeds until none is left: each seed's row is set from it to the first set bits on either
// side, and the runs of clear pixels above and below that span are pushed, as FloodFillMask does.
void RunBoxFlood(const BoxMask& m, SeedRun& s) {
    const int width = m.width, height = m.height, words = m.words;
    uint64_t* const bits = m.bits;
    while (s.count > 0) {
        const uint32_t seed = s.seeds[--s.count];
        if (s.kept > s.count) s.kept = s.count;
        const int x = static_cast<int16_t>(seed & 0xFFFF);
        const int y = static_cast<int16_t>(seed >> 16);
        if (x < 0 || x >= width || y < 0 || y >= height) continue;
        uint64_t* row = bits + static_cast<size_t>(words) * static_cast<unsigned>(y);
        // The seed itself is set whatever it held; the runs beside it up to the first set bits.
        const int r = NextSet(row, words, x + 1, 0);
        const int l = PrevSet(row, x - 1);
        SetColumns(row, l + 1, r - 1);
        if (y - 1 >= 0) ScanBoxSeeds(row - words, l + 1, r - 1, y - 1, s);
        if (y + 1 < height) ScanBoxSeeds(row + words, l + 1, r - 1, y + 1, s);
    }
}

// FloodFillMask on a box mask by runs, step for step: the same seeds are pushed and popped in the
// same order (as 16-bit points, so that the same seeds fall off the box), so the same bits end up
// set.
void FloodBox(const RenderContext& context, const BoxMask& m, const Point* first_seeds, int first_count) {
    SeedRun s = StartSeeds(context, m, first_seeds, first_count);
    RunBoxFlood(m, s);
}

// Whether row, of `words` words, holds a clear pixel in columns a .. b (0 <= a <= b < 64 × words).
[[gnu::always_inline]] inline bool AnyClear(const uint64_t* row, int words, int a, int b) {
    const uint64_t head = kAllBits >> (static_cast<unsigned>(a) % 64);
    const uint64_t tail = kAllBits << (63 - static_cast<unsigned>(b) % 64);
    if (words == 1) return (~row[0] & head & tail) != 0;
    const unsigned wa = static_cast<unsigned>(a) / 64;
    const unsigned wb = static_cast<unsigned>(b) / 64;
    if (wa == wb) return (~row[wa] & head & tail) != 0;
    if ((~row[wa] & head) != 0) return true;
    for (unsigned w = wa + 1; w < wb; ++w) {
        if (~row[w] != 0) return true;
    }
    return (~row[wb] & tail) != 0;
}

// Row y's side runs are the columns 0 .. a - 1 (with left) and b + 1 .. width - 1 (with right),
// with a = ends[2y] and b = ends[2y + 1]: its clear pixels outside them lie in a .. b.

// Whether some clear pixel of row y's a .. b (of a box mask of `words` words a row and at least
// two rows) lies above or below a side run of a row next to it, so that the flood spreads beyond
// the side runs there. Those next to a left side run are a .. the larger of the neighbours' a,
// less one; those next to a right side run, the smaller of their b, plus one .. b.
// The ends of the rows above and below are given; a row on the box's edge gives its one
// neighbour's twice.
[[gnu::always_inline]] inline bool RowBesideSideRuns(const BoxMask& m, int words, bool left, bool right,
                                                     const int32_t* ends, int y, const int32_t* above,
                                                     const int32_t* below) {
    const int a = ends[2 * y], b = ends[2 * y + 1];
    if (a > b) return false;
    const uint64_t* row = m.bits + static_cast<size_t>(words) * static_cast<unsigned>(y);
    const int hi = std::min<int32_t>(b, std::max<int32_t>(above[0], below[0]) - 1);
    if (left && a <= hi && AnyClear(row, words, a, hi)) return true;
    const int lo = std::max<int32_t>(a, std::min<int32_t>(above[1], below[1]) + 1);
    return right && lo <= b && AnyClear(row, words, lo, b);
}

// Finds every row's side runs, the mask unchanged, and returns the first row beside whose side
// runs the flood spreads further, or -1 when none does. Words, when not 0, is m.words, so that the
// scans of the commonest widths are unrolled.
template <int Words>
int FindSideRunsOf(const BoxMask& m, bool left, bool right, int32_t* ends) {
    const int width = m.width, height = m.height, words = Words != 0 ? Words : m.words;
    const uint64_t* const bits = m.bits;
    for (int y = 0; y < height; ++y) {
        const uint64_t* row = bits + static_cast<size_t>(words) * static_cast<unsigned>(y);
        ends[2 * y] = left ? NextSet(row, words, 0, 0) : 0;
        ends[2 * y + 1] = right ? PrevSet(row, width - 1) : width - 1;
    }
    if (height < 2) return -1;
    if (RowBesideSideRuns(m, words, left, right, ends, 0, ends + 2, ends + 2)) return 0;
    for (int y = 1; y + 1 < height; ++y) {
        if (RowBesideSideRuns(m, words, left, right, ends, y, ends + 2 * y - 2, ends + 2 * y + 2)) return y;
    }
    const int last = height - 1;
    const int32_t* before = ends + 2 * last - 2;
    return RowBesideSideRuns(m, words, left, right, ends, last, before, before) ? last : -1;
}

// Sets the side runs in the box mask m, then pushes, from row first on, the rightmost pixel of
// every run of clear pixels above or below a side run, as the rows above and below it, left side
// then right, give them; rows whose side runs have no clear pixel beside them push none.
template <int Words>
void SeedBesideSideRunsOf(const BoxMask& m, bool left, bool right, const int32_t* ends, int first,
                          SeedRun& s) {
    const int width = m.width, height = m.height, words = Words != 0 ? Words : m.words;
    uint64_t* const bits = m.bits;
    for (int y = 0; y < height; ++y) {
        uint64_t* row = bits + static_cast<size_t>(words) * static_cast<unsigned>(y);
        const int a = ends[2 * y], b = ends[2 * y + 1];
        if (a > 0) SetColumns(row, 0, std::min(a, width) - 1);
        if (b < width - 1) SetColumns(row, std::max(b, -1) + 1, width - 1);
    }
    for (int y = first; y < height; ++y) {
        const int32_t* above = ends + 2 * (y > 0 ? y - 1 : y + 1);
        const int32_t* below = ends + 2 * (y + 1 < height ? y + 1 : y - 1);
        if (!RowBesideSideRuns(m, words, left, right, ends, y, above, below)) continue;
        const int a = ends[2 * y], b = ends[2 * y + 1];
        const uint64_t* row = bits + static_cast<size_t>(words) * static_cast<unsigned>(y);
        for (int n = y - 1; n <= y + 1; n += 2) {
            if (n < 0 || n >= height) continue;
            const int hi = std::min<int32_t>(b, ends[2 * n] - 1);
            if (left && a <= hi && AnyClear(row, words, a, hi)) ScanBoxSeeds(row, a, hi, y, s);
            const int lo = std::max<int32_t>(a, ends[2 * n + 1] + 1);
            if (right && lo <= b && AnyClear(row, words, lo, b)) ScanBoxSeeds(row, lo, b, y, s);
        }
    }
}

int FindSideRuns(const BoxMask& m, bool left, bool right, int32_t* ends) {
    switch (m.words) {
    case 1: return FindSideRunsOf<1>(m, left, right, ends);
    case 2: return FindSideRunsOf<2>(m, left, right, ends);
    case 3: return FindSideRunsOf<3>(m, left, right, ends);
    case 4: return FindSideRunsOf<4>(m, left, right, ends);
    case 5: return FindSideRunsOf<5>(m, left, right, ends);
    default: return FindSideRunsOf<0>(m, left, right, ends);
    }
}

void SeedBesideSideRuns(const BoxMask& m, bool left, bool right, const int32_t* ends, int first, SeedRun& s) {
    switch (m.words) {
    case 1: SeedBesideSideRunsOf<1>(m, left, right, ends, first, s); break;
    case 2: SeedBesideSideRunsOf<2>(m, left, right, ends, first, s); break;
    case 3: SeedBesideSideRunsOf<3>(m, left, right, ends, first, s); break;
    case 4: SeedBesideSideRunsOf<4>(m, left, right, ends, first, s); break;
    case 5: SeedBesideSideRunsOf<5>(m, left, right, ends, first, s); break;
    default: SeedBesideSideRunsOf<0>(m, left, right, ends, first, s); break;
    }
}

// Sets the side runs that ends gives in the box mask m.
void MarkSideRuns(const BoxMask& m, const int32_t* ends) {
    for (int y = 0; y < m.height; ++y) {
        uint64_t* row = BoxRow(m, y);
        const int a = ends[2 * y], b = ends[2 * y + 1];
        if (a > 0) SetColumns(row, 0, std::min(a, m.width) - 1);
        if (b < m.width - 1) SetColumns(row, std::max(b, -1) + 1, m.width - 1);
    }
}

// The flood of a grown box whose left side (left) or right side (right), or both, is a clear
// column of the ring, from those sides and the given seeds, which lie in the same connected
// region. Every pixel a row joins to a flooded side without crossing a set bit is flooded: the
// side runs. When no clear pixel outside them lies next to one (a convex outline), they are the
// whole flood, and the mask is left as it is: the unflooded pixels of row y are then its clear
// pixels in ends[2y] .. ends[2y + 1]. Otherwise the side runs are set, row by row, and the flood
// starts from the seeds and from every clear pixel above or below those runs: the runs are
// closed along their rows, and every clear pixel next to them is a seed, so the flood reaches
// exactly the region the seed flood reaches and the same bits end up set. Boxes too large for
// 16-bit seeds (whose seeds may fall off the box) and boxes without such a side take the seed
// flood alone. Returns the side runs, or null when the set bits of the mask are the flood.
const int32_t* FloodBoxFromSides(const RenderContext& context, const BoxMask& m, bool left, bool right,
                                 const Point* first_seeds, int first_count) {
    const int width = m.width, height = m.height;
    const SurfaceBuffers& buffers = context.state->buffers;
    if ((!left && !right) || width > 32767 || height > 32767 ||
        buffers.side_capacity < 2 * static_cast<size_t>(height)) {
        FloodBox(context, m, first_seeds, first_count);
        return nullptr;
    }
    int32_t* const ends = buffers.side_runs;
    const int first = FindSideRuns(m, left, right, ends);
    if (first < 0) return ends;
    SeedRun s = StartSeeds(context, m, first_seeds, first_count);
    SeedBesideSideRuns(m, left, right, ends, first, s);
    RunBoxFlood(m, s);
    return ends;
}

// Where a box's painted runs go: the surface buffer and its format, the colour, and the shift
// from box pixel (x, y) to surface pixel (x + ox, y + oy).
struct RunTarget {
    uint8_t* pixels;
    int stride, height, bits_per_pixel, colour;
    int ox, oy;
};

RunTarget MakeRunTarget(const RenderContext& context, uint8_t* pixels, int colour, int ox, int oy) {
    return {pixels, context.stride, context.height, context.bits_per_pixel, colour, ox, oy};
}

// Paints box columns x .. end - 1 of surface row qy (on the surface), shifted by ox; shifted
// pixels beyond the last column stay off: they do not run on into the next row.
[[gnu::always_inline]] inline void PaintShiftedRun(const RunTarget& t, int qy, int x, int end) {
    const int a = x + t.ox, b = end - 1 + t.ox;
    const int q0 = a > 0 ? a : 0;
    const int q1 = b < t.stride - 1 ? b : t.stride - 1;
    if (q0 > q1) return;
    PaintRow(t.pixels, t.stride, qy, q0, q1, t.colour, t.bits_per_pixel);
}

// Paints, shifted, every run of set bits of a box row flipped by flip (a row of `words` words)
// as box row y; shifted pixels off the surface are not painted.
[[gnu::always_inline]] inline void PaintBoxRow(const RunTarget& t, const uint64_t* row, int words,
                                               uint64_t flip, int y) {
    const int qy = y + t.oy;
    if (qy < 0 || qy >= t.height) return;
    const int end_of_row = 64 * words;
    int x = NextSet(row, words, 0, flip);
    while (x < end_of_row) {
        const int end = NextSet(row, words, x, ~flip);
        PaintShiftedRun(t, qy, x, end);
        x = NextSet(row, words, end, flip);
    }
}

// Paints, shifted, every run of clear pixels of a box row (a row of `words` words) within columns
// a .. b (0 <= a, b < 64 × words) as box row y; shifted pixels off the surface are not painted.
[[gnu::always_inline]] inline void PaintClearBetween(const RunTarget& t, const uint64_t* row, int words,
                                                     int a, int b, int y) {
    const int qy = y + t.oy;
    if (qy < 0 || qy >= t.height || a > b) return;
    int x = NextSet(row, words, a, kAllBits);
    while (x <= b) {
        const int end = NextSet(row, words, x, 0);
        PaintShiftedRun(t, qy, x, end <= b ? end : b + 1);
        if (end > b) return;
        x = NextSet(row, words, end, kAllBits);
    }
}

// PaintClearBetween on every row of the box mask m within its ends; Words, when not 0, is
// m.words.
template <int Words>
void PaintClearRows(const RunTarget& target, const BoxMask& m, const int32_t* ends) {
    const int words = Words != 0 ? Words : m.words;
    for (int y = 0; y < m.height; ++y) {
        PaintClearBetween(target, m.bits + static_cast<size_t>(words) * static_cast<unsigned>(y), words,
                          ends[2 * y], ends[2 * y + 1], y);
    }
}

// Fills the outline within the box mask m (cleared, of the grown box whose pixel (0, 0) is the
// surface pixel (gx, gy)) from the given seeds and from its left and right sides where they are
// flooded ring columns, and paints the pixels left unflooded shifted by (dx, dy). The bits beyond
// the box's width are set, so they are not painted.
void FillBoxMask(RenderContext& context, const ElementStyle& style, const Point* points, int count,
                 int dx, int dy, const BoxMask& m, int gx, int gy, const Point* seeds, int seed_count,
                 bool left, bool right) {
    MarkPoints(context, points, count, m.bits, m.words, gx, gy);
    const int32_t* ends = FloodBoxFromSides(context, m, left, right, seeds, seed_count);
    const RunTarget target = MakeRunTarget(context, CurrentSlot(context).pixels,
                                           style.fill_colour, dx + gx, dy + gy);
    if (!ends) {
        for (int y = 0; y < m.height; ++y) PaintBoxRow(target, BoxRow(m, y), m.words, kAllBits, y);
        return;
    }
    switch (m.words) {
    case 1: PaintClearRows<1>(target, m, ends); break;
    case 2: PaintClearRows<2>(target, m, ends); break;
    case 3: PaintClearRows<3>(target, m, ends); break;
    case 4: PaintClearRows<4>(target, m, ends); break;
    case 5: PaintClearRows<5>(target, m, ends); break;
    default: PaintClearRows<0>(target, m, ends); break;
    }
}

// FillSmallBox holds kSmallBoxRows rows of a grown box, one 64-bit word each, in the state
// (instrumented builds poison and clear a stack array at every call): the box's pixels that are
// clear, and a last row for the points off the surface; and those that are flooded, with an
// empty row above and below.

// Four points as 16-bit lanes, x and y by turns, read by one load that instrumented builds check
// once; the same lanes unsigned; and each point's pair of lanes as one 32-bit lane.
typedef int16_t PointLanes __attribute__((vector_size(16)));
typedef uint16_t UnsignedPointLanes __attribute__((vector_size(16)));
typedef int32_t PointPairLanes __attribute__((vector_size(16)));

// Marks the four points at p in the small box's rows, one word each, without a branch: a point
// (x, y) of the outline's box, which holds exactly its points on the surface, sets bit
// x - x0 + 1 of rows[y - y0 + 1], with (x0, y0) in the lanes of base and (x1 - x0, y1 - y0) in
// those of span; a point off the surface sets bit 0 of rows[kSmallBoxRows], which nothing reads.
// The bits and rows are found lane by lane, in one step for all four points.
[[gnu::always_inline]] inline void MarkFourPoints(uint64_t* rows, const Point* p,
                                                  UnsignedPointLanes base, UnsignedPointLanes span) {
    UnsignedPointLanes v;
    std::memcpy(&v, p, sizeof v);
    const UnsignedPointLanes u = v - base;
    const auto on = reinterpret_cast<UnsignedPointLanes>(reinterpret_cast<PointPairLanes>(u <= span) == -1);
    const UnsignedPointLanes off = {0, kSmallBoxRows, 0, kSmallBoxRows, 0, kSmallBoxRows, 0, kSmallBoxRows};
    const UnsignedPointLanes at = ((u + 1) & on) | (off & ~on);  // bit and row of each point
    for (int k = 0; k < 4; ++k) rows[at[2 * k + 1]] |= uint64_t{1} << at[2 * k];
}

// Fills a grown box of at most 64 x 64 pixels, one word a row (bit x is box column x): the
// clear pixels 4-connected to the clear ring are flooded, from each row's runs that join the
// ring's sides, by sweeps that spread the flood along each row's clear runs and into the rows
// above and below, until a sweep adds nothing (for a convex outline, the first). That is the
// connected region the seed flood marks, so the same pixels stay clear and are painted, one row
// run at a time.
void FillSmallBox(RenderContext& context, const ElementStyle& style, const Point* points, int count,
                  int dx, int dy, const OutlineBox& b) {
    const int width = b.x1 - b.x0 + 3;
    const int rows = b.y1 - b.y0 + 3;
    const uint64_t all = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
    // Row y is clear[y] and flooded[y + 1]: flooded has an empty row above and below the box, so
    // that every row has two neighbours.
    uint64_t* const clear = context.state->small_box_clear;
    uint64_t* const flooded = context.state->small_box_flooded;
    for (int y = 0; y < rows; ++y) clear[y] = 0;
    clear[kSmallBoxRows] = 0;
    flooded[0] = 0;
    flooded[rows + 1] = 0;
    // Four points at a time; a last group that would run past the end is the last four points,
    // some of them marked twice, and fewer than four (at least one, which the box holds) are
    // padded with the first.
    const auto x0 = static_cast<uint16_t>(b.x0), y0 = static_cast<uint16_t>(b.y0);
    const auto sx = static_cast<uint16_t>(b.x1 - b.x0), sy = static_cast<uint16_t>(b.y1 - b.y0);
    const UnsignedPointLanes base = {x0, y0, x0, y0, x0, y0, x0, y0};
    const UnsignedPointLanes span = {sx, sy, sx, sy, sx, sy, sx, sy};
    if (count < 4) {
        Point four[4];
        for (int i = 0; i < 4; ++i) four[i] = points[i < count ? i : 0];
        MarkFourPoints(clear, four, base, span);
    } else {
        int i = 0;
        for (; i + 4 <= count; i += 4) MarkFourPoints(clear, points + i, base, span);
        if (i < count) MarkFourPoints(clear, points + count - 4, base, span);
    }
    // The ring is clear and all of it flooded, so each row's runs from its first and its last
    // column are flooded: the flood starts from them. The lowest run is where the sum c + 1 stops
    // carrying; the highest lies above the row's highest outline pixel (none: the lowest run is
    // the whole row). Meanwhile fresh gathers the clear pixels of each row that the rows above
    // and below reach and its own runs do not hold; with none (a convex outline) those runs are
    // the whole flood.
    uint64_t fresh = 0;
    uint64_t c1 = 0, f1 = 0, f2 = 0;  // the clear and flooded pixels of the row above; f2: two above
    for (int y = 0; y < rows; ++y) {
        const uint64_t set = clear[y];
        const uint64_t c = all & ~set;
        const uint64_t high = set != 0 ? c & (kAllBits << (64 - __builtin_clzll(set))) : 0;
        const uint64_t f = (c & ~(c + 1)) | high;
        clear[y] = c;
        flooded[y + 1] = f;
        fresh |= (f2 | f) & c1 & ~f1;
        f2 = f1;
        f1 = f;
        c1 = c;
    }
    // The clear runs of c that hold a pixel of s (s within c): upward, the sum carries from each
    // run's lowest pixel of s through the run's top and clears the bits it passes; downward, s
    // spreads in doubling steps.
    const auto spread = [](uint64_t s, uint64_t c) {
        uint64_t down = s, n = c;
        for (int k = 1; k < 64; k *= 2) {
            down |= (down >> k) & n;
            n &= n >> k;
        }
        return (c & ~(c + s)) | down;
    };
    // Sweeps go up and down in turn; once one adds nothing, every row holds all it can reach. A
    // flooded row is whole runs, so only the clear pixels its neighbours newly reach can add any.
    // The row just swept and the next one are held in locals, so each row is loaded once a sweep.
    for (int pass = 0, grew = fresh != 0; grew; ++pass) {
        grew = 0;
        const int step = pass % 2 == 0 ? -1 : 1;
        int y = pass % 2 == 0 ? rows - 1 : 0;
        uint64_t swept = 0;  // the row before y in this sweep's order: the empty row at first
        uint64_t row = flooded[y + 1];
        for (int k = 0; k < rows; ++k, y += step) {
            const uint64_t next = flooded[y + 1 + step];
            const uint64_t reached = (swept | next) & clear[y] & ~row;
            if (reached != 0) {
                row |= spread(reached, clear[y]);
                flooded[y + 1] = row;
                grew = 1;
            }
            swept = row;
            row = next;
        }
    }
    // The ring is flooded, so only the rows and columns within it can hold inside pixels, and
    // every run ends before the row's last column.
    const RunTarget target = MakeRunTarget(context, CurrentSlot(context).pixels,
                                           style.fill_colour, b.x0 - 1 + dx, b.y0 - 1 + dy);
    const int height = context.height;
    for (int y = 1; y < rows - 1; ++y) {
        const int qy = y + target.oy;
        if (qy < 0 || qy >= height) continue;
        uint64_t inside = clear[y] & ~flooded[y + 1];
        while (inside != 0) {
            const int x = __builtin_ctzll(inside);
            const int end = __builtin_ctzll(~inside & (kAllBits << x));
            inside &= kAllBits << end;
            PaintShiftedRun(target, qy, x, end);
        }
    }
}

// The word-box fills below are a few kilobytes of code, one copy for each width in words: the
// device build (KOVA_DECODER_SMALL) and WebAssembly, whose page has a size limit, leave them out,
// and their boxes take the seed flood, which paints the same pixels.
#if !defined(KOVA_DECODER_SMALL) && !defined(__wasm__)
#define KOVA_FILL_WORD_BOXES 1
#endif

#ifdef KOVA_FILL_WORD_BOXES
// FillWordBox: the sweeps of FillSmallBox on grown boxes of up to 64 x Words pixels across and
// any height, Words 64-bit words a row (column x in bit x % 64 of word x / 64, so that a sum
// carries from one word into the next as from one column into the next). Its rows live in the
// state's box mask buffer: the flooded rows, with an empty row above and below, then the clear
// rows and a last row for the points off the surface.
// A fill whose flood winds back and forth (a spiral, a maze) and needs more sweeps than these is
// handed to the seed flood, whose work follows the pixels flooded rather than the turns.
constexpr int kWordBoxSweeps = 8;

// Sets in out (Words words) the clear runs of c that hold a pixel of s (s within c): toward
// higher columns the sum c + s carries from each run's lowest pixel of s through the run's top,
// word into word, and clears the bits it passes; toward lower columns s spreads in doubling steps
// within each word, and on into the word below when it reaches a word's first column.
template <int Words>
[[gnu::always_inline]] inline void SpreadWordRow(const uint64_t* s, const uint64_t* c, uint64_t* out) {
    bool carry = false;
    for (int k = 0; k < Words; ++k) {
        uint64_t sum;
        const bool over = __builtin_add_overflow(c[k], s[k], &sum);
        const bool over2 = __builtin_add_overflow(sum, uint64_t{carry}, &sum);
        carry = over || over2;
        out[k] = c[k] & ~sum;
    }
    uint64_t from_above = 0;  // column 0 of the word above, when it is flooded: the last column of this one
    for (int k = Words - 1; k >= 0; --k) {
        uint64_t down = s[k] | (from_above & c[k]), n = c[k];
        for (int j = 1; j < 64; j *= 2) {
            down |= (down >> j) & n;
            n &= n >> j;
        }
        out[k] |= down;
        from_above = (down & 1) << 63;
    }
}

// Paints, shifted as target says, the runs of the set bits of row (Words words) as surface row
// qy; a run that reaches a word's last column goes on into the next word.
template <int Words>
[[gnu::always_inline]] inline void PaintWordRow(const RunTarget& target, int qy, const uint64_t* row) {
    int k = 0;
    uint64_t bits = row[0];  // the set bits of word k not yet painted
    for (;;) {
        while (bits == 0) {
            if (++k == Words) return;
            bits = row[k];
        }
        const int from = __builtin_ctzll(bits);
        const int x = 64 * k + from;
        uint64_t gaps = ~bits & (kAllBits << from);  // the clear bits of word k from the run on
        while (gaps == 0) {
            if (++k == Words) {
                PaintShiftedRun(target, qy, x, 64 * Words);
                return;
            }
            gaps = ~row[k];
        }
        const int to = __builtin_ctzll(gaps);
        PaintShiftedRun(target, qy, x, 64 * k + to);
        bits = row[k] & (kAllBits << to);
    }
}

// Four points as 32-bit lanes, each x in its low and y in its high 16 bits; the same unsigned.
typedef int32_t PointWordLanes __attribute__((vector_size(16)));
typedef uint32_t UnsignedWordLanes __attribute__((vector_size(16)));

// Marks the four points at p in FillWordBox's clear rows without a branch: a point (x, y) of the
// outline's box, which holds exactly its points on the surface, sets column x - x0 + 1 of clear
// row y - y0 + 1, with (x1 - x0, y1 - y0) = (sx, sy); a point off the surface sets a bit of the
// word off, in the last row, which nothing reads. Coordinates are taken as 32-bit numbers, so that
// no difference wraps round into the box.
template <int Words>
[[gnu::always_inline]] inline void MarkFourWordBoxPoints(uint64_t* clear, const Point* p, int x0, int y0,
                                                         unsigned sx, unsigned sy, unsigned off) {
    PointWordLanes v;
    std::memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const PointWordLanes xs = (v << 16) >> 16, ys = v >> 16;
#else
    const PointWordLanes xs = v >> 16, ys = (v << 16) >> 16;
#endif
    const auto u = reinterpret_cast<UnsignedWordLanes>(xs - x0);
    const auto w = reinterpret_cast<UnsignedWordLanes>(ys - y0);
    const auto on = reinterpret_cast<UnsignedWordLanes>((u <= sx) & (w <= sy));
    const UnsignedWordLanes column = u + 1;
    const UnsignedWordLanes word = (((w + 1) * static_cast<unsigned>(Words) + (column >> 6)) & on) | (off & ~on);
    const UnsignedWordLanes shift = column & 63;
    for (int k = 0; k < 4; ++k) clear[word[k]] |= uint64_t{1} << shift[k];
}

// Fills a grown box that lies on the surface, whose every side is a flooded ring line, as
// FillSmallBox does, when its width is at most 64 x Words. Returns false, having painted nothing,
// when the buffer cannot hold the box's rows or the flood needs more than kWordBoxSweeps sweeps.
template <int Words>
bool FillWordBox(RenderContext& context, const ElementStyle& style, const Point* points, int count,
                 int dx, int dy, const OutlineBox& b) {
    const int width = b.x1 - b.x0 + 3;
    const int rows = b.y1 - b.y0 + 3;
    const SurfaceBuffers& buffers = context.state->buffers;
    if (static_cast<size_t>(Words) * (2 * static_cast<size_t>(rows) + 3) > buffers.box_capacity) return false;
    // Row y is flooded + Words (y + 1) and clear + Words y.
    uint64_t* const flooded = buffers.box_words;
    uint64_t* const clear = flooded + static_cast<size_t>(Words) * static_cast<unsigned>(rows + 2);
    for (size_t i = 0, n = static_cast<size_t>(Words) * static_cast<unsigned>(rows + 1); i < n; ++i) clear[i] = 0;
    for (int k = 0; k < Words; ++k) {
        flooded[k] = 0;
        flooded[static_cast<size_t>(Words) * static_cast<unsigned>(rows + 1) + k] = 0;
    }
    // Four points at a time, as in FillSmallBox: a last group that would run past the end is the
    // last four points, and fewer than four (at least one, which the box holds) are padded with
    // the first.
    const int x0 = b.x0, y0 = b.y0;
    const auto sx = static_cast<unsigned>(b.x1 - b.x0), sy = static_cast<unsigned>(b.y1 - b.y0);
    const auto off = static_cast<unsigned>(Words * rows);
    if (count < 4) {
        Point four[4];
        for (int i = 0; i < 4; ++i) four[i] = points[i < count ? i : 0];
        MarkFourWordBoxPoints<Words>(clear, four, x0, y0, sx, sy, off);
    } else {
        int i = 0;
        for (; i + 4 <= count; i += 4) MarkFourWordBoxPoints<Words>(clear, points + i, x0, y0, sx, sy, off);
        if (i < count) MarkFourWordBoxPoints<Words>(clear, points + count - 4, x0, y0, sx, sy, off);
    }
    // Each row's runs from its first and its last column are flooded, as in FillSmallBox: the
    // lowest where the sum c + 1 stops carrying, the highest above the row's highest outline
    // pixel. Meanwhile the rows are found that hold clear pixels that the rows above and below
    // reach and their own runs do not hold (fresh pixels).
    uint64_t last = kAllBits;  // the columns of the last word within the box
    if (width % 64 != 0) last = (uint64_t{1} << (width % 64)) - 1;
    int lo = rows, hi = -1;  // the first and the last row that holds fresh pixels
    for (int y = 0; y < rows; ++y) {
        uint64_t* const c = clear + static_cast<size_t>(Words) * static_cast<unsigned>(y);
        uint64_t* const f = flooded + static_cast<size_t>(Words) * static_cast<unsigned>(y + 1);
        int top = -1;  // the word of the row's highest outline pixel
        uint64_t carry = 1;
        for (int k = 0; k < Words; ++k) {
            const uint64_t set = c[k];
            if (set != 0) top = k;
            const uint64_t free = (k == Words - 1 ? last : kAllBits) & ~set;
            const uint64_t sum = free + carry;
            carry = carry != 0 && sum == 0;
            c[k] = free;
            f[k] = free & ~sum;
        }
        if (top >= 0) {
            const uint64_t set = ~c[top] & (top == Words - 1 ? last : kAllBits);
            f[top] |= c[top] & (kAllBits << (63 - __builtin_clzll(set)) << 1);
            for (int k = top + 1; k < Words; ++k) f[k] |= c[k];
        }
        if (y >= 2) {
            const uint64_t* const c1 = c - Words;
            const uint64_t* const f1 = f - Words;
            const uint64_t* const f2 = f1 - Words;
            uint64_t fresh = 0;
            for (int k = 0; k < Words; ++k) fresh |= (f2[k] | f[k]) & c1[k] & ~f1[k];
            if (fresh != 0) {
                lo = std::min(lo, y - 1);
                hi = y - 1;
            }
        }
    }
    // Sweeps up and down in turn, as in FillSmallBox, until one adds nothing. A row can only gain
    // pixels when a row next to it has gained some since it was last swept, so each sweep takes
    // the rows lo .. hi next to those the sweep before it changed (at first, the rows fresh pixels
    // lie in), and goes on beyond them only while each row it takes gains pixels.
    const auto grow = [&](int y) {
        uint64_t* const f = flooded + static_cast<size_t>(Words) * static_cast<unsigned>(y + 1);
        const uint64_t* const c = clear + static_cast<size_t>(Words) * static_cast<unsigned>(y);
        uint64_t reached[Words];
        uint64_t any = 0;
        for (int w = 0; w < Words; ++w) {
            reached[w] = (f[w - Words] | f[w + Words]) & c[w] & ~f[w];
            any |= reached[w];
        }
        if (any == 0) return false;
        uint64_t spread[Words];
        SpreadWordRow<Words>(reached, c, spread);
        for (int w = 0; w < Words; ++w) f[w] |= spread[w];
        return true;
    };
    for (int pass = 0; lo <= hi; ++pass) {
        if (pass == kWordBoxSweeps) return false;
        const int step = pass % 2 == 0 ? -1 : 1;
        int changed_lo = rows, changed_hi = -1;
        bool gained = false;  // whether the row just taken gained pixels
        for (int y = step < 0 ? hi : lo; y >= 0 && y < rows; y += step) {
            if ((y < lo || y > hi) && !gained) break;
            gained = grow(y);
            if (!gained) continue;
            changed_lo = std::min(changed_lo, y);
            changed_hi = std::max(changed_hi, y);
        }
        lo = std::max(changed_lo - 1, 0);
        hi = std::min(changed_hi + 1, rows - 1);
    }
    // The ring is flooded, so only the rows within it can hold inside pixels.
    const RunTarget target = MakeRunTarget(context, CurrentSlot(context).pixels,
                                           style.fill_colour, b.x0 - 1 + dx, b.y0 - 1 + dy);
    const int height = context.height;
    for (int y = 1; y < rows - 1; ++y) {
        const int qy = y + target.oy;
        if (qy < 0 || qy >= height) continue;
        const uint64_t* const c = clear + static_cast<size_t>(Words) * static_cast<unsigned>(y);
        const uint64_t* const f = flooded + static_cast<size_t>(Words) * static_cast<unsigned>(y + 1);
        uint64_t inside[Words];
        for (int k = 0; k < Words; ++k) inside[k] = c[k] & ~f[k];
        PaintWordRow<Words>(target, qy, inside);
    }
    return true;
}

// FillWordBox with the fewest words a row that hold the grown box; false for a box too wide.
bool FillWordBoxOf(RenderContext& context, const ElementStyle& style, const Point* points, int count,
                   int dx, int dy, const OutlineBox& b) {
    switch ((b.x1 - b.x0 + 3 + 63) / 64) {
    case 1: return FillWordBox<1>(context, style, points, count, dx, dy, b);
    case 2: return FillWordBox<2>(context, style, points, count, dx, dy, b);
    case 3: return FillWordBox<3>(context, style, points, count, dx, dy, b);
    case 4: return FillWordBox<4>(context, style, points, count, dx, dy, b);
    default: return false;
    }
}

#endif  // KOVA_FILL_WORD_BOXES

// The 64 bits of a surface mask of `bytes` bytes from bit o on, most significant first; bits past
// its end read clear.
[[gnu::always_inline]] inline uint64_t MaskWordAt(const uint8_t* mask, uint64_t bytes, uint64_t o) {
    const uint64_t first = o / 8;
    const auto shift = static_cast<unsigned>(o % 8);
    uint64_t v;
    if (first + 9 <= bytes) {
        std::memcpy(&v, mask + first, 8);
        v = __builtin_bswap64(v) << shift;
        if (shift != 0) v |= static_cast<uint64_t>(mask[first + 8]) >> (8 - shift);
        return v;
    }
    v = 0;
    for (uint64_t i = first; i < first + 8; ++i) v = (v << 8) | (i < bytes ? mask[i] : 0);
    v <<= shift;
    if (shift != 0 && first + 8 < bytes) v |= static_cast<uint64_t>(mask[first + 8]) >> (8 - shift);
    return v;
}

// The rows y0 .. y1 and columns x0 .. x1 that hold the set bits of a surface mask; x1 is -1 when
// none is set. The rows come from the first and the last set bit, the columns from the union of
// those rows, word by word.
void FindMaskBox(const RenderContext& context, const uint8_t* mask, uint64_t bytes, int& x0, int& y0,
                 int& x1, int& y1) {
    x1 = -1;
    uint64_t i0 = 0;
    while (i0 + 8 <= bytes && LoadWordIsZero(mask + i0)) i0 += 8;
    while (i0 < bytes && mask[i0] == 0) ++i0;
    if (i0 == bytes) return;
    uint64_t i1 = bytes;
    while (i1 >= i0 + 8 && LoadWordIsZero(mask + i1 - 8)) i1 -= 8;
    while (mask[i1 - 1] == 0) --i1;
    const auto stride = static_cast<uint64_t>(context.stride);
    const uint64_t first = 8 * i0 + static_cast<unsigned>(__builtin_clz(mask[i0]) - 24);
    const uint64_t last = 8 * (i1 - 1) + 7 - static_cast<unsigned>(__builtin_ctz(mask[i1 - 1]));
    y0 = static_cast<int>(first / stride);
    y1 = std::min<int32_t>(static_cast<int>(last / stride), context.height - 1);
    const int words = (context.stride + 63) / 64;
    const SurfaceBuffers& buffers = context.state->buffers;
    if (buffers.row_capacity < static_cast<size_t>(words)) {
        // Never for the surface the buffers were sized for: the whole surface is the box.
        x0 = 0;
        x1 = context.stride - 1;
        return;
    }
    uint64_t* u = buffers.row_union;
    std::memset(u, 0, static_cast<size_t>(words) * sizeof(uint64_t));
    for (int y = y0; y <= y1; ++y) {
        const uint64_t o = stride * static_cast<unsigned>(y);
        for (int k = 0; k < words; ++k) u[k] |= MaskWordAt(mask, bytes, o + 64 * static_cast<unsigned>(k));
    }
    if (context.stride % 64 != 0) u[words - 1] &= ~(kAllBits >> (context.stride % 64));
    x0 = NextSet(u, words, 0, 0);
    x1 = PrevSet(u, context.stride - 1);
}

// The lane-by-lane bounds of the points taken so far.
struct LaneBox {
    PointLanes lo, hi;
};

// Takes the four points at p into box: those with 0 <= x, y <= limit lie on the surface.
[[gnu::always_inline]] inline void TakeFourPoints(LaneBox& box, const Point* p, PointLanes limit) {
    PointLanes v;
    std::memcpy(&v, p, sizeof v);
    // A point is on when both its lanes are: its pair of lanes reads as the 32-bit -1.
    const PointLanes lanes_on = (v >= 0) & (v <= limit);
    const auto on = reinterpret_cast<PointLanes>(reinterpret_cast<PointPairLanes>(lanes_on) == -1);
    const PointLanes lo = (v & on) | (~on & 32767);
    const PointLanes hi = v | ~on;
    // Lane by lane minima and maxima, which the compilers turn into single instructions.
    box.lo = lo < box.lo ? lo : box.lo;
    box.hi = hi > box.hi ? hi : box.hi;
}

}  // namespace

// The masked group's flood and paint within the outline's box, grown by a one-pixel ring, when
// that box lies on the surface: the pixels painted are the same, by the argument the box fill
// makes. Outside the box every pixel is clear and flooded, so nothing is painted there; inside
// it, a pixel is flooded exactly when the flood of the grown box from its bottom-left ring pixel
// reaches it. Otherwise the box is the whole surface, flooded from the bottom-left pixel as the
// plain path floods it.
void PaintMaskedContent(const RenderContext& context, uint8_t* outline, const uint8_t* content,
                        int colour, uint8_t* destination) {
    const int64_t bytes = MaskBytes(context);
    if (Straightforward(context)) {
        SeedStack seeds = SeedStackOf(context, outline);
        PushCornerSeed(context, seeds);
        FloodFillMask(context, outline, seeds);
        for (int64_t i = 0; i < bytes; ++i) outline[i] = static_cast<uint8_t>(content[i] & ~outline[i]);
        PaintMask(context, colour, outline, destination, 0, 0, 1);
        return;
    }
    const auto n = static_cast<uint64_t>(bytes);
    int x0 = 0, y0 = 0, x1 = -1, y1 = 0;
    FindMaskBox(context, outline, n, x0, y0, x1, y1);
    if (x1 < 0) return;  // no outline: the flood covers the whole surface
    int gx = 0, gy = 0, width = context.stride, height = context.height;
    const bool ring = x0 >= 1 && y0 >= 1 && x1 <= context.stride - 2 && y1 <= context.height - 2;
    if (ring) {
        gx = x0 - 1;
        gy = y0 - 1;
        width = x1 - x0 + 3;
        height = y1 - y0 + 3;
    }
    // Box pixel (x, y) is surface pixel (x + gx, y + gy).
    const BoxMask m = BoxMaskOf(context, width, height);
    const uint64_t wall = BoxWall(m);
    const auto stride = static_cast<uint64_t>(context.stride);
    for (int y = 0; y < height; ++y) {
        uint64_t* row = BoxRow(m, y);
        const uint64_t o = stride * static_cast<unsigned>(y + gy) + static_cast<unsigned>(gx);
        for (int k = 0; k < m.words; ++k) row[k] = MaskWordAt(outline, n, o + 64 * static_cast<unsigned>(k));
        row[m.words - 1] |= wall;
    }
    const Point seed = {0, static_cast<int16_t>(height - 1)};
    // The content is painted where the outline mask is clear, so the side runs are set first
    // (again, which changes nothing, where the flood spread beyond them and set them itself).
    const int32_t* ends = FloodBoxFromSides(context, m, ring, ring, &seed, 1);
    if (ends) MarkSideRuns(m, ends);
    const RunTarget target = MakeRunTarget(context, destination, colour, gx, gy);
    for (int y = 0; y < height; ++y) {
        uint64_t* row = BoxRow(m, y);
        const uint64_t o = stride * static_cast<unsigned>(y + gy) + static_cast<unsigned>(gx);
        for (int k = 0; k < m.words; ++k) {
            row[k] = MaskWordAt(content, n, o + 64 * static_cast<unsigned>(k)) & ~row[k];
        }
        PaintBoxRow(target, row, m.words, 0, y);
    }
}

OutlineBox FindOutlineBox(const RenderContext& context, const Point* points, int count) {
    const int w = context.stride, h = context.height;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    if (w > 0 && h > 0 && count > 0 && count < 4) {
        // A few points one at a time, without branches.
        const auto uw = static_cast<unsigned>(w), uh = static_cast<unsigned>(h);
        for (int i = 0; i < count; ++i) {
            const Point p = points[i];
            const int x = p.x, y = p.y;
            const bool on = (static_cast<unsigned>(x) < uw) & (static_cast<unsigned>(y) < uh);
            x0 = (on & (x < x0)) ? x : x0;
            y0 = (on & (y < y0)) ? y : y0;
            x1 = (on & (x > x1)) ? x : x1;
            y1 = (on & (y > y1)) ? y : y1;
        }
    } else if (w > 0 && h > 0 && count > 0) {
        // Four points at a time, lane by lane and without branches, which instrumented builds
        // would count and check point by point; a point off the surface counts as the largest
        // 16-bit value for the minima and -1 for the maxima, which changes nothing. A last
        // group that would run past the end is the last four points, some of them taken twice.
        const auto lx = static_cast<int16_t>(w - 1 < 32767 ? w - 1 : 32767);
        const auto ly = static_cast<int16_t>(h - 1 < 32767 ? h - 1 : 32767);
        const PointLanes limit = {lx, ly, lx, ly, lx, ly, lx, ly};
        const PointLanes none = {};
        LaneBox box = {none | 32767, ~none};
        int i = 0;
        for (; i + 4 <= count; i += 4) TakeFourPoints(box, points + i, limit);
        if (i < count) TakeFourPoints(box, points + count - 4, limit);
        int mx = box.lo[0], my = box.lo[1], nx = box.hi[0], ny = box.hi[1];
        for (int k = 2; k < 8; k += 2) {
            mx = box.lo[k] < mx ? box.lo[k] : mx;
            my = box.lo[k + 1] < my ? box.lo[k + 1] : my;
            nx = box.hi[k] > nx ? box.hi[k] : nx;
            ny = box.hi[k + 1] > ny ? box.hi[k + 1] : ny;
        }
        if (nx >= 0) {
            x0 = mx;
            y0 = my;
            x1 = nx;
            y1 = ny;
        }
    }
    OutlineBox b = {x0, y0, x1, y1, false, false};
    b.empty = b.x1 < 0;
    const bool full_width = b.x0 == 0 && b.x1 == context.stride - 1;
    const bool full_height = b.y0 == 0 && b.y1 == context.height - 1;
    b.across_surface = !b.empty && ((b.x0 == 0 && b.y1 == context.height - 1) ||
                                    (full_width && b.y0 > 0 && b.y1 < context.height - 1) ||
                                    (full_height && b.x0 > 0 && b.x1 < context.stride - 1));
    return b;
}

uint64_t FillWork(const RenderContext& context, const OutlineBox& b, int count) {
    if (b.empty) return 0;
    // The grown box cut to the surface, on locals (instrumented builds check what lives in memory).
    const int w = context.stride, h = context.height;
    int width = w, rows = h;
    if (!b.across_surface) {
        width = (b.x1 + 1 < w - 1 ? b.x1 + 1 : w - 1) - (b.x0 - 1 > 0 ? b.x0 - 1 : 0) + 1;
        rows = (b.y1 + 1 < h - 1 ? b.y1 + 1 : h - 1) - (b.y0 - 1 > 0 ? b.y0 - 1 : 0) + 1;
    }
    const auto urows = static_cast<uint64_t>(rows);
    return kFillRowWork * urows + kFillByteWork * urows * ((static_cast<uint64_t>(width) + 7) / 8) +
           kFillPointWork * static_cast<uint64_t>(count);
}

int64_t MaskBytes(const RenderContext& context) {
    if (context.stride <= 0 || context.height <= 0) return 0;
    return (static_cast<int64_t>(context.stride) * context.height + 7) / 8;
}

uint8_t* ClearSurfaceMask(const RenderContext& context) {
    const SurfaceBuffers& buffers = context.state->buffers;
    const int64_t bytes = MaskBytes(context);
    if (!buffers.fill_mask || static_cast<uint64_t>(bytes) > buffers.mask_bytes) return nullptr;
    std::memset(buffers.fill_mask, 0, static_cast<size_t>(bytes));
    return buffers.fill_mask;
}

SeedStack SeedStackOf(const RenderContext& context, const uint8_t* mask) {
    const SurfaceBuffers& buffers = context.state->buffers;
    return {buffers.seeds, buffers.seed_capacity, 0, 0, mask, context.stride, context.height};
}

namespace {

// As CompactSeeds does for a box flood: of the seeds above the first ones given, one of each clear
// pixel on the surface stays, which leaves the flood's result as it was and room for another.
[[gnu::noinline]] void CompactSurfaceSeeds(SeedStack& seeds) {
    size_t n = seeds.kept;
    for (size_t i = seeds.kept; i < seeds.count; ++i) {
        const uint32_t seed = seeds.items[i];
        const int x = static_cast<int16_t>(seed & 0xFFFF);
        const int y = static_cast<int16_t>(seed >> 16);
        if (!seeds.mask || x < 0 || x >= seeds.stride || y < 0 || y >= seeds.height) continue;
        if (!MaskBit(seeds.mask, seeds.stride, x, y)) seeds.items[n++] = seed;
    }
    std::sort(seeds.items + seeds.kept, seeds.items + n);
    seeds.count = static_cast<size_t>(std::unique(seeds.items + seeds.kept, seeds.items + n) - seeds.items);
}

}  // namespace

void PushSeed(SeedStack& seeds, Point p) {
    if (seeds.count == seeds.capacity) CompactSurfaceSeeds(seeds);
    if (seeds.count < seeds.capacity) seeds.items[seeds.count++] = PackSeed(p.x, p.y);
}

Point PopSeed(SeedStack& seeds) {
    const uint32_t seed = seeds.items[--seeds.count];
    if (seeds.kept > seeds.count) seeds.kept = seeds.count;
    return {static_cast<int16_t>(seed & 0xFFFF), static_cast<int16_t>(seed >> 16)};
}

void PushCornerSeed(const RenderContext& context, SeedStack& seeds) {
    seeds.count = 0;
    seeds.kept = 0;
    PushSeed(seeds, {0, static_cast<int16_t>(context.height - 1)});
    seeds.kept = seeds.count;
}

bool FloodFillMask(const RenderContext& context, uint8_t* mask, SeedStack& seeds) {
    const int stride = context.stride;
    const int height = context.height;
    while (seeds.count > 0) {
        const Point seed = PopSeed(seeds);
        const int x = seed.x;
        const int y = seed.y;
        // An empty surface has no corner pixel: its seed lies off the mask and is dropped.
        if (!OnSurface(context, seed)) continue;
        SetMaskBit(mask, stride, x, y);
        int r = x + 1;
        while (r < stride && !MaskBit(mask, stride, r, y)) SetMaskBit(mask, stride, r++, y);
        int l = x - 1;
        while (l >= 0 && !MaskBit(mask, stride, l, y)) SetMaskBit(mask, stride, l--, y);
        if (y - 1 >= 0) ScanSeedRow(l + 1, y - 1, r - 1, context, mask, seeds);
        if (y + 1 < height) ScanSeedRow(l + 1, y + 1, r - 1, context, mask, seeds);
    }
    return true;
}

void ScanSeedRow(int xl, int y, int xr, const RenderContext& context, const uint8_t* mask,
                 SeedStack& seeds) {
    const int stride = context.stride;
    int x = xl;
    while (x <= xr) {
        if (MaskBit(mask, stride, x, y)) {
            ++x;
            continue;
        }
        while (x <= xr && !MaskBit(mask, stride, x, y)) ++x;
        PushSeed(seeds, {static_cast<int16_t>(x - 1), static_cast<int16_t>(y)});
    }
}

void PaintMask(const RenderContext& context, int colour, const uint8_t* mask, uint8_t* destination,
               int dx, int dy, int paint_set) {
    PaintMaskAt(context, colour, mask, context.stride, context.height, destination, dx, dy, paint_set);
}

void FillOutlineAcrossSurface(RenderContext& context, const ElementStyle& style, const Point* points,
                              int count, int dx, int dy) {
    uint8_t* mask = ClearSurfaceMask(context);
    if (!mask) return;
    // The bare centre line, one pixel per point; the pen's width does not enter the mask.
    for (int i = 0; i < count; ++i) {
        if (OnSurface(context, points[i])) PlotPixel(mask, context.stride, points[i], 0, 1);
    }
    SeedStack seeds = SeedStackOf(context, mask);
    PushCornerSeed(context, seeds);
    FloodFillMask(context, mask, seeds);
    PaintMask(context, style.fill_colour, mask, CurrentSlot(context).pixels, dx, dy, 0);
}

// An outline is filled within its own box, grown by a one-pixel ring and cut to the surface,
// instead of across the whole surface, wherever the painted pixels are the same:
// - With no outline pixel on the surface every pixel is clear and reachable from the corner, so
//   nothing is painted.
// - Otherwise let the outline's pixels span the box B = [x0, x1] × [y0, y1]. Every pixel of the
//   surface outside B is clear. Outside B the surface is made of the strips left of, right of,
//   above and below B; each is a clear rectangle, and two of them that are both there meet beyond
//   a corner of B, except the strips left and right of a B that spans every row, and the strips
//   above and below a B that spans every column. Apart from those cases, and when B does not hold
//   the bottom-left pixel, everything outside B is one clear connected region that holds the
//   bottom-left pixel: the whole-surface flood covers all of it and paints nothing there.
// - A clear path from outside into B enters it from a 4-neighbour outside B, which is a pixel of
//   the ring around B on the surface; so a pixel of B is flooded exactly when a clear path inside
//   the grown box joins it to the ring. Each side of the ring that lies on the surface is a clear
//   line, and all of them are flooded, so a flood of the grown box from one pixel of each side
//   reaches exactly those pixels.
// - What stays clear and unflooded in the grown box is the inside, painted shifted as before.
// In the other cases (a line across the surface, an outline round the bottom-left pixel), the
// fill floods the whole surface.
void FillOutline(RenderContext& context, const ElementStyle& style, const Point* points, int count,
                 int dx, int dy) {
    FillOutlineInBox(context, style, points, count, dx, dy, FindOutlineBox(context, points, count));
}

void FillOutlineInBox(RenderContext& context, const ElementStyle& style, const Point* points,
                      int count, int dx, int dy, const OutlineBox& b) {
    if (Straightforward(context)) {
        FillOutlineAcrossSurface(context, style, points, count, dx, dy);
        return;
    }
    if (b.empty) return;
    if (b.across_surface) {
        // The whole surface as the box, flooded from the bottom-left pixel as the plain path does.
        const BoxMask m = ClearBoxMask(context, context.stride, context.height);
        const Point corner = {0, static_cast<int16_t>(context.height - 1)};
        FillBoxMask(context, style, points, count, dx, dy, m, 0, 0, &corner, 1, false, false);
        return;
    }
    const int x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1;
    const bool whole_ring =
        x0 >= 1 && y0 >= 1 && x1 <= context.stride - 2 && y1 <= context.height - 2;
    // In a box one or two pixels across every pixel touches the flooded ring, so none of its clear
    // pixels stays unflooded and nothing is painted.
    if (whole_ring && (x1 - x0 < 2 || y1 - y0 < 2)) return;
    if (whole_ring && x1 - x0 + 3 <= 64 && y1 - y0 + 3 <= kSmallBoxRows) {
        FillSmallBox(context, style, points, count, dx, dy, b);
        return;
    }
#ifdef KOVA_FILL_WORD_BOXES
    if (whole_ring && FillWordBoxOf(context, style, points, count, dx, dy, b)) return;
#endif
    // The grown box cut to the surface: box pixel (0, 0) is the surface pixel (gx, gy).
    const int gx = std::max(x0 - 1, 0);
    const int gy = std::max(y0 - 1, 0);
    const int width = std::min<int32_t>(x1 + 1, context.stride - 1) - gx + 1;
    const int height = std::min<int32_t>(y1 + 1, context.height - 1) - gy + 1;
    // One seed on each side of the ring that lies on the surface.
    Point seeds[4];
    int n = 0;
    const auto seed = [&](int x, int y) { seeds[n++] = {static_cast<int16_t>(x), static_cast<int16_t>(y)}; };
    if (x0 >= 1) seed(0, 0);
    if (y0 >= 1) seed(width - 1, 0);
    if (x1 <= context.stride - 2) seed(width - 1, height - 1);
    if (y1 <= context.height - 2) seed(0, height - 1);
    FillBoxMask(context, style, points, count, dx, dy, ClearBoxMask(context, width, height), gx, gy, seeds, n,
                x0 >= 1, x1 <= context.stride - 2);
}

}  // namespace kova
