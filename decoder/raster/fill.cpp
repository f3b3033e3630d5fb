#include "raster/fill.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// The mask scans below run for every row of every flood and paint; they are forced inline and
// use unsigned arithmetic so that instrumented builds do not call and check them bit by bit.

// The big-endian 64 bits of mask bytes first .. first + 7; bytes outside 0 .. bytes - 1 read 0.
[[gnu::always_inline]] inline uint64_t LoadBits(const uint8_t* mask, int64_t bytes,
                                                int64_t first) {
    if (first >= 0 && first + 8 <= bytes) {
        uint64_t v;
        std::memcpy(&v, mask + first, 8);
        return __builtin_bswap64(v);
    }
    uint64_t v = 0;
    for (int64_t i = first; i < first + 8; ++i) {
        v = (v << 8) | (i >= 0 && i < bytes ? mask[i] : 0);
    }
    return v;
}

// The first x of x .. end - 1 whose bit in row y is set (want) or clear (!want), or end; mask
// holds bytes bytes. Up to 64 bits are tested at once.
[[gnu::always_inline]] inline int FindBit(const uint8_t* mask, int64_t bytes, int stride, int y,
                                          int x, int end, bool want) {
    if (x >= end) return end;
    const uint64_t flip = want ? 0 : ~uint64_t{0};
    uint64_t o = static_cast<uint64_t>(stride) * static_cast<unsigned>(y) + static_cast<unsigned>(x);
    const uint64_t stop = o + static_cast<unsigned>(end - x);
    while (o < stop) {
        const unsigned shift = static_cast<unsigned>(o % 8);
        uint64_t t = (LoadBits(mask, bytes, static_cast<int64_t>(o / 8)) ^ flip) << shift;
        const uint64_t n = std::min<uint64_t>(64 - shift, stop - o);
        if (n < 64) t &= ~(~uint64_t{0} >> n);  // the n bits from o on
        if (t) return x + static_cast<int>(static_cast<unsigned>(__builtin_clzll(t)));
        o += n;
        x += static_cast<int>(n);
    }
    return end;
}

// The last x of 0 .. x whose bit in row y is set (want) or clear (!want), or -1.
[[gnu::always_inline]] inline int FindBitBefore(const uint8_t* mask, int64_t bytes, int stride,
                                                int y, int x, bool want) {
    if (x < 0) return -1;
    const uint64_t flip = want ? 0 : ~uint64_t{0};
    const uint64_t row = static_cast<uint64_t>(stride) * static_cast<unsigned>(y);
    uint64_t o = row + static_cast<unsigned>(x);
    for (;;) {
        // Bit o moves to the lowest place; the bits below it in the row sit above it.
        const unsigned low = static_cast<unsigned>(o % 8);
        uint64_t t = (LoadBits(mask, bytes, static_cast<int64_t>(o / 8) - 7) ^ flip) >> (7 - low);
        const uint64_t n = std::min<uint64_t>(57 + low, o - row + 1);
        if (n < 64) t &= (uint64_t{1} << n) - 1;
        const int at = static_cast<int>(o - row);
        if (t) return at - static_cast<int>(static_cast<unsigned>(__builtin_ctzll(t)));
        if (o - row < n) return -1;
        o -= n;
    }
}

// ScanSeedRow by runs.
void ScanSeedRuns(int xl, int y, int xr, const RenderContext& context, const uint8_t* mask,
                  int64_t bytes, SeedStack& seeds) {
    int x = xl;
    while (x <= xr) {
        x = FindBit(mask, bytes, context.stride, y, x, xr + 1, false);
        if (x > xr) break;
        x = FindBit(mask, bytes, context.stride, y, x, xr + 1, true);
        PushSeed(seeds, {static_cast<int16_t>(x - 1), static_cast<int16_t>(y)});
    }
}

