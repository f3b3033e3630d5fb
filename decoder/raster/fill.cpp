#include "raster/fill.h"

#include <cstring>

#include "raster/pixels.h"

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

}  // namespace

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
    const int stride = context.stride;
    for (int y = 0; y < context.height; ++y) {
        for (int x = 0; x < stride; ++x) {
            if (MaskBit(mask, stride, x, y) != (paint_set != 0)) continue;
            const int qx = x + dx;
            const int qy = y + dy;
            // Shifted pixels beyond the last column stay off: they do not run on into the next row.
            if (qx < 0 || qx >= stride || qy < 0 || qy >= context.height) continue;
            PlotPixel(destination, stride, {static_cast<int16_t>(qx), static_cast<int16_t>(qy)},
                      colour, context.bits_per_pixel);
        }
    }
}

void FillOutline(RenderContext& context, const ElementStyle& style, const Point* points, int count,
                 int dx, int dy) {
    SurfaceMask storage;
    uint8_t* mask = ClearSurfaceMask(storage, context);
    // The bare centre line, one pixel per point; the pen's width does not enter the mask.
    for (int i = 0; i < count; ++i) {
        if (OnSurface(context, points[i])) PlotPixel(mask, context.stride, points[i], 0, 1);
    }
    SeedStack seeds;
    PushCornerSeed(context, seeds);
    FloodFillMask(context, mask, seeds);
    PaintMask(context, style.fill_colour, mask, context.frames[context.current_frame].pixels, dx, dy, 0);
}

}  // namespace kova
