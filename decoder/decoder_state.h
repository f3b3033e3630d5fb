// The decoder's state: everything a decode remembers between its calls, in one record the caller
// owns. Nothing in the decoder is thread_local, static and mutable, or taken from the heap; a
// state serves one decode at a time, and separate states may decode on separate threads.
//
// Each field below stands for one of the decoder's single instances:
//   arena                    the decode arena of 4096 budget bytes: element records, points and
//                            bulge levels of the prepared drawing in one storage (PrepareDrawing
//                            fills it, the element list points into it until the next
//                            PrepareDrawing)
//   carried                  the carried style a Style element hands to the elements after it
//   draw_enabled             DrawEnabled: Stroke and Shape elements draw only while it is set
//   animation_seen           AnimationSeen: the first Animation element has been reached
//   track_dirty_rect         TrackDirtyRect: painting grows the frame's dirty rectangle
//   work                     the current frame's work budget and what it charged
//   decode_work              what the frames of the last decode charged
//   drawer                   the element dispatcher through which dotted lines draw their dots
//   mask_depth               masked groups being drawn, one inside another
//   outline_points           ScratchPoints, the shared list outlines are collected in before
//                            painting; also the outline list of a circle or ellipse
//   dot_points               the outline list of a circle no larger than a dot, which a dotted
//                            line draws while its own outline is being collected
//   dot                      the Circle element a dotted line draws each dot with
//   pens, pens_made          each pen width's stamp as row runs, made once
//   rectangle, polygon       the corner and vertex offsets of the last rectangle and polygon
//   small_box_clear/flooded  the rows of a small fill's box
//   paint_log                the deferred paints of the current frame (optional caller memory)
//   buffers                  the caller's surface buffers: coverage rows, box masks, flood seeds,
//                            fill masks and the masked groups' masks
//   straightforward_paths    set by tests: the plain pixel-by-pixel paths instead of the fast ones
//   frames, after_first      what carries from one frame into the next when RenderFrame draws
//                            them one at a time (AnimationSeen, DrawEnabled, TrackDirtyRect, the
//                            dash cells, the rectangle before the union pass), now and after frame 0
//   prefix                   RenderFrame's prefix buffer, the later frames as frame 0 froze them
//   repeats_frame_one        frame 1 met no Animation: every later frame draws as it did
//   frames_counted           the frames whose charges decode_work holds
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kova {

struct RenderContext;

constexpr int kArenaBytes = 4096;
constexpr int kRecordBytes = 28;
constexpr int kPointBytes = 4;
constexpr int kArenaRecords = kArenaBytes / kRecordBytes;  // 146
constexpr int kArenaPoints = kArenaBytes / kPointBytes;

// Bytes of the arena's storage: the format's 4096, and as many more as a record needs beyond the
// 28 the format counts for it, for each of the 146 records that fit: with n records taken and
// 4096 - 28 n bytes left for points and levels, the records' own size is then always room enough.
constexpr size_t kRecordExtraBytes =
    sizeof(DrawingElement) > kRecordBytes ? sizeof(DrawingElement) - kRecordBytes : 0;
constexpr size_t kArenaStorageBytes =
    (kArenaBytes + kArenaRecords * kRecordExtraBytes + alignof(DrawingElement) - 1) /
    alignof(DrawingElement) * alignof(DrawingElement);

// Element storage of the prepared drawing. The budget indices follow the format's byte counts
// (free space is arena_bottom .. arena_top). Points and levels lie in bytes from the start, at
// their budget places; records are taken from the end, each of its own size; while a stroke is
// read its levels wait below the lowest record and follow its points once it fits.
struct DecodeArena {
    int arena_top;
    int arena_bottom;
    int records;          // element records taken
    int staged_points;    // points and levels of the stroke being read, stored so far
    int staged_levels;
    alignas(DrawingElement) unsigned char bytes[kArenaStorageBytes];
};

struct CarriedStyle {
    StyleRecord style;  // the last Style element's fields; its origin is in grid values while
                        // parsing and in pixels while the layout maps the elements
    int carried_count;  // following elements that still inherit it; 0 = no carried style active
};

// One frame's account of work units.
struct FrameWork {
    uint8_t metered;
    uint8_t spent;
    uint64_t budget;
    uint64_t charged;
};

// What the frames of a decode charged to their work budgets.
struct DecodeWork {
    uint64_t first_charged;       // units the first frame charged
    uint64_t most_later_charged;  // the most units a later frame charged
    int32_t frames_cut;           // frames whose drawing the budget ended
};

// A pen's positions as one run per row, offsets from the stamp's centre, top row first. The runs
// widen towards the middle rows and are centred alike, so each row's run holds those of the rows
// further from the middle; rows plateau .. count - 1 - plateau are the widest.
struct PenRows {
    int8_t count;
    int8_t plateau;
    int8_t dy[16];
    int8_t x0[16];
    int8_t x1[16];
};

constexpr int ScratchPointCapacity = 1024;
constexpr int PolygonOutlineCapacity = 2 * (255 + 3) + 1;  // vertices of a star of any sides_code
constexpr int kPolygonCacheVertices = 2 * (7 + 3);          // of a star of a 3-bit sides_code

// The largest dot a dotted line draws: a Circle of twice the widest pen's width, 16.
constexpr int kDotDiameterMax = 2 * 16;
// Room for the outline of a Circle of diameter at most kDotDiameterMax that does not wrap around
// the 16-bit coordinates. With r = diameter / 2 (1 below 2) the outline has r rows to each side of
// the centre, and each of its four chains (left and right, lower and upper) one segment a row
// between neighbouring rows, of at most |dx| + 2 points where dx is the row-to-row step of that
// chain's offset. A circle's offset, sqrt(r^2 - v^2) rounded, grows from 0 to r as v steps from
// r down to 0, so a chain's steps add up to r: a chain has at most r + 2r points, the outline
// 12 r <= 192, traced row by row or segment by segment, solid or dashed. One more than that, so
// that no trace ever fills it and each stores and charges what it would in a longer list.
constexpr int kDotOutlineCapacity = 12 * (kDotDiameterMax / 2) + 1;
constexpr int kSmallBoxRows = 64;

// A rectangle's corner offsets from its centre, with what they were made from.
struct RectangleOffsets {
    int32_t w;
    int32_t h;
    uint8_t turn;
    uint8_t rounded;
    int32_t e[8];
};

// The vertices of a polygon or star as offsets from the centre, with what they were made from,
// for a sides_code of 3 bits. Each offset keeps the low 16 bits of x and of y, all that the screen
// points keep.
struct PolygonOffsets {
    int16_t sides_code;  // -1 before the first
    uint8_t size;
    uint8_t star;
    uint8_t point_angle_code;
    Point offset[kPolygonCacheVertices];
};

using ElementDrawer = const DrawingElement* (*)(RenderContext& context, const DrawingElement* element);

// The deferred paints' storage, in caller memory of PaintLogBytes() bytes; without it every paint
// is painted at once, which gives the same frames.
struct LoggedPaint;
struct PaintLink;
struct PaintSlot;
struct PaintLog {
    uint8_t deferring;
    LoggedPaint* paints;   // kLogPaints of them; null without the caller's memory
    PaintLink* links;      // one for each paint
    Point* points;         // the pool of kLogPoints, so that copies stay in place
    PaintSlot* slots;      // the hash table
    int32_t logged;        // paints recorded
    int32_t pooled;        // points of the pool in use
    int32_t first;
    int32_t last;
};

// The caller's surface buffers, carved from one block by AttachSurfaceBuffers; their sizes
// follow from the surface's stride and height and the drawing's masked groups.
struct SurfaceBuffers {
    int32_t stride;              // the surface they were sized for
    int32_t height;
    int32_t mask_levels;         // masked groups that may be drawn one inside another
    uint64_t* coverage;          // a point list's pen pixels, row by row (all zero between uses)
    size_t coverage_words;
    uint64_t* box_words;         // the bits of the one box mask in use
    size_t box_capacity;
    uint32_t* seeds;             // a flood's seed stack, as packed points
    size_t seed_capacity;
    int32_t* side_runs;          // where each row's runs from a box's sides end
    size_t side_capacity;
    uint64_t* row_union;         // the union of a surface mask's rows
    size_t row_capacity;
    uint8_t* fill_mask;          // the whole-surface mask of a fill across the surface
    uint8_t* group_masks;        // two whole-surface masks for each masked-group level
    size_t mask_bytes;           // bytes of one whole-surface mask
};

// What carries from one frame into the next when frames are drawn one at a time (RenderFrame).
struct FrameCarry {
    int32_t next_frame;          // the frame these values lead into; 0 before frame 0
    uint8_t animation_seen;
    uint8_t draw_enabled;
    uint8_t track_dirty_rect;
    uint8_t later_start_blank;   // later frames start as the background, not as the prefix
    int32_t dash_on;             // the options' dash cells as the frame before left them
    int32_t dash_off;
    DirtyRect previous_dirty;    // the rectangle the frame before drew, before the union pass
    int32_t background;          // set by frame 0
    int32_t mono_ink;
};

struct DecoderState {
    // Optional, the caller's: once it holds true, every element met ends its frame's walk, so a
    // decode nobody wants any more (superseded by a newer one) ends within an element's work.
    // Such a decode's frames are not the drawing's; unset, it changes nothing.
    const std::atomic<bool>* stop;
    DecodeArena arena;
    CarriedStyle carried;
    uint8_t draw_enabled;
    uint8_t animation_seen;
    uint8_t track_dirty_rect;
    uint8_t straightforward_paths;
    FrameWork work;
    DecodeWork decode_work;
    ElementDrawer drawer;
    size_t mask_depth;
    Point outline_points[ScratchPointCapacity];
    Point dot_points[kDotOutlineCapacity];
    DrawingElement dot;
    PenRows pens[17];
    uint8_t pens_made[17];
    RectangleOffsets rectangle;
    PolygonOffsets polygon;
    uint64_t small_box_clear[kSmallBoxRows + 1];
    uint64_t small_box_flooded[kSmallBoxRows + 2];
    PaintLog paint_log;
    SurfaceBuffers buffers;
    FrameCarry frames;           // RenderFrame's carry
    FrameCarry after_first;      // the carry after frame 0, where a replay of later frames starts
    uint8_t* prefix;             // RenderFrame's prefix buffer while it draws, else null
    uint8_t repeats_frame_one;   // frame 1 reached no Animation: later frames draw as it did
    int32_t frames_counted;      // frames whose charges RenderFrame has counted since frame 0
};

}  // namespace kova
