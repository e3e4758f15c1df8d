// The process's handle limit and the kinds of its handles.
//
// Handle numbers are host descriptors below the layer's own range.  OS/2
// gives a process a limit that only grows (DosSetMaxFH, DosSetRelMaxFH); a
// call that would make a handle at or above it fails with
// ERROR_TOO_MANY_OPEN_FILES.  The limit starts at 20, or above the highest
// handle the process was started with.
#include "handle.h"
#include "file_pos.h"
#include "system.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>

namespace layer {

namespace {

constexpr ULONG kDefaultMaxFH = 20;
constexpr ULONG kMostFH = ULONG(kLayerFdBase);

pthread_mutex_t g_mtxMaxFH = PTHREAD_MUTEX_INITIALIZER;
ULONG g_cMaxFH;                             // set at the first question
uint8_t g_abKind[kLayerFdBase];             // HandleKind of each handle

bool fdOpen(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

// The highest handle open now, or -1: one poll that asks nothing of the
// handles (POLLNVAL marks a number that is not open), not a call per
// number.  It takes no descriptor, as a read of the host's list would:
// another thread's open meanwhile gets the lowest free number.
int highestOpen()
{
    struct pollfd afd[kLayerFdBase];
    for (int fd = 0; fd < kLayerFdBase; fd++)
        afd[fd] = {fd, 0, 0};
    if (poll(afd, kLayerFdBase, 0) < 0) {
        for (int fd = kLayerFdBase - 1; fd >= 0; fd--)
            if (fdOpen(fd))
                return fd;
        return -1;
    }
    for (int fd = kLayerFdBase - 1; fd >= 0; fd--)
        if (!(afd[fd].revents & POLLNVAL))
            return fd;
    return -1;
}

void initMaxFH()
{
    ULONG cStart = ULONG(highestOpen() + 1);
    __atomic_store_n(&g_cMaxFH, cStart > kDefaultMaxFH ? cStart : kDefaultMaxFH, __ATOMIC_RELEASE);
}

ULONG maxFH()
{
    static pthread_once_t s_once = PTHREAD_ONCE_INIT;
    pthread_once(&s_once, initMaxFH);
    return __atomic_load_n(&g_cMaxFH, __ATOMIC_ACQUIRE);
}

}  // namespace

bool handleFits(int fd)
{
    return fd >= 0 && ULONG(fd) < maxFH();
}

int handleFd(HFILE hFile)
{
    return hFile < HFILE(kLayerFdBase) && fdOpen(int(hFile)) ? int(hFile) : -1;
}

HandleKind handleKind(HFILE hFile)
{
    return hFile < HFILE(kLayerFdBase) ? HandleKind(g_abKind[hFile]) : kHandlePlain;
}

void handleSetKind(HFILE hFile, HandleKind enmKind)
{
    if (hFile < HFILE(kLayerFdBase))
        g_abKind[hFile] = enmKind;
}

void handleClosing(HFILE hFile)
{
    if (hFile >= HFILE(kLayerFdBase))
        return;
    locksClosing(hFile);
    posClosing(hFile);
    if (g_abKind[hFile] == kHandlePipeServer || g_abKind[hFile] == kHandlePipeClient)
        npipeClosing(hFile);
    g_abKind[hFile] = kHandlePlain;
}

void handleDuplicated(HFILE hOld, HFILE hNew)
{
    if (hOld >= HFILE(kLayerFdBase) || hNew >= HFILE(kLayerFdBase) || hOld == hNew)
        return;
    handleClosing(hNew);
    g_abKind[hNew] = g_abKind[hOld];
    if (g_abKind[hNew] == kHandlePipeServer || g_abKind[hNew] == kHandlePipeClient)
        npipeDuplicated(hOld, hNew);
    posDuplicated(hOld, hNew);
}

bool takePoke()
{
    procKillPoint();
    if (!haveSelf() || !self()->fPoked)
        return false;
    self()->fPoked = 0;
    return true;
}

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosSetMaxFH(ULONG cFH)
{
    maxFH();
    pthread_mutex_lock(&g_mtxMaxFH);
    APIRET rc = NO_ERROR;
    if (cFH < g_cMaxFH)
        rc = ERROR_INVALID_PARAMETER;       // the limit never drops
    else if (cFH > kMostFH)
        rc = ERROR_NOT_ENOUGH_MEMORY;
    else
        __atomic_store_n(&g_cMaxFH, cFH, __ATOMIC_RELEASE);
    pthread_mutex_unlock(&g_mtxMaxFH);
    return rc;
}

APIRET APIENTRY DosSetRelMaxFH(PLONG pcbReqCount, PULONG pcbCurMaxFH)
{
    if (!pcbReqCount || !pcbCurMaxFH)
        return ERROR_INVALID_PARAMETER;
    maxFH();
    pthread_mutex_lock(&g_mtxMaxFH);
    int64_t cNew = int64_t(g_cMaxFH) + *pcbReqCount;
    // More than the layer can give is granted as far as it goes; fewer stops
    // at the default and above the handles that are open.
    if (cNew > int64_t(kMostFH))
        cNew = kMostFH;
    if (*pcbReqCount < 0) {
        int64_t cFloor = highestOpen() + 1;
        if (cFloor < int64_t(kDefaultMaxFH))
            cFloor = kDefaultMaxFH;
        if (cNew < cFloor)
            cNew = cFloor < int64_t(g_cMaxFH) ? cFloor : int64_t(g_cMaxFH);
    }
    __atomic_store_n(&g_cMaxFH, ULONG(cNew), __ATOMIC_RELEASE);
    *pcbCurMaxFH = ULONG(cNew);
    pthread_mutex_unlock(&g_mtxMaxFH);
    return NO_ERROR;
}

}  // extern "C"

// The poke test for the layer's modules.
extern "C" int APIENTRY __os2_poked(void)
{
    return layer::takePoke();
}
