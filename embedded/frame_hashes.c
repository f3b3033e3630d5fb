/*
 * Decodes each test drawing at three sizes and three depths and writes one text line for each of
 * the nine results. A decode is prepared, set up and drawn one frame at a time into a running
 * hash; then the same frames are drawn as a table and hashed again, and the two hashes must agree.
 * All decodes share the static buffers below, so nothing is allocated here and two runs can't
 * overlap. A failed decode is reported on its line and the loop goes on to the next.
 */
#include "frame_hashes.h"

#include <kova/kova.h>

/* Room for the largest test target, 128 x 160 at 6 bits, and for any drawing's masked groups. */
#define FRAME_ROOM (160 * 160 * 6 / 8)
/* Both the frame count asked of the decoder and the number of table buffers, so the two stay
   equal. */
#define TABLE_FRAMES 4
/* The 64-bit element type gives the memory 8-byte alignment; the divisions by 8 turn bytes into
   elements. */
static uint64_t decoder_memory[(96 * 1024) / 8];
static uint64_t surface_memory[(1024 * 1024) / 8];
static uint8_t frames_memory[TABLE_FRAMES][FRAME_ROOM];
static uint8_t one[FRAME_ROOM];
static uint8_t prefix[FRAME_ROOM];

/* The 64-bit FNV-1a step, wrapping modulo 2^64. The hash so far goes in as h, so calls can be
   chained over several pieces of data. */
