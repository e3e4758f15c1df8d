// Watching the directories whose files' status the process keeps.
//
// A status that the name cache keeps is used without asking the host
// again while the host has reported no change.  Two kinds of watch
// (inotify) tell of changes, and the host queues a change's report before
// the call that made it returns:
// - names: every directory on the way from the drive's root to a file is
//   watched for entries made, removed and renamed in it, and for its own
//   removal or renaming; such a report ages what is kept of the files of
//   that name in the directory (names are counted in a few buckets by
//   hash, so other programs' temporary files in a busy directory age
//   little of it) (a watched directory renamed or removed: everything).
// - contents: the directory of a file whose status is kept is watched for
//   its files being written, read or given other attributes (or extended
//   attributes), once: the first report ages what is kept of its files and
//   ends the watch, which is made again when a status is kept there anew.
//   So a file read or written call after call costs the host nothing
//   beyond the first call; a watch for every read and write would queue a
//   report each time.
// A directory's own status is not kept: its times move with its entries
// and its being read, which only a watch of its own contents would tell
// (or its parent's); in a busy directory (/tmp) such a watch reports other
// programs' work all the time, and each new one costs the host a walk over
// all the entries of the directory.  One look at the host is cheaper.
// What a process cannot watch (no instance left, no watch left, knob
// fs.nowatch) is asked of the host each time.  Changes through another
// name of the same file (a hard link elsewhere) or through mapped memory
// are not reported: the layer makes neither.
#include "fs.h"
#include "../common/mutex_guard.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace layer::fs {

