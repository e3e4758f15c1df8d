// Private header of the descriptors: the table's state and lock, and the
// helpers the descriptor calls share.
#pragma once

#include "fh.h"

#include <errno.h>
#include <stddef.h>
#include <sys/fmutex.h>

namespace fh {

// ---- The table (fh_table.cpp) ---------------------------------------------
// Changes of the table are made under gmtx.  Lookups of records that exist
// take no lock: they count themselves in with the record's reference count
// (only while it is not 0) and check the slot again.  Records therefore
// keep their memory for records when freed, and an array the table grew
// out of is kept, so that a lookup that read it late reads nothing freed.
extern __LIBC_PFILEHANDLE *gpapFHs;        // gcFHs slots, NULL when free
extern unsigned gcFHs;                     // follows the OS/2 handle limit, only grows
extern _fmutex gmtx;                       // "LIBC SYS Filehandle Mutex", must-complete

// The record in a descriptor's slot, NULL when it is empty or beyond the
// table, looked up without the lock and without counting in: it may be
// closed and freed at any moment (its memory stays a record's).
inline __LIBC_PFILEHANDLE recordAt(int fh)
{
    if (unsigned(fh) >= __atomic_load_n(&gcFHs, __ATOMIC_ACQUIRE))
        return nullptr;
    return __atomic_load_n(&__atomic_load_n(&gpapFHs, __ATOMIC_ACQUIRE)[fh], __ATOMIC_ACQUIRE);
}

// The flags of a descriptor's record (in *pfFlags) when a call needs
// nothing else of it, before the handle's own call or after: no operations
// of a kind, no byte held back and none of the flags fNot.  Such a call
// takes the record without counting in (recordAt), as a seek does.  false
// also for a record not made yet.
inline bool plainRecord(int fh, unsigned fNot, unsigned *pfFlags)
{
    const __LIBC_FILEHANDLE *pFH = recordAt(fh);
    if (!pFH)
        return false;
    unsigned fFlags = pFH->fFlags;
    *pfFlags = fFlags;
    return !(fFlags & fNot) && !pFH->pOps && pFH->iLookAhead == -1 && recordAt(fh) == pFH;
}

// Puts a record (or NULL) into a slot; the table must be locked.
inline void setSlot(int fh, __LIBC_PFILEHANDLE pFH)
{
    __atomic_store_n(&gpapFHs[fh], pFH, __ATOMIC_RELEASE);
}

// The table's mutex for a scope, unless the calling thread holds it
// already (the spawn and fork roads keep it across calls).  rc is 0 or the
// request's negated errno; then nothing is held.
class TableLock {
public:
    TableLock();
    ~TableLock();
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;
    int rc;

private:
    bool m_fTaken = false;
};

// The record of a descriptor, made for a native handle on first use; the
// table must be locked.  0 or -EBADF.
int lookupLocked(int fh, __LIBC_PFILEHANDLE *ppFH);
// The kind of an OS/2 handle (0 when it is none) and its device number.
unsigned classifyHandle(int fh, unsigned *pDev);
// Grows the OS/2 handle limit and the table to at least cMin slots (0: one
// step of 64); the table must be locked.  0 or an OS/2 code.
unsigned moreHandlesLocked(unsigned cMin);

// ---- Records (fh_alloc.cpp) --------------------------------------------------
// A zeroed record of cb bytes from the pool or the high heap, NULL when
// there is no memory.
__LIBC_PFILEHANDLE newRecord(unsigned cb);
// Fills a new record's core and puts it at the descriptor (-1: a fresh
// number); the table must be locked.  A record the slot held is handed to
// *ppOld for the caller to release after unlocking.  0 or a code (positive
// OS/2 or negated errno); the record is not freed on failure.
int placeLocked(__LIBC_PFILEHANDLE pFH, int fh, unsigned fFlags, const __LIBC_FILEHANDLEOPERATIONS *pOps,
                int *pfh, __LIBC_PFILEHANDLE *ppOld);
// Frees a record nobody uses any longer.
void destroyRecord(__LIBC_PFILEHANDLE pFH);

// Sets the OS/2 no-inherit flag of a handle on or off: 0 or an OS/2 code.
unsigned setNoInherit(int fh, bool fNoInherit);

// ---- Transfers (rawio.cpp, seek.cpp) ---------------------------------------
// The raw transfers of a held record: the byte count, or a negated errno.
int rawRead(__LIBC_PFILEHANDLE pFH, int fh, void *pv, __SIZE_TYPE__ cb);
int rawWrite(__LIBC_PFILEHANDLE pFH, int fh, const void *pv, __SIZE_TYPE__ cb);
// The same on the OS/2 handle of a record without operations of its own,
// of the flags fFlags.
int handleRead(unsigned fFlags, int fh, void *pv, __SIZE_TYPE__ cb);
int handleWrite(unsigned fFlags, int fh, const void *pv, __SIZE_TYPE__ cb);
// What write makes of a raw or text transfer of cb > 0 data bytes at pb
// by a descriptor of the flags fFlags: the count, or -1 with errno set
// (SIGPIPE raised for a broken pipe).
int writeOutcome(unsigned fFlags, const unsigned char *pb, int cb);
// The size of a file by its handle, or a negated errno.
long long fileSize(int fh);

// ---- Inheritance (fh_inherit.cpp) -----------------------------------------
// Re-creates the descriptors of a spawning parent's bundles.
void inheritWalk(const unsigned char *pbBundles, const char *pszStrings);

// ---- Helpers ---------------------------------------------------------------------
// The negated errno of a back end's code (positive OS/2 codes are mapped).
inline int negErrno(int rc)
{
    return rc > 0 ? -int(__libc_native2errno(unsigned(rc))) : rc;
}

// A front end's answer: the result, or -1 with errno from the negated
// errno or OS/2 code.
inline int frontEnd(int rc)
{
    if (rc < 0) {
        *_errno() = -rc;
        return -1;
    }
    return rc;
}

inline int setErrno(int iErrNo)
{
    *_errno() = iErrNo;
    return -1;
}

// The errno of the caller, given back when a call that sets it on the way
// succeeds in the end.
class KeepErrno {
public:
    KeepErrno() : m_iErrNo(*_errno()) {}
    void restore() const { *_errno() = m_iErrNo; }

private:
    int m_iErrNo;
};

}  // namespace fh
