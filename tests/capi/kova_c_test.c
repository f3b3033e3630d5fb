/* The C interface from a C99 program: sizes asked first, every buffer the caller's, each refusal
 * its own code, and the frame table equal to the frames drawn one at a time. */
#include <kova/kova.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Counts failed checks across the whole run; main turns a count above zero into exit status 1. */
static int failures = 0;

/* A failed check is printed and counted but does not stop the program, so the later checks still
   run. The do/while (0) makes the macro a single statement, and the condition is evaluated once. */
#define EXPECT(condition)                                                        \
    do {                                                                         \
        if (!(condition)) {                                                      \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition);       \
            ++failures;                                                          \
        }                                                                        \
    } while (0)

/* Returns the number of bytes read, 0 when the file cannot be opened. A file longer than room is
   cut to room without notice, so a caller that must detect this passes a buffer larger than the
   longest file it accepts. */
static size_t read_file(const char* path, uint8_t* bytes, size_t room) {
    FILE* f = fopen(path, "rb");
    size_t n = 0;
    if (!f) return 0;
    n = fread(bytes, 1, room, f);
    fclose(f);
    return n;
}

int main(void) {
    /* One byte above the limit: an oversized file then reads as KOVA_MAX_FILE_BYTES + 1 and fails
       the length check below, instead of passing cut off. It also keeps the too-large length given
       to kova_prepare inside the array. */
    uint8_t file[KOVA_MAX_FILE_BYTES + 1];
    const size_t length = read_file(KOVA_EXAMPLES_DIR "/clock.kva", file, sizeof file);
    kova_target target;
    kova_layout layout;
    size_t decoder_bytes = kova_decoder_bytes();
    /* The library states the size and the caller owns the memory. The same block serves both
       drawings, so it is freed last. */
    void* decoder = malloc(decoder_bytes);
    void* surface;
    uint8_t* table_pixels;
    uint8_t* one;
    uint8_t* prefix;
    kova_frame frames[12];
    kova_rect dirty;
    int k;

    EXPECT(length > 0 && length <= KOVA_MAX_FILE_BYTES);
    /* Fields not set below are zero instead of indeterminate. */
    memset(&target, 0, sizeof target);
    target.width = 160;
    target.height = 120;
    target.colour_request = 4;
    target.frame_count = 12;
    target.pens[0] = 1;
    target.pens[1] = 2;
    target.pens[2] = 3;
    target.pens[3] = 4;

    /* Refusals before anything is prepared. */
    EXPECT(kova_prepare(NULL, decoder_bytes, file, length, &target, &layout) == KOVA_ERROR_NULL_POINTER);
    EXPECT(kova_prepare(decoder, decoder_bytes, NULL, length, &target, &layout) == KOVA_ERROR_NULL_POINTER);
    EXPECT(kova_prepare(decoder, decoder_bytes, file, length, NULL, &layout) == KOVA_ERROR_NULL_POINTER);
    /* One byte less than asked is already refused, which checks the exact boundary. */
    EXPECT(kova_prepare(decoder, decoder_bytes - 1, file, length, &target, &layout) ==
           KOVA_ERROR_BUFFER_TOO_SMALL);
    EXPECT(kova_prepare(decoder, decoder_bytes, file, KOVA_MAX_FILE_BYTES + 1, &target, &layout) ==
           KOVA_ERROR_FILE_TOO_LARGE);
    /* One field at a time is made bad and then restored, so that each refusal has a single cause. */
    target.frame_count = 0;
    EXPECT(kova_prepare(decoder, decoder_bytes, file, length, &target, &layout) == KOVA_ERROR_BAD_ARGUMENT);
    target.frame_count = 12;
    /* 17 is refused here, while 16 is accepted for the wide drawing at the end, so the two calls
       mark the upper limit of a pen. */
    target.pens[2] = 17;
    EXPECT(kova_prepare(decoder, decoder_bytes, file, length, &target, &layout) == KOVA_ERROR_BAD_ARGUMENT);
    target.pens[2] = 3;

    /* The earlier refusals must not spoil the decoder. This call fills the layout from which the
       buffers below are sized. */
    EXPECT(kova_prepare(decoder, decoder_bytes, file, length, &target, &layout) == KOVA_OK);
    /* The clock is square: 120 x 120, rows of 120 pixels (a multiple of 8) at 6 bits. */
    EXPECT(layout.width == 120 && layout.height == 120);
    EXPECT(layout.stride == 120 && layout.bits_per_pixel == 6);
    /* 14400 pixels at 6 bits are 86400 bits, or 10800 bytes. */
    EXPECT(layout.frame_bytes == 120u * 120u * 6u / 8u);
    EXPECT(layout.surface_bytes > 0);

    surface = malloc(layout.surface_bytes);
    /* One block holds all twelve frames, frame k starting at k * frame_bytes: frame 2 at byte
       21600. */
    table_pixels = (uint8_t*)calloc(12, layout.frame_bytes);
    one = (uint8_t*)malloc(layout.frame_bytes);
    prefix = (uint8_t*)malloc(layout.frame_bytes);
    for (k = 0; k < 12; ++k) frames[k].pixels = table_pixels + (size_t)k * layout.frame_bytes;

    /* Drawing before the set-up, and a set-up with too little. */
    EXPECT(kova_render_frames(decoder, frames, 12) == KOVA_ERROR_NOT_READY);
    EXPECT(kova_render_frame(decoder, 0, one, layout.frame_bytes, prefix, layout.frame_bytes, &dirty) ==
           KOVA_ERROR_NOT_READY);
    EXPECT(kova_set_up(decoder, NULL, layout.surface_bytes, NULL, 0) == KOVA_ERROR_NULL_POINTER);
    EXPECT(kova_set_up(decoder, surface, layout.surface_bytes - 1, NULL, 0) == KOVA_ERROR_BUFFER_TOO_SMALL);
    /* The second buffer may be NULL with size 0, as the accepted call below shows, but a buffer
       given with one byte is too small. */
    EXPECT(kova_set_up(decoder, surface, layout.surface_bytes, surface, 1) == KOVA_ERROR_BUFFER_TOO_SMALL);
    EXPECT(kova_set_up(decoder, surface, layout.surface_bytes, NULL, 0) == KOVA_OK);

    EXPECT(kova_render_frames(decoder, NULL, 12) == KOVA_ERROR_NULL_POINTER);
    /* The table must have as many entries as the frame_count that was prepared, 12. */
    EXPECT(kova_render_frames(decoder, frames, 11) == KOVA_ERROR_BAD_ARGUMENT);
    EXPECT(kova_render_frames(decoder, frames, 12) == KOVA_OK);
    /* The edges of a rectangle are inclusive, so all of a 120-pixel frame is 0 to 119. */
    EXPECT(frames[0].dirty.left == 0 && frames[0].dirty.top == 0 && frames[0].dirty.right == 119 &&
           frames[0].dirty.bottom == 119);

    /* One frame at a time: frame 0 first, then the same frames and rectangles as the table. */
    EXPECT(kova_render_frame(decoder, 1, one, layout.frame_bytes, prefix, layout.frame_bytes, &dirty) ==
           KOVA_ERROR_NOT_READY);
    EXPECT(kova_render_frame(decoder, 0, one, layout.frame_bytes - 1, prefix, layout.frame_bytes, &dirty) ==
           KOVA_ERROR_BUFFER_TOO_SMALL);
    EXPECT(kova_render_frame(decoder, 0, one, layout.frame_bytes, NULL, layout.frame_bytes, &dirty) ==
           KOVA_ERROR_NULL_POINTER);
    /* Valid frames are 0 to 11, so 12 and -1 are the nearest values outside on each side. */
    EXPECT(kova_render_frame(decoder, 12, one, layout.frame_bytes, prefix, layout.frame_bytes, &dirty) ==
           KOVA_ERROR_FRAME_OUT_OF_RANGE);
    EXPECT(kova_render_frame(decoder, -1, one, layout.frame_bytes, prefix, layout.frame_bytes, &dirty) ==
           KOVA_ERROR_FRAME_OUT_OF_RANGE);
    /* Starting at 0 meets the rule checked above, that frame 1 is not ready before frame 0. The
       same prefix buffer goes to every call. */
    for (k = 0; k < 12; ++k) {
        EXPECT(kova_render_frame(decoder, k, one, layout.frame_bytes, prefix, layout.frame_bytes, &dirty) ==
               KOVA_OK);
        EXPECT(memcmp(one, frames[k].pixels, layout.frame_bytes) == 0);
        EXPECT(dirty.left == frames[k].dirty.left && dirty.top == frames[k].dirty.top &&
               dirty.right == frames[k].dirty.right && dirty.bottom == frames[k].dirty.bottom);
    }
    /* Back to an earlier frame: it is replayed, the same again. */
    EXPECT(kova_render_frame(decoder, 5, one, layout.frame_bytes, prefix, layout.frame_bytes, &dirty) == KOVA_OK);
    /* The last frame drawn was 11, so this is a step backwards. */
    EXPECT(memcmp(one, frames[5].pixels, layout.frame_bytes) == 0);

    free(prefix);
    free(one);
    free(table_pixels);
    /* The decoder is kept, but it is prepared and set up again with a new buffer before it draws
       anything more. */
    free(surface);

    /* A wide drawing on a 1 x 1 target fits to a surface of no rows; wide pens then stamp nothing
     * and write nowhere (the sanitizer build checks). */
    {
        uint8_t wide[KOVA_MAX_FILE_BYTES];
        const size_t wide_length = read_file(KOVA_EXAMPLES_DIR "/heartbeat.kva", wide, sizeof wide);
        uint8_t pixels[8];
        uint8_t start[8];
        void* buffers;
        target.width = 1;
        target.height = 1;
        target.frame_count = 3;
        /* The widest pens accepted; pens[0] keeps its 1 from the first drawing. */
        target.pens[1] = target.pens[2] = target.pens[3] = 16;
        EXPECT(kova_prepare(decoder, decoder_bytes, wide, wide_length, &target, &layout) == KOVA_OK);
        /* No rows make a frame of 0 bytes, so the 8-byte buffers below are large enough for any
           frame. */
        EXPECT(layout.height == 0 && layout.frame_bytes == 0);
        buffers = malloc(layout.surface_bytes);
        EXPECT(kova_set_up(decoder, buffers, layout.surface_bytes, NULL, 0) == KOVA_OK);
        /* Frames are drawn in order from 0, as single-frame drawing needs. */
        for (k = 0; k < 3; ++k) {
            EXPECT(kova_render_frame(decoder, k, pixels, sizeof pixels, start, sizeof start, &dirty) == KOVA_OK);
        }
        free(buffers);
    }
    free(decoder);
    if (failures == 0) printf("kova C interface: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
