// Positions the layer keeps.
//
// With the kernel holding a handle's position, a read or write at an offset
// costs two host calls, a seek and the transfer.  The open file of a DosOpen
// of a regular file belongs to this process alone until a child inherits it,
// so until then the layer keeps its position: a seek asks the host nothing
// (the end of the file excepted, which another process may have moved) and
// a transfer is one pread or pwrite at the position.  Handles duplicated
// from it share the kept position as they share the kernel's, and one lock
// per position orders its users as the kernel orders them.  Before a child
// is started (DosExecPgm; fork starts its child so too) every kept position
// is written to the kernel, and those handles use the kernel's from then on.
// The standard handles, which the layer and the console modules also use
// directly, and every handle that is not such a file keep the kernel's.
#include "file_pos.h"
#include "../common/mutex_guard.h"

#include <errno.h>
#include <unistd.h>

namespace layer {

namespace {

constexpr HFILE kFirstKept = 3;
// Every file system takes a position up to here; a farther one is the
// host's to refuse.
constexpr off64_t kMostAlwaysValid = 0x7fffffff;

struct Kept {
    pthread_mutex_t mtx;
    off64_t off;
    unsigned cHandles;                      // handles sharing it; 0: the slot is free
};

// The links of handles to slots change under g_mtxPos and the slot's lock;
// a call on a handle reads its link, locks the slot and checks the link
// again.
pthread_mutex_t g_mtxPos = PTHREAD_MUTEX_INITIALIZER;
Kept g_aKept[kLayerFdBase];
uint16_t g_aiKept[kLayerFdBase];            // each handle's slot + 1; 0: the kernel's position
unsigned g_cLinked;                         // handles with a kept position
unsigned g_cShared;                         // PositionsShared alive
unsigned g_uGeneration;                     // PositionsShared made so far

unsigned linkOf(HFILE hFile)
{
    return __atomic_load_n(&g_aiKept[hFile], __ATOMIC_ACQUIRE);
}

Kept &slot(unsigned iKept)
{
    return g_aKept[iKept - 1];
}

// Under g_mtxPos and the slot's lock.
void linkLocked(HFILE hFile, unsigned iKept)
{
    __atomic_store_n(&g_aiKept[hFile], uint16_t(iKept), __ATOMIC_RELEASE);
    slot(iKept).cHandles++;
    g_cLinked++;
}

void unlinkLocked(HFILE hFile, unsigned iKept)
{
    __atomic_store_n(&g_aiKept[hFile], uint16_t(0), __ATOMIC_RELEASE);
    slot(iKept).cHandles--;
    g_cLinked--;
}

// The kernel's position of the open file becomes the kept one, which every
// handle of it stops using.  Under g_mtxPos and the slot's lock.
void giveBackLocked(unsigned iKept, HFILE hFile)
{
    lseek64(int(hFile), slot(iKept).off, SEEK_SET);
    for (HFILE h = kFirstKept; h < HFILE(kLayerFdBase) && slot(iKept).cHandles; h++)
        if (linkOf(h) == iKept)
            unlinkLocked(h, iKept);
}

}  // namespace

FilePos::FilePos(HFILE hFile) : m_hFile(hFile), m_iKept(0)
{
    if (hFile >= HFILE(kLayerFdBase))
        return;
    unsigned iKept = linkOf(hFile);
    if (!iKept)
        return;
    pthread_mutex_lock(&slot(iKept).mtx);
    if (linkOf(hFile) == iKept)
        m_iKept = iKept;
    else
        pthread_mutex_unlock(&slot(iKept).mtx);     // given back meanwhile
}

FilePos::~FilePos()
{
    if (m_iKept)
        pthread_mutex_unlock(&slot(m_iKept).mtx);
}

off64_t FilePos::current()
{
    return m_iKept ? slot(m_iKept).off : lseek64(int(m_hFile), 0, SEEK_CUR);
}

off64_t FilePos::end()
{
    off64_t off = lseek64(int(m_hFile), 0, SEEK_END);
    if (m_iKept && off >= 0)
        slot(m_iKept).off = off;
    return off;
}

bool FilePos::moveTo(off64_t off)
{
    if ((!m_iKept || off > kMostAlwaysValid) && lseek64(int(m_hFile), off, SEEK_SET) < 0)
        return false;
    if (m_iKept)
        slot(m_iKept).off = off;
    return true;
}

void FilePos::putBack(off64_t off)
{
    if (m_iKept)
        slot(m_iKept).off = off;
    else
        lseek64(int(m_hFile), off, SEEK_SET);
}

// fnAt transfers at an offset, fnPlain at the kernel's position.
template <typename At, typename Plain>
ssize_t FilePos::transfer(At fnAt, Plain fnPlain)
{
    if (m_iKept) {
        ssize_t cbDone = fnAt(slot(m_iKept).off);
        if (cbDone >= 0 || errno != ESPIPE) {
            if (cbDone > 0)
                slot(m_iKept).off += cbDone;
            return cbDone;
        }
        giveBack();
    }
    return fnPlain();
}

ssize_t FilePos::read(void *pv, size_t cb)
{
    int fd = int(m_hFile);
    return transfer([&](off64_t off) { return hostReadAt(fd, pv, cb, off); }, [&] { return ::read(fd, pv, cb); });
}

ssize_t FilePos::write(const void *pv, size_t cb)
{
    int fd = int(m_hFile);
    return transfer([&](off64_t off) { return hostWriteAt(fd, pv, cb, off); }, [&] { return ::write(fd, pv, cb); });
}

// A file the host cannot transfer at an offset after all: the kernel's
// position from now on.
void FilePos::giveBack()
{
    unsigned iKept = m_iKept;
    m_iKept = 0;
    pthread_mutex_unlock(&slot(iKept).mtx);
    MutexGuard guard(&g_mtxPos);
    MutexGuard guardKept(&slot(iKept).mtx);
    if (linkOf(m_hFile) == iKept)
        giveBackLocked(iKept, m_hFile);
}

unsigned posGeneration()
{
    return __atomic_load_n(&g_uGeneration, __ATOMIC_ACQUIRE);
}

void posOpened(HFILE hFile, unsigned uGeneration)
{
    if (hFile < kFirstKept || hFile >= HFILE(kLayerFdBase))
        return;
    MutexGuard guard(&g_mtxPos);
    // A child started since the host opened the file may hold it.
    if (g_cShared || g_uGeneration != uGeneration || linkOf(hFile))
        return;
    // The handle's own slot, unless a duplicate of an earlier file there
    // still uses it; there are more slots than other handles.
    unsigned iKept = unsigned(hFile) + 1;
    while (slot(iKept).cHandles)
        iKept = iKept % unsigned(kLayerFdBase) + 1;
    MutexGuard guardKept(&slot(iKept).mtx);
    slot(iKept).off = 0;
    linkLocked(hFile, iKept);
}

void posClosing(HFILE hFile)
{
    if (hFile >= HFILE(kLayerFdBase) || !linkOf(hFile))
        return;
    MutexGuard guard(&g_mtxPos);
    if (unsigned iKept = linkOf(hFile)) {
        MutexGuard guardKept(&slot(iKept).mtx);
        unlinkLocked(hFile, iKept);
    }
}

void posDuplicating(HFILE hOld, HFILE hNew)
{
    if (hNew >= kFirstKept || hOld >= HFILE(kLayerFdBase) || !linkOf(hOld))
        return;
    MutexGuard guard(&g_mtxPos);
    if (unsigned iKept = linkOf(hOld)) {
        MutexGuard guardKept(&slot(iKept).mtx);
        giveBackLocked(iKept, hOld);
    }
}

void posDuplicated(HFILE hOld, HFILE hNew)
{
    if (hOld >= HFILE(kLayerFdBase) || hNew >= HFILE(kLayerFdBase) || hNew < kFirstKept || !linkOf(hOld))
        return;
    MutexGuard guard(&g_mtxPos);
    unsigned iKept = linkOf(hOld);
    if (!iKept)
        return;
    MutexGuard guardKept(&slot(iKept).mtx);
    linkLocked(hNew, iKept);
}

PositionsShared::PositionsShared()
{
    MutexGuard guard(&g_mtxPos);
    g_cShared++;
    __atomic_store_n(&g_uGeneration, g_uGeneration + 1, __ATOMIC_RELEASE);
    for (HFILE h = kFirstKept; h < HFILE(kLayerFdBase) && g_cLinked; h++)
        if (unsigned iKept = linkOf(h)) {
            MutexGuard guardKept(&slot(iKept).mtx);
            giveBackLocked(iKept, h);
        }
}

PositionsShared::~PositionsShared()
{
    MutexGuard guard(&g_mtxPos);
    g_cShared--;
}

}  // namespace layer
