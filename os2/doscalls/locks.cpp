// Byte-range locks: DosSetFileLocks and DosSetFileLocksL.
//
// Locks are host open-file-description locks, so they hold between
// processes and between separate opens of a file, and an open's own locks
// never conflict with each other.  OS/2's locks are exact ranges owned by
// the handle: the layer keeps each handle's ranges, refuses a lock that
// overlaps one the handle holds (the host would merge them) and an unlock
// of a range the handle does not hold exactly, so the host's merging and
// splitting never show.  A range of 0 bytes names no range.
#include "handle.h"
#include "strict.h"
#include "system.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace layer {

namespace {

constexpr int64_t kMaxOffset = INT64_MAX;
constexpr ULONG kPollMs = 10;               // how often a lock with a time-out is tried again

struct Range {
    int     fd;                             // -1 = free
    int64_t off;
    int64_t cb;
};

constexpr unsigned kMaxRanges = 1024;
pthread_mutex_t g_mtxRanges = PTHREAD_MUTEX_INITIALIZER;
Range g_aRanges[kMaxRanges];
unsigned g_cRanges;                         // slots in use at the front, with holes

// With g_mtxRanges held.
Range *findExact(int fd, int64_t off, int64_t cb)
{
    for (unsigned i = 0; i < g_cRanges; i++)
        if (g_aRanges[i].fd == fd && g_aRanges[i].off == off && g_aRanges[i].cb == cb)
            return &g_aRanges[i];
    return nullptr;
}

bool overlapsOwn(int fd, int64_t off, int64_t cb)
{
    for (unsigned i = 0; i < g_cRanges; i++) {
        const Range &r = g_aRanges[i];
        if (r.fd == fd && off < r.off + r.cb && r.off < off + cb)
            return true;
    }
    return false;
}

Range *freeSlot()
{
    for (unsigned i = 0; i < g_cRanges; i++)
        if (g_aRanges[i].fd < 0)
            return &g_aRanges[i];
    return g_cRanges < kMaxRanges ? &g_aRanges[g_cRanges++] : nullptr;
}

int hostLock(int fd, int iCmd, short iType, int64_t off, int64_t cb)
{
    struct flock64 fl;
    memset(&fl, 0, sizeof(fl));
    fl.l_type = iType;
    fl.l_whence = SEEK_SET;
    fl.l_start = off;
    fl.l_len = cb;
    return int(syscall(SYS_fcntl64, fd, iCmd, &fl));
}

// Takes the lock, waiting as the time-out says.
APIRET takeLock(int fd, bool fShared, int64_t off, int64_t cb, ULONG ulTimeout)
{
    short iType = fShared ? F_RDLCK : F_WRLCK;
    uint64_t msEnd = monoMs() + uint64_t(ulTimeout);
    for (;;) {
        int iCmd = ulTimeout == SEM_INDEFINITE_WAIT ? F_OFD_SETLKW : F_OFD_SETLK;
        if (hostLock(fd, iCmd, iType, off, cb) == 0)
            return NO_ERROR;
        if (errno == EINTR) {
            if (takePoke())
                return ERROR_INTERRUPT;
            continue;
        }
        if (errno != EAGAIN && errno != EACCES)
            return errno == ENOLCK ? ERROR_SHARING_BUFFER_EXCEEDED : ERROR_LOCK_VIOLATION;
        if (ulTimeout == 0 || monoMs() >= msEnd)
            return ERROR_LOCK_VIOLATION;
        uint64_t msLeft = msEnd - monoMs();
        if (APIRET rc = DosSleep(ULONG(msLeft < kPollMs ? msLeft : kPollMs)); rc == ERROR_INTERRUPT)
            return ERROR_INTERRUPT;
    }
}

APIRET setLocks(HFILE hFile, bool fUnlock, int64_t offUnlock, int64_t cbUnlock, bool fLock, int64_t offLock,
                int64_t cbLock, ULONG ulTimeout, ULONG fl)
{
    if (fl & ~ULONG(3))
        return ERROR_INVALID_PARAMETER;
    int fd = handleFd(hFile);
    if (fd < 0)
        return ERROR_INVALID_HANDLE;
    // The host's ranges end at the largest offset.
    if (fUnlock && cbUnlock > kMaxOffset - offUnlock)
        cbUnlock = kMaxOffset - offUnlock;
    if (fLock && cbLock > kMaxOffset - offLock)
        cbLock = kMaxOffset - offLock;
    if (fUnlock) {
        pthread_mutex_lock(&g_mtxRanges);
        Range *pRange = findExact(fd, offUnlock, cbUnlock);
        if (pRange && hostLock(fd, F_OFD_SETLK, F_UNLCK, offUnlock, cbUnlock) == 0)
            pRange->fd = -1;
        pthread_mutex_unlock(&g_mtxRanges);
        if (!pRange)
            return ERROR_NOT_LOCKED;
    }
    if (!fLock)
        return NO_ERROR;
    // The range is claimed for the handle before the wait, so that another
    // thread of the process cannot take an overlapping one meanwhile.
    pthread_mutex_lock(&g_mtxRanges);
    Range *pRange = overlapsOwn(fd, offLock, cbLock) ? nullptr : freeSlot();
    bool fFull = !pRange && !overlapsOwn(fd, offLock, cbLock);
    if (pRange)
        *pRange = {fd, offLock, cbLock};
    pthread_mutex_unlock(&g_mtxRanges);
    if (!pRange)
        return fFull ? ERROR_SHARING_BUFFER_EXCEEDED : ERROR_LOCK_VIOLATION;
    APIRET rc = takeLock(fd, fl & LOCKING_SHARED, offLock, cbLock, ulTimeout);
    if (rc != NO_ERROR) {
        pthread_mutex_lock(&g_mtxRanges);
        pRange->fd = -1;
        pthread_mutex_unlock(&g_mtxRanges);
    }
    return rc;
}

}  // namespace

