// Text to the six formats in their memory layouts: to nearest (__strtop),
// in a given direction (__strtor), and strtof, strtold and atofl, which
// round to nearest whatever the x87 rounding mode.
#include "d2a.h"

using namespace d2a;

namespace {

// Parses text into a format's memory layout in two steps: __strtodg produces code, exponent and
// words, and the encoder given as template argument writes them out. The __strtop functions fix
// the rounding at 1, to nearest, while the __strtor functions pass on the caller's mode. The
// standard-named functions build on the same path and drop the result code.
template <const FPI &Fpi, typename L, void (*Encode)(L *, ULong *, long, int)>
int parseInto(const char *s, char **sp, int iRounding, void *pv)
{
    // The format constant is copied because the rounding mode is set for each call.
    FPI fpi = Fpi;
    fpi.rounding = iRounding;
    long e;
    // Four words suffice for the widest layouts, whose encoders read up to bits[3].
    ULong bits[4];
    int k = __strtodg(s, sp, &fpi, &e, bits);
    Encode(static_cast<L *>(pv), bits, e, k);
    return k;
}

}  // namespace

extern "C" {

int __strtopf(const char *s, char **sp, float *f)
{
    return parseInto<kFpiFloat, ULong, __ULtof_D2A>(s, sp, 1, f);
}
int __strtopd(const char *s, char **sp, double *d)
{
    return parseInto<kFpiDouble, ULong, __ULtod_D2A>(s, sp, 1, d);
}
// Writes ten bytes as five 16-bit units; __strtopxL writes twelve, with the sign and exponent in
// the upper half of the third word.
int __strtopx(const char *s, char **sp, void *V)
{
    return parseInto<kFpiX87, unsigned short, __ULtox_D2A>(s, sp, 1, V);
}
int __strtopxL(const char *s, char **sp, void *V)
{
    return parseInto<kFpiX87, ULong, __ULtoxL_D2A>(s, sp, 1, V);
}
int __strtopQ(const char *s, char **sp, void *V)
{
    return parseInto<kFpiQuad, ULong, __ULtoQ_D2A>(s, sp, 1, V);
}
// Stores two doubles, the high part in dd[0] and the low part in dd[1].
int __strtopdd(const char *s, char **sp, double *dd)
{
    return parseInto<kFpiDD, ULong, __ULtodd_D2A>(s, sp, 1, dd);
}

int __strtorf(const char *s, char **sp, int rounding, float *f)
{
    return parseInto<kFpiFloat, ULong, __ULtof_D2A>(s, sp, rounding, f);
}
int __strtord(const char *s, char **sp, int rounding, double *d)
{
    return parseInto<kFpiDouble, ULong, __ULtod_D2A>(s, sp, rounding, d);
}
int __strtorx(const char *s, char **sp, int rounding, void *L)
{
    return parseInto<kFpiX87, unsigned short, __ULtox_D2A>(s, sp, rounding, L);
}
int __strtorxL(const char *s, char **sp, int rounding, void *L)
{
    return parseInto<kFpiX87, ULong, __ULtoxL_D2A>(s, sp, rounding, L);
}
int __strtorQ(const char *s, char **sp, int rounding, void *L)
{
    return parseInto<kFpiQuad, ULong, __ULtoQ_D2A>(s, sp, rounding, L);
}
int __strtordd(const char *s, char **sp, int rounding, double *dd)
{
    return parseInto<kFpiDD, ULong, __ULtodd_D2A>(s, sp, rounding, dd);
}

float _std_strtof(const char *s, char **sp)
{
    ULong u;
    parseInto<kFpiFloat, ULong, __ULtof_D2A>(s, sp, 1, &u);
    float f;
    // The encoder works on a ULong, and copying the bytes moves its bit pattern into the float
    // without a conversion.
    __builtin_memcpy(&f, &u, sizeof(f));
    return f;
}

long double _std_strtold(const char *s, char **sp)
{
    // The encoder fills five of the six units, so the zero initialiser is what defines the last
    // one.
    union {
        long double ld;
        unsigned short a[6];
    } u = {};
    __strtopx(s, sp, u.a);
    return u.ld;
}

long double _std_atofl(const char *s)
{
    return _std_strtold(s, nullptr);
}

}  // extern "C"
