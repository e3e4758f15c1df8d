// GMT and local seconds in place, through the zone offset and the DST
// switch table (32- and 64-bit forms).
#include "time_impl.h"

using namespace timeimpl;

namespace {

template <typename T>
int gmt2loc(T *pt)
{
    if (!pt)
        return -1;
    const _dstswitch &sw = findSwitch(*pt);
    const long long d = (long long)_tzi.tz - sw.shift;
    T tLocal;
    if (__builtin_sub_overflow(*pt, d, &tLocal))
        return -1;
    *pt = tLocal;
    return sw.shift != 0;
}

// g = t + offset when it fits in T.
template <typename T>
bool shifted(T t, long long llOffset, T &g)
{
    return !__builtin_add_overflow(t, llOffset, &g);
}

template <typename T>
int loc2gmt(T *pt, int fDst)
{
    if (!pt)
        return -1;
    const long long z = _tzi.tz, s = _tzi.shift;
    T g;
    if (fDst > 0 || fDst == 0) {
        if (!shifted(*pt, fDst > 0 ? z - s : z, g))
            return -1;
        *pt = g;
        return findSwitch(g).shift != 0;
    }
    T gDst, gStd;
    const bool fDstFits = shifted(*pt, z - s, gDst);
    const bool fStdFits = shifted(*pt, z, gStd);
    // A local time met twice at the end of DST takes its DST reading.
    if (fDstFits && findSwitch(gDst).shift != 0) {
        *pt = gDst;
        return 1;
    }
    if (fStdFits && findSwitch(gStd).shift == 0) {
        *pt = gStd;
        return 0;
    }
    // Skipped when DST starts: the standard reading.
    if (fDstFits && fStdFits) {
        *pt = gStd;
        return 0;
    }
    return -1;
}

}  // namespace

extern "C" {

int _gmt2loc(time_t *pt)
{
    return gmt2loc(pt);
}

int _gmt2loc64(long long *pt)
{
    return gmt2loc(pt);
}

int _loc2gmt(time_t *pt, int fDst)
{
    return loc2gmt(pt, fDst);
}

int _loc2gmt64(long long *pt, int fDst)
{
    return loc2gmt(pt, fDst);
}

}  // extern "C"
