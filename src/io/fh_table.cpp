// The file-handle table: one record per descriptor, indexed by the
// descriptor number, which is the OS/2 handle number.  It follows the
// process's OS/2 handle limit, makes records on first use for handles the
// library did not open, and is rebuilt from a spawning parent's bundles.
#include "desc.h"
#include "spm.h"

#include <string.h>

namespace fh {

constinit __LIBC_PFILEHANDLE *gpapFHs = nullptr;
constinit unsigned gcFHs = 0;
constinit _fmutex gmtx = {};

namespace {

constinit bool gfInited = false;
constinit unsigned gcCapacity = 0;      // slots the array has room for

// The process's OS/2 handle limit, 0 when it cannot be had.
unsigned queryLimit()
{
    LONG cReq = 0;
    ULONG cMax = 0;
    return DosSetRelMaxFH(&cReq, &cMax) == NO_ERROR ? unsigned(cMax) : 0;
}

// Makes the table cSlots long, the new slots empty: false when there is no
// memory (the table stays).  A new array has room to spare; the old one is
// kept for lookups still reading it.
bool resizeTable(unsigned cSlots)
{
    if (cSlots <= gcFHs)
        return true;
    if (cSlots > gcCapacity) {
        unsigned cNew = cSlots < 2 * gcCapacity ? 2 * gcCapacity : cSlots;
        auto papNew = static_cast<__LIBC_PFILEHANDLE *>(_hcalloc(cNew, sizeof(gpapFHs[0])));
        if (!papNew)
            return false;
        if (gcFHs)
            memcpy(papNew, gpapFHs, gcFHs * sizeof(papNew[0]));
        __atomic_store_n(&gpapFHs, papNew, __ATOMIC_RELEASE);
        gcCapacity = cNew;
    }
    __atomic_store_n(&gcFHs, cSlots, __ATOMIC_RELEASE);
    return true;
}

// A record of the table with a reference of the caller's, found without
// the lock (desc.h): NULL when the slot is empty or changes meanwhile.
__LIBC_PFILEHANDLE acquireFast(int fh)
{
    __LIBC_PFILEHANDLE pFH = recordAt(fh);
    if (!pFH)
        return nullptr;
    unsigned cRefs = __atomic_load_n(&pFH->cRefs, __ATOMIC_RELAXED);
    do
        if (!cRefs)
            return nullptr;             // being freed
    while (!__atomic_compare_exchange_n(&pFH->cRefs, &cRefs, cRefs + 1, true, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED));
    if (__atomic_load_n(&__atomic_load_n(&gpapFHs, __ATOMIC_ACQUIRE)[fh], __ATOMIC_ACQUIRE) == pFH)
        return pFH;
    __libc_FHRelease(pFH);
    return nullptr;
}

// The handle types: kind and device number.
unsigned kindOfHandle(ULONG ulType, ULONG fAttr, unsigned *pDev)
{
    switch (ulType & 0xff) {
    case HANDTYPE_DEVICE: {
        unsigned fClass = fAttr & DEVATTR_STDIN   ? 1
                          : fAttr & DEVATTR_STDOUT ? 2
                          : fAttr & DEVATTR_NUL    ? 4
                          : fAttr & 0xf           ? 8
                                                  : 0;
        *pDev = __LIBC_FH_DEV_CHAR | fClass;
        return __LIBC_FH_TYPE_DEV;
    }
    case HANDTYPE_PIPE:
        *pDev = __LIBC_FH_DEV_PIPE;
        return __LIBC_FH_TYPE_PIPE;
    default:
        *pDev = 0;
        return __LIBC_FH_TYPE_FILE;
    }
}

}  // namespace

TableLock::TableLock() : rc(0)
{
    if (_fmutex_is_owner(&gmtx))
        return;
    unsigned rcReq = _fmutex_request(&gmtx, _FMR_IGNINT);
    if (rcReq)
        rc = -int(__libc_native2errno(rcReq));
    else
        m_fTaken = true;
}

TableLock::~TableLock()
{
    if (m_fTaken)
        _fmutex_release(&gmtx);
}

unsigned moreHandlesLocked(unsigned cMin)
{
    unsigned cLimit = queryLimit();
    if (cLimit < gcFHs)
        cLimit = gcFHs;
    unsigned cTarget = cMin;
    if (cMin < cLimit) {
        if (gcFHs >= 10000)
            return ERROR_TOO_MANY_OPEN_FILES;
        cTarget = cLimit + 64 > 10000 ? 10000 : cLimit + 64;
    }
    LONG cReq = LONG(cTarget) - LONG(cLimit);
    ULONG cMax = cLimit;
    if (cReq > 0) {
        APIRET rc = DosSetRelMaxFH(&cReq, &cMax);
        if (rc != NO_ERROR)
            return rc;
        if (cMax < cTarget) {
            rc = DosSetMaxFH(cTarget);
            if (rc != NO_ERROR)
                return rc;
            cMax = cTarget;
        }
    }
    if (cMax < cTarget)
        cMax = cTarget;
    return resizeTable(cMax) ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
}

int lookupLocked(int fh, __LIBC_PFILEHANDLE *ppFH)
{
    // A number beyond the table may be a handle of a limit raised behind
    // the library's back.
    if (fh >= int(gcFHs) && fh <= 65535) {
        unsigned cLimit = queryLimit();
        if (cLimit > gcFHs)
            resizeTable(cLimit);
    }
    if (fh < 0 || fh >= int(gcFHs))
        return -EBADF;
    if (__LIBC_PFILEHANDLE pFH = gpapFHs[fh]) {
        *ppFH = pFH;
        return 0;
    }

    // A handle the library did not open: a record after what OS/2 says.
    ULONG ulType = 0, fAttr = 0, fMode = 0;
    if (SafeDosQueryHType(HFILE(fh), &ulType, &fAttr) != NO_ERROR
        || SafeDosQueryFHState(HFILE(fh), &fMode) != NO_ERROR)
        return -EBADF;
    unsigned Dev;
    unsigned fFlags = kindOfHandle(ulType, fAttr, &Dev);
    switch (fMode & 3) {
    case 0:  fFlags |= __LIBC_FH_RDONLY; break;
    case 1:  fFlags |= __LIBC_FH_WRONLY; break;
    default: fFlags |= __LIBC_FH_RDWR; break;
    }
    if (fMode & OPEN_FLAGS_NOINHERIT)
        fFlags |= __LIBC_FH_NOINHERIT_BOTH;
    if (!_fmode_bin)
        fFlags |= __LIBC_FH_TEXT;
    __LIBC_PFILEHANDLE pFH = newRecord(sizeof(__LIBC_FILEHANDLE));
    if (!pFH)
        return -ENOMEM;
    __LIBC_PFILEHANDLE pOld;
    if (placeLocked(pFH, fh, fFlags, nullptr, nullptr, &pOld) != 0) {
        destroyRecord(pFH);
        return -EBADF;
    }
    pFH->Dev = Dev;
    *ppFH = pFH;
    return 0;
}

unsigned classifyHandle(int fh, unsigned *pDev)
{
    ULONG ulType = 0, fAttr = 0;
    APIRET rc = SafeDosQueryHType(HFILE(fh), &ulType, &fAttr);
    if (rc != NO_ERROR)
        return 0;
    return kindOfHandle(ulType, fAttr, pDev);
}

}  // namespace fh