// PaintMaskAt by runs of equal bits, each painted as one row run.
void PaintMaskRunsAt(const RenderContext& context, int colour, const uint8_t* mask, int mask_stride,
                     int mask_height, uint8_t* destination, int dx, int dy, int paint_set) {
    const bool want = paint_set != 0;
    const int64_t bytes = (static_cast<int64_t>(mask_stride) * mask_height + 7) / 8;
    for (int y = 0; y < mask_height; ++y) {
        const int qy = y + dy;
        if (qy < 0 || qy >= context.height) continue;
        int x = FindBit(mask, bytes, mask_stride, y, 0, mask_stride, want);
        while (x < mask_stride) {
            const int end = FindBit(mask, bytes, mask_stride, y, x, mask_stride, !want);
            // Shifted pixels beyond the last column stay off: they do not run on into the next row.
            const int x0 = std::max(x + dx, 0);
            const int x1 = std::min(end - 1 + dx, context.stride - 1);
            if (x0 <= x1) {
                PaintRow(destination, context.stride, qy, x0, x1, colour, context.bits_per_pixel);
            }
            x = FindBit(mask, bytes, mask_stride, y, end, mask_stride, want);
        }
    }
}

// Rows of a grown box that FillSmallBox holds, one 64-bit word each.
constexpr int kSmallBoxRows = 64;

// Fills a grown box of at most 64 x 64 pixels, one word a row (bit x is box column x): the
// clear pixels 4-connected to the clear bottom-left ring pixel are flooded by sweeps that spread
// the flood along each row's clear runs and into the rows above and below, until a sweep adds
// nothing. That is the connected region the seed flood marks, so the same pixels stay clear and
// are painted, one row run at a time.
void FillSmallBox(RenderContext& context, const ElementStyle& style, const Point* points, int count,
                  int dx, int dy, const OutlineBox& b) {
    const int width = b.x1 - b.x0 + 3;
    const int rows = b.y1 - b.y0 + 3;
    const uint64_t all = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
    uint64_t clear[kSmallBoxRows];
    uint64_t flooded[kSmallBoxRows];
    for (int y = 0; y < rows; ++y) {
        clear[y] = all;
        flooded[y] = 0;
    }
    for (int i = 0; i < count; ++i) {
        if (!OnSurface(context, points[i])) continue;
        clear[points[i].y - b.y0 + 1] &= ~(uint64_t{1} << (points[i].x - b.x0 + 1));
    }
    // Spreads f along the clear runs of c, both ways, in doubling steps.
    const auto spread = [](uint64_t f, uint64_t c) {
        uint64_t up = f, m = c;
        uint64_t down = f, n = c;
        for (int k = 1; k < 64; k *= 2) {
            up |= (up << k) & m;
            m &= m << k;
            down |= (down >> k) & n;
            n &= n >> k;
        }
        return (up | down) & c;
    };
    flooded[rows - 1] = spread(1, clear[rows - 1]);
    for (bool grew = true; grew;) {
        grew = false;
        for (int pass = 0; pass < 2; ++pass) {
            for (int k = 0; k < rows; ++k) {
                const int y = pass == 0 ? rows - 1 - k : k;
                uint64_t from = flooded[y];
                if (y > 0) from |= flooded[y - 1];
                if (y + 1 < rows) from |= flooded[y + 1];
                const uint64_t f = spread(from & clear[y], clear[y]) | flooded[y];
                if (f != flooded[y]) {
                    flooded[y] = f;
                    grew = true;
                }
            }
        }
    }
    uint8_t* pixels = context.frames[context.current_frame].pixels;
    for (int y = 0; y < rows; ++y) {
        const int qy = y + b.y0 - 1 + dy;
        if (qy < 0 || qy >= context.height) continue;
        uint64_t inside = clear[y] & ~flooded[y];
        while (inside) {
            const int x = __builtin_ctzll(inside);
            const uint64_t rest = ~inside & (~uint64_t{0} << x);  // the first gap above the run
            const int end = rest ? __builtin_ctzll(rest) : 64;
            inside = end < 64 ? inside & (~uint64_t{0} << end) : 0;
            // Shifted pixels beyond the last column stay off: they do not run on into the next row.
            const int q0 = std::max(x + b.x0 - 1 + dx, 0);
            const int q1 = std::min(end - 1 + b.x0 - 1 + dx, context.stride - 1);
            if (q0 <= q1) PaintRow(pixels, context.stride, qy, q0, q1, style.fill_colour, context.bits_per_pixel);
        }
    }
}

}  // namespace

