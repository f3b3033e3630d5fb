// Kova line drawing decoder: the records a caller exchanges with the decoder and its entry points.
// A decode runs PrepareDrawing, then SetupRenderContext, then RenderFrames (or RenderFrame for one
// frame at a time). Everything a decode remembers lives in the DecoderState the caller owns
// (decoder_state.h) and in buffers the caller gives it; the decoder keeps no state of its own and
// takes nothing from the heap, so separate states may decode on separate threads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kova {

// A position: x in the low 16 bits, y in the high 16 bits, both signed; arithmetic wraps at 16 bits.
struct Point {
    int16_t x;
    int16_t y;
};

enum class ElementKind : uint8_t {
    Stroke = 0,
    Shape = 1,
    Instance = 2,
    Style = 3,
    Group = 4,
    MaskedGroup = 5,
    Animation = 6,
};

enum class ShapeType : uint8_t {
    Circle = 0,
    Ellipse = 1,
    Square = 2,
    Rectangle = 3,
    Polygon = 4,
    Star = 5,
    Dot = 6,
    Grid = 7,
};

// Grid of one axis: coordinate width grid_bits_code + 4 and the focus band shaping its spacing.
struct AxisDescriptor {
    uint8_t grid_bits_code;      // 2 bits
    uint8_t focus_density_code;  // 2 bits
    uint8_t focus_centre_code;   // 4 bits
    uint8_t focus_width_code;    // 2 bits
    uint8_t axis_spare;          // 1 bit, not interpreted
};

struct DrawingElement;

struct DrawingHeader {
    uint8_t styled;               // set by the caller of PrepareDrawing, not read from the file
    uint8_t colour_mode;          // 0 single colour, 1 two-bit values, 2 palette indices, 3 six-bit values
    uint8_t has_palette;
    uint8_t palette[4];           // 6-bit colours
    uint8_t portrait;
    uint8_t aspect_code;          // 2 bits; the fitting code is portrait * 4 + aspect_code
    uint8_t wide_bulges;
    uint8_t layout_spare;         // 2 bits, not interpreted
    uint8_t default_colour;
    uint8_t default_fill_colour;
    uint8_t background_colour;
    AxisDescriptor axis_x;
    AxisDescriptor axis_y;
    // stream flags
    uint8_t own_scale_allowed;
    uint8_t stream_spare;
    uint8_t strokes_only;
    uint8_t no_bulges;
    // style mask: which optional fields an element's style block carries
    uint8_t has_width_class;
    uint8_t has_line_type;
    uint8_t has_fill_flag;
    uint8_t has_shadow_flag;
    DrawingElement* first_element;  // head of the element list, null when there is none
};

struct StrokeRecord {
    uint8_t relative;             // points after the first are relative codes
    uint8_t relative_size_code;   // relative code width = code + 3
    uint8_t has_bulges;
    int32_t point_count;
    Point* points;                // point_count points
    uint8_t* bulges;              // point_count - 1 levels when has_bulges
};

// Fields of the eight shape types; each type uses its own subset. The 16-bit fields come first, so
// that the record has no padding.
struct ShapeRecord {
    int16_t x;                    // centre
    int16_t y;
    int16_t width;                // Ellipse, Rectangle, Grid
    int16_t height;               // Ellipse, Rectangle, Grid
    int16_t rotation;             // Ellipse, Square, Rectangle: a 5-bit code, degrees after mapping
    uint8_t shape_size_code;      // own-scale size width = code + 3
    ShapeType shape_type;
    uint8_t diameter;             // Circle
    uint8_t rounded;              // Square, Rectangle
    uint8_t side;                 // Square
    uint8_t sides_code;           // Polygon, Star: sides = code + 3
    uint8_t point_angle_code;     // Star: a 2-bit code, degrees after mapping
    uint8_t size;                 // Polygon, Star
    uint8_t rows;                 // Grid, 4 bits
    uint8_t columns;              // Grid, 4 bits
};

struct InstanceRecord {
    uint8_t target;               // list position of the element to reuse, 0 = the first
    uint8_t has_transform;
    uint8_t rotated;
    uint8_t scaled;
    uint8_t mirrored;
    uint8_t repeated;
    int16_t x;                    // placement point
    int16_t y;
    int16_t rotation;             // 5-bit code, steps of 11.25 degrees
    uint8_t repeat_x;             // further copies across, 4 bits
    uint8_t repeat_y;             // further copies up, 4 bits
    uint8_t step_x;
    uint8_t step_y;
    uint8_t separate_scale_y;
    uint8_t scale_x;              // sixteenths, 4 bits
    uint8_t scale_y;              // sixteenths, 4 bits, when separate_scale_y
};

