#include "raster/line.h"

#include <cstdlib>

#include "raster/element_drawer.h"
#include "raster/line_width.h"
#include "raster/work_budget.h"

namespace kova {

DashPattern LinePattern(const RenderContext& context, const ElementStyle& style) {
    switch (style.line_type) {
    case 1:
        return {static_cast<uint8_t>(context.options->dash_on),
                static_cast<uint8_t>(context.options->dash_off)};
    case 2: {
        const int pen = LineWidth(context.options, static_cast<uint8_t>(style.width_class));
        return {1, static_cast<uint8_t>(3 * pen)};
    }
    default:
        return {1, 0};
    }
}

void DrawLineDot(RenderContext& context, const ElementStyle& style, Point p) {
    const int pen = LineWidth(context.options, static_cast<uint8_t>(style.width_class));
    // The dot is an ordinary element, so the dispatcher gives it the style, shadow and
    // drawing rules of any Circle: colour 0, width class 0, filled in the line's colour.
    DrawingElement dot{};
    dot.kind = ElementKind::Shape;
    dot.filled = 1;
    dot.fill_colour = static_cast<uint8_t>(style.colour);
    dot.shape.shape_type = ShapeType::Circle;
    dot.shape.x = p.x;
    dot.shape.y = static_cast<int16_t>(context.height - 1 - p.y);
    dot.shape.diameter = static_cast<uint8_t>(2 * pen);
    DrawThroughDispatcher(context, &dot);
}

int TraceLine(RenderContext& context, const ElementStyle& style, Point a, Point b, Point* out,
              int room, int& dashPhase) {
    const bool dotted = style.line_type == 2;
    if (!dotted && room <= 0) return 0;

    int32_t x = a.x;
    int32_t y = a.y;
    const int32_t dx = b.x - a.x;
    const int32_t dy = b.y - a.y;
    const int32_t adx = std::abs(dx);
    const int32_t ady = std::abs(dy);
    const bool x_major = adx >= ady;
    const int32_t major = x_major ? adx : ady;
    const int32_t sx = dx > 0 ? 1 : -1;
    const int32_t sy = dy > 0 ? 1 : -1;
    const DashPattern pattern = LinePattern(context, style);
    // Charged for every step, although a full list stops the walk early.
    if (!ChargeWork(kTraceWork + kTraceStepWork * (static_cast<uint64_t>(major) + 1))) return 0;

    // Starting the error at -major rounds the minor coordinate to the nearest pixel, an exact
    // half stepping forward.
    int32_t err = -major;
    int count = 0;
    for (int32_t i = 0; i <= major; ++i) {
        if (dashPhase < pattern.on) {
            const Point p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
            if (dotted) {
                DrawLineDot(context, style, p);
                // Once the frame's budget is spent no further dot draws anything.
                if (FrameWorkSpent()) return 0;
            } else {
                out[count] = p;
                count += 1;
                if (count == room) return count;
            }
        }
        StepDashPhase(pattern, dashPhase);
        if (x_major) {
            x += sx;
            err += 2 * ady;
            if (err >= 0) {
                y += sy;
                err -= 2 * adx;
            }
        } else {
            y += sy;
            err += 2 * adx;
            if (err >= 0) {
                x += sx;
                err -= 2 * ady;
            }
        }
    }
    return count;
}

}  // namespace kova