bool FloodFillRuns(const RenderContext& context, uint8_t* mask, SeedStack& seeds) {
    const int stride = context.stride;
    const int height = context.height;
    const int64_t bytes = MaskBytes(context);
    while (seeds.count > 0) {
        const Point seed = PopSeed(seeds);
        const int x = seed.x;
        const int y = seed.y;
        if (!OnSurface(context, seed)) continue;
        // The seed itself is set whatever it held; the runs beside it up to the first set bits.
        const int r = FindBit(mask, bytes, stride, y, x + 1, stride, true);
        const int l = FindBitBefore(mask, bytes, stride, y, x - 1, true);
        PaintRow(mask, stride, y, l + 1, r - 1, 0, 1);
        if (y - 1 >= 0) ScanSeedRuns(l + 1, y - 1, r - 1, context, mask, bytes, seeds);
        if (y + 1 < height) ScanSeedRuns(l + 1, y + 1, r - 1, context, mask, bytes, seeds);
    }
    return true;
}

namespace {

thread_local std::vector<uint8_t> box_outline;  // a masked group's outline box, flooded
thread_local std::vector<uint8_t> box_clip;     // what it paints of the box

// The byte of mask bits x .. x + 7 of row y of a surface mask; bits beyond the row read clear.
uint8_t MaskByteAt(const uint8_t* mask, int64_t bytes, int stride, int y, int x) {
    if (x >= stride) return 0;
    const int64_t o = static_cast<int64_t>(stride) * y + x;
    auto v = static_cast<uint8_t>((LoadBits(mask, bytes, o / 8) << (o % 8)) >> 56);
    if (stride - x < 8) v = static_cast<uint8_t>(v & (0xFF << (8 - (stride - x))));
    return v;
}

void PaintMaskedAcross(const RenderContext& context, uint8_t* outline, const uint8_t* content,
                       int colour, uint8_t* destination) {
    SeedStack seeds;
    PushCornerSeed(context, seeds);
    FloodFillRuns(context, outline, seeds);
    const int64_t bytes = MaskBytes(context);
    for (int64_t i = 0; i < bytes; ++i) outline[i] = static_cast<uint8_t>(content[i] & ~outline[i]);
    PaintMaskRunsAt(context, colour, outline, context.stride, context.height, destination, 0, 0, 1);
}

}  // namespace

