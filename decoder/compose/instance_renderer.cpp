#include "compose/instance_renderer.h"

#include <algorithm>

#include "compose/draw_element.h"
#include "compose/renderers.h"
#include "raster/transform.h"
#include "raster/work_budget.h"
#include "round_half_away.h"

namespace kova {
namespace {

uint8_t Scaled8(uint8_t size, double s) { return static_cast<uint8_t>(RoundHalfAway(size * s)); }

// 16-bit sizes are read as unsigned and keep their low 16 bits.
int16_t Scaled16(int16_t size, double s) {
    return static_cast<int16_t>(RoundHalfAway(static_cast<uint16_t>(size) * s));
}

// A shape's rotation in degrees goes back to the nearest 5.625-degree step, moves on by steps
// of them and returns to degrees.
int32_t AdvancedRotation(int32_t degrees, int32_t steps) {
    return RoundHalfAway((RoundHalfAway(degrees * 0.17777777777777778) + steps) * 5.625);
}

void TransformShape(ShapeRecord& shape, Point pos, double sx, double sy, int32_t steps) {
    shape.x = pos.x;
    shape.y = pos.y;
    ScaleShapeSizes(shape, sx, sy);
    switch (shape.shape_type) {
    case ShapeType::Ellipse:
        shape.rotation = static_cast<int16_t>(AdvancedRotation(shape.rotation, steps));
        break;
    case ShapeType::Square:
    case ShapeType::Rectangle:
        // These rotations are 8-bit values.
        shape.rotation = static_cast<uint8_t>(
            AdvancedRotation(static_cast<uint8_t>(shape.rotation), steps));
        break;
    default:
        break;
    }
}

// Turns and scales the stroke about its first point, mirrors it about the vertical through pos
// and moves its first point onto pos.
void TransformStroke(StrokeRecord& stroke, Point* room, Point pos, const Turn& turn,
                     uint8_t mirrored, double sx, double sy) {
    const int count = std::min<int32_t>(stroke.point_count, StrokeCopyRoom);
    if (count <= 0) return;
    const Point p0 = stroke.points[0];
    if (turn.s == 0 && turn.c == 1 && sx == 1 && sy == 1) {
        // Unturned and unscaled, each offset comes back exactly as it went in (the products by
        // 1 and 0 are exact and the rounding of a whole number keeps it): a shift of the points,
        // in the 16 bits they keep, mirrored across where asked.
        const int dx = pos.x - p0.x;
        const int dy = pos.y - p0.y;
        for (int k = 0; k < count; ++k) {
            const Point p = stroke.points[k];
            const int x = mirrored ? 2 * p0.x - p.x : p.x;
            room[k] = {static_cast<int16_t>(x + dx), static_cast<int16_t>(p.y + dy)};
        }
        stroke.points = room;
        stroke.point_count = count;
        return;
    }
    for (int k = 0; k < count; ++k) {
        const Point offset = {static_cast<int16_t>(stroke.points[k].x - p0.x),
                              static_cast<int16_t>(stroke.points[k].y - p0.y)};
        const Point moved = TurnPoint(offset, pos.x - p0.x, pos.y - p0.y, turn, mirrored, sx, 0,
                                      sy);
        room[k] = {static_cast<int16_t>(p0.x + moved.x), static_cast<int16_t>(p0.y + moved.y)};
    }
    stroke.points = room;
    stroke.point_count = count;
}

const DrawingElement* ElementAt(const DrawingHeader& header, int position) {
    const DrawingElement* e = header.first_element;
    for (; e && position > 0; --position) e = e->next;
    return e;
}

}  // namespace

bool ReferencePoint(const DrawingElement& member, Point& ref) {
    switch (member.kind) {
    case ElementKind::Stroke:
        if (member.stroke.point_count <= 0) return false;
        ref = member.stroke.points[0];
        return true;
    case ElementKind::Shape:
        ref = {member.shape.x, member.shape.y};
        return true;
    default:
        return false;
    }
}

void ScaleShapeSizes(ShapeRecord& shape, double sx, double sy) {
    switch (shape.shape_type) {
    case ShapeType::Circle:
        shape.diameter = Scaled8(shape.diameter, sx);
        break;
    case ShapeType::Ellipse:
    case ShapeType::Rectangle:
    case ShapeType::Grid:
        shape.width = Scaled16(shape.width, sx);
        shape.height = Scaled16(shape.height, sy);
        break;
    case ShapeType::Square:
        shape.side = Scaled8(shape.side, sx);
        break;
    case ShapeType::Polygon:
    case ShapeType::Star:
        shape.size = Scaled8(shape.size, sx);
        break;
    default:  // a Dot has no size
        break;
    }
}

int32_t DrawElementVisitor(RenderContext& context, const DrawingElement& element,
                           const DrawingElement*) {
    DrawElement(context, &element);
    return 0;
}

const DrawingElement* DrawInstance(RenderContext& context, const DrawingElement& element) {
    ExpandInstance(context, element, {&DrawElementVisitor, nullptr});
    return element.next;
}

const DrawingElement* ExpandInstance(RenderContext& context, const DrawingElement& instance,
                                     const ElementVisitor& visitor) {
    // The target is found by walking the list from its head.
    if (!ChargeWork(context, kInstanceWork + kListStepWork * instance.instance.target)) {
        return nullptr;
    }
    const DrawingElement* target = ElementAt(*context.header, instance.instance.target);
    if (!target) return instance.next;
    if (target->kind != ElementKind::Group) {
        PlaceCopies(context, instance, *target, visitor);
        return instance.next;
    }

    // The first member that is not a Style fixes the reference point; without one (a stroke
    // without points, another kind) no member is displaced.
    bool first_seen = false;
    bool has_ref = false;
    Point ref = {0, 0};
    const DrawingElement* member = target->next;
    // Each member visit is charged; the charges of the members passed over are gathered until
    // the next placed one, since nothing else is charged between them.
    uint64_t pending = 0;
    for (unsigned n = target->group.count; n > 0; --n, member = member->next) {
        if (!member) {
            ChargeWorkTimes(context, kMemberWork, pending);
            return nullptr;
        }
        pending += 1;
        if (member->kind == ElementKind::Style) continue;
        const bool first = !first_seen;
        if (first) {
            first_seen = true;
            has_ref = ReferencePoint(*member, ref);
        }
        // Only strokes and shapes are placed; other members need no copies made for them.
        if (member->kind != ElementKind::Stroke && member->kind != ElementKind::Shape) continue;
        if (!ChargeWorkTimes(context, kMemberWork, pending)) return nullptr;
        pending = 0;
        Point d = {0, 0};
        Point own;
        if (!first && has_ref && ReferencePoint(*member, own)) {
            d = {static_cast<int16_t>(own.x - ref.x), static_cast<int16_t>(own.y - ref.y)};
        }
        DrawingElement placed = instance;
        placed.instance.x = static_cast<int16_t>(instance.instance.x + d.x);
        placed.instance.y = static_cast<int16_t>(instance.instance.y + d.y);
        if (!visitor.animation) {
            PlaceCopies(context, placed, *member, visitor);
            continue;
        }
        DrawingElement a = *visitor.animation;
        if (a.animation.moving) {
            a.animation.target_x = static_cast<int16_t>(a.animation.target_x + d.x);
            a.animation.target_y = static_cast<int16_t>(a.animation.target_y + d.y);
        }
        PlaceCopies(context, placed, *member, {visitor.callback, &a});
    }
    if (!ChargeWorkTimes(context, kMemberWork, pending)) return nullptr;
    return instance.next;
}

void PlaceCopies(RenderContext& context, const DrawingElement& instance,
                 const DrawingElement& target, const ElementVisitor& visitor) {
    if (target.kind != ElementKind::Stroke && target.kind != ElementKind::Shape) return;
    const InstanceRecord& in = instance.instance;
    const int across = in.repeated ? in.repeat_x + 1 : 1;
    const int down = in.repeated ? in.repeat_y + 1 : 1;
    // Every copy and point turns by the same angle. An unturned copy's is the turn by 0 degrees,
    // whose sine is exactly 0 and cosine exactly 1.
    const Turn turn = in.rotated ? TurnOf(static_cast<uint16_t>(in.rotation) * 11.25) : Turn{0.0, 1.0};
    const int32_t steps = in.rotated ? static_cast<uint16_t>(in.rotation) : 0;
    double sx = 1.0;
    double sy = 1.0;
    if (in.scaled) {
        sx = in.scale_x * 0.0625;
        sy = in.separate_scale_y ? in.scale_y * 0.0625 : sx;
    }

    DrawingElement t = target;
    DrawingElement anim = {};
    if (visitor.animation) anim = *visitor.animation;
    Point points[StrokeCopyRoom];
    uint8_t bulges[StrokeCopyRoom];
    // Mirrored arcs bulge to the other side.
    if (in.mirrored && t.kind == ElementKind::Stroke && t.stroke.has_bulges) {
        const uint8_t neutral = context.header->wide_bulges ? 15 : 7;
        const int levels = std::min<int32_t>(t.stroke.point_count - 1, StrokeCopyRoom);
        for (int i = 0; i < levels; ++i) {
            bulges[i] = static_cast<uint8_t>(2 * neutral - t.stroke.bulges[i]);
        }
        t.stroke.bulges = bulges;
    }

    // Every copy starts from the previous copy's result, so the copies of a grid turn and shrink
    // progressively.
    const uint64_t copy_work =
        kCopyWork + (t.kind == ElementKind::Stroke && t.stroke.point_count > 0
                         ? kCopyPointWork * static_cast<uint64_t>(t.stroke.point_count) : 0);
    Point pos = {in.x, in.y};
    for (int c = 0; c < across; ++c) {
        if (c > 0) pos.x = static_cast<int16_t>(pos.x + in.step_x);
        pos.y = in.y;
        for (int r = 0; r < down; ++r) {
            if (!ChargeWork(context, copy_work)) return;
            if (r > 0) pos.y = static_cast<int16_t>(pos.y + in.step_y);
            // A motion target travels with its copy.
            if (visitor.animation && anim.animation.moving) {
                anim.animation.target_x =
                    static_cast<int16_t>(visitor.animation->animation.target_x + (pos.x - in.x));
                anim.animation.target_y =
                    static_cast<int16_t>(visitor.animation->animation.target_y + (pos.y - in.y));
            }
            if (t.kind == ElementKind::Shape) {
                TransformShape(t.shape, pos, sx, sy, steps);
            } else {
                TransformStroke(t.stroke, points, pos, turn, in.mirrored, sx, sy);
            }
            visitor.callback(context, t, visitor.animation ? &anim : nullptr);
        }
    }
}

}  // namespace kova
