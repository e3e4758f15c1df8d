// Memory objects: the arenas of the address map.
#include "system.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>

namespace layer {

namespace {

// Reserves [uStart, uEnd) wherever the host has nothing mapped yet, so that
// the host's own mappings never land inside an arena.
void reserveGaps(uintptr_t uStart, uintptr_t uEnd)
{
    FILE *pf = fopen("/proc/self/maps", "re");
    if (!pf)
        fatal("cannot read the address map");
    uintptr_t uCur = uStart;
    char szLine[512];
    while (uCur < uEnd && fgets(szLine, sizeof(szLine), pf)) {
        unsigned long ulLo, ulHi;
        if (sscanf(szLine, "%lx-%lx", &ulLo, &ulHi) != 2)
            continue;
        if (ulHi <= uCur)
            continue;
        if (ulLo > uCur) {
            uintptr_t uGapEnd = ulLo < uEnd ? ulLo : uEnd;
            if (mmap(reinterpret_cast<void *>(uCur), uGapEnd - uCur, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0) == MAP_FAILED)
                fatal("cannot reserve %#lx-%#lx: %s", (unsigned long)uCur, (unsigned long)uGapEnd, strerror(errno));
        }
        uCur = ulHi;
    }
    fclose(pf);
    if (uCur < uEnd
        && mmap(reinterpret_cast<void *>(uCur), uEnd - uCur, PROT_NONE,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0) == MAP_FAILED)
        fatal("cannot reserve %#lx-%#lx: %s", (unsigned long)uCur, (unsigned long)uEnd, strerror(errno));
}

}  // namespace

void memInit()
{
    reserveGaps(kLowPrivateBase, kProcBlockBase);
    reserveGaps(kLowSharedBase, kGisAddr);
    reserveGaps(kHighPrivateBase, kHighSharedEnd);
}

}  // namespace layer
