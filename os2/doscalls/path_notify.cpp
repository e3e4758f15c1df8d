// Watching the directories whose files' status the process keeps.
//
// A status that the name cache keeps is used without asking the host
// again while the host has reported no change: every directory on the way
// from the drive's root to the file is watched (inotify), and the host
// queues a change's report before the call that made it returns.  A
// change in a directory (a file created, removed, renamed, written, its
// attributes or extended attributes changed, or read) ages what is kept
// of that directory's files; a directory renamed or removed ages
// everything.  What a process cannot watch (no instance left, no watch
// left, knob fs.nowatch) is asked of the host each time.  Changes through
// another name of the same file (a hard link elsewhere) or through mapped
// memory are not reported: the layer makes neither.
#include "fs.h"
#include "../common/mutex_guard.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace layer::fs {

namespace {

constexpr uint32_t kfEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
                              | IN_ATTRIB | IN_MODIFY | IN_ACCESS | IN_DONT_FOLLOW | IN_ONLYDIR;
// Reports that move or remove a directory: every path below it changes.
constexpr uint32_t kfAgesAll = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW | IN_UNMOUNT;

int g_fd = -2;                          // -2: not tried yet, -1: none
uint32_t g_uEpoch = 1;
uint32_t *g_pauGen;                     // by watch descriptor
unsigned g_cGen;

// The directories watched since everything last aged: host path to watch
// descriptor, open addressing.
constexpr unsigned kSlots = 4096;
constexpr unsigned kMaxWatches = 8192;      // watch descriptors of one instance grow from 1
struct Watched {
    uint32_t uHash;
    int      wd;
    char    *pszDir;
};
Watched *g_paWatched;
unsigned g_cWatched;

void forgetWatched()
{
    for (unsigned i = 0; g_paWatched && i < kSlots; i++) {
        free(g_paWatched[i].pszDir);
        g_paWatched[i].pszDir = nullptr;
    }
    g_cWatched = 0;
}

void ageAll()
{
    g_uEpoch++;
    forgetWatched();
}

// A new instance; its watches start from nothing.
void start()
{
    g_fd = -1;
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return;
    // Out of the range of the program's handles.
    g_fd = fcntl(fd, F_DUPFD_CLOEXEC, kLayerFdBase);
    close(fd);
    if (!g_paWatched && g_fd >= 0)
        g_paWatched = static_cast<Watched *>(calloc(kSlots, sizeof(Watched)));
    if (!g_paWatched && g_fd >= 0) {
        close(g_fd);
        g_fd = -1;
    }
    if (g_pauGen)
        memset(g_pauGen, 0, g_cGen * sizeof(uint32_t));
}

bool open()
{
    if (g_fd == -2 && !knobs().fNoWatch)
        start();
    return g_fd >= 0;
}

void drainLocked()
{
    alignas(struct inotify_event) char ach[8192];
    for (;;) {
        ssize_t cb = read(g_fd, ach, sizeof(ach));
        if (cb <= 0)
            return;                     // EAGAIN: nothing more
        for (ssize_t off = 0; off < cb;) {
            const struct inotify_event *pe = reinterpret_cast<const struct inotify_event *>(ach + off);
            off += ssize_t(sizeof(*pe) + pe->len);
            if ((pe->mask & kfAgesAll)
                || ((pe->mask & IN_ISDIR) && (pe->mask & (IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))))
                ageAll();
            if (pe->wd >= 0 && unsigned(pe->wd) < g_cGen)
                g_pauGen[pe->wd]++;
        }
    }
}

// The watch of one directory (added when new); -1 when it cannot be had.
int watchLocked(const char *pszDir, size_t cchDir)
{
    uint32_t uHash = hashOf(pszDir, cchDir);
    unsigned i = uHash & (kSlots - 1);
    for (; g_paWatched[i].pszDir; i = (i + 1) & (kSlots - 1))
        if (g_paWatched[i].uHash == uHash && !strncmp(g_paWatched[i].pszDir, pszDir, cchDir)
            && !g_paWatched[i].pszDir[cchDir])
            return g_paWatched[i].wd;
    if (g_cWatched >= kSlots / 2)
        return -1;
    char szDir[PATH_MAX];
    if (cchDir >= sizeof(szDir))
        return -1;
    memcpy(szDir, pszDir, cchDir);
    szDir[cchDir] = '\0';
    int wd = inotify_add_watch(g_fd, cchDir ? szDir : "/", kfEvents);
    if (wd >= int(kMaxWatches)) {
        // The host's watches are shared by all its programs: after this
        // many, the process starts again with none.
        close(g_fd);
        ageAll();
        start();
        return -1;
    }
    if (wd < 0)
        return -1;
    if (unsigned(wd) >= g_cGen) {
        unsigned cNew = g_cGen ? g_cGen : 256;
        while (cNew <= unsigned(wd))
            cNew *= 2;
        uint32_t *pau = static_cast<uint32_t *>(realloc(g_pauGen, cNew * sizeof(uint32_t)));
        if (!pau)
            return -1;
        memset(pau + g_cGen, 0, (cNew - g_cGen) * sizeof(uint32_t));
        g_pauGen = pau;
        g_cGen = cNew;
    }
    char *pszCopy = strdup(szDir);
    if (!pszCopy)
        return -1;
    g_paWatched[i] = {uHash, wd, pszCopy};
    g_cWatched++;
    return wd;
}

}  // namespace

void notifyDrain()
{
    MutexGuard guard(&g_mtxNames);
    if (open())
        drainLocked();
}

Stamp notifyStamp(const char *pszHost, size_t offName, size_t cchRoot)
{
    Stamp stamp = {0, -1, 0};
    MutexGuard guard(&g_mtxNames);
    if (!open())
        return stamp;
    // The directory of the file and each one above it to the drive's root.
    size_t cchDir = offName ? offName - 1 : 0;
    int wdDir = watchLocked(pszHost, cchDir);
    for (size_t cch = cchDir; wdDir >= 0 && cch > cchRoot;) {
        while (cch > cchRoot && pszHost[cch - 1] != '/')
            cch--;
        if (cch > cchRoot)
            cch--;
        if (watchLocked(pszHost, cch) < 0)
            wdDir = -1;
    }
    // What changed before the watches count no more.
    drainLocked();
    if (wdDir >= 0)
        stamp = {g_uEpoch, wdDir, g_pauGen[wdDir]};
    return stamp;
}

bool notifyCurrentLocked(const Stamp &stamp)
{
    return stamp.wd >= 0 && g_fd >= 0 && stamp.uEpoch == g_uEpoch && g_pauGen[stamp.wd] == stamp.uGen;
}

}  // namespace layer::fs
