/* The caller's buffers for a drawing without masked groups at 160 x 120 and 320 x 240 at each
 * depth, through the C interface; each masked group adds two masks of mask bytes. */
#include <kova/kova.h>

#include <stdio.h>
#include <stdlib.h>

/* Takes the drawing's path as its argument and prints one table row for each size and depth. It
   returns 1 when the file can't be opened, memory runs out or a prepare fails. */
int main(int argc, char** argv) {
    static const uint16_t sizes[2][2] = {{160, 120}, {320, 240}};
    static const int32_t requests[3] = {1, 2, 4};
    uint8_t file[KOVA_MAX_FILE_BYTES];
    size_t length = 0;
    FILE* f = argc > 1 ? fopen(argv[1], "rb") : NULL;
    void* decoder = malloc(kova_decoder_bytes());
    int s, r;
    if (!f || !decoder) return 1;
    length = fread(file, 1, sizeof file, f);
    fclose(f);
    printf("| target | depth | frame bytes | frame + prefix (one at a time) | surface buffers | each masked group |\n");
    printf("|---|---:|---:|---:|---:|---:|\n");
    for (s = 0; s < 2; ++s) {
        for (r = 0; r < 3; ++r) {
            /* The pens stay at 1; the size and the depth request are filled in for each row. */
            kova_target target = {0, 0, 0, 1, {1, 1, 1, 1}, 0};
            kova_layout layout;
            target.width = sizes[s][0];
            target.height = sizes[s][1];
            target.colour_request = requests[r];
            /* Preparing is enough to learn the sizes, so no frame or surface buffer is allocated. */
            if (kova_prepare(decoder, kova_decoder_bytes(), file, length, &target, &layout) != KOVA_OK) return 1;
            /* The prefix buffer is as large as the frame, hence twice frame_bytes. A mask has one
               bit per pixel, rounded up to whole bytes: a stride of 160 and a height of 120 give
               19200 bits, 2400 bytes, so 4800 for the two. */
            printf("| %ux%u | %d bit | %lu | %lu | %lu | %lu |\n", (unsigned)layout.width,
                   (unsigned)layout.height, (int)layout.bits_per_pixel, (unsigned long)layout.frame_bytes,
                   2ul * layout.frame_bytes, (unsigned long)layout.surface_bytes,
                   2ul * (((unsigned long)layout.stride * layout.height + 7) / 8));
        }
    }
    free(decoder);
    return 0;
}
