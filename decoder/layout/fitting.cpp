#include "layout/fitting.h"

#include <algorithm>

#include "round_half_away.h"

namespace kova {
namespace {

// Margin basis per unit of the smaller side, for width classes 1, 2 and 3.
constexpr double kMarginFactor[4] = {0.0, 1.0 / 127, 1.0 / 60, 1.0 / 35};

}  // namespace

int FittingCode(const DrawingHeader& header) {
    return (header.portrait & 1) * 4 + (header.aspect_code & 3);
}

TargetSize FitTarget(int fitting_code, TargetSize requested) {
    // Integer arithmetic throughout; every quotient drops its remainder.
    int p = requested.width;
    int q = requested.height;
    switch (fitting_code) {
        case 0:
        case 4:
            p = q = std::min(p, q);
            break;
        case 1:  // 4:3
            if (4 * q > 3 * p) q = 3 * p / 4;
            else p = 4 * q / 3;
            break;
        case 2:  // 16:9
            if (16 * q > 9 * p) q = 9 * p / 16;
            else p = 16 * q / 9;
            break;
        case 5:  // 3:4
            if (3 * q > 4 * p) q = 4 * p / 3;
            else p = 3 * q / 4;
            break;
        case 6:  // 9:16
            if (9 * q > 16 * p) q = 16 * p / 9;
            else p = 9 * q / 16;
            break;
        default:  // free aspect
            break;
    }
    // Fitting only ever shrinks one side, so both still fit 16 bits.
    return {static_cast<uint16_t>(p), static_cast<uint16_t>(q)};
}

int WidestLineClass(const DrawingElement* first_element) {
    int widest = 0;
    for (const DrawingElement* e = first_element; e; e = e->next) {
        if (e->kind != ElementKind::Style) widest = std::max(widest, static_cast<int>(e->width_class));
    }
    return widest;
}

DrawingLayout LayOut(const DrawingHeader& header, TargetSize requested) {
    DrawingLayout layout{};
    layout.fitted = FitTarget(FittingCode(header), requested);
    const int p = layout.fitted.width;
    const int q = layout.fitted.height;

    if (header.styled) {
        // The widest line class decides how much room a line may need beyond its grid point.
        const int widest = std::min(WidestLineClass(header.first_element), 3);
        int m = 1;
        if (widest > 0) m = std::max<int32_t>(1, RoundHalfAway(std::min(p, q) * kMarginFactor[widest]));
        layout.margin_x = layout.margin_y = m - 1;
    } else {
        layout.margin_x = p / 10;
        layout.margin_y = q / 10;
    }
    layout.usable_width = static_cast<uint16_t>(p - layout.margin_x);
    layout.usable_height = static_cast<uint16_t>(q - layout.margin_y);
    layout.x_offset = layout.margin_x / 2;
    layout.y_offset = (layout.margin_y + 1) / 2;
    return layout;
}

}  // namespace kova
