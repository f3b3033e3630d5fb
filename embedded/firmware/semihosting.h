/* Output and exit through the debugger's semihosting calls (qemu -semihosting). */
#ifndef KOVA_SEMIHOSTING_H
#define KOVA_SEMIHOSTING_H

void semihosting_write(const char* text);
void semihosting_exit(int code);

#endif
