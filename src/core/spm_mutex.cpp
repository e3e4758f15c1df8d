// The shared process manager's mutex: opening or creating the block on
// first use, taking and releasing the mutex, and the exception handler
// that guards every access to the block.
#include "spm_impl.h"
#include "thread.h"
#include <errno.h>

namespace spm {

constinit HMTX               ghmtxSPM = 0;
constinit __LIBC_PSPMHEADER  gpSPMHdr = nullptr;
constinit __LIBC_PSPMPROCESS gpSPMSelf = nullptr;
constinit unsigned           gcNesting = 0;
// The "xxxx" is patched with the library's module handle before first use.
constinit char gszSPMMutex[] = "\\SEM32\\QZTLIBC-V1.3_xxxx";
constinit char gszSPMSharedMem[] = "\\SHAREMEM\\QZTLIBC-V1.3_xxxx";

namespace {

// Set when leaving the manager: every later request fails.
constexpr unsigned kcNestingLeft = 42;

void patchName(char *psz, unsigned uHandle)
{
    unsigned cch = 0;
    while (psz[cch])
        cch++;
    for (unsigned i = 0; i < 4; i++)
        psz[cch - 1 - i] = "0123456789abcdef"[(uHandle >> (4 * i)) & 0xf];
}

// Commits the stack below the caller, so that no guard page is met while
// the mutex is held.
__attribute__((noinline)) void touchStack()
{
    volatile char ach[2048];
    ach[0] = 0;
    ach[1024] = 0;
    ach[2044] = 0;
    __asm__ __volatile__("" : : "r"(ach) : "memory");
}

void handlerRemove(__LIBC_PSPMXCPTREGREC pRegRec)
{
    DosUnsetExceptionHandler(&pRegRec->Core);
}

void mustCompleteLeave()
{
    ULONG ul;
    DosExitMustComplete(&ul);
}

// The mutex is ours when the request succeeded, and also when its owner
// died holding it: the block may then be half updated, so it is examined,
// but refusing it would leave the mutex owned by us and lock out every
// process of the system.
APIRET mutexTake(HMTX hmtx, bool *pfOwnerDied)
{
    APIRET rc = DosRequestMutexSem(hmtx, kcMsMutexWait);
    *pfOwnerDied = rc == ERROR_SEM_OWNER_DIED;
    return *pfOwnerDied ? NO_ERROR : rc;
}

// Creates the block; the mutex is held.
int blockCreate()
{
    PVOID pv = nullptr;
    APIRET rc = DosAllocSharedMem(&pv, gszSPMSharedMem, kcbBlockHigh, PAG_READ | PAG_WRITE | PAG_COMMIT | OBJ_ANY);
    unsigned cb = kcbBlockHigh;
    if (!rc && uintptr_t(pv) <= 0x1fffffff) {
        DosFreeMem(pv);
        rc = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (rc) {
        cb = kcbBlockLow;
        rc = DosAllocSharedMem(&pv, gszSPMSharedMem, cb, PAG_READ | PAG_WRITE | PAG_COMMIT);
    }
    if (rc)
        return negErrno(rc);

    __LIBC_PSPMHEADER pHdr = (__LIBC_PSPMHEADER)pv;
    gpSPMHdr = pHdr;
    pHdr->uVersion = __LIBC_SPM_VERSION;
    pHdr->cb = cb;
    pHdr->cbProcess = kcbProcess;
    SpmChunkFree *pFree = (SpmChunkFree *)((char *)pv + kcbHeaderArea);
    pFree->core.pPrev = pFree->core.pNext = nullptr;
    pFree->pPrev = pFree->pNext = nullptr;
    pFree->cb = cb - kcbHeaderArea - sizeof(SpmChunk);
    pHdr->cbFree = pFree->cb;
    pHdr->pPoolHead = pHdr->pPoolTail = &pFree->core;
    pHdr->pPoolFreeHead = pHdr->pPoolFreeTail = pFree;
    PTIB pTib;
    PPIB pPib;
    DosGetInfoBlocks(&pTib, &pPib);
    pHdr->pidCreate = int(pPib->pib_ulpid);
    DosGetDateTime(&pHdr->dtCreate);

    __libc_SPMTcpIp *pTcpip = (__libc_SPMTcpIp *)alloc(sizeof(__libc_SPMTcpIp));
    if (pTcpip) {
        __builtin_memset((void *)pTcpip, 0, sizeof(*pTcpip));
        pTcpip->cb = sizeof(*pTcpip);
        pTcpip->cSockets = kcSockets;
    }
    pHdr->pTcpip = pTcpip;
    pHdr->cSigMaxActive = kcSigMaxActive;
    for (unsigned i = 0; i < kcSigInitial; i++) {
        __libc_SPMSignal *pSig = (__libc_SPMSignal *)alloc(kcbSignal);
        if (!pSig)
            break;
        pSig->cb = kcbSignal;
        pSig->pNext = pHdr->pSigFreeHead;
        pHdr->pSigFreeHead = pSig;
        pHdr->cSigFree++;
    }
    HEV hev = 0;
    if (!DosCreateEventSem(nullptr, &hev, DC_SEM_SHARED, FALSE))
        pHdr->hevNotify = hev;
    return 0;
}

// Opens (or creates) the block and registers the process.  On success the
// mutex is held and the must-complete section entered.
int init()
{
    if (gcNesting)
        return -EINVAL;
    HMODULE hmod = 0;
    ULONG iObj = 0, off = 0;
    char szMod[260];
    if (DosQueryModFromEIP(&hmod, &iObj, sizeof(szMod), szMod, &off, ULONG(init)) == NO_ERROR) {
        patchName(gszSPMMutex, unsigned(hmod) & 0xffff);
        patchName(gszSPMSharedMem, unsigned(hmod) & 0xffff);
    }

    HMTX hmtx = 0;
    APIRET rc = DosOpenMutexSem(gszSPMMutex, &hmtx);
    if (rc) {
        hmtx = 0;
        APIRET rcCreate = DosCreateMutexSem(gszSPMMutex, &hmtx, DC_SEM_SHARED, FALSE);
        if (rcCreate) {
            hmtx = 0;
            rc = DosOpenMutexSem(gszSPMMutex, &hmtx);
            if (rc) {
                ghmtxSPM = 0;
                return negErrno(rcCreate);
            }
        }
    }
    bool fOwnerDied;
    rc = mutexTake(hmtx, &fOwnerDied);
    if (rc) {
        DosCloseMutexSem(hmtx);
        return negErrno(rc);
    }
    ULONG ul;
    DosEnterMustComplete(&ul);
    ghmtxSPM = hmtx;
    gcNesting = 1;

    PVOID pv = nullptr;
    int iRc = 0;
    rc = DosGetNamedSharedMem(&pv, gszSPMSharedMem, PAG_READ | PAG_WRITE);
    if (!rc) {
        __LIBC_PSPMHEADER pHdr = (__LIBC_PSPMHEADER)pv;
        gpSPMHdr = pHdr;
        if (!pHdr->cSigMaxActive)
            pHdr->cSigMaxActive = kcSigMaxActive;
        HEV hev = pHdr->hevNotify;
        if (hev)
            rc = DosOpenEventSem(nullptr, &hev);
        else if (!(rc = DosCreateEventSem(nullptr, &hev, DC_SEM_SHARED, FALSE)))
            pHdr->hevNotify = hev;
        if (rc) {
            DosFreeMem(pv);
            iRc = negErrno(rc);
        }
    } else
        iRc = blockCreate();
    if (iRc) {
        gcNesting = 0;
        DosReleaseMutexSem(hmtx);
        mustCompleteLeave();
        DosCloseMutexSem(hmtx);
        ghmtxSPM = 0;
        gpSPMHdr = nullptr;
        gpSPMSelf = nullptr;
        return iRc;
    }
    if (fOwnerDied)
        check(0, 1);

    __libc_back_fibInit(0);
    PTIB pTib;
    PPIB pPib;
    DosGetInfoBlocks(&pTib, &pPib);
    PLINFOSEG pLis = (PLINFOSEG)OS2_SEL2FLAT(DosLocalSeg);
    __LIBC_PSPMPROCESS pSelf = registerSelf(int(pPib->pib_ulpid), int(pPib->pib_ulppid), int(pLis->sgCurrent));
    if (pSelf) {
        pSelf->cSPMOpens++;
        // The one who waits for this is a parent that left a package
        // (__libc_spmWaitForChildToBecomeAlive); while it is still here no
        // such wait can end, and taking it (or ending) posts then.
        if (!pSelf->pInherit && !pSelf->pInheritLocked)
            postNotify();
    }
    DosExitList(EXLST_ADD | (0x98 << 8), exitList);
    return 0;
}

}  // namespace

int requestMutex(__LIBC_PSPMXCPTREGREC pRegRec)
{
    pRegRec->Core.prev_structure = END_OF_CHAIN;
    pRegRec->Core.ExceptionHandler = xcptHandler;
    pRegRec->uFutureStuff0 = pRegRec->uFutureStuff1 = 0;
    DosSetExceptionHandler(&pRegRec->Core);
    touchStack();

    if (!ghmtxSPM || !gpSPMHdr) {
        int rc = init();
        if (rc)
            handlerRemove(pRegRec);
        return rc;
    }

    bool fOwnerDied;
    APIRET rc = mutexTake(ghmtxSPM, &fOwnerDied);
    ULONG ul;
    DosEnterMustComplete(&ul);
    if (!rc && !gcNesting) {
        gcNesting = 1;
        if (fOwnerDied)
            check(0, 1);
        return 0;
    }
    // A nested request of the thread that holds the mutex: the recursive
    // OS/2 mutex counted it, so give that count back.
    if (!rc)
        DosReleaseMutexSem(ghmtxSPM);
    handlerRemove(pRegRec);
    mustCompleteLeave();
    return rc ? negErrno(rc) : -EBUSY;
}

// The handler and the must-complete section go whatever the release
// answers: the registration record lives on the caller's stack.  A poke
// that the section swallowed is delivered once the outermost section has
// ended, as the other must-complete locks do.
int releaseMutex(__LIBC_PSPMXCPTREGREC pRegRec)
{
    if (gcNesting)
        gcNesting--;
    APIRET rc = DosReleaseMutexSem(ghmtxSPM);
    handlerRemove(pRegRec);
    ULONG cNesting;
    DosExitMustComplete(&cNesting);
    __libc_back_signalLostPokeCheck(cNesting);
    return rc ? 1 : 0;
}

int requestMutexErrno(__LIBC_PSPMXCPTREGREC pRegRec)
{
    int rc = requestMutex(pRegRec);
    if (rc) {
        setErrno(-rc);
        return -1;
    }
    return 0;
}

unsigned msNow()
{
    ULONG ul = 0;
    DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ul, sizeof(ul));
    return unsigned(ul);
}

void postNotify()
{
    if (gpSPMHdr && gpSPMHdr->hevNotify)
        DosPostEventSem(gpSPMHdr->hevNotify);
}

}  // namespace spm

using namespace spm;

extern "C" {

int __libc_spmLock(__LIBC_PSPMXCPTREGREC pRegRec, __LIBC_PSPMHEADER *ppHdr)
{
    int rc = requestMutex(pRegRec);
    if (!rc && ppHdr)
        *ppHdr = gpSPMHdr;
    return rc;
}

int __libc_spmUnlock(__LIBC_PSPMXCPTREGREC pRegRec)
{
    return releaseMutex(pRegRec);
}

}  // extern "C"