// The masked group's flood and paint within the outline's box, grown by a one-pixel ring, when
// that box lies on the surface: the pixels painted are the same, by the argument the box fill
// makes. Outside the box every pixel is clear and flooded, so nothing is painted there; inside
// it, a pixel is flooded exactly when the flood of the grown box from its bottom-left ring pixel
// reaches it. The box mask's rows are widened to whole bytes with clear pixels, which join the
// flooded ring and change nothing inside.
void PaintMaskedContent(const RenderContext& context, uint8_t* outline, const uint8_t* content,
                        int colour, uint8_t* destination) {
    const int64_t bytes = MaskBytes(context);
    if (StraightforwardPaths()) {
        SeedStack seeds;
        PushCornerSeed(context, seeds);
        FloodFillMask(context, outline, seeds);
        for (int64_t i = 0; i < bytes; ++i) outline[i] = static_cast<uint8_t>(content[i] & ~outline[i]);
        PaintMask(context, colour, outline, destination, 0, 0, 1);
        return;
    }
    int x0 = context.stride, y0 = context.height, x1 = -1, y1 = -1;
    for (int y = 0; y < context.height; ++y) {
        const int first = FindBit(outline, bytes, context.stride, y, 0, context.stride, true);
        if (first >= context.stride) continue;
        x0 = std::min(x0, first);
        x1 = std::max(x1, FindBitBefore(outline, bytes, context.stride, y, context.stride - 1, true));
        y0 = std::min(y0, y);
        y1 = y;
    }
    if (x1 < 0) return;  // no outline: the flood covers the whole surface
    if (x0 < 1 || y0 < 1 || x1 > context.stride - 2 || y1 > context.height - 2) {
        PaintMaskedAcross(context, outline, content, colour, destination);
        return;
    }
    RenderContext box = {};
    box.stride = (x1 - x0 + 3 + 7) / 8 * 8;
    box.height = y1 - y0 + 3;
    const int row_bytes = box.stride / 8;
    const size_t box_bytes = static_cast<size_t>(row_bytes) * box.height;
    box_outline.assign(box_bytes, 0);
    box_clip.assign(box_bytes, 0);
    for (int r = 0; r < box.height; ++r) {
        for (int k = 0; k < row_bytes; ++k) {
            box_outline[static_cast<size_t>(r) * row_bytes + k] =
                MaskByteAt(outline, bytes, context.stride, y0 - 1 + r, x0 - 1 + 8 * k);
        }
    }
    SeedStack seeds;
    PushCornerSeed(box, seeds);
    FloodFillRuns(box, box_outline.data(), seeds);
    for (int r = 0; r < box.height; ++r) {
        for (int k = 0; k < row_bytes; ++k) {
            const size_t i = static_cast<size_t>(r) * row_bytes + k;
            const uint8_t drawn = MaskByteAt(content, bytes, context.stride, y0 - 1 + r, x0 - 1 + 8 * k);
            box_clip[i] = static_cast<uint8_t>(drawn & ~box_outline[i]);
        }
    }
    // Box pixel (x, y) is surface pixel (x + x0 - 1, y + y0 - 1).
    PaintMaskRunsAt(context, colour, box_clip.data(), box.stride, box.height, destination, x0 - 1,
                    y0 - 1, 1);
}

OutlineBox FindOutlineBox(const RenderContext& context, const Point* points, int count) {
    OutlineBox b = {context.stride, context.height, -1, -1, false, false};
    for (int i = 0; i < count; ++i) {
        if (!OnSurface(context, points[i])) continue;
        b.x0 = std::min<int>(b.x0, points[i].x);
        b.y0 = std::min<int>(b.y0, points[i].y);
        b.x1 = std::max<int>(b.x1, points[i].x);
        b.y1 = std::max<int>(b.y1, points[i].y);
    }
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
    const uint64_t width = b.across_surface ? context.stride
                                            : std::min(b.x1 + 1, context.stride - 1) -
                                                  std::max(b.x0 - 1, 0) + 1;
    const uint64_t rows = b.across_surface ? context.height
                                           : std::min(b.y1 + 1, context.height - 1) -
                                                 std::max(b.y0 - 1, 0) + 1;
    return kFillRowWork * rows + kFillByteWork * rows * ((width + 7) / 8) +
           kFillPointWork * static_cast<uint64_t>(count);
}

int64_t MaskBytes(const RenderContext& context) {
    if (context.stride <= 0 || context.height <= 0) return 0;
    return (static_cast<int64_t>(context.stride) * context.height + 7) / 8;
}

uint8_t* ClearSurfaceMask(SurfaceMask& mask, const RenderContext& context) {
    const int64_t bytes = MaskBytes(context);
    if (bytes > FixedMaskBytes) {
        mask.large = std::make_unique<uint8_t[]>(static_cast<size_t>(bytes));  // zero-filled
        return mask.large.get();
    }
    std::memset(mask.fixed, 0, static_cast<size_t>(bytes));
    return mask.fixed;
}

void PushSeed(SeedStack& seeds, Point p) {
    if (seeds.count < FixedSeeds) seeds.fixed[seeds.count] = p;
    else seeds.overflow.push_back(p);
    ++seeds.count;
}

Point PopSeed(SeedStack& seeds) {
    --seeds.count;
    if (seeds.count < FixedSeeds) return seeds.fixed[seeds.count];
    const Point p = seeds.overflow.back();
    seeds.overflow.pop_back();
    return p;
}

