/*
 * Shared by the x87 routines of the mathematics library (.S files).
 *
 * Arguments are on the stack, the caller removes them; a floating result is
 * left in st(0), every other x87 register empty.  A routine that changes the
 * control word saves the caller's word in its frame and loads it back on
 * every path out.  FENTRY/FEND bracket a routine; FALIAS gives it a second
 * name (a second export of the same code).
 */
#ifndef MATH_X87ASM_H
#define MATH_X87ASM_H

#define FENTRY(name)            \
        .text;                  \
        .p2align 4;             \
        .globl  name;           \
        .type   name, @function; \
name:

#define FALIAS(name)            \
        .globl  name;           \
        .type   name, @function; \
name:

#define FEND(name)              \
        .size   name, .-name

/* The argument sizes: float 4 bytes, double 8, long double 12. */
#define ARG_f   4
#define ARG_d   8
#define ARG_l   12

/* Loads of a value of each type. */
#define FLD_f   flds
#define FLD_d   fldl
#define FLD_l   fldt

/* The rounding field of the control word. */
#define RC_MASK     0xf3ff
#define RC_DOWN     0x0400
#define RC_UP       0x0800
#define RC_CHOP     0x0c00

#endif