struct StyleRecord {
    uint8_t scale_code;           // 3 bits, scale divisor of the following elements
    uint8_t size_code;            // 2 bits, their coordinate width = code + 3
    uint8_t strokes_only;
    uint8_t no_bulges;
    uint8_t has_colours;
    uint8_t colour;
    uint8_t fill_colour;
    uint8_t count;                // following non-Style elements that inherit this style
    int16_t origin_x;
    int16_t origin_y;
};

struct GroupRecord {
    uint8_t count;                // following elements that belong to the Group or MaskedGroup
};

struct AnimationRecord {
    uint8_t timed;
    uint8_t start_quarter;        // 2 bits
    uint8_t duration_code;        // 2 bits: duration_code + 1 quarters
    uint8_t rotating;
    uint8_t reversed;
    uint8_t pivoted;
    int16_t pivot_x;
    int16_t pivot_y;
    uint8_t scaling;
    uint8_t scale_mode;           // 2 bits
    uint8_t scale_start;          // 4 bits, sixteenths
    uint8_t moving;
    uint8_t move_mode;            // 2 bits
    int16_t target_x;
    int16_t target_y;
};

// One parsed element: the common part, then the part of the element's own kind. The kinds' parts
// share their storage, so only the part of the element's kind may be read; the others hold
// nothing. The one-bit flags and the small codes of the style block are bit fields, which keeps a
// record to 32 bytes where pointers have 4 bytes (40 where they have 8); the format budgets 28.
// A record made with `= {}` is zero in its stroke part, the largest where pointers have 8 bytes;
// the decoder clears every record it makes whole.
struct DrawingElement {
    ElementKind kind;
    // style block (Stroke and Shape only; zero for other kinds)
    uint8_t colour;               // 6 bits, stroke colour
    uint8_t fill_colour;          // 6 bits
    uint8_t own_scale : 1;        // Stroke and Shape only
    uint8_t style_present : 1;
    uint8_t has_colour : 1;
    uint8_t has_fill_colour : 1;
    uint8_t filled : 1;
    uint8_t shadow : 1;
    uint8_t scale_code : 3;       // when own_scale
    uint8_t width_class : 2;      // 0..3
    uint8_t line_type : 2;        // 0 solid, 1 dashed, 2 dotted, 3 solid with arrow head
    // the part of the element's kind
    union {
        StrokeRecord stroke;
        ShapeRecord shape;
        InstanceRecord instance;
        StyleRecord style;
        GroupRecord group;        // Group and MaskedGroup
        AnimationRecord animation;
    };
    DrawingElement* next;         // next element in file order, or null
};

// Plain-mode stroke defaults; the two reserved cells are never read.
struct StrokeDefaults {
    int32_t reserved[2];
    int32_t width_class;
    int32_t line_type;
};

// Nine cells owned and filled by the caller.
struct RenderOptions {
    int32_t line_width[4];        // pen width of width classes 0..3 (class 0 is always 1)
    int32_t dash_on;
    int32_t dash_off;
    int32_t reserved6;
    int32_t colour_request;       // bit 0 black and white, bit 1 grey levels, bit 2 colour
    int32_t reserved8;
};

// Inclusive rectangle; left = -1 while nothing has been tracked.
struct DirtyRect {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

}  // namespace kova

#include "decoder_state.h"  // the state record, which holds the records above