void PushCornerSeed(const RenderContext& context, SeedStack& seeds) {
    seeds.count = 0;
    seeds.overflow.clear();
    PushSeed(seeds, {0, static_cast<int16_t>(context.height - 1)});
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

namespace {

// The whole-surface fill, bit by bit or by runs.
void FillAcrossSurface(RenderContext& context, const ElementStyle& style, const Point* points,
                       int count, int dx, int dy, bool by_runs) {
    SurfaceMask storage;
    uint8_t* mask = ClearSurfaceMask(storage, context);
    // The bare centre line, one pixel per point; the pen's width does not enter the mask.
    for (int i = 0; i < count; ++i) {
        if (OnSurface(context, points[i])) PlotPixel(mask, context.stride, points[i], 0, 1);
    }
    SeedStack seeds;
    PushCornerSeed(context, seeds);
    uint8_t* pixels = context.frames[context.current_frame].pixels;
    if (by_runs) {
        FloodFillRuns(context, mask, seeds);
        PaintMaskRunsAt(context, style.fill_colour, mask, context.stride, context.height, pixels,
                        dx, dy, 0);
    } else {
        FloodFillMask(context, mask, seeds);
        PaintMask(context, style.fill_colour, mask, pixels, dx, dy, 0);
    }
}

}  // namespace

void FillOutlineAcrossSurface(RenderContext& context, const ElementStyle& style, const Point* points,
                              int count, int dx, int dy) {
    FillAcrossSurface(context, style, points, count, dx, dy, false);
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
    if (StraightforwardPaths()) {
        FillOutlineAcrossSurface(context, style, points, count, dx, dy);
        return;
    }
    if (b.empty) return;
    if (b.across_surface) {
        FillAcrossSurface(context, style, points, count, dx, dy, true);
        return;
    }
    const int x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1;
    const bool whole_ring =
        x0 >= 1 && y0 >= 1 && x1 <= context.stride - 2 && y1 <= context.height - 2;
    if (whole_ring && x1 - x0 + 3 <= 64 && y1 - y0 + 3 <= kSmallBoxRows) {
        FillSmallBox(context, style, points, count, dx, dy, b);
        return;
    }
    // The grown box cut to the surface, as a surface of its own: (0, 0) is the surface pixel
    // (gx, gy). It is no larger than the surface, so it fits the fixed mask whenever the surface
    // does.
    const int gx = std::max(x0 - 1, 0);
    const int gy = std::max(y0 - 1, 0);
    RenderContext box = {};
    box.stride = std::min(x1 + 1, context.stride - 1) - gx + 1;
    box.height = std::min(y1 + 1, context.height - 1) - gy + 1;
    SurfaceMask storage;
    uint8_t* mask = ClearSurfaceMask(storage, box);
    for (int i = 0; i < count; ++i) {
        if (!OnSurface(context, points[i])) continue;
        const Point p = {static_cast<int16_t>(points[i].x - gx), static_cast<int16_t>(points[i].y - gy)};
        PlotPixel(mask, box.stride, p, 0, 1);
    }
    // One seed on each side of the ring that lies on the surface.
    SeedStack seeds;
    const auto seed = [&](int x, int y) {
        PushSeed(seeds, {static_cast<int16_t>(x), static_cast<int16_t>(y)});
    };
    if (x0 >= 1) seed(0, 0);
    if (y0 >= 1) seed(box.stride - 1, 0);
    if (x1 <= context.stride - 2) seed(box.stride - 1, box.height - 1);
    if (y1 <= context.height - 2) seed(0, box.height - 1);
    FloodFillRuns(box, mask, seeds);
    // Box pixel (x, y) is surface pixel (x + gx, y + gy).
    PaintMaskRunsAt(context, style.fill_colour, mask, box.stride, box.height,
                    context.frames[context.current_frame].pixels, dx + gx, dy + gy, 0);
}

}  // namespace kova