namespace {

constexpr uint32_t kfNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF
                                  | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR;
constexpr uint32_t kfContentEvents = IN_MODIFY | IN_ACCESS | IN_ATTRIB | IN_ONESHOT | IN_DONT_FOLLOW | IN_ONLYDIR;
// Reports that move or remove a directory: every path below it changes.
constexpr uint32_t kfAgesAll = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW | IN_UNMOUNT;

int g_fd = -2;                          // the names' instance; -2: not tried yet, -1: none
int g_fdContent = -1;                   // the contents' instance
int g_fdPoll = -1;                      // both, to learn of reports in one call
uint32_t g_uEpoch = 1;

// By the names' watch descriptor: the count of reports, and the contents'
// watch of the directory while it waits for its report (0: none).
constexpr unsigned kNameBuckets = 16;
struct DirWatch {
    uint32_t uGen;                  // reports that age everything in it
    uint16_t auName[kNameBuckets];  // reports of names made, removed or renamed, by bucket
    int      wdContent;
};

unsigned bucketOf(const char *pszName, size_t cchName)
{
    return hashOf(pszName, cchName) % kNameBuckets;
}
DirWatch *g_paDirs;
unsigned g_cDirs;
// By the contents' watch descriptor: the names' one of its directory.
int *g_pawdOfContent;

// The directories watched since everything last aged: host path to watch
// descriptor, open addressing.
constexpr unsigned kSlots = 16384;
constexpr unsigned kMaxWatches = 16384;     // watch descriptors of one instance grow from 1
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

void closeFd(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// An instance out of the range of the program's handles; -1 when none.
int newInstance()
{
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return -1;
    int fdHigh = fcntl(fd, F_DUPFD_CLOEXEC, kLayerFdBase);
    close(fd);
    return fdHigh;
}

void forgetContentWatches()
{
    if (g_pawdOfContent)
        memset(g_pawdOfContent, 0, kMaxWatches * sizeof(int));
    for (unsigned i = 0; i < g_cDirs; i++)
        g_paDirs[i].wdContent = 0;
}

// A new contents' instance: what its old watches stood for ages.
bool restartContent()
{
    if (g_fdContent >= 0) {
        epoll_ctl(g_fdPoll, EPOLL_CTL_DEL, g_fdContent, nullptr);
        closeFd(g_fdContent);
    }
    g_uEpoch++;
    forgetContentWatches();
    g_fdContent = newInstance();
    struct epoll_event ev = {EPOLLIN, {.u32 = 1}};
    if (g_fdContent >= 0 && epoll_ctl(g_fdPoll, EPOLL_CTL_ADD, g_fdContent, &ev) == 0)
        return true;
    closeFd(g_fdContent);
    return false;
}

// New instances; their watches start from nothing.
void start()
{
    closeFd(g_fd);
    closeFd(g_fdContent);
    closeFd(g_fdPoll);
    if (!g_paWatched)
        g_paWatched = static_cast<Watched *>(calloc(kSlots, sizeof(Watched)));
    if (!g_pawdOfContent)
        g_pawdOfContent = static_cast<int *>(calloc(kMaxWatches, sizeof(int)));
    if (g_paDirs)
        memset(g_paDirs, 0, g_cDirs * sizeof(DirWatch));
    forgetContentWatches();
    if (!g_paWatched || !g_pawdOfContent)
        return;
    g_fd = newInstance();
    int fdPoll = epoll_create1(EPOLL_CLOEXEC);
    g_fdPoll = fdPoll >= 0 ? fcntl(fdPoll, F_DUPFD_CLOEXEC, kLayerFdBase) : -1;
    if (fdPoll >= 0)
        close(fdPoll);
    struct epoll_event ev = {EPOLLIN, {.u32 = 0}};
    if (g_fd < 0 || g_fdPoll < 0 || epoll_ctl(g_fdPoll, EPOLL_CTL_ADD, g_fd, &ev) != 0 || !restartContent()) {
        closeFd(g_fd);
        closeFd(g_fdPoll);
    }
}

bool open()
{
    if (g_fd == -2 && !knobs().fNoWatch)
        start();
    return g_fd >= 0;
}

// (A directory made, removed or renamed in a watched one ages only that
// one's files: below it nothing is kept unless it is watched itself, and
// then its own report of the move or removal ages everything.)
void takeNames(const struct inotify_event *pe)
{
    if (pe->mask & kfAgesAll)
        ageAll();
    if (pe->wd < 0 || unsigned(pe->wd) >= g_cDirs)
        return;
    DirWatch &d = g_paDirs[pe->wd];
    if (pe->len && pe->name[0])
        d.auName[bucketOf(pe->name, strlen(pe->name))]++;
    else
        d.uGen++;
}

// A contents' watch ends with its first report.
void takeContent(const struct inotify_event *pe)
{
    if (pe->mask & IN_Q_OVERFLOW) {
        restartContent();
        return;
    }
    if (pe->wd <= 0 || unsigned(pe->wd) >= kMaxWatches)
        return;
    int wdDir = g_pawdOfContent[pe->wd];
    g_pawdOfContent[pe->wd] = 0;
    if (wdDir <= 0 || unsigned(wdDir) >= g_cDirs)
        return;
    g_paDirs[wdDir].uGen++;
    if (g_paDirs[wdDir].wdContent == pe->wd)
        g_paDirs[wdDir].wdContent = 0;
}

void readReports(int fd, void (*pfnTake)(const struct inotify_event *))
{
    alignas(struct inotify_event) char ach[8192];
    for (;;) {
        ssize_t cb = read(fd, ach, sizeof(ach));
        if (cb <= 0)
            return;                     // EAGAIN: nothing more
        for (ssize_t off = 0; off < cb;) {
            const struct inotify_event *pe = reinterpret_cast<const struct inotify_event *>(ach + off);
            off += ssize_t(sizeof(*pe) + pe->len);
            pfnTake(pe);
        }
    }
}

void drainLocked()
{
    struct epoll_event aev[2];
    int c = epoll_wait(g_fdPoll, aev, 2, 0);
    for (int i = 0; i < c; i++) {
        if (aev[i].data.u32 == 0)
            readReports(g_fd, takeNames);
        else if (g_fdContent >= 0)
            readReports(g_fdContent, takeContent);
    }
}

// Room for a names' watch descriptor.
bool dirSlot(int wd)
{
    if (unsigned(wd) < g_cDirs)
        return true;
    unsigned cNew = g_cDirs ? g_cDirs : 256;
    while (cNew <= unsigned(wd))
        cNew *= 2;
    DirWatch *pa = static_cast<DirWatch *>(realloc(g_paDirs, cNew * sizeof(DirWatch)));
    if (!pa)
        return false;
    memset(pa + g_cDirs, 0, (cNew - g_cDirs) * sizeof(DirWatch));
    g_paDirs = pa;
    g_cDirs = cNew;
    return true;
}

// The names' watch of one directory (added when new); -1 when it cannot be had.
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
    int wd = inotify_add_watch(g_fd, cchDir ? szDir : "/", kfNameEvents);
    if (wd >= int(kMaxWatches)) {
        // The host's watches are shared by all its programs: after this
        // many, the process starts again with none.
        ageAll();
        start();
        return -1;
    }
    if (wd < 0 || !dirSlot(wd))
        return -1;
    char *pszCopy = strdup(szDir);
    if (!pszCopy)
        return -1;
    g_paWatched[i] = {uHash, wd, pszCopy};
    g_cWatched++;
    return wd;
}

// The contents' watch of the directory whose names' watch is wdDir, made
// when it has none waiting; false when it cannot be had.
bool watchContentLocked(int wdDir, const char *pszDir, size_t cchDir)
{
    if (g_paDirs[wdDir].wdContent)
        return true;
    if (g_fdContent < 0)
        return false;
    char szDir[PATH_MAX];
    if (cchDir >= sizeof(szDir))
        return false;
    memcpy(szDir, pszDir, cchDir);
    szDir[cchDir] = '\0';
    int wd = inotify_add_watch(g_fdContent, cchDir ? szDir : "/", kfContentEvents);
    if (wd >= int(kMaxWatches)) {
        restartContent();
        return false;
    }
    if (wd <= 0)
        return false;
    g_pawdOfContent[wd] = wdDir;
    g_paDirs[wdDir].wdContent = wd;
    return true;
}

}  // namespace

