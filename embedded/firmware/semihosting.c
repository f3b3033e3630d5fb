/*
 * Passes text and the exit code to the debugger through a breakpoint instruction, with the
 * operation in r0 and its argument in r1.
 */
#include "semihosting.h"

#include <stdint.h>

static uint32_t semihosting_call(uint32_t operation, const void* argument) {
    register uint32_t r0 __asm__("r0") = operation;
    register const void* r1 __asm__("r1") = argument;
    /* The memory clobber has pending stores written first, since the host reads through the
       pointer. */
    __asm__ volatile("bkpt 0xAB" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

void semihosting_write(const char* text) { semihosting_call(0x04, text); /* SYS_WRITE0 */ }

void semihosting_exit(int code) {
    /* SYS_EXIT with ADP_Stopped_ApplicationExit and the code. */
    const uint32_t block[2] = {0x20026u, (uint32_t)code};
    semihosting_call(0x20, block); /* SYS_EXIT_EXTENDED */
    /* Reached only if the extended call returns; this form passes the reason without the code. */
    semihosting_call(0x18, (const void*)0x20026u);
    for (;;) {
    }
}
