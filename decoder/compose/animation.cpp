/*
 * Draws the elements an animation applies to as they stand at the context's current frame.
 * DrawAnimation looks at the element after the animation and sends a group, an instance or a
 * single element on its way; strokes and shapes end in AnimateStroke or AnimateShape, which alter
 * a copy and pass it to DrawElement. The source elements are never changed, and each position,
 * angle and scale is computed afresh from the frame number and frame count. Work is charged before
 * each copy is built, and a refused charge skips the drawing. The element functions return where
 * the caller's walk continues, or null to end it.
 */
#include "compose/animation.h"

#include <algorithm>
#include <cmath>

#include "compose/draw_element.h"
#include "compose/instance_renderer.h"
#include "compose/renderers.h"
#include "raster/bulge_arc.h"
#include "raster/point_list.h"
#include "raster/transform.h"
#include "raster/work_budget.h"

namespace kova {
namespace {

// A quotient whose divisor is 0 (the progress of a single frame) counts as 0: the start state.
int64_t Quotient(int64_t numerator, int64_t divisor) { return divisor ? numerator / divisor : 0; }
double Quotient(double numerator, double divisor) { return divisor != 0 ? numerator / divisor : 0; }

// One coordinate of a move between s and t at frame f. The products are taken in 64 bits, so a
// large frame number cannot overflow them. In mode 0 with s = 10, t = 50 and 5 frames, frames 0, 2
// and 4 give 10, 30 and 50; mode 1 runs the same path backwards.
int16_t MotionCoordinate(uint8_t mode, int64_t s, int64_t t, int64_t f, int64_t frames) {
    switch (mode) {
    case 0:
        return static_cast<int16_t>(s + Quotient((t - s) * f, frames - 1));
    case 1:
        return static_cast<int16_t>(t + Quotient((s - t) * f, frames - 1));
    case 2:
        // Out to the target at mid-animation and back.
        if (2 * f < frames) return static_cast<int16_t>(s + Quotient((t - s) * 2 * f, frames));
        // The divisor is the frame count, not one less, so the last frame stops short of the
        // start. With s = 0, t = 100 and 10 frames, frame 4 gives 80, frame 5 gives 200 - 100 =
        // 100 and frame 9 gives 200 - 180 = 20.
        return static_cast<int16_t>(2 * t - Quotient((t - s) * 2 * f, frames) - s);
    default:
        return static_cast<int16_t>(s);
    }
}

// Truncated toward zero, then the low 16 bits. The orbit keeps |v| far below 2^31.
int16_t Truncate16(double v) { return static_cast<int16_t>(static_cast<int32_t>(std::trunc(v))); }

// The point by which a group member travels; an instance travels by its placement point.
bool TravelPoint(const DrawingElement& member, Point& ref) {
    if (member.kind != ElementKind::Instance) return ReferencePoint(member, ref);
    ref = {member.instance.x, member.instance.y};
    return true;
}

// Adapts AnimateElement to the callback ExpandInstance takes. The returned next element is
// dropped, since the expansion does its own walking, and an element that comes without an
// animation is not drawn.
int32_t AnimateElementVisitor(RenderContext& context, const DrawingElement& element,
                              const DrawingElement* animation) {
    if (animation) AnimateElement(context, element, *animation);
    return 0;
}

}  // namespace

// The window is counted in quarters of the animation, start included and end excluded, and
// duration_code is one less than its length. With 12 frames, start_quarter 1 and duration_code 0
// give frames 3 to 5. Both bounds round down the same way, so adjoining windows neither overlap
// nor leave a gap.
bool InTimeWindow(const AnimationRecord& anim, int32_t f, int32_t frame_count) {
    const int64_t frames = frame_count;
    const int64_t start = frames * anim.start_quarter / 4;
    const int64_t end = (anim.start_quarter + anim.duration_code + 1) * frames / 4;
    return start <= f && f < end;
}

Point MotionPosition(const AnimationRecord& anim, Point start, int32_t f, int32_t frame_count) {
    return {MotionCoordinate(anim.move_mode, start.x, anim.target_x, f, frame_count),
            MotionCoordinate(anim.move_mode, start.y, anim.target_y, f, frame_count)};
}

// Whole degrees turned by frame f. Dividing by the frame count leaves the last frame one step
// short of the full range, so a repeated animation does not show the same angle twice: 360 degrees
// over 12 frames end at 330.
int32_t RotationStep(int32_t f, int32_t range, int32_t frame_count) {
    return static_cast<int32_t>(Quotient(static_cast<int64_t>(f) * range, frame_count));
}

// The scale starts from s0, in sixteenths. Mode 0 grows from s0 to 1 and mode 1 shrinks from 1 to
// s0. Any other mode goes up and back when pulse is set, and otherwise acts as mode 1. With
// scale_start 8 and 5 frames, the pulse gives 0.5, 0.75, 1, 0.75 and 0.5.
double ScaleFactor(const AnimationRecord& anim, int32_t f, int32_t frame_count, bool pulse) {
    const double s0 = anim.scale_start / 16.0;
    // This is 0 for a single frame, where Quotient then gives 0 and leaves the starting scale.
    const double last = frame_count - 1.0;
    if (anim.scale_mode == 0) return s0 + Quotient((1 - s0) * f, last);
    if (!pulse || anim.scale_mode == 1) return 1 - Quotient((1 - s0) * f, last);
    if (2 * static_cast<int64_t>(f) < frame_count) return s0 + Quotient((1 - s0) * (2.0 * f), last);
    return (2 - s0) - Quotient((1 - s0) * (2.0 * f), last);
}

// Returns an altered copy. Position is worked out apart in pos, first by the move and then by the
// orbit, and written back at the end.
DrawingElement AnimatedShape(const RenderContext& context, const AnimationRecord& anim,
                             const DrawingElement& element) {
    const int32_t f = context.current_frame;
    const int32_t frames = context.frame_count;
    DrawingElement c = element;
    ShapeRecord& shape = c.shape;
    const int32_t x = element.shape.x;
    const int32_t y = element.shape.y;
    Point pos = {element.shape.x, element.shape.y};
    if (anim.moving) pos = MotionPosition(anim, pos, f, frames);

    if (anim.rotating) {
        // Turning about its own centre, an ellipse or rectangle looks the same again after half a
        // turn; an orbit about a pivot needs the full circle.
        int32_t range = 180;
        double phi0 = 0;
        double r = 0;
        if (anim.pivoted) {
            // The starting direction is kept in degrees, because the step e added to it below is
            // in degrees.
            phi0 = std::atan2(y - anim.pivot_y, x - anim.pivot_x) * 57.29564553093965;
            r = Distance(x, y, anim.pivot_x, anim.pivot_y);
            range = 360;
        }
        const int32_t e = RotationStep(f, range, frames);
        switch (shape.shape_type) {
        case ShapeType::Ellipse: {
            shape.rotation = static_cast<int16_t>(anim.reversed ? shape.rotation - e
                                                                : shape.rotation + e);
            if (anim.pivoted) {
                // The ellipse orbits the pivot, keeping its distance.
                const double angle = (anim.reversed ? phi0 + e : phi0 - e) * 0.017453333333333335;
                // Only the orbit's displacement from the original centre is added, so it combines
                // with a move already in pos. With the pivot at (0, 0), the centre at (100, 0) and
                // e = 90, the angle is -90 and the displacement (-100, -100), giving (0, -100).
                pos.x = Truncate16(pos.x + (r * std::cos(angle) - (x - anim.pivot_x)));
                pos.y = Truncate16(pos.y + (r * std::sin(angle) - (y - anim.pivot_y)));
            }
            break;
        }
        case ShapeType::Square:
        case ShapeType::Rectangle: {
            // The rotation is handled as one byte and wraps at 256: 250 + 10 gives 4. The position
            // is left alone, even with a pivot.
            const uint8_t rotation = static_cast<uint8_t>(shape.rotation);
            shape.rotation = static_cast<uint8_t>(anim.reversed ? rotation - e : rotation + e);
            break;
        }
        default:  // a circle, polygon, star, dot or grid neither turns nor orbits
            break;
        }
    }

    if (anim.scaling) {
        // With pulse off, a shape never scales up and back; modes other than 0 shrink it.
        const double factor = ScaleFactor(anim, f, frames, false);
        ScaleShapeSizes(shape, factor, factor);
    }
    shape.x = pos.x;
    shape.y = pos.y;
    return c;
}

// Writes the animated points to out, which needs room for StrokeCopyRoom points, and returns how
// many. Points beyond that room are dropped, and an empty stroke returns 0 before its first point
// is read.
int AnimatedStrokePoints(const RenderContext& context, const AnimationRecord& anim,
                         const StrokeRecord& stroke, Point* out) {
    const int count = std::min<int32_t>(stroke.point_count, StrokeCopyRoom);
    if (count <= 0) return 0;
    const int32_t f = context.current_frame;
    const int32_t frames = context.frame_count;
    const Point first = stroke.points[0];
    double angle = 0;
    double factor = 1.0;
    Point offset = {0, 0};
    // The first point is the fixed point of turning and scaling unless a rotation brings its own
    // pivot; a stroke that only scales keeps its first point in place.
    Point pivot = first;
    if (anim.rotating) {
        // Positive angles turn counter-clockwise in y-up coordinates.
        const int32_t a = RotationStep(f, 360, frames);
        angle = anim.reversed ? a : -a;
        if (anim.pivoted) pivot = {anim.pivot_x, anim.pivot_y};
    }
    if (anim.moving) {
        const Point m = MotionPosition(anim, first, f, frames);
        // The move is worked out for the first point and applied to all, so the stroke keeps its
        // form: a first point going from (10, 10) to (15, 10) shifts every point by (5, 0).
        offset = {static_cast<int16_t>(m.x - first.x), static_cast<int16_t>(m.y - first.y)};
    }
    if (anim.scaling) factor = ScaleFactor(anim, f, frames, true);
    // Arcs keep their bulge levels: they scale with their chords.
    const Turn turn = TurnOf(angle);
    for (int k = 0; k < count; ++k) {
        const Point p = stroke.points[k];
        // TurnPoint gets coordinates relative to the pivot, and the pivot is added back
        // afterwards.
        const Point d = {static_cast<int16_t>(p.x - pivot.x), static_cast<int16_t>(p.y - pivot.y)};
        const Point moved = TurnPoint(d, offset.x, offset.y, turn, 0, factor, 0, factor);
        out[k] = {static_cast<int16_t>(pivot.x + moved.x), static_cast<int16_t>(pivot.y + moved.y)};
    }
    return count;
}

namespace {

// Units of one animated copy before it is built: the copy, each of its points (a stroke's, at
// most StrokeCopyRoom), and its turning, moving and scaling.
uint64_t AnimatedCopyWork(const AnimationRecord& anim, int32_t points) {
    // A negative count is raised to 0 first, since the unsigned cast would turn it into an
    // enormous charge.
    return kAnimatedCopyWork + kCopyPointWork * static_cast<uint64_t>(std::max<int32_t>(points, 0)) +
           (anim.rotating ? kAnimatedTurnWork : 0) + (anim.moving ? kAnimatedMoveWork : 0) +
           (anim.scaling ? kAnimatedScaleWork : 0);
}

}  // namespace

void AnimateShape(RenderContext& context, const DrawingElement& anim, const DrawingElement& element) {
    if (!ChargeWork(context, AnimatedCopyWork(anim.animation, 0))) return;
    const DrawingElement c = AnimatedShape(context, anim.animation, element);
    DrawElement(context, &c);
}

void AnimateStroke(RenderContext& context, const DrawingElement& anim, const DrawingElement& element) {
    const int32_t count = std::min<int32_t>(element.stroke.point_count, StrokeCopyRoom);
    if (!ChargeWork(context, AnimatedCopyWork(anim.animation, count))) return;
    // The copy's points live in this local array, so the copy must be drawn before the function
    // returns and must not be kept.
    Point points[StrokeCopyRoom];
    DrawingElement c = element;
    c.stroke.point_count = AnimatedStrokePoints(context, anim.animation, element.stroke, points);
    c.stroke.points = points;
    DrawElement(context, &c);
}

// Returns the following element whether or not this one was drawn, and null only when the work is
// refused. Kinds other than shape and stroke are charged for but draw nothing.
const DrawingElement* AnimateElement(RenderContext& context, const DrawingElement& element,
                                     const DrawingElement& anim) {
    if (!ChargeWork(context, kAnimateWork)) return nullptr;
    if (anim.animation.timed &&
        !InTimeWindow(anim.animation, context.current_frame, context.frame_count)) {
        // Outside its window the element is left out of the frame altogether, not held at its
        // start or end state.
        return element.next;
    }
    if (element.kind == ElementKind::Shape) AnimateShape(context, anim, element);
    else if (element.kind == ElementKind::Stroke) AnimateStroke(context, anim, element);
    return element.next;
}

// Returns the element after the last member, or null when the list ends before count members or
// the work is refused. A count of 0 returns first itself.
const DrawingElement* AnimateGroup(RenderContext& context, const DrawingElement* first,
                                   unsigned count, const DrawingElement& anim) {
    // Members travel in parallel: each moves towards the target displaced by its offset from
    // the first member. Without a first reference point no member is displaced.
    bool has_ref = false;
    Point ref = {0, 0};
    const DrawingElement* m = first;
    for (unsigned i = 0; i < count; ++i, m = m->next) {
        if (!m || !ChargeWork(context, kMemberWork)) return nullptr;
        // The reference is taken before the kind is tested, so a first member that is not itself
        // animated can still supply it.
        if (i == 0) has_ref = TravelPoint(*m, ref);
        // Only strokes, shapes and instances are animated; other members need no copies.
        if (m->kind != ElementKind::Stroke && m->kind != ElementKind::Shape &&
            m->kind != ElementKind::Instance) {
            continue;
        }
        // Each member gets a fresh copy of the animation, so one member's displacement does not
        // add to the next one's.
        DrawingElement a = anim;
        Point own;
        if (i > 0 && has_ref && a.animation.moving && TravelPoint(*m, own)) {
            // With the target at (100, 50), the first member at (10, 10) and this one at (30, 15),
            // this member heads for (120, 55) and stays (20, 5) away from the first.
            a.animation.target_x = static_cast<int16_t>(a.animation.target_x + (own.x - ref.x));
            a.animation.target_y = static_cast<int16_t>(a.animation.target_y + (own.y - ref.y));
        }
        if (m->kind == ElementKind::Instance) {
            // The elements of the instance share its one displaced target, which follows from the
            // instance's placement point.
            ExpandInstance(context, *m, {&AnimateElementVisitor, &a});
        } else {
            AnimateElement(context, *m, a);
        }
    }
    return m;
}

// Returns the element at which the walk continues, past the target and, for a group, past its
// members.
const DrawingElement* DrawAnimation(RenderContext& context, const DrawingElement& anim) {
    const DrawingElement* target = anim.next;
    if (!target) return nullptr;  // nothing to animate ends the walk
    // Everything the target paints grows the frame's dirty rectangle.
    TrackDirtyRect(context) = 1;
    const DrawingElement* result;
    switch (target->kind) {
    case ElementKind::Group:
        // A group's members follow its header in the same list, so the walk starts at the next
        // element and the header gives their number.
        result = AnimateGroup(context, target->next, target->group.count, anim);
        break;
    case ElementKind::Instance:
        ExpandInstance(context, *target, {&AnimateElementVisitor, &anim});
        result = target->next;
        break;
    default:
        result = AnimateElement(context, *target, anim);
        break;
    }
    // Each case leaves the switch by break and not by return, so that tracking is switched off
    // again before the walk goes on to elements outside the animation.
    TrackDirtyRect(context) = 0;
    return result;
}

}  // namespace kova