namespace kova {

struct FrameSlot {
    DirtyRect dirty;
    uint8_t* pixels;              // frame_size bytes, allocated and zero-filled by the caller
};

enum AnimFlag : uint8_t {
    AnimTimed = 1,
    AnimRotating = 2,
    AnimMoving = 4,
    AnimScaling = 8,
};

struct RenderContext {
    int32_t height;
    int32_t stride;               // width rounded up to a multiple of 8; primitives clip against it
    int32_t width;
    uint8_t styled;
    uint32_t frame_size;          // bytes of one frame buffer
    int32_t frame_count;
    int32_t current_frame;
    int32_t bits_per_pixel;       // 1, 2 or 6
    uint8_t shadow_pass;
    FrameSlot* frames;
    const StrokeDefaults* default_style;
    RenderOptions* options;
    const DrawingHeader* header;
    int32_t background;           // 6-bit colour
    int32_t mono_ink;             // colour of set pixels of a 1-bit frame
    uint8_t anim_flags;           // AnimFlag bits
    DecoderState* state;          // the decode's state, never null while drawing
    int32_t first_slot;           // the frame number of frames[0]: 0 but while RenderFrame draws
};

// The slot of the frame being drawn.
inline FrameSlot& CurrentSlot(const RenderContext& context) {
    return context.frames[context.current_frame - context.first_slot];
}

// Sets every field of a state to its starting value; a state is set up once before its first use.
void InitDecoderState(DecoderState& state);

// Parses the drawing into the state's arena, fits width and height to its aspect ratio (written
// back) and maps every element to pixels of the fitted target. The element list stays valid until
// the next call with the same state. Always returns 0.
int16_t PrepareDrawing(DecoderState& state, const uint8_t* data, uint16_t length, uint8_t styled,
                       uint16_t& width, uint16_t& height, DrawingHeader& header_out);

// Fixes width, stride, bits per pixel and frame size for the fitted height and reports the
// animation features the drawing uses. Always returns 0.
int32_t SetupRenderContext(RenderContext& context, int32_t height, int32_t colour_request);

// Masked groups of the prepared drawing that may be drawn one inside another: each level needs
// two whole-surface masks. Every recursion of a walk moves on along the list, so no masked group
// is ever drawn inside itself, and their number bounds the nesting.
int32_t MaskedGroupLevels(const DrawingHeader& header);

// Bytes of the surface buffers a decode of the context's surface (stride and height, after
// SetupRenderContext) and drawing needs: coverage rows, box masks, flood seeds, fill masks, and
// two masks for each masked-group level.
size_t SurfaceBufferBytes(const RenderContext& context);

// Gives the state the caller's surface buffers of SurfaceBufferBytes(context) bytes or more;
// false (and nothing attached) when bytes is null or size is smaller. Between uses the buffers
// hold what a use must start with (the coverage rows all zero), so buffers left attached after a
// decode serve the next decode of the same surface and masked-group levels as they are, as long
// as nothing else writes into them.
bool AttachSurfaceBuffers(DecoderState& state, const RenderContext& context, void* bytes, size_t size);

// Bytes of the optional paint log, which lets a frame paint each of the point lists that nested
// groups paint over and over once. Without it every paint is painted at once: the same frames.
size_t PaintLogBytes();

// Gives the state the caller's paint log memory (null detaches it); false when size is too small.
bool AttachPaintLog(DecoderState& state, void* bytes, size_t size);

// Draws every frame of the frame table and its dirty rectangle. Returns 0, or -1 (drawing nothing)
// when the context has no state or its surface buffers are missing or too small.
int32_t RenderFrames(RenderContext& context);

// Draws frame `frame` alone into pixels (frame_size bytes) and sets its dirty rectangle as the
// frame table gives it (the union pass included). prefix is a second buffer of frame_size bytes
// that frame 0 fills (the static content copied at the first Animation element) and later frames
// start from; it must stay unchanged between the calls. The frames are exactly those of
// RenderFrames; drawn in order 0, 1, 2, ... each costs one frame's walk, a frame out of order
// replays the frames before it. Returns 0, -1 as RenderFrames, or -2 for a frame outside
// 0 .. frame_count - 1 or frame 0 not drawn first.
int32_t RenderFrame(RenderContext& context, int32_t frame, uint8_t* pixels, DirtyRect& dirty,
                    uint8_t* prefix);

// The union pass: from the last frame down to frame 1, frame i's rectangle grows to cover frame
// i - 1's as it stood before, clamped to the surface: what a player repaints stepping from frame
// i - 1 to i.
void UnionDirtyRects(RenderContext& context);

// One step of the union pass: rect grows to cover before, clamped to the surface.
void UnionDirtyRect(const RenderContext& context, DirtyRect& rect, const DirtyRect& before);

// Readies another state (its own surface buffers and paint log attached) to draw frames from
// `frame` on of the drawing whose frame 0 first drew with RenderFrame, so that later frames can be
// drawn on other threads, each state with its own budget and paint log. Its frames start with
// what frame 0 left for frame 1; each is exact when that is what the frame before it left too
// (FrameCarry, compare with the state's frames after the frame before), which the caller checks.
// The prepared drawing and the prefix buffer are shared and only read.
void StartLaterFrames(DecoderState& state, const DecoderState& first, int32_t frame);

// What the frames of the last RenderFrames call (or the RenderFrame calls since frame 0) charged.
const DecodeWork& LastDecodeWork(const DecoderState& state);

}  // namespace kova
