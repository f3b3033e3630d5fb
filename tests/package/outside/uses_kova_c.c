/* Uses the installed decoder from C99 through its C interface: the ten-byte drawing of a stroke
 * and a circle decoded at 160 x 120 in colour. Exits non-zero, saying what differed, when any
 * result is not as expected. */
#include <kova/kova.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

static void expect(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "uses_kova_c: %s\n", what);
        ++failures;
    }
}

int main(void) {
    /* header colour_mode=3, Stroke points=(2, 5) (9, 5), Shape shape_type=Circle x=7 y=7
     * diameter=4 */
    static const uint8_t file[] = {0xC0, 0x00, 0x00, 0x00, 0x00, 0x25, 0x95, 0xF4, 0x3B, 0xA0};
    static uint8_t too_long[KOVA_MAX_FILE_BYTES + 1];
    kova_target target;
    kova_layout layout;
    kova_frame frame;
    const size_t decoder_bytes = kova_decoder_bytes();
    void* decoder = malloc(decoder_bytes);
    void* surface = NULL;
    uint32_t i, inked = 0;

    memset(&target, 0, sizeof target);
    target.width = 160;
    target.height = 120;
    target.colour_request = 4;
    target.frame_count = 1;
    target.pens[0] = target.pens[1] = target.pens[2] = target.pens[3] = 1;
    expect(decoder != NULL, "no memory for the decoder");
    if (!decoder) return 1;
    expect(kova_prepare(decoder, decoder_bytes, too_long, sizeof too_long, &target, &layout) ==
               KOVA_ERROR_FILE_TOO_LARGE,
           "a file over 1024 bytes is not refused as too large");
    expect(kova_prepare(decoder, decoder_bytes, file, sizeof file, &target, &layout) == KOVA_OK,
           "kova_prepare fails");
    expect(layout.bits_per_pixel == 6, "a colour request does not give 6 bits a pixel");
    expect(layout.width > 0 && layout.width <= 160 && layout.height > 0 && layout.height <= 120,
           "the fitted size is not within the target");
    surface = malloc(layout.surface_bytes ? layout.surface_bytes : 1);
    frame.pixels = malloc(layout.frame_bytes ? layout.frame_bytes : 1);
    expect(surface != NULL && frame.pixels != NULL, "no memory for the surface or the frame");
    if (surface && frame.pixels) {
        expect(kova_set_up(decoder, surface, layout.surface_bytes, NULL, 0) == KOVA_OK,
               "kova_set_up fails");
        expect(kova_render_frames(decoder, &frame, 1) == KOVA_OK, "kova_render_frames fails");
        /* The stroke and the circle are drawn in ink over the background's bytes. */
        for (i = 1; i < layout.frame_bytes; ++i) inked += frame.pixels[i] != frame.pixels[0];
        expect(inked > 0, "the frame holds nothing but its first byte's value");
    }
    free(frame.pixels);
    free(surface);
    free(decoder);
    if (failures == 0) printf("uses_kova_c: decoded a %ux%u frame, %u bytes inked\n",
                              (unsigned)layout.width, (unsigned)layout.height, (unsigned)inked);
    return failures == 0 ? 0 : 1;
}