static uint64_t fnv(uint64_t h, const uint8_t* p, size_t n) {
    size_t i;
    for (i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

/* The coordinates are hashed as bytes, low byte first, so the device and the build machine agree
   whatever their byte order or struct padding. For example, 258 gives 02 01 and -1 gives FF FF. */
static uint64_t fnv_rect(uint64_t h, const kova_rect* r) {
    const int16_t v[4] = {r->left, r->top, r->right, r->bottom};
    uint8_t b[8];
    int i;
    for (i = 0; i < 4; ++i) {
        b[2 * i] = (uint8_t)((uint16_t)v[i] & 0xFF);
        b[2 * i + 1] = (uint8_t)((uint16_t)v[i] >> 8);
    }
    return fnv(h, b, 8);
}

/* Returns the new end of the text, so that calls can be chained. No terminating zero is written;
   the caller adds it once the line is complete. */
static char* put_text(char* out, const char* text) {
    while (*text) *out++ = *text++;
    return out;
}

static char* put_number(char* out, long v) {
    char digits[24];
    int n = 0;
    if (v < 0) {
        *out++ = '-';
        v = -v;
    }
    /* The digits come out lowest first and are copied back in reverse: -120 writes the sign,
       collects 0, 2, 1 and puts out 120. The test at the end of the loop lets 0 still give one
       digit. */
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0) *out++ = digits[--n];
    return out;
}

static char* put_hex(char* out, uint64_t v) {
    int shift;
    /* Leading zeros are kept, so a hash is always 16 digits. */
    for (shift = 60; shift >= 0; shift -= 4) *out++ = "0123456789abcdef"[(v >> shift) & 15];
    return out;
}

/* The viewer's pens: 1, then 1/100, 1/60 and 1/35 of the shorter side, halves up, at least 1. */
static int32_t pen(uint16_t w, uint16_t h, double f) {
    const double m = w < h ? w : h;
    const int32_t p = (int32_t)(m * f + 0.5);
    /* The result is also held to at most 16. A fitted size of 160 x 120 gives 1.2, 2 and 3.43 for
       the three fractions, so pens of 1, 2 and 3. */
    return p < 1 ? 1 : p > 16 ? 16 : p;
}

int kova_print_frame_hashes(void (*write)(const char* text), int drawings) {
    static const uint16_t targets[3][2] = {{160, 120}, {96, 64}, {128, 160}};
    static const int32_t requests[3] = {1, 2, 4};
    int failed = 0;
    int d, t, r, k;
    if (kova_decoder_bytes() > sizeof decoder_memory) {
        write("decoder memory too small\n");
        return 1;
    }
    if (drawings > kova_test_drawing_count) drawings = kova_test_drawing_count;
    for (d = 0; d < drawings; ++d) {
        const struct kova_test_drawing* drawing = &kova_test_drawings[d];
        for (t = 0; t < 3; ++t) {
            for (r = 0; r < 3; ++r) {
                kova_target target;
                kova_layout layout;
                kova_frame frames[TABLE_FRAMES];
                uint64_t h = 0xCBF29CE484222325ull;
                char line[200];
                char* out = line;
                int result;
                int differs = 0;
                target.width = targets[t][0];
                target.height = targets[t][1];
                target.colour_request = requests[r];
                target.frame_count = TABLE_FRAMES;
                target.plain = 0;
                /* The pens depend on the fitted size, which is known only after a prepare. The
                   first prepare therefore runs with pens of 1, and the second repeats it with the
                   real ones. */
                for (k = 0; k < 4; ++k) target.pens[k] = 1;
                result = kova_prepare(decoder_memory, sizeof decoder_memory, drawing->bytes,
                                      drawing->length, &target, &layout);
                if (result == KOVA_OK) {
                    target.pens[1] = pen(layout.width, layout.height, 0.01);
                    target.pens[2] = pen(layout.width, layout.height, 1 / 60.0);
                    target.pens[3] = pen(layout.width, layout.height, 1 / 35.0);
                    result = kova_prepare(decoder_memory, sizeof decoder_memory, drawing->bytes,
                                          drawing->length, &target, &layout);
                }
                /* Checked before any drawing, as the static buffers can't grow; an oversized
                   layout is reported like a decoder error. */
                if (result == KOVA_OK && (layout.frame_bytes > FRAME_ROOM ||
                                          layout.surface_bytes > sizeof surface_memory)) {
                    result = KOVA_ERROR_BUFFER_TOO_SMALL;
                }
                if (result == KOVA_OK) {
                    result = kova_set_up(decoder_memory, surface_memory, sizeof surface_memory, 0, 0);
                }
                for (k = 0; result == KOVA_OK && k < TABLE_FRAMES; ++k) {
                    kova_rect dirty;
                    result = kova_render_frame(decoder_memory, k, one, sizeof one, prefix, sizeof prefix,
                                               &dirty);
                    h = fnv_rect(h, &dirty);
                    /* Only the frame's own bytes are hashed; the rest of the buffer may hold
                       pixels of an earlier, larger target. */
                    h = fnv(h, one, layout.frame_bytes);
                    /* Each frame as the frame table gives it, compared when the table is drawn. */
                    frames[k].pixels = frames_memory[k];
                }
                if (result == KOVA_OK) {
                    /* Same start value and same order as h, rectangle before pixels, so identical
                       frames give identical hashes. */
                    uint64_t g = 0xCBF29CE484222325ull;
                    result = kova_render_frames(decoder_memory, frames, TABLE_FRAMES);
                    for (k = 0; result == KOVA_OK && k < TABLE_FRAMES; ++k) {
                        g = fnv_rect(g, &frames[k].dirty);
                        g = fnv(g, frames[k].pixels, layout.frame_bytes);
                    }
                    differs = g != h;
                }
                out = put_text(out, drawing->name);
                out = put_text(out, " ");
                out = put_number(out, layout.width);
                out = put_text(out, "x");
                out = put_number(out, layout.height);
                out = put_text(out, " bpp ");
                out = put_number(out, layout.bits_per_pixel);
                out = put_text(out, " f");
                out = put_number(out, TABLE_FRAMES);
                out = put_text(out, " ");
                if (result == KOVA_OK) {
                    out = put_hex(out, h);
                } else {
                    out = put_text(out, "error ");
                    out = put_number(out, result);
                    failed = 1;
                }
                if (differs) {
                    out = put_text(out, " table-differs");
                    failed = 1;
                }
                out = put_text(out, "\n");
                *out = 0;
                write(line);
            }
        }
    }
    return failed;
}
