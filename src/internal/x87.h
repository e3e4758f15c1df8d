// The x87 control and status words and MXCSR, for the library's own code.
//
// The library's arithmetic is all x87.  Code whose result depends on the
// precision or rounding of that arithmetic sets the control-word bits it
// needs with ControlGuard, which gives the caller's word back on every exit.
#pragma once

namespace x87 {

constexpr unsigned short kRoundMask = 0x0c00;      // rounding control
constexpr unsigned short kRoundNearest = 0x0000;
constexpr unsigned short kRoundChop = 0x0c00;
constexpr unsigned short kPrecisionMask = 0x0300;  // precision control
constexpr unsigned short kPrecision24 = 0x0000;
constexpr unsigned short kPrecision53 = 0x0200;
constexpr unsigned short kPrecision64 = 0x0300;

inline unsigned short controlWord()
{
    unsigned short cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    return cw;
}

inline void setControlWord(unsigned short cw)
{
    __asm__ __volatile__("fldcw %0" : : "m"(cw) : "memory");
}

inline unsigned short statusWord()
{
    unsigned short sw;
    __asm__ __volatile__("fnstsw %0" : "=m"(sw));
    return sw;
}

inline unsigned mxcsr()
{
    unsigned u;
    __asm__ __volatile__("stmxcsr %0" : "=m"(u));
    return u;
}

inline void setMxcsr(unsigned u)
{
    __asm__ __volatile__("ldmxcsr %0" : : "m"(u) : "memory");
}

// Sets the control-word bits in mask to those of bits for its lifetime.
// The word is loaded only when it changes.  Arithmetic the compiler could
// move across the load (values kept in registers) belongs inside the asm
// or in a called function.
class ControlGuard {
public:
    ControlGuard(unsigned short bits, unsigned short mask) : cwCaller_(controlWord())
    {
        cwSet_ = (unsigned short)((cwCaller_ & ~mask) | (bits & mask));
        if (cwSet_ != cwCaller_)
            setControlWord(cwSet_);
    }
    ~ControlGuard()
    {
        if (cwSet_ != cwCaller_)
            setControlWord(cwCaller_);
    }
    ControlGuard(const ControlGuard &) = delete;
    ControlGuard &operator=(const ControlGuard &) = delete;

private:
    unsigned short cwCaller_, cwSet_;
};

}  // namespace x87
