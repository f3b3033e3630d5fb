// A render context over caller-owned frame buffers, for tests that paint without a parsed file.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "decoder.h"
#include "support/decoder_state.h"
#include "support/points.h"

namespace kova::test {

struct Surface {
    // The viewer's initial options: pens 1, 2, 3, 4, dashes 3 and 3, colour request 5.
    RenderOptions options = {{1, 2, 3, 4}, 3, 3, 21, 5, 0};
    DrawingHeader header = {};
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<FrameSlot> slots;
    RenderContext context = {};

    // stride must be a multiple of 8; every buffer starts as fill.
    Surface(int stride, int height, int bits_per_pixel, int frame_count = 1, uint8_t fill = 0) {
        context.height = height;
        context.stride = stride;
        context.width = stride;
        context.styled = 1;
        context.bits_per_pixel = bits_per_pixel;
        context.frame_size = static_cast<uint32_t>(stride * height / 8 * bits_per_pixel);
        context.frame_count = frame_count;
        context.options = &options;
        context.header = &header;
        header.styled = 1;
        buffers.assign(frame_count, std::vector<uint8_t>(context.frame_size, fill));
        for (auto& b : buffers) slots.push_back({{0, 0, 0, 0}, b.data()});
        context.frames = slots.data();
        UseSharedState(context);
    }

    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // The stored value of pixel (x, y) of a frame, read bit by bit most significant first.
    int Pixel(int x, int y, int frame = 0) const {
        const int depth = context.bits_per_pixel;
        const long first = static_cast<long>(depth) * (x + static_cast<long>(context.stride) * y);
        int v = 0;
        for (long bit = first; bit < first + depth; ++bit) {
            v = (v << 1) | ((buffers[frame][bit / 8] >> (7 - bit % 8)) & 1);
        }
        return v;
    }
};

}  // namespace kova::test

namespace kova {

inline bool operator==(const DirtyRect& a, const DirtyRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline void PrintTo(const DirtyRect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

}  // namespace kova
