// The walkers of linker sets, in either of their two forms:
//   terminated: -2, the functions, 0;
//   counted:    n, -1, n - 1 functions (the address may point at the -1).
#include "startup.h"

namespace {

typedef void (*PFNSETENTRY)(void);

constexpr long kTerminated = -2;
constexpr long kCounted = -1;

// The entries of a set as [*ppaBegin, *ppaEnd); false when it has none.
bool setEntries(void **papfn, long **ppaBegin, long **ppaEnd)
{
    long *pal = (long *)papfn;
    if (!pal)
        return false;
    if (pal[0] == kTerminated) {
        long *palEnd = pal + 1;
        while (*palEnd)
            palEnd++;
        *ppaBegin = pal + 1;
        *ppaEnd = palEnd;
        return palEnd != pal + 1;
    }
    if (pal[0] == kCounted)
        pal--;
    if (pal[1] != kCounted || pal[0] <= 1)
        return false;
    *ppaBegin = pal + 2;
    *ppaEnd = pal + 2 + (pal[0] - 1);
    return true;
}

}  // namespace

extern "C" {

void __ctordtorInit1(void **papfn)
{
    long *pBegin, *pEnd;
    if (!setEntries(papfn, &pBegin, &pEnd))
        return;
    for (long *p = pBegin; p != pEnd; p++)
        ((PFNSETENTRY)*p)();
}

void __ctordtorTerm1(void **papfn)
{
    long *pBegin, *pEnd;
    if (!setEntries(papfn, &pBegin, &pEnd))
        return;
    for (long *p = pEnd; p != pBegin;)
        ((PFNSETENTRY)*--p)();
}

}  // extern "C"
