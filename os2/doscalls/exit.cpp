// Ending threads and processes: DosExit, exit lists.
#include "system.h"
#include "../common/launch.h"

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
    uint32_t    uSeq;           // registration order: later ones first among equal orders
};

constexpr unsigned kMaxExitList = 64;
pthread_mutex_t g_mtxExitList = PTHREAD_MUTEX_INITIALIZER;
ExitListEntry g_aExitList[kMaxExitList];
unsigned g_cExitList;
uint32_t g_uSeqNext;
bool g_fExitListsRun;           // they ran or are running: never again
bool g_fInExitList;
pid_t g_tidExitList;            // host thread running the exit lists
pid_t g_tidEnding;              // host thread ending the process
int g_iHostStatus;
sigjmp_buf g_jbExitList;
volatile int g_fEnding;

pid_t hostTid()
{
    return pid_t(syscall(SYS_gettid));
}

bool onExitListThread()
{
    return g_fInExitList && g_tidExitList == hostTid();
}

// The host exit status that tells a launcher how the process ended: the
// result for a normal end, 128 plus the matching host signal otherwise.
int hostStatus(ULONG ulTermCode, ULONG ulResult)
{
    switch (ulTermCode) {
    case TC_EXIT:        return int(ulResult);
    case TC_HARDERROR:   return 128 + SIGBUS;
    case TC_KILLPROCESS: return 128 + SIGKILL;
    default:             return 128 + SIGSEGV;
    }
}

// Every handle of the program's range (the layer's own lie above it).
void closeProgramHandles()
{
    if (syscall(SYS_close_range, 0u, unsigned(kLayerFdBase - 1), 0u) == 0)
        return;
    for (int fd = 0; fd < kLayerFdBase; fd++)
        close(fd);
}

// One handler; its DosExitList(EXLST_EXIT) comes back here.
void callHandler(PFNEXITLIST pfn, ULONG ulTermCode)
{
    if (sigsetjmp(g_jbExitList, 1) == 0)
        pfn(ulTermCode);
}

}  // namespace

void runExitLists(ULONG ulTermCode)
{
    pthread_mutex_lock(&g_mtxExitList);
    if (g_fExitListsRun) {
        pthread_mutex_unlock(&g_mtxExitList);
        return;
    }
    g_fExitListsRun = true;
    g_fInExitList = true;
    g_tidExitList = hostTid();
    pthread_mutex_unlock(&g_mtxExitList);

    // Lowest order first; each handler runs once, and ends with
    // DosExitList(EXLST_EXIT), which continues here (so do a DosExit and
    // an unhandled exception inside a handler).
    for (;;) {
        pthread_mutex_lock(&g_mtxExitList);
        unsigned iBest = kMaxExitList;
        for (unsigned i = 0; i < g_cExitList; i++) {
            const ExitListEntry &e = g_aExitList[i];
            if (iBest == kMaxExitList || e.uOrder < g_aExitList[iBest].uOrder
                || (e.uOrder == g_aExitList[iBest].uOrder && e.uSeq > g_aExitList[iBest].uSeq))
                iBest = i;
        }
        PFNEXITLIST pfn = nullptr;
        if (iBest != kMaxExitList) {
            pfn = g_aExitList[iBest].pfn;
            g_aExitList[iBest] = g_aExitList[--g_cExitList];
        }
        pthread_mutex_unlock(&g_mtxExitList);
        if (!pfn)
            break;
        callHandler(pfn, ulTermCode);
    }
    g_fInExitList = false;
}

void endProcess(ULONG ulTermCode, ULONG ulResult)
{
    if (onExitListThread())
        siglongjmp(g_jbExitList, 1);        // ends the current handler only
    if (__atomic_exchange_n(&g_fEnding, 1, __ATOMIC_ACQ_REL)) {
        // Ending again from the modules' terminations: the end is recorded.
        if (g_tidEnding == hostTid())
            _exit(g_iHostStatus);
        // Another thread is ending the process already.
        for (;;)
            pause();
    }
    g_tidEnding = hostTid();
    // Results beyond what a parent can be shown count as failures.
    if (ulResult > 255)
        ulResult = 255;
    g_iHostStatus = hostStatus(ulTermCode, ulResult);
    g_proc.fExiting = 1;
    g_proc.pib.pib_flstatus |= LIS_PS_EXITLIST;
    lis()->rfProcStatus |= LIS_PS_EXITLIST;
    {
        // Not while another thread registers a handler: parked, it would
        // keep the exit list's lock.
        pthread_mutex_lock(&g_mtxExitList);
        procStopOtherThreads();
        pthread_mutex_unlock(&g_mtxExitList);
    }
    runExitLists(ulTermCode);
    // As on OS/2 the process's handles close when it has ended, before its
    // parent learns of the end: what the parent reads, locks or opens next
    // is free of them.
    closeProgramHandles();
    // A child made ready for a start that will not come ends with it.
    launch::stemEnd();
    procRecordEnd(ulTermCode, ulResult);
    // The modules' terminations (the toolchain's detach steps) run from here.
    exit(g_iHostStatus);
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
                g_aExitList[g_cExitList++] = {pfn, (ordercode >> 8) & 0xff, g_uSeqNext++};
        } else if (i < g_cExitList)
            g_aExitList[i] = g_aExitList[--g_cExitList];
        else
            rc = ERROR_INVALID_PARAMETER;
        pthread_mutex_unlock(&g_mtxExitList);
        return rc;
    }
    case EXLST_EXIT:
        if (!onExitListThread())
            return ERROR_INVALID_FUNCTION;
        siglongjmp(g_jbExitList, 1);
    default:
        return ERROR_INVALID_DATA;
    }
}

}  // extern "C"
