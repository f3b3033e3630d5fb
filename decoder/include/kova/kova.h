/* Kova line drawing decoder, C interface. Every buffer comes from the caller, who asks its size
 * first; the decoder takes nothing from the heap and keeps nothing outside the memory it is given,
 * so separate decoders may run on separate threads.
 *
 * A decode:
 *   1. kova_decoder_bytes(): memory for one decoder; kova_prepare() parses a drawing file of at
 *      most 1024 bytes into it and fits it to the target, reporting the frame layout and the size
 *      of the surface buffers;
 *   2. kova_set_up(): gives it those surface buffers (and, optionally, the paint log of
 *      kova_paint_log_bytes() bytes, which only makes decodes faster);
 *   3. kova_render_frames() draws every frame of a frame table, or kova_render_frame() one frame
 *      at a time into one buffer, given a second buffer for the static prefix that frame 0 leaves:
 *      a device with memory for two frames plays any animation. Both give the same frames.
 * Every call returns KOVA_OK or a negative code below.
 */
#ifndef KOVA_KOVA_H
#define KOVA_KOVA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    KOVA_OK = 0,
    KOVA_ERROR_NULL_POINTER = -1,      /* a pointer the call needs is null */
    KOVA_ERROR_BUFFER_TOO_SMALL = -2,  /* a buffer is smaller than the size asked for */
    KOVA_ERROR_FILE_TOO_LARGE = -3,    /* the drawing file is over KOVA_MAX_FILE_BYTES */
    KOVA_ERROR_FRAME_OUT_OF_RANGE = -4,/* a frame index outside 0 .. frame_count - 1 */
    KOVA_ERROR_NOT_READY = -5,         /* a call out of order: prepare, set up, frame 0 first */
    KOVA_ERROR_BAD_ARGUMENT = -6       /* a frame count below 1, a pen width outside 1 .. 16 */
};

#define KOVA_MAX_FILE_BYTES 1024

/* An inclusive rectangle of a frame: what changed from the frame before. */
typedef struct kova_rect {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
} kova_rect;

/* One frame of a frame table: its rectangle, set by the decoder, and its pixels, frame_bytes
 * bytes from the caller. */
typedef struct kova_frame {
    kova_rect dirty;
    uint8_t* pixels;
} kova_frame;

/* What to decode for. */
typedef struct kova_target {
    uint16_t width;            /* the target screen */
    uint16_t height;
    int32_t colour_request;    /* bit 0 black and white, bit 1 grey levels, bit 2 colour */
    int32_t frame_count;       /* 1 for a still frame, more for an animation */
    int32_t pens[4];           /* pen widths of width classes 0 to 3, 1 to 16 pixels */
    int32_t plain;             /* nonzero: plain rendering (strokes only, fixed margins) */
} kova_target;

/* The frames a prepared drawing gives. Pixels are packed rows of stride pixels at bits_per_pixel
 * (1, 2 or 6), most significant bits first. */
typedef struct kova_layout {
    uint16_t width;            /* the drawing fitted to the target */
    uint16_t height;
    int32_t stride;
    int32_t bits_per_pixel;
    uint32_t frame_bytes;      /* bytes of one frame, and of the prefix buffer */
    size_t surface_bytes;      /* bytes of the surface buffers kova_set_up needs */
    uint8_t anim_flags;        /* 1 timed, 2 rotating, 4 moving, 8 scaling */
    int32_t background;        /* 6-bit colours: the background and the ink of 1-bit frames */
    int32_t mono_ink;
} kova_layout;

/* Bytes of memory for one decoder, and of the optional paint log. */
size_t kova_decoder_bytes(void);
size_t kova_paint_log_bytes(void);

/* Parses length bytes of a drawing file into decoder (decoder_bytes bytes) and fits it to the
 * target; fills layout. The file may be freed afterwards. */
int kova_prepare(void* decoder, size_t decoder_bytes, const uint8_t* file, size_t length,
                 const kova_target* target, kova_layout* layout);

/* Gives the prepared decoder its surface buffers (layout.surface_bytes) and, when paint_log is
 * not null, a paint log of paint_log_bytes bytes. They stay the decoder's until the next
 * kova_prepare. */
int kova_set_up(void* decoder, void* surface, size_t surface_bytes, void* paint_log,
                size_t paint_log_bytes);

/* Draws all count frames (the target's frame_count) into frames, each frame_bytes long. */
int kova_render_frames(void* decoder, kova_frame* frames, int32_t count);

/* Draws frame `frame` into pixels and sets its rectangle. prefix is a second buffer of
 * frame_bytes that frame 0 fills and later frames read; it stays untouched between the calls.
 * Frame 0 comes first; frames in order cost one frame each, an earlier frame replays those
 * before it. After frame 0 the layout's background and mono_ink are known (kova_colours). */
int kova_render_frame(void* decoder, int32_t frame, uint8_t* pixels, size_t pixel_bytes,
                      uint8_t* prefix, size_t prefix_bytes, kova_rect* dirty);

/* The background and the ink of 1-bit frames once frame 0 is drawn. */
int kova_colours(const void* decoder, int32_t* background, int32_t* mono_ink);

#ifdef __cplusplus
}
#endif

#endif /* KOVA_KOVA_H */
