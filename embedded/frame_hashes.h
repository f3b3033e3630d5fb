/* The frame hashes of the test drawings through the C interface, the same program on the device
 * and natively, so that the two outputs can be compared line by line. */
#ifndef KOVA_FRAME_HASHES_H
#define KOVA_FRAME_HASHES_H

#include <stddef.h>
#include <stdint.h>

struct kova_test_drawing {
    const char* name;
    const uint8_t* bytes;
    size_t length;
};

/* Written by make_drawings.py. */
extern const struct kova_test_drawing kova_test_drawings[];
extern const int kova_test_drawing_count;

/* Decodes the first `drawings` drawings (all when there are fewer) at every test target and writes one line a decode through write: the
 * drawing, the fitted size, the depth, the frame count and the hash of every frame's pixels and
 * rectangle. Returns 0, or 1 when a call failed or the frame table disagreed with the frames drawn
 * one at a time. */
int kova_print_frame_hashes(void (*write)(const char* text), int drawings);

#endif
