// Ending threads and processes: DosExit, exit lists.
#include "system.h"

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace layer {

namespace {

struct ExitListEntry {
    PFNEXITLIST pfn;
    uint32_t    uOrder;
};

constexpr unsigned kMaxExitList = 64;
pthread_mutex_t g_mtxExitList = PTHREAD_MUTEX_INITIALIZER;
ExitListEntry g_aExitList[kMaxExitList];
unsigned g_cExitList;
bool g_fInExitList;
sigjmp_buf g_jbExitList;
volatile int g_fEnding;

}  // namespace

void runExitLists(ULONG ulTermCode)
{
    pthread_mutex_lock(&g_mtxExitList);
    if (g_fInExitList) {
        pthread_mutex_unlock(&g_mtxExitList);
        return;
    }
    g_fInExitList = true;
    pthread_mutex_unlock(&g_mtxExitList);
    lis()->rfProcStatus |= LIS_PS_EXITLIST;
    g_proc.fExiting = 1;

    // Lowest order first; each handler runs once, and ends with
    // DosExitList(EXLST_EXIT), which continues here.
    for (;;) {
        pthread_mutex_lock(&g_mtxExitList);
        unsigned iBest = kMaxExitList;
        for (unsigned i = 0; i < g_cExitList; i++)
            if (iBest == kMaxExitList || g_aExitList[i].uOrder < g_aExitList[iBest].uOrder)
                iBest = i;
        PFNEXITLIST pfn = nullptr;
        if (iBest != kMaxExitList) {
            pfn = g_aExitList[iBest].pfn;
            g_aExitList[iBest] = g_aExitList[--g_cExitList];
        }
        pthread_mutex_unlock(&g_mtxExitList);
        if (!pfn)
            break;
        if (sigsetjmp(g_jbExitList, 1) == 0)
            pfn(ulTermCode);
    }
}

void endProcess(ULONG ulTermCode, ULONG ulResult)
{
    if (__atomic_exchange_n(&g_fEnding, 1, __ATOMIC_ACQ_REL)) {
        // Another thread is ending the process already.
        for (;;)
            pause();
    }
    procStopOtherThreads();
    runExitLists(ulTermCode);
    procRecordEnd(ulTermCode, ulResult);
    // The modules' terminations (the toolchain's detach steps) run from here.
    exit(int(ulResult & 0xff));
}

}  // namespace layer

using namespace layer;

extern "C" {

VOID APIENTRY DosExit(ULONG action, ULONG result)
{
    LayerThread *pThrd = haveSelf() ? self() : nullptr;
    if (action == EXIT_PROCESS || !pThrd || pThrd->tid == 1)
        endProcess(TC_EXIT, result);
    pThrd->ulExitCode = result;
    siglongjmp(pThrd->jbExit, 1);
}

APIRET APIENTRY DosExitList(ULONG ordercode, PFNEXITLIST pfn)
{
    ULONG fn = ordercode & 0xff;
    switch (fn) {
    case EXLST_ADD:
    case EXLST_REMOVE: {
        if (!pfn)
            return ERROR_INVALID_PARAMETER;
        pthread_mutex_lock(&g_mtxExitList);
        unsigned i = 0;
        while (i < g_cExitList && g_aExitList[i].pfn != pfn)
            i++;
        APIRET rc = NO_ERROR;
        if (fn == EXLST_ADD) {
            if (i < g_cExitList)
                g_aExitList[i].uOrder = (ordercode >> 8) & 0xff;
            else if (g_cExitList == kMaxExitList)
                rc = ERROR_NOT_ENOUGH_MEMORY;
            else
                g_aExitList[g_cExitList++] = {pfn, (ordercode >> 8) & 0xff};
        } else if (i < g_cExitList)
            g_aExitList[i] = g_aExitList[--g_cExitList];
        else
            rc = ERROR_INVALID_PARAMETER;
        pthread_mutex_unlock(&g_mtxExitList);
        return rc;
    }
    case EXLST_EXIT:
        if (!g_fInExitList)
            return ERROR_INVALID_FUNCTION;
        siglongjmp(g_jbExitList, 1);
    default:
        return ERROR_INVALID_DATA;
    }
}

}  // extern "C"
