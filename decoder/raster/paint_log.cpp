#include "raster/paint_log.h"

#include <cstring>

#include "raster/pixels.h"

namespace kova {
namespace {

// Why the log paints the same pixels and dirty rectangles as painting at once: a paint writes
// each pixel it covers with a value fixed by its PointListPaint and reads none, so between two
// reads a pixel ends with the value of the last paint that covers it. Leaving out a paint that
// is recorded again later changes that for no pixel: the later copy covers the same pixels with
// the same values, and comes after every paint the left-out one came before. The paints that
// stay keep their order. Dirty rectangles grow by minimum and maximum, which neither order nor
// repetition changes. So painting the last copy of each distinct paint, in the order of those
// last copies, gives the same frame; the log is flushed before every read of a target (the copy
// of frame 0, a masked group's masks, the end of the frame) and before any other writer of
// pixels, and at any flush earlier than needed it only leaves out fewer paints.

constexpr int kLogPaints = 4096;        // distinct paints the log holds
constexpr int kLogPoints = 1 << 16;     // points of those paints
constexpr uint32_t kSlots = 2 * kLogPaints;  // the hash table: a power of two, at most half full

}  // namespace

struct LoggedPaint {
    PointListPaint paint;  // its points are a copy in the pool
    uint64_t hash;
    uint32_t slot;         // its place in the hash table
};

// The paints in the order of their last copies, apart from the paints themselves so that moving
// one to the end touches little memory.
struct PaintLink {
    int32_t previous;
    int32_t next;
};

// A place in the hash table: the paint there, -1 where free, and the high half of its hash, so
// that probes past other paints need not read them.
struct PaintSlot {
    int32_t paint;
    uint32_t tag;
};

namespace {

uint64_t Mix(uint64_t h, uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15u;
    return h ^ (h >> 29);
}

uint64_t Pair(int32_t a, int32_t b) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// With a place to, the points are also copied there as they are read: one pass over them, and
// in instrumented builds plain checked stores instead of a range-checked copy call.
uint64_t PaintHash(const PointListPaint& p, Point* to) {
    // The fields start four independent products, which the points then continue.
    uint64_t a = Mix(reinterpret_cast<uintptr_t>(p.pixels), Pair(p.colour, p.fill_colour));
    uint64_t b = Mix(reinterpret_cast<uintptr_t>(p.dirty), Pair(p.offset, p.count * 2 + p.filled));
    uint64_t c = Mix(Pair(p.stride, p.height), 3);
    uint64_t d = Mix(Pair(p.bits_per_pixel, p.pen), 4);
    // Eight points a step, read as two 16-byte vectors (each load checked once in instrumented
    // builds), in four independent products; Mix then folds their high bits down.
    typedef uint64_t Words __attribute__((vector_size(16)));
    const auto* bytes = reinterpret_cast<const unsigned char*>(p.points);
    auto* out = reinterpret_cast<unsigned char*>(to);
    const size_t size = static_cast<size_t>(p.count > 0 ? p.count : 0) * sizeof(Point);
    size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        Words u, v;
        std::memcpy(&u, bytes + i, sizeof u);
        std::memcpy(&v, bytes + i + 16, sizeof v);
        if (out) {
            std::memcpy(out + i, &u, sizeof u);
            std::memcpy(out + i + 16, &v, sizeof v);
        }
        a = (a ^ u[0]) * 0x9E3779B97F4A7C15u;
        b = (b ^ u[1]) * 0xC2B2AE3D27D4EB4Fu;
        c = (c ^ v[0]) * 0x165667B19E3779F9u;
        d = (d ^ v[1]) * 0xD6E8FEB86659FD93u;
    }
    if (i + 16 <= size) {
        Words u;
        std::memcpy(&u, bytes + i, sizeof u);
        if (out) std::memcpy(out + i, &u, sizeof u);
        a = (a ^ u[0]) * 0x9E3779B97F4A7C15u;
        b = (b ^ u[1]) * 0xC2B2AE3D27D4EB4Fu;
        i += 16;
    }
    for (; i < size; i += sizeof(Point)) {
        uint32_t u;
        std::memcpy(&u, bytes + i, sizeof u);
        if (out) std::memcpy(out + i, &u, sizeof u);
        a = (a ^ u) * 0x9E3779B97F4A7C15u;
    }
    return Mix(Mix(a, b), Mix(c, d));
}

bool SamePaint(const PointListPaint& a, const PointListPaint& b) {
    if (a.pixels != b.pixels || a.dirty != b.dirty || a.stride != b.stride ||
        a.height != b.height || a.bits_per_pixel != b.bits_per_pixel || a.pen != b.pen ||
        a.colour != b.colour || a.filled != b.filled || a.fill_colour != b.fill_colour ||
        a.offset != b.offset || a.count != b.count) {
        return false;
    }
    if (a.count <= 0) return true;
    // Distinct paints of one length mostly differ from the first point on; the rest are compared
    // as bytes, which for points of two 16-bit fields with no padding is comparing the points.
    static_assert(sizeof(Point) == 4);
    if (a.points[0].x != b.points[0].x || a.points[0].y != b.points[0].y) return false;
    if (a.count == 1) return true;
    return std::memcmp(a.points + 1, b.points + 1, static_cast<size_t>(a.count - 1) * sizeof(Point)) == 0;
}

// Field by field: a whole-struct copy is one range-checked call in instrumented builds, dearer
// than the fields' own loads and stores. The points are left to the caller.
void CopyPaint(PointListPaint& to, const PointListPaint& from) {
    to.pixels = from.pixels;
    to.dirty = from.dirty;
    to.stride = from.stride;
    to.height = from.height;
    to.bits_per_pixel = from.bits_per_pixel;
    to.pen = from.pen;
    to.colour = from.colour;
    to.filled = from.filled;
    to.fill_colour = from.fill_colour;
    to.offset = from.offset;
    to.box.x0 = from.box.x0;
    to.box.y0 = from.box.y0;
    to.box.x1 = from.box.x1;
    to.box.y1 = from.box.y1;
    to.box.empty = from.box.empty;
    to.box.across_surface = from.box.across_surface;
    to.count = from.count;
}

void Unlink(PaintLog& log, int32_t i) {
    const PaintLink e = log.links[i];
    if (e.previous >= 0) log.links[e.previous].next = e.next;
    else log.first = e.next;
    if (e.next >= 0) log.links[e.next].previous = e.previous;
    else log.last = e.previous;
}

void Append(PaintLog& log, int32_t i) {
    log.links[i] = {log.last, -1};
    if (log.last >= 0) log.links[log.last].next = i;
    else log.first = i;
    log.last = i;
}

// Empties the log without painting.
void ClearLog(PaintLog& log) {
    for (int32_t i = 0; i < log.logged; ++i) log.slots[log.paints[i].slot].paint = -1;
    log.logged = 0;
    log.pooled = 0;
    log.first = log.last = -1;
}

}  // namespace

