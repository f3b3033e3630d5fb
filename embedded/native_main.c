/* The firmware's program on the build machine: the same frame hashes on standard output. */
#include <stdio.h>

#include "frame_hashes.h"

static void write_stdout(const char* text) { fputs(text, stdout); }

int main(void) { return kova_print_frame_hashes(write_stdout, kova_test_drawing_count); }
