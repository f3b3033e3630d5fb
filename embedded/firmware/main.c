/* The test firmware: the frame hashes of the test drawings (the first KOVA_TEST_DRAWINGS of them
 * when it is defined), one line each, through semihosting. */
#include "frame_hashes.h"
#include "semihosting.h"

#ifndef KOVA_TEST_DRAWINGS
#define KOVA_TEST_DRAWINGS kova_test_drawing_count
#endif

int main(void) { return kova_print_frame_hashes(semihosting_write, KOVA_TEST_DRAWINGS); }
