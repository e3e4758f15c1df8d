/*
 * 16-bit entry points of the layer's modules (for .S files).
 *
 * A module keeps its 16-bit code in the section .text16, linked at the
 * fixed address TEXT16_ADDR, so that each entry's 16:16 address is a
 * constant: the exported symbol NAME is that far address, as OS/2 gives
 * 16-bit entry points.  The stub enters the layer through the far address
 * every thread block holds at FS:0xf8; the displacement behind the call
 * names the 32-bit service, ULONG service(const unsigned char *pbArgs),
 * whose result the stub returns in DX:AX, popping cbArgs bytes (callee
 * pops, as 16-bit Pascal calls do).
 */
#ifndef OS2_COMMON_ENTRY16_H
#define OS2_COMMON_ENTRY16_H

#define TEXT16_BEGIN                    \
    .section .text16, "ax", @progbits;  \
    .code16;                            \
text16_start:

#define ENTRY16(name, service, cbArgs)                                                          \
name##_16:                                                                                      \
    lcalll *%fs:0xf8;                                                                           \
    .long service - .;                                                                          \
    lretw $cbArgs;                                                                              \
    .globl name;                                                                                \
    .set name, (((TEXT16_ADDR) >> 16) << 19) | 0x70000 | (name##_16 - text16_start)

/* __os2_text16: the section's first byte, for the module's start-up. */
#define TEXT16_END                      \
    .code32;                            \
    .globl __os2_text16;                \
    .hidden __os2_text16;               \
    .set __os2_text16, text16_start;    \
    .section .note.GNU-stack, "", @progbits

#endif