using namespace fh;

extern "C" {

// 0: descriptors without O_BINARY or O_TEXT are text; else binary.
constinit int _fmode_bin = 0;

int __libc_fhInit(void)
{
    if (gfInited)
        return 0;
    gfInited = true;
    if (unsigned rc = _fmutex_create2(&gmtx, _FMC_MUST_COMPLETE, "LIBC SYS Filehandle Mutex"))
        return int(rc);
    unsigned cLimit = queryLimit();
    if (!cLimit)
        cLimit = 20;
    if (!resizeTable((cLimit + 3) & ~3u))
        return -1;

    __LIBC_PSPMINHERIT pInherit = __libc_spmInheritRequest();
    if (pInherit && pInherit->cb > 4 && pInherit->pFHBundles) {
        inheritWalk(static_cast<const unsigned char *>(pInherit->pFHBundles),
                    pInherit->cb > 16 ? pInherit->pszStrings : nullptr);
        __libc_spmInheritRelease();
        return 0;
    }
    if (pInherit)
        __libc_spmInheritRelease();
    TableLock lock;
    for (int fh = 0; fh < 3 && fh < int(gcFHs); fh++) {
        __LIBC_PFILEHANDLE pFH;
        lookupLocked(fh, &pFH);
    }
    return 0;
}

int __libc_FHEx(int fh, __LIBC_PFILEHANDLE *ppFH)
{
    if ((*ppFH = recordAt(fh)))
        return 0;
    TableLock lock;
    if (lock.rc)
        return lock.rc;
    return lookupLocked(fh, ppFH);
}

__LIBC_PFILEHANDLE __libc_FH(int fh)
{
    __LIBC_PFILEHANDLE pFH;
    int rc = __libc_FHEx(fh, &pFH);
    if (rc)
        *_errno() = -rc;
    return pFH;
}

int __libc_FHAcquire(int fh, __LIBC_PFILEHANDLE *ppFH)
{
    if ((*ppFH = acquireFast(fh)))
        return 0;
    TableLock lock;
    if (lock.rc)
        return lock.rc;
    __LIBC_PFILEHANDLE pFH;
    int rc = lookupLocked(fh, &pFH);
    if (rc)
        return rc;
    __atomic_add_fetch(&pFH->cRefs, 1, __ATOMIC_RELAXED);
    *ppFH = pFH;
    return 0;
}

void __libc_FHRelease(__LIBC_PFILEHANDLE pFH)
{
    if (__atomic_sub_fetch(&pFH->cRefs, 1, __ATOMIC_ACQ_REL) == 0)
        destroyRecord(pFH);
}

int __libc_FHEnsureHandles(int fh)
{
    TableLock lock;
    if (lock.rc)
        return -1;
    if (fh < int(gcFHs))
        return 0;
    return int(moreHandlesLocked(unsigned(fh) + 1));
}

int __libc_FHMoreHandles(void)
{
    TableLock lock;
    if (lock.rc)
        return -1;
    return int(moreHandlesLocked(0));
}

}  // extern "C"
