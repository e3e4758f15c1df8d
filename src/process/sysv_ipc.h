// System V semaphores and shared memory: what their files share.
//
// Each kind keeps one block in the shared process manager's memory, at the
// same address in every process, found through the manager's header.
#pragma once

#include "signals.h"
#include "sets.h"
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>

static_assert(sizeof(struct ipc_perm) == 28 && __builtin_offsetof(struct ipc_perm, mode) == 16 &&
              __builtin_offsetof(struct ipc_perm, seq) == 20 && __builtin_offsetof(struct ipc_perm, key) == 24);
static_assert(sizeof(struct semid_ds) == 44 && __builtin_offsetof(struct semid_ds, sem_base) == 28 &&
              __builtin_offsetof(struct semid_ds, sem_nsems) == 32 && __builtin_offsetof(struct semid_ds, sem_otime) == 36);
static_assert(sizeof(struct shmid_ds) == 60 && __builtin_offsetof(struct shmid_ds, shm_segsz) == 28 &&
              __builtin_offsetof(struct shmid_ds, shm_nattch) == 40 &&
              __builtin_offsetof(struct shmid_ds, shm_internal) == 56);
static_assert(sizeof(struct sembuf) == 6 && sizeof(struct shminfo) == 20 && sizeof(struct shm_info) == 24);

namespace sysv {

constexpr unsigned kVersion = 0x00020000;   // major version 2 in the upper half

// Ids: the slot's use count times 65536 plus its index.
inline int makeId(unsigned uSeq, unsigned iSlot)
{
    return int((uSeq & 0x7fff) << 16 | iSlot);
}
inline unsigned slotOf(int id)
{
    return unsigned(id) & 0xffff;
}
inline unsigned seqOf(int id)
{
    return (unsigned(id) >> 16) & 0x7fff;
}

// Seconds since 1970, as the global information segment counts them.
inline long now()
{
    return long(((const volatile GINFOSEG *)OS2_SEL2FLAT(DosGlobalSeg))->time);
}

// A result of the shared process manager or the safe semaphores (a negated
// errno, or an OS/2 code) as a negated errno.
inline int toErrno(int rc)
{
    return rc < 0 ? rc : -(int)__libc_native2errno(unsigned(rc));
}

// A fork child joins a block it has from its parent: under the manager's
// lock it opens the block's semaphores (fnOpen: 0 or an error) and counts
// itself as a user.  0 or a negated errno.
template <typename FnOpen>
int joinBlock(volatile unsigned *pcUsers, FnOpen fnOpen)
{
    __LIBC_SPMXCPTREGREC RegRec;
    __LIBC_PSPMHEADER pHdr;
    int rc = __libc_spmLock(&RegRec, &pHdr);
    if (rc)
        return toErrno(rc);
    rc = fnOpen();
    if (!rc)
        __atomic_add_fetch(pcUsers, 1, __ATOMIC_SEQ_CST);
    __libc_spmUnlock(&RegRec);
    return rc ? toErrno(rc) : 0;
}

// A limit read from LIBC_kern.ipc.NAME when it lies in [iMin, iMax].
void limitFromEnv(const char *pszName, int *pi, int iMin, int iMax);

// Access check of the caller against a permission record: 0 or -EACCES
// (-EPERM for IPC_M).
int canIPC(struct ipc_perm *pPerm, unsigned fMode);

// The caller's pid, effective user and group ids.
int selfPid();
unsigned selfEUid();
unsigned selfEGid();

// Takes a signal-safe mutex for a scope; a failed request is kept in rc().
class MtxLock {
public:
    explicit MtxLock(__LIBC_PSAFESEMMTX pmtx) : m_pmtx(pmtx), m_rc(__libc_Back_safesemMtxLock(pmtx)) {}
    ~MtxLock()
    {
        if (!m_rc)
            __libc_Back_safesemMtxUnlock(m_pmtx);
    }
    MtxLock(const MtxLock &) = delete;
    MtxLock &operator=(const MtxLock &) = delete;
    int rc() const { return m_rc; }
    // The mutex is no longer held (a sleep could not take it back).
    void disown() { m_rc = -1; }

private:
    __LIBC_PSAFESEMMTX m_pmtx;
    int                m_rc;
};

}  // namespace sysv
