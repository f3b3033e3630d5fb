#include "layout/map_element.h"

#include <algorithm>

#include "round_half_away.h"

namespace kova {
namespace {

// Everything one element is mapped with.
struct MappingFrame {
    const AxisTable& horizontal;
    const AxisTable& vertical;
    int usable_width;
    int usable_height;
    int x_offset;
    int y_offset;
    int min_side;         // the smaller usable side
    double divisor;       // of a carried style or an own scale
    double s;             // size factor of sizes that keep their proportions
    double sx;            // size factor across
    double sy;            // size factor up
    Point origin;         // carried origin in pixels
};

// Grid positions outside the table (relative steps can lead there, and so can an all-ones
// field that ends no list) read the nearest end of the table.
double TableEntry(const AxisTable& table, int position) {
    return table.values[std::clamp(position, 0, table.count - 1)];
}

int16_t Wrap16(int64_t value) { return static_cast<int16_t>(value); }

Point GridPoint(const MappingFrame& f, int gx, int gy) {
    const int x = RoundHalfAway((f.usable_width - 1) * TableEntry(f.horizontal, gx));
    const int y = RoundHalfAway((f.usable_height - 1) * TableEntry(f.vertical, gy));
    return {Wrap16(int64_t{f.x_offset} + x), Wrap16(int64_t{f.y_offset} + y)};
}

// Pixels of a distance in local units; the integer product is formed before the division.
int LocalDistance(const MappingFrame& f, int64_t units) {
    return RoundHalfAway(static_cast<double>(units * (f.min_side - 1)) / f.divisor);
}

Point CarriedPoint(const MappingFrame& f, int lx, int ly) {
    return {Wrap16(int64_t{f.origin.x} + LocalDistance(f, lx)),
            Wrap16(int64_t{f.origin.y} + LocalDistance(f, ly))};
}

Point PlacementPoint(const MappingFrame& f, bool carried, int x, int y) {
    return carried ? CarriedPoint(f, x, y) : GridPoint(f, x, y);
}

int Scaled(int size, double factor) { return RoundHalfAway(size * factor); }

void MapStroke(DrawingElement& element, const MappingFrame& f, bool carried, bool own) {
    StrokeRecord& stroke = element.stroke;
    Point* points = stroke.points;
    const int count = points ? stroke.point_count : 0;
    if (count <= 0) return;
    const int width = stroke.relative_size_code + 3;

    if (!carried && !own) {
        // Relative codes become grid positions first, each step taken from the unclamped
        // position before it; then every position becomes its grid point.
        if (element.own_scale || stroke.relative) {
            for (int i = 1; i < count; ++i) {
                points[i].x = Wrap16(points[i - 1].x + RelativeStep(points[i].x, width));
                points[i].y = Wrap16(points[i - 1].y + RelativeStep(points[i].y, width));
            }
        }
        for (int i = 0; i < count; ++i) points[i] = GridPoint(f, points[i].x, points[i].y);
        return;
    }

    // An own scale always codes the later points as steps; a carried style only when relative.
    const bool steps = own || stroke.relative;
    if (!steps) {
        for (int i = 0; i < count; ++i) points[i] = CarriedPoint(f, points[i].x, points[i].y);
        return;
    }
    const Point start = PlacementPoint(f, carried, points[0].x, points[0].y);
    points[0] = start;
    int64_t offset_x = 0;
    int64_t offset_y = 0;
    for (int i = 1; i < count; ++i) {
        offset_x += RelativeStep(points[i].x, width);
        offset_y += RelativeStep(points[i].y, width);
        points[i].x = Wrap16(int64_t{start.x} + LocalDistance(f, offset_x));
        points[i].y = Wrap16(int64_t{start.y} + LocalDistance(f, offset_y));
    }
}

// Rotation codes are steps of 45/8 degrees, the fraction dropped.
int16_t RotationDegrees(int code) { return static_cast<int16_t>(code * 45 / 8); }

void MapShape(ShapeRecord& shape, const MappingFrame& f, bool carried) {
    const Point centre = PlacementPoint(f, carried, shape.x, shape.y);
    shape.x = centre.x;
    shape.y = centre.y;
    switch (shape.shape_type) {
        case ShapeType::Circle:
            shape.diameter = static_cast<uint8_t>(Scaled(shape.diameter, f.s));
            break;
        case ShapeType::Ellipse:
            shape.width = static_cast<int16_t>(Scaled(shape.width, f.s));
            shape.height = static_cast<int16_t>(Scaled(shape.height, f.s));
            shape.rotation = RotationDegrees(shape.rotation);
            break;
        case ShapeType::Square:
            shape.side = static_cast<uint8_t>(Scaled(shape.side, f.s));
            shape.rotation = RotationDegrees(shape.rotation);
            break;
        case ShapeType::Rectangle:
            shape.width = static_cast<int16_t>(Scaled(shape.width, f.sx));
            shape.height = static_cast<int16_t>(Scaled(shape.height, f.sy));
            shape.rotation = RotationDegrees(shape.rotation);
            break;
        case ShapeType::Polygon:
            shape.size = static_cast<uint8_t>(Scaled(shape.size, f.s));
            break;
        case ShapeType::Star: {
            constexpr uint8_t kPointAngle[4] = {0, 36, 60, 90};
            shape.size = static_cast<uint8_t>(Scaled(shape.size, f.s));
            shape.point_angle_code = kPointAngle[shape.point_angle_code & 3];
            break;
        }
        case ShapeType::Dot:
            break;
        case ShapeType::Grid:
            shape.width = static_cast<int16_t>(Scaled(shape.width, f.sx));
            shape.height = static_cast<int16_t>(Scaled(shape.height, f.sy));
            break;
    }
}

void MapInstance(InstanceRecord& instance, const MappingFrame& f, bool carried) {
    const Point place = PlacementPoint(f, carried, instance.x, instance.y);
    instance.x = place.x;
    instance.y = place.y;
    if (!instance.repeated) return;
    if (carried) {
        if (instance.repeat_x) instance.step_x = static_cast<uint8_t>(LocalDistance(f, instance.step_x));
        if (instance.repeat_y) instance.step_y = static_cast<uint8_t>(LocalDistance(f, instance.step_y));
    } else {
        instance.step_x = static_cast<uint8_t>(Scaled(instance.step_x, f.s));
        instance.step_y = static_cast<uint8_t>(Scaled(instance.step_y, f.s));
    }
}

// A Style hands on its local coordinate system with the origin in pixels. The origin is a grid
// point even when the Style itself was read under an earlier carried style.
void CarryStyle(CarriedStyle& carried, const StyleRecord& style, const MappingFrame& f) {
    carried.style = style;
    const Point origin = GridPoint(f, style.origin_x, style.origin_y);
    carried.style.origin_x = origin.x;
    carried.style.origin_y = origin.y;
    carried.carried_count = style.count;
}

void MapAnimation(AnimationRecord& animation, const MappingFrame& f, bool carried) {
    if (animation.rotating && animation.pivoted) {
        const Point pivot = PlacementPoint(f, carried, animation.pivot_x, animation.pivot_y);
        animation.pivot_x = pivot.x;
        animation.pivot_y = pivot.y;
    }
    if (animation.moving) {
        const Point target = PlacementPoint(f, carried, animation.target_x, animation.target_y);
        animation.target_x = target.x;
        animation.target_y = target.y;
    }
}

}  // namespace

int RelativeStep(int code, int width) {
    const int half = 1 << (width - 1);
    if (code < half) return code;
    if (code == half) return -(half - 1);
    return -(code - half);
}

void MapElement(CarriedStyle& carried_style, DrawingElement& element, const DrawingHeader& header,
                const AxisTable& horizontal, const AxisTable& vertical, uint16_t usable_height,
                uint16_t usable_width, int x_offset, int y_offset) {
    const bool carried = carried_style.carried_count > 0;
    const bool own = !carried && header.own_scale_allowed && element.own_scale;

    MappingFrame f{horizontal, vertical, usable_width, usable_height, x_offset, y_offset,
                   std::min<int>(usable_width, usable_height), 1, 0, 0, 0,
                   {carried_style.style.origin_x, carried_style.style.origin_y}};
    if (carried || own) {
        const int code = carried ? carried_style.style.scale_code : element.scale_code;
        f.divisor = kScaleDivisor[code & 7];
        f.s = f.sx = f.sy = f.min_side / f.divisor;
    } else if (element.kind == ElementKind::Shape || element.kind == ElementKind::Instance) {
        // Sizes in grid units: the 2^X - 1 grid positions of an axis span 2^X - 2 steps. Only
        // shapes and instances have sizes on the grid.
        f.sx = static_cast<double>(usable_width) / ((1 << ((header.axis_x.grid_bits_code & 3) + 4)) - 2);
        f.sy = static_cast<double>(usable_height) / ((1 << ((header.axis_y.grid_bits_code & 3) + 4)) - 2);
        f.s = std::min(f.sx, f.sy);
    }

    switch (element.kind) {
        case ElementKind::Stroke:
            MapStroke(element, f, carried, own);
            break;
        case ElementKind::Shape:
            MapShape(element.shape, f, carried);
            break;
        case ElementKind::Instance:
            MapInstance(element.instance, f, carried);
            break;
        case ElementKind::Style:
            // A Style replaces the carried style and is not itself one of the elements it governs.
            CarryStyle(carried_style, element.style, f);
            return;
        case ElementKind::Group:
        case ElementKind::MaskedGroup:
            break;
        case ElementKind::Animation:
            MapAnimation(element.animation, f, carried);
            break;
    }
    if (carried_style.carried_count > 0) --carried_style.carried_count;
}

}  // namespace kova
