// The default log in a fork child: the child gets the parent's file handle
// and mutex values, so that the copied instance record stays true.  The
// values are taken before the child creates anything (the parent's log
// mutex itself, the file number on the null device); the child's own log
// file replaces the null device once the library's data, environment and
// heaps are the child's.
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

// Duplicates hFrom onto the number hWanted, raising the handle limit to
// take it where needed.
APIRET dupOnto(HFILE hFrom, HFILE hWanted, HFILE *phNew)
{
    *phNew = hWanted;
    APIRET rc = DosDupHandle(hFrom, phNew);
    if (rc == ERROR_TOO_MANY_OPEN_FILES && DosSetMaxFH(hWanted + 1) == NO_ERROR) {
        *phNew = hWanted;
        rc = DosDupHandle(hFrom, phNew);
    }
    return rc;
}

void relocateFile(__LIBC_PLOGINST pInst, const __LIBC_LOGINST *pParent)
{
    if (pInst->hFile == pParent->hFile)
        return;
    HFILE hNew;
    APIRET rc = dupOnto(pInst->hFile, pParent->hFile, &hNew);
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

// The parent's file number, held by the null device until the child's own
// file takes it.
void reserveFile(const __LIBC_LOGINST *pParent)
{
    HFILE hNul = 0;
    ULONG ulAction;
    if (DosOpen("NUL", &hNul, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT, nullptr) != NO_ERROR)
        return;
    HFILE hWanted;
    dupOnto(hNul, pParent->hFile, &hWanted);
    DosClose(hNul);
}

// The parent's mutex value, made before the child has any of its own.
void reserveMutex(const __LIBC_LOGINST *pParent)
{
    if (pParent->hmtx && (pParent->hmtx & 0xffff) < 0x3000) {
        HMTX hmtx = 0;
        findMutex(pParent->hmtx, &hmtx, nullptr);
    }
}

// Once the heaps are the child's: its own log file (its pid in the name,
// its header) moves to the parent's number.
void openChildFile(void *pvArg, int rc, int enmContext)
{
    __LIBC_PLOGINST pInst = __libc_logDefaultIfOpen();
    if (rc < 0 || !pInst || zlog::toConsole(pInst))
        return;
    __LIBC_LOGINST Own = {0, 0, pInst->pGroups, pInst->fFlags, pInst->pszOrigin};
    if (__libc_logInit(&Own, "LIBC_LOGGING_OUTPUT", nullptr) != 0)
        return;
    relocateFile(&Own, pInst);
    DosCloseMutexSem(Own.hmtx);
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
    reserveMutex(pParent);
    if (!zlog::toConsole(pParent))
        reserveFile(pParent);
    return 0;
}

int __libc_logForkChild(struct __libc_ForkHandle *pForkHandle, int enmOperation)
{
    if (enmOperation != __LIBC_FORK_OP_FORK_CHILD || !__libc_logDefaultIfOpen())
        return 0;
    return pForkHandle->pfnCompletionCallback(pForkHandle, openChildFile, nullptr,
                                              __LIBC_FORK_CTX_CHILD | __LIBC_FORK_CTX_FLAGS_LAST);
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
__LIBC_FORK_CHILD1(__libc_logForkChild, 0xfffffff0);