void notifyDrain()
{
    MutexGuard guard(&g_mtxNames);
    notifyDrainLocked();
}

void notifyDrainLocked()
{
    if (open())
        drainLocked();
}

Stamp notifyStamp(const char *pszHost, size_t offName, size_t cchRoot)
{
    Stamp stamp = {};
    stamp.wd = -1;
    MutexGuard guard(&g_mtxNames);
    if (!open())
        return stamp;
    // The directory of the file and each one above it to the drive's root.
    // What changed before the watches count no more; a directory on the
    // way moved meanwhile may have left a watch on another one than the
    // path names now: then they are looked up again.
    size_t cchDir = offName ? offName - 1 : 0;
    int wdDir = -1;
    for (int iTry = 0; iTry < 2; iTry++) {
        uint32_t uEpoch = g_uEpoch;
        wdDir = watchLocked(pszHost, cchDir);
        for (size_t cch = cchDir; wdDir >= 0 && cch > cchRoot;) {
            while (cch > cchRoot && pszHost[cch - 1] != '/')
                cch--;
            if (cch > cchRoot)
                cch--;
            if (watchLocked(pszHost, cch) < 0)
                wdDir = -1;
        }
        if (wdDir < 0 || g_fd < 0)
            return stamp;
        drainLocked();
        if (g_uEpoch == uEpoch)
            break;
        wdDir = -1;
    }
    // The directory's contents are watched from now on.
    if (wdDir >= 0 && watchContentLocked(wdDir, pszHost, cchDir)) {
        const DirWatch &d = g_paDirs[wdDir];
        stamp.uEpoch = g_uEpoch;
        stamp.wd = wdDir;
        stamp.uGen = d.uGen;
        stamp.iName = uint8_t(bucketOf(pszHost + offName, strlen(pszHost + offName)));
        stamp.uNameGen = d.auName[stamp.iName];
    }
    return stamp;
}

bool notifyCurrent(const Stamp &stamp)
{
    if (stamp.wd < 0)
        return false;
    MutexGuard guard(&g_mtxNames);
    notifyDrainLocked();
    return notifyCurrentLocked(stamp);
}

bool notifyCurrentLocked(const Stamp &stamp)
{
    if (stamp.wd < 0 || g_fd < 0 || stamp.uEpoch != g_uEpoch)
        return false;
    const DirWatch &d = g_paDirs[stamp.wd];
    return d.uGen == stamp.uGen && d.auName[stamp.iName] == stamp.uNameGen;
}

}  // namespace layer::fs
