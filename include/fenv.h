/*
 * The floating-point environment: the x87 unit's control and status words,
 * and, when the processor has SSE, its control and status register (MXCSR),
 * which is kept in step with the x87 rounding mode, masks and flags.
 *
 * The exception bits are the same in the x87 status word (flags), the x87
 * control word (masks: a set bit masks) and the low six bits of MXCSR;
 * MXCSR's masks are those bits shifted left by 7.  Bit 0x02 is the x87
 * denormal-operand exception, which has no standard name.
 */
#ifndef _FENV_H_
#define _FENV_H_

#ifdef __cplusplus
extern "C" {
#endif

/* The 28-byte image the x87 stores with FNSTENV, with the otherwise unused
   upper halves of its first two doublewords holding the halves of MXCSR. */
typedef struct {
    unsigned short __control;       /* x87 control word */
    unsigned short __mxcsr_hi;      /* MXCSR bits 16-31 */
    unsigned short __status;        /* x87 status word */
    unsigned short __mxcsr_lo;      /* MXCSR bits 0-15 */
    unsigned int   __tag;           /* x87 tag word */
    char           __other[16];     /* instruction and operand pointers */
} fenv_t;

typedef unsigned short fexcept_t;

#define FE_INVALID      0x01
#define FE_DIVBYZERO    0x04
#define FE_OVERFLOW     0x08
#define FE_UNDERFLOW    0x10
#define FE_INEXACT      0x20
#define FE_ALL_EXCEPT   0x3f        /* the denormal-operand bit included */

#define FE_TONEAREST    0x0000
#define FE_DOWNWARD     0x0400
#define FE_UPWARD       0x0800
#define FE_TOWARDZERO   0x0c00

/* Control word 0x127f (all masked, 53-bit precision, to nearest), no
   flags, MXCSR 0x1f80, every register empty. */
extern const fenv_t __fe_dfl_env;
#define FE_DFL_ENV      (&__fe_dfl_env)

/* 0 the processor has SSE, 1 it has none, 2 not asked yet; __test_sse asks
   it and stores the answer, returning 1 when SSE is present. */
extern int __has_sse;
int __test_sse(void);
#define __FENV_HAS_SSE() (__has_sse == 0 || (__has_sse == 2 && __test_sse()))

int fegetenv(fenv_t *__envp) __asm__("_std_fegetenv");
int feholdexcept(fenv_t *__envp) __asm__("_std_feholdexcept");
int feupdateenv(const fenv_t *__envp) __asm__("_std_feupdateenv");
int fesetexceptflag(const fexcept_t *__flagp, int __excepts) __asm__("_std_fesetexceptflag");
int feraiseexcept(int __excepts) __asm__("_std_feraiseexcept");

/* Unmask (enable) or mask (disable) the traps of the exceptions in the low
   six bits of __mask, in the x87 and in MXCSR.  Both return the complement
   of the exceptions masked before the call in either unit: the low six bits
   are the previously enabled traps and every higher bit is set, so the
   result is negative. */
int __feenableexcept(int __mask);
int __fedisableexcept(int __mask);

static __inline__ int fesetenv(const fenv_t *__envp)
{
    fenv_t __env = *__envp;
    unsigned int __mxcsr = (unsigned int)__env.__mxcsr_hi << 16 | __env.__mxcsr_lo;
    __env.__mxcsr_hi = 0xffff;
    __env.__mxcsr_lo = 0xffff;
    __asm__ __volatile__("fldenv %0" : : "m"(__env));
    if (__FENV_HAS_SSE())
        __asm__ __volatile__("ldmxcsr %0" : : "m"(__mxcsr));
    return 0;
}

static __inline__ int fetestexcept(int __excepts)
{
    unsigned short __status;
    unsigned int __mxcsr = 0;
    __asm__ __volatile__("fnstsw %0" : "=m"(__status));
    if (__FENV_HAS_SSE())
        __asm__ __volatile__("stmxcsr %0" : "=m"(__mxcsr));
    return (int)((__status | __mxcsr) & (unsigned int)__excepts);
}

static __inline__ int feclearexcept(int __excepts)
{
    fenv_t __env;
    unsigned int __mxcsr;
    __excepts &= FE_ALL_EXCEPT;
    if (__excepts == FE_ALL_EXCEPT)
        __asm__ __volatile__("fnclex");
    else {
        /* FNSTENV masks every x87 exception; FLDENV puts the masks back. */
        __asm__ __volatile__("fnstenv %0" : "=m"(__env));
        __env.__status &= (unsigned short)~__excepts;
        __asm__ __volatile__("fldenv %0" : : "m"(__env));
    }
    if (__FENV_HAS_SSE()) {
        __asm__ __volatile__("stmxcsr %0" : "=m"(__mxcsr));
        __mxcsr &= ~(unsigned int)__excepts;
        __asm__ __volatile__("ldmxcsr %0" : : "m"(__mxcsr));
    }
    return 0;
}

static __inline__ int fegetexceptflag(fexcept_t *__flagp, int __excepts)
{
    unsigned short __status;
    unsigned int __mxcsr = 0;
    __asm__ __volatile__("fnstsw %0" : "=m"(__status));
    if (__FENV_HAS_SSE())
        __asm__ __volatile__("stmxcsr %0" : "=m"(__mxcsr));
    *__flagp = (fexcept_t)((__status | __mxcsr) & (unsigned int)__excepts & FE_ALL_EXCEPT);
    return 0;
}

static __inline__ int fegetround(void)
{
    unsigned short __control;
    __asm__ __volatile__("fnstcw %0" : "=m"(__control));
    return __control & 0x0c00;
}

/* -1, changing nothing, for a value with bits outside the rounding field. */
static __inline__ int fesetround(int __round)
{
    unsigned short __control;
    unsigned int __mxcsr;
    if (__round & ~0x0c00)
        return -1;
    __asm__ __volatile__("fnstcw %0" : "=m"(__control));
    __control = (unsigned short)((__control & ~0x0c00) | __round);
    __asm__ __volatile__("fldcw %0" : : "m"(__control));
    if (__FENV_HAS_SSE()) {
        __asm__ __volatile__("stmxcsr %0" : "=m"(__mxcsr));
        __mxcsr = (__mxcsr & ~0x6000u) | (unsigned int)__round << 3;
        __asm__ __volatile__("ldmxcsr %0" : : "m"(__mxcsr));
    }
    return 0;
}

#ifdef __cplusplus
}
#endif

#endif /* _FENV_H_ */
