// The earlier runtime's x87 control-word interface and FLT_ROUNDS.  These
// touch the x87 only; MXCSR is left as it is.
#include "libc.h"
#include "x87.h"
#include <float.h>

extern "C" {

constinit unsigned int __fpu_control = 0x037f;

unsigned int _control87(unsigned int uNew, unsigned int uMask)
{
    unsigned short cw = x87::controlWord();
    if (uMask)
        x87::setControlWord((unsigned short)((cw & ~uMask) | (uNew & uMask)));
    return cw;
}

// The waiting forms: a pending unmasked exception is taken first.
unsigned int _clear87(void)
{
    unsigned short sw;
    __asm__ __volatile__("fstsw %0\n\tfclex" : "=m"(sw) : : "memory");
    return sw;
}

unsigned int _status87(void)
{
    unsigned short sw;
    __asm__ __volatile__("fstsw %0" : "=m"(sw));
    return sw;
}

void _fpreset(void)
{
    __asm__ __volatile__("finit" : : : "memory");
}

int __flt_rounds(void)
{
    static constexpr int s_aiRounds[4] = {1, 3, 2, 0};
    return s_aiRounds[x87::controlWord() >> 10 & 3];
}

}  // extern "C"
