/* The vector table and the reset handler: the data and zero sections are set up, the FPU is
 * switched on, static constructors run, then main; its result ends the emulation. */
#include <stdint.h>

#include "semihosting.h"

extern uint32_t __data_load[], __data_start[], __data_end[], __bss_start[], __bss_end[];
extern uint32_t __stack_top[];
extern void (*__init_array_start[])(void);
extern void (*__init_array_end[])(void);

int main(void);
void reset_handler(void);

static void fault_handler(void) {
    semihosting_write("fault\n");
    semihosting_exit(99);
}

/* The initial stack pointer, then the handlers of the reset and the fault exceptions. */
struct vector_table {
    uint32_t* stack_top;
    void (*handlers[15])(void);
};

__attribute__((section(".vectors"), used)) static const struct vector_table vectors = {
    __stack_top,
    {reset_handler, fault_handler, fault_handler, fault_handler, fault_handler, fault_handler, 0, 0,
     0, 0, fault_handler, fault_handler, 0, fault_handler, fault_handler},
};

void reset_handler(void) {
    uint32_t* from = __data_load;
    uint32_t* to;
    void (**init)(void);
    for (to = __data_start; to < __data_end;) *to++ = *from++;
    for (to = __bss_start; to < __bss_end;) *to++ = 0;
    /* CP10 and CP11 full access: the single-precision FPU. */
    *(volatile uint32_t*)0xE000ED88 |= 0xFu << 20;
    __asm__ volatile("dsb\n\tisb");
    for (init = __init_array_start; init < __init_array_end; ++init) (*init)();
    semihosting_exit(main());
}