PaintDeferral::PaintDeferral(DecoderState& state) : state_(state) { state.paint_log.deferring = 1; }

PaintDeferral::~PaintDeferral() {
    ClearLog(state_.paint_log);
    state_.paint_log.deferring = 0;
}

size_t PaintLogBytes() {
    return sizeof(LoggedPaint) * kLogPaints + sizeof(PaintLink) * kLogPaints +
           sizeof(Point) * kLogPoints + sizeof(PaintSlot) * kSlots + 4 * alignof(LoggedPaint);
}

bool AttachPaintLog(DecoderState& state, void* bytes, size_t size) {
    PaintLog& log = state.paint_log;
    if (log.paints) ClearLog(log);
    log.paints = nullptr;
    log.links = nullptr;
    log.points = nullptr;
    log.slots = nullptr;
    if (!bytes) return true;
    if (size < PaintLogBytes()) return false;
    // Each part starts aligned for the largest record; the size allows for the padding.
    auto at = reinterpret_cast<uintptr_t>(bytes);
    const auto take = [&at](size_t part) {
        at = (at + alignof(LoggedPaint) - 1) / alignof(LoggedPaint) * alignof(LoggedPaint);
        const uintptr_t start = at;
        at += part;
        return start;
    };
    log.paints = reinterpret_cast<LoggedPaint*>(take(sizeof(LoggedPaint) * kLogPaints));
    log.links = reinterpret_cast<PaintLink*>(take(sizeof(PaintLink) * kLogPaints));
    log.points = reinterpret_cast<Point*>(take(sizeof(Point) * kLogPoints));
    log.slots = reinterpret_cast<PaintSlot*>(take(sizeof(PaintSlot) * kSlots));
    for (uint32_t i = 0; i < kSlots; ++i) log.slots[i] = {-1, 0};
    log.logged = 0;
    log.pooled = 0;
    log.first = log.last = -1;
    return true;
}

void QueuePaint(const RenderContext& context, const PointListPaint& paint) {
    DecoderState& state = *context.state;
    PaintLog& log = state.paint_log;
    if (!log.deferring || !log.paints || Straightforward(context) || paint.count > kLogPoints) {
        FlushPaints(state);  // nothing recorded may come after this paint
        PaintPointList(state, paint);
        return;
    }
    const int count = paint.count > 0 ? paint.count : 0;
    // The points are copied into the pool's free room while they are hashed; if the paint is
    // logged already, or the log must be flushed first, that copy is not kept.
    Point* copy = log.points + log.pooled;
    const bool copied = log.pooled + count <= kLogPoints;
    const uint64_t hash = PaintHash(paint, copied ? copy : nullptr);
    // Repeats of the paint recorded last are the commonest: they change nothing.
    if (log.last >= 0 && log.paints[log.last].hash == hash &&
        SamePaint(log.paints[log.last].paint, paint)) {
        return;
    }
    const auto tag = static_cast<uint32_t>(hash >> 32);
    uint32_t slot = static_cast<uint32_t>(hash) & (kSlots - 1);
    for (; log.slots[slot].paint >= 0; slot = (slot + 1) & (kSlots - 1)) {
        if (log.slots[slot].tag != tag) continue;
        const int32_t i = log.slots[slot].paint;
        const LoggedPaint& e = log.paints[i];
        if (e.hash == hash && SamePaint(e.paint, paint)) {
            // A later copy of a recorded paint: only this copy will be painted, here in the order.
            Unlink(log, i);
            Append(log, i);
            return;
        }
    }
    if (log.logged == kLogPaints || !copied) {
        FlushPaints(*context.state);
        slot = static_cast<uint32_t>(hash) & (kSlots - 1);
        copy = log.points;
        if (count > 0) std::memcpy(copy, paint.points, static_cast<size_t>(count) * sizeof(Point));
    }
    log.pooled += count;
    const int32_t i = log.logged++;
    LoggedPaint& e = log.paints[i];
    CopyPaint(e.paint, paint);
    e.paint.points = copy;
    e.hash = hash;
    e.slot = slot;
    log.slots[slot] = {i, tag};
    Append(log, i);
}

void FlushPaints(DecoderState& state) {
    PaintLog& log = state.paint_log;
    for (int32_t i = log.first; i >= 0; i = log.links[i].next) PaintPointList(state, log.paints[i].paint);
    ClearLog(log);
}

}  // namespace kova
