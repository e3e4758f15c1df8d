// The default log in a fork child: the child gets the parent's file handle
// and mutex values, so that the copied instance record stays true.
#include "log_impl.h"
#include "sets.h"
#include "fork.h"

namespace {

constexpr const char *kpszFunction = "__libc_logForkChildRelocate";
constexpr unsigned kGroup = 0xffff;

// Mutexes created while looking for the parent's handle value, held on the
// stack a block at a time.
struct __LIBC_LOGFORKMTXRELOC {
    __LIBC_LOGFORKMTXRELOC *pPrev;
    unsigned                c;
    HMTX                    ahmtx[128];
};

void relocateFile(__LIBC_PLOGINST pInst, const __LIBC_LOGINST *pParent)
{
    if (pInst->hFile == pParent->hFile)
        return;
    HFILE hNew = pParent->hFile;
    APIRET rc = DosDupHandle(pInst->hFile, &hNew);
    if (rc == ERROR_TOO_MANY_OPEN_FILES && DosSetMaxFH(pParent->hFile + 1) == NO_ERROR) {
        hNew = pParent->hFile;
        rc = DosDupHandle(pInst->hFile, &hNew);
    }
    if (rc != NO_ERROR) {
        __libc_LogError(__LIBC_LOG_NO_TS, pInst, kGroup, kpszFunction, __FILE__, __LINE__,
                        "DosDupHandle(%ld, %ld) -> %ld\n", (long)pInst->hFile, (long)pParent->hFile, (long)rc);
        return;
    }
    ULONG fulFlags = 0;
    rc = DosQueryFHState(hNew, &fulFlags);
    if (rc == NO_ERROR)
        rc = DosSetFHState(hNew, (fulFlags & (OPEN_FLAGS_WRITE_THROUGH | OPEN_FLAGS_NO_CACHE | OPEN_FLAGS_FAIL_ON_ERROR))
                                     | OPEN_FLAGS_NOINHERIT);
    HFILE hOld = pInst->hFile;
    pInst->hFile = hNew;
    if (rc != NO_ERROR)
        __libc_LogMsg(__LIBC_LOG_NO_TS, pInst, kGroup, kpszFunction,
                      "Failed to modify the inherit flag of %ld. rc=%ld. fulFlags=%lx\n", (long)hNew, (long)rc,
                      (unsigned long)fulFlags);
    __libc_LogMsg(__LIBC_LOG_NO_TS, pInst, kGroup, kpszFunction,
                  "Successfully relocated the log handle from %ld to %ld\n", (long)hOld, (long)hNew);
    DosClose(hOld);
}

void closeAll(__LIBC_LOGFORKMTXRELOC *pBlock)
{
    for (; pBlock; pBlock = pBlock->pPrev)
        while (pBlock->c)
            DosCloseMutexSem(pBlock->ahmtx[--pBlock->c]);
}

// Creates private mutexes one after another until one has the wanted value;
// the others are kept (so that the next creation moves on) and closed at
// the end.  Recursion gives each block of 128 its own stack frame.
APIRET findMutex(HMTX hmtxWanted, HMTX *phmtx, __LIBC_LOGFORKMTXRELOC *pPrev)
{
    __LIBC_LOGFORKMTXRELOC Block;
    Block.pPrev = pPrev;
    Block.c = 0;
    for (;;) {
        // A full block goes on in the next frame, before the next handle
        // exists, so that every handle created is kept for closeAll.
        if (Block.c == 128)
            return findMutex(hmtxWanted, phmtx, &Block);
        HMTX hmtx = 0;
        APIRET rc = DosCreateMutexSem(nullptr, &hmtx, 0, FALSE);
        if (rc != NO_ERROR || hmtx > hmtxWanted) {
            if (rc == NO_ERROR)
                DosCloseMutexSem(hmtx);
            closeAll(&Block);
            return rc != NO_ERROR ? rc : ERROR_TOO_MANY_SEMAPHORES;
        }
        if (hmtx == hmtxWanted) {
            *phmtx = hmtx;
            closeAll(&Block);
            return NO_ERROR;
        }
        Block.ahmtx[Block.c++] = hmtx;
    }
}

void relocateMutex(__LIBC_PLOGINST pInst, const __LIBC_LOGINST *pParent)
{
    APIRET rc = NO_ERROR;
    if (pInst->hmtx && pParent->hmtx && pInst->hmtx != pParent->hmtx && (pParent->hmtx & 0xffff) < 0x3000) {
        HMTX hmtx = 0;
        rc = findMutex(pParent->hmtx, &hmtx, nullptr);
        if (rc == NO_ERROR) {
            HMTX hmtxOld = pInst->hmtx;
            pInst->hmtx = hmtx;
            __libc_LogMsg(__LIBC_LOG_NO_TS, pInst, kGroup, kpszFunction,
                          "Successfully relocated the log mutex from %ld to %ld\n", (long)hmtxOld, (long)hmtx);
            DosCloseMutexSem(hmtxOld);
        }
    }
    if (pInst->hmtx != pParent->hmtx)
        __libc_LogError(__LIBC_LOG_NO_TS, pInst, kGroup, kpszFunction, __FILE__, __LINE__,
                        "Failed to relocate the mutex.  parent=%#lx child=%#lx rc=%ld\n",
                        (unsigned long)pParent->hmtx, (unsigned long)pInst->hmtx, (long)rc);
}

}  // namespace

extern "C" {

// In the child, before its data are used: the argument is the parent's
// default instance record.
int __libc_logForkChildRelocate(struct __libc_ForkHandle *, void *pvArg, __SIZE_TYPE__ cbArg)
{
    if (cbArg != sizeof(__LIBC_LOGINST))
        return 0;
    const __LIBC_LOGINST *pParent = (const __LIBC_LOGINST *)pvArg;
    __LIBC_PLOGINST pInst = __libc_logDefault();
    if (!pInst)
        return 0;
    relocateFile(pInst, pParent);
    relocateMutex(pInst, pParent);
    return 0;
}

int __libc_logForkParent(struct __libc_ForkHandle *pForkHandle, int enmOperation)
{
    if (enmOperation != __LIBC_FORK_OP_EXEC_PARENT)
        return 0;
    __LIBC_PLOGINST pInst = __libc_logDefaultIfOpen();
    if (!pInst)
        return 0;
    return pForkHandle->pfnInvoke(pForkHandle, __libc_logForkChildRelocate, pInst, sizeof(*pInst));
}

}  // extern "C"

__LIBC_FORK_PARENT1(__libc_logForkParent, 0xfffffff0);
