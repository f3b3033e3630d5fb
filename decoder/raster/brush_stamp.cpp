#include "raster/point_list.h"

namespace kova {
namespace {

// A square pen with cut corners: widths 3 to 5 lose each corner position, wider pens lose three
// positions of each corner's 2 × 2 block, keeping the innermost one.
bool IsCut(int i, int j, int width) {
    if (width < 3) return false;
    const int last = width - 1;
    if (width <= 5) return (i == 0 || i == last) && (j == 0 || j == last);
    const bool corner_i = i <= 1 || i >= last - 1;
    const bool corner_j = j <= 1 || j >= last - 1;
    const bool inner_i = i == 1 || i == last - 1;
    const bool inner_j = j == 1 || j == last - 1;
    return corner_i && corner_j && !(inner_i && inner_j);
}

}  // namespace

int MakeBrushStamp(Point centre, int width, Point* out) {
    const int h = (width - 1) / 2;
    int n = 0;
    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < width; ++j) {
            if (IsCut(i, j, width)) continue;
            out[n++] = {static_cast<int16_t>(centre.x + i - h), static_cast<int16_t>(centre.y + j - h)};
        }
    }
    return n;
}

}  // namespace kova