// The handle is closed: its locks go with it (the host drops them when the
// open's last descriptor closes).
void locksClosing(HFILE hFile)
{
    pthread_mutex_lock(&g_mtxRanges);
    for (unsigned i = 0; i < g_cRanges; i++)
        if (g_aRanges[i].fd == int(hFile)) {
            hostLock(int(hFile), F_OFD_SETLK, F_UNLCK, g_aRanges[i].off, g_aRanges[i].cb);
            g_aRanges[i].fd = -1;
        }
    pthread_mutex_unlock(&g_mtxRanges);
}

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosSetFileLocksL(HFILE hFile, PFILELOCKL pflUnlock, PFILELOCKL pflLock, ULONG ulTimeout, ULONG fl)
{
    if (strictHigh(pflUnlock, pflLock))
        return ERROR_INVALID_ADDRESS;
    // The test knob: a volume without 64-bit locks.
    if (knobs().fFailLargeLocks)
        return ERROR_INVALID_PARAMETER;
    FILELOCKL flUnlock = pflUnlock ? *pflUnlock : FILELOCKL{0, 0};
    FILELOCKL flLock = pflLock ? *pflLock : FILELOCKL{0, 0};
    if (flUnlock.lOffset < 0 || flUnlock.lRange < 0 || flLock.lOffset < 0 || flLock.lRange < 0)
        return ERROR_INVALID_PARAMETER;
    return setLocks(hFile, flUnlock.lRange != 0, flUnlock.lOffset, flUnlock.lRange, flLock.lRange != 0,
                    flLock.lOffset, flLock.lRange, ulTimeout, fl);
}

APIRET APIENTRY DosSetFileLocks(HFILE hFile, PFILELOCK pflUnlock, PFILELOCK pflLock, ULONG ulTimeout, ULONG fl)
{
    if (strictHigh(pflUnlock, pflLock))
        return ERROR_INVALID_ADDRESS;
    // Offsets and ranges are unsigned 32-bit numbers here.
    FILELOCK flUnlock = pflUnlock ? *pflUnlock : FILELOCK{0, 0};
    FILELOCK flLock = pflLock ? *pflLock : FILELOCK{0, 0};
    return setLocks(hFile, flUnlock.lRange != 0, int64_t(ULONG(flUnlock.lOffset)), int64_t(ULONG(flUnlock.lRange)),
                    flLock.lRange != 0, int64_t(ULONG(flLock.lOffset)), int64_t(ULONG(flLock.lRange)), ulTimeout,
                    fl);
}

}  // extern "C"
