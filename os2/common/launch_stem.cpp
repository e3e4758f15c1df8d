// Pre-started children (stems): the next start of a program that a
// process starts again and again finds a child that has loaded it already.
//
// A stem is the child start() would make, stopped in the layer's first
// steps (before it reads its launch record) on a socket.  It is made with
// nothing of the parent's open (standard handles on the null device), so
// that no pipe's end or lock is held by a process nobody knows of; the
// descriptors of the start that takes it arrive with the launch record and
// the working directory at that moment.  Everything else a child inherits
// (credentials, process group and session, limits, scheduling, the host
// environment, the files loaded) is checked against what the stem was made
// under: where anything differs the stem is thrown away and the program
// starts the normal way.  The stem is made by a thread of its own that
// lives as long as the process, so that the stem's parent-death signal
// comes only when the process ends.
#include "fd_list.h"
#include "launch_impl.h"
#include "sched_attr.h"
#include "service_thread.h"

#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace launch {

namespace {

// Descriptors one start may pass (one message carries at most 253).
constexpr unsigned kMaxPassed = 240;
constexpr unsigned kMaxModules = 24;
constexpr unsigned kMaxGroups = 64;
// A program file changed this recently may change again unseen: the
// host's file times are as coarse as its clock tick.
constexpr long long kllFreshNs = 50 * 1000 * 1000;
constexpr long kcSecAnswer = 5;
// A stem that runs answers its activation within tens of microseconds:
// spinning that long spares the starting thread a sleep and a wake-up
// (an idle processor's wake-up costs more than the answer here).
constexpr long klSpinNs = 300 * 1000;
// A stem is told first that a start takes it, and spins up to this long
// for the activation: its wake-up overlaps the start's checks.
constexpr char kchTaken = 2;
constexpr long klTakenSpinNs = 1000 * 1000;

struct FileId {
    dev_t    dev;
    ino_t    ino;
    off_t    cb;
    timespec mtim;
    timespec ctim;
};

void fileId(const struct stat &st, FileId &id)
{
    memset(&id, 0, sizeof(id));
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.cb = st.st_size;
    id.mtim = st.st_mtim;
    id.ctim = st.st_ctim;
}

bool sameId(const FileId &a, const FileId &b)
{
    return !memcmp(&a, &b, sizeof(a));
}

// What names the program of a start.
struct Key {
    FileId idExe;
    char   szExeName[260];
    char   szModPath[1200];
    char   szSystemDir[600];
};

bool makeKey(const Request &req, Key &key)
{
    struct stat st;
    if (req.fdExe < 0 || fstat(req.fdExe, &st) != 0)
        return false;
    memset(&key, 0, sizeof(key));
    fileId(st, key.idExe);
    const char *pszName = req.pszExeName ? req.pszExeName : req.pszExePath;
    return size_t(snprintf(key.szExeName, sizeof(key.szExeName), "%s", pszName)) < sizeof(key.szExeName)
           && size_t(snprintf(key.szModPath, sizeof(key.szModPath), "%s", req.pszModPath)) < sizeof(key.szModPath)
           && size_t(snprintf(key.szSystemDir, sizeof(key.szSystemDir), "%s", req.pszSystemDir))
                  < sizeof(key.szSystemDir);
}

bool sameKey(const Key &a, const Key &b)
{
    return sameId(a.idExe, b.idExe) && !strcmp(a.szExeName, b.szExeName) && !strcmp(a.szModPath, b.szModPath)
           && !strcmp(a.szSystemDir, b.szSystemDir);
}


// What a child inherits from the process and the starting thread besides
// its descriptors, working directory and environment.
struct Inherited {
    uid_t      auid[3];
    gid_t      agid[3];
    int        cGroups;
    gid_t      aGroups[kMaxGroups];
    pid_t      pgrp;
    pid_t      sid;
    rlimit64   arl[RLIM_NLIMITS];
    HostSchedAttr  sched;
    cpu_set_t  cpus;
};

// The calling thread's; false where it cannot be told (or is beyond what a
// stem records).
bool inherited(Inherited &inh)
{
    memset(&inh, 0, sizeof(inh));
    if (getresuid(&inh.auid[0], &inh.auid[1], &inh.auid[2]) != 0
        || getresgid(&inh.agid[0], &inh.agid[1], &inh.agid[2]) != 0)
        return false;
    inh.cGroups = getgroups(int(kMaxGroups), inh.aGroups);
    if (inh.cGroups < 0)
        return false;
    inh.pgrp = getpgrp();
    inh.sid = getsid(0);
    for (int i = 0; i < RLIM_NLIMITS; i++)
        if (getrlimit64(__rlimit_resource_t(i), &inh.arl[i]) != 0)
            return false;
    return syscall(SYS_sched_getattr, 0, &inh.sched, sizeof(inh.sched), 0) == 0
           && sched_getaffinity(0, sizeof(inh.cpus), &inh.cpus) == 0;
}

bool sameInherited(const Inherited &a, const Inherited &b)
{
    return !memcmp(&a, &b, sizeof(a));
}

// The files the stem's loader mapped, as its map names them.
struct Loaded {
    unsigned c;
    dev_t    adev[kMaxModules];
    ino_t    aino[kMaxModules];
    uint16_t aoffPath[kMaxModules];
    char     achPaths[kMaxModules * 128];
};

// Reads them from the map of process pid; false where they do not fit.
bool readLoaded(pid_t pid, Loaded &ld)
{
    ld.c = 0;
    char szMaps[32];
    snprintf(szMaps, sizeof(szMaps), "/proc/%d/maps", int(pid));
    FILE *pf = fopen(szMaps, "re");
    if (!pf)
        return false;
    char szLine[PATH_MAX + 128];
    size_t offPaths = 0;
    bool fOk = true;
    while (fOk && fgets(szLine, sizeof(szLine), pf)) {
        unsigned uMajor, uMinor;
        unsigned long long ullIno;
        int offPath = 0;
        if (sscanf(szLine, "%*x-%*x %*s %*x %x:%x %llu %n", &uMajor, &uMinor, &ullIno, &offPath) != 3 || !offPath
            || szLine[offPath] != '/' || !ullIno)
            continue;                       // anonymous
        char *pszPath = szLine + offPath;
        pszPath[strcspn(pszPath, "\n")] = '\0';
        if (!strncmp(pszPath, "/memfd:", 7))
            continue;                       // the image, known by its program file
        dev_t dev = makedev(uMajor, uMinor);
        bool fSeen = false;
        for (unsigned i = 0; i < ld.c && !fSeen; i++)
            fSeen = ld.aino[i] == ino_t(ullIno) && ld.adev[i] == dev;
        if (fSeen)
            continue;
        size_t cb = strlen(pszPath) + 1;
        if (ld.c == kMaxModules || offPaths + cb > sizeof(ld.achPaths)) {
            fOk = false;
            break;
        }
        ld.adev[ld.c] = dev;
        ld.aino[ld.c] = ino_t(ullIno);
        ld.aoffPath[ld.c] = uint16_t(offPaths);
        memcpy(ld.achPaths + offPaths, pszPath, cb);
        offPaths += cb;
        ld.c++;
    }
    fclose(pf);
    return fOk && ld.c;
}

// Are those files still where the loader found them?  (A file replaced
// has another number.)
bool sameLoaded(const Loaded &ld)
{
    for (unsigned i = 0; i < ld.c; i++) {
        struct stat st;
        if (stat(ld.achPaths + ld.aoffPath[i], &st) != 0 || st.st_dev != ld.adev[i] || st.st_ino != ld.aino[i])
            return false;
    }
    return true;
}

struct Stem {
    pid_t     pid;
    int       fdSock;                   // the parent's end
    int       fdImageChild;             // the stem's image descriptor
    bool      fReadyUnread;             // its first message (it waits) is still to be read
    bool      fLoaded;                  // ld is known
    Key       key;
    Inherited inh;
    Image     img;                      // the image, interpreter and modules it was started on
    Loaded    ld;
    char     *pchEnv;                   // the host environment but its last (stem) variable
    size_t    cbEnv;
};

// What the thread that makes stems is asked for.  The stem of a start
// that was taken hands on its image and what its loader mapped: the same
// program file needs no new copy, and a file the loader would map
// differently now fails the next start's check.  Every descriptor a stem
// needs is made by the start that orders it, never by that thread: a
// descriptor the thread opened, however briefly, would take a number the
// program's own next open must get.
struct Order {
    Key       key;
    int       fdExe;
    long      offImage;
    HostSchedAttr sched;
    cpu_set_t cpus;
    bool      fFrom;                    // ld is the last stem's
    Image     img;
    Loaded    ld;
    int       afdSock[2];               // the parent's end, the stem's end
};

void closeOrder(Order &order)
{
    close(order.fdExe);
    close(order.img.fdImage);
    close(order.afdSock[0]);
    close(order.afdSock[1]);
}

// Stems ahead of the starts: two, so that a program started again and
// again finds one ready though making a stem (its loading, some 2 ms)
// takes longer than a start and the child's run.  A stem waiting takes no
// processor (its clock starts when it is taken); each holds its loaded
// program, some 2.3 MB, until it is taken or the process ends.
constexpr unsigned kAhead = 2;

pthread_mutex_t g_mtx = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_cond = PTHREAD_COND_INITIALIZER;        // an order is given
pthread_cond_t g_condMade = PTHREAD_COND_INITIALIZER;    // the thread is done with one
Stem *g_apStem[kAhead];         // the stems made, oldest first
unsigned g_cStems;
Order g_aOrder[kAhead];         // orders waiting for the thread, oldest first
unsigned g_cOrders;
bool g_fMaking;                 // the thread makes one now
Key g_keyMaking;                // of that one
bool g_fThread;
bool g_fEnded;                  // the process ends: no more stems
Key g_keyLast;                  // the last attached start, and how often in a row
unsigned g_cInRow;

void freeStem(Stem *p)
{
    if (p->fdSock >= 0)
        close(p->fdSock);
    if (p->img.fdImage >= 0)
        close(p->img.fdImage);
    free(p->pchEnv);
    free(p);
}

// A stem that is not used: it ends, and is reaped here (it never was a
// child the process knew).
void discard(Stem *p)
{
    if (p->pid > 0) {
        kill(p->pid, SIGKILL);
        while (waitpid(p->pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    freeStem(p);
}

// The environment strings before the stem's own variable, one after another.
bool envBlock(char *const *papszEnv, Stem &stem)
{
    size_t cb = 0;
    size_t c = 0;
    while (papszEnv[c])
        c++;
    for (size_t i = 0; i + 1 < c; i++)
        cb += strlen(papszEnv[i]) + 1;
    stem.pchEnv = static_cast<char *>(malloc(cb + 1));
    if (!stem.pchEnv)
        return false;
    size_t off = 0;
    for (size_t i = 0; i + 1 < c; i++) {
        size_t cch = strlen(papszEnv[i]) + 1;
        memcpy(stem.pchEnv + off, papszEnv[i], cch);
        off += cch;
    }
    stem.cbEnv = off;
    return true;
}

bool sameEnv(char *const *papszEnv, const Stem &stem)
{
    size_t off = 0;
    for (size_t i = 0; papszEnv[i] && papszEnv[i + 1]; i++) {
        size_t cch = strlen(papszEnv[i]) + 1;
        if (off + cch > stem.cbEnv || memcmp(stem.pchEnv + off, papszEnv[i], cch) != 0)
            return false;
        off += cch;
    }
    return off == stem.cbEnv;
}

// A request as the stem's environment and image need it.
void orderRequest(const Order &order, Request &req)
{
    req = Request{};
    req.pszExeName = order.key.szExeName;
    req.pszSystemDir = order.key.szSystemDir;
    req.pszModPath = order.key.szModPath;
    req.fdExe = order.fdExe;
    req.offImage = order.offImage;
}

// The stem starts with nothing of the parent's open: the standard handles
// on the null device, its image and its socket at the numbers they have
// here (out of the program's range, as a normal start passes the image).
pid_t spawnStem(const Image &img, char *const *papszArgv, char *const *papszEnv, int fdSockChild)
{
    const int afd[2] = {img.fdImage, fdSockChild};
    return spawnWith(img.szInterp, papszArgv, papszEnv, [](posix_spawn_file_actions_t &acts, const void *pv) {
        const int *pafd = static_cast<const int *>(pv);
        int rc = posix_spawn_file_actions_addopen(&acts, 0, "/dev/null", O_RDWR, 0);
        if (!rc)
            rc = posix_spawn_file_actions_adddup2(&acts, 0, 1);
        if (!rc)
            rc = posix_spawn_file_actions_adddup2(&acts, 0, 2);
        // Parked low while everything above them closes.
        for (int i = 0; i < 2 && !rc; i++)
            rc = posix_spawn_file_actions_adddup2(&acts, pafd[i], 3 + i);
        if (!rc)
            rc = posix_spawn_file_actions_addclosefrom_np(&acts, 5);
        for (int i = 0; i < 2 && !rc; i++)
            rc = posix_spawn_file_actions_adddup2(&acts, 3 + i, pafd[i]);
        for (int i = 0; i < 2 && !rc; i++)
            rc = posix_spawn_file_actions_addclose(&acts, 3 + i);
        return rc;
    }, afd);
}

// Makes the stem of an order (taking its descriptors); NULL where none can
// be made for it.
Stem *makeStem(Order &order)
{
    int fdSockChild = order.afdSock[1];
    Stem *p = static_cast<Stem *>(calloc(1, sizeof(Stem)));
    if (!p) {
        close(order.img.fdImage);
        close(order.afdSock[0]);
        close(fdSockChild);
        return nullptr;
    }
    p->fdSock = order.afdSock[0];
    p->img = order.img;
    p->key = order.key;
    p->fLoaded = order.fFrom;
    if (order.fFrom)
        p->ld = order.ld;
    // The child takes this thread's scheduling as the starting thread's.
    HostSchedAttr sched = order.sched;
    struct stat st;
    timespec tsNow;
    if (syscall(SYS_sched_setattr, 0, &sched, 0) != 0 || sched_setaffinity(0, sizeof(order.cpus), &order.cpus) != 0
        || !inherited(p->inh) || fstat(order.fdExe, &st) != 0 || clock_gettime(CLOCK_REALTIME, &tsNow) != 0) {
        close(fdSockChild);
        freeStem(p);
        return nullptr;
    }
    FileId id;
    fileId(st, id);
    long long llAge = (tsNow.tv_sec - st.st_ctim.tv_sec) * 1000000000LL + (tsNow.tv_nsec - st.st_ctim.tv_nsec);
    Request req;
    orderRequest(order, req);
    if (!sameId(id, order.key.idExe) || llAge < kllFreshNs) {
        close(fdSockChild);
        freeStem(p);
        return nullptr;
    }
    // A stem that does not answer (stopped, or stuck in its loading) is
    // given up, and the start made the normal way, rather than waited for.
    const timeval tvAnswer = {kcSecAnswer, 0};
    setsockopt(p->fdSock, SOL_SOCKET, SO_RCVTIMEO, &tvAnswer, sizeof(tvAnswer));
    char szStem[48], szImage[32];
    snprintf(szStem, sizeof(szStem), "%s=%d:%d", kEnvStem, fdSockChild, int(getpid()));
    snprintf(szImage, sizeof(szImage), "/proc/self/fd/%d", p->img.fdImage);
    EnvVars vars;
    char **papszEnv = hostEnv(req, vars, szStem);
    if (!papszEnv || !envBlock(papszEnv, *p)) {
        free(papszEnv);
        close(fdSockChild);
        freeStem(p);
        return nullptr;
    }
    LoaderArgs args;
    loaderArgs(p->img, p->key.szExeName, szImage, args);
    p->fdImageChild = p->img.fdImage;
    p->pid = spawnStem(p->img, args.apsz, papszEnv, fdSockChild);
    free(papszEnv);
    close(fdSockChild);
    if (p->pid <= 0) {
        p->pid = 0;
        freeStem(p);
        return nullptr;
    }
    p->fReadyUnread = true;
    return p;
}

void *stemThread(void *)
{
    prctl(PR_SET_NAME, "os2layer-stem");    // no thread of the process's own (sysstate.cpp)
    pthread_mutex_lock(&g_mtx);
    for (;;) {
        while (!g_cOrders)
            pthread_cond_wait(&g_cond, &g_mtx);
        Order *pOrder = static_cast<Order *>(malloc(sizeof(Order)));
        if (pOrder)
            *pOrder = g_aOrder[0];
        else
            closeOrder(g_aOrder[0]);
        g_keyMaking = g_aOrder[0].key;
        g_cOrders--;
        memmove(&g_aOrder[0], &g_aOrder[1], g_cOrders * sizeof(Order));
        g_fMaking = pOrder != nullptr;
        pthread_mutex_unlock(&g_mtx);
        Stem *p = nullptr;
        if (pOrder) {
            p = makeStem(*pOrder);
            close(pOrder->fdExe);
            free(pOrder);
        }
        pthread_mutex_lock(&g_mtx);
        g_fMaking = false;
        pthread_cond_broadcast(&g_condMade);
        if (p && (g_fEnded || g_cStems == kAhead)) {
            pthread_mutex_unlock(&g_mtx);
            discard(p);
            pthread_mutex_lock(&g_mtx);
        } else if (p)
            g_apStem[g_cStems++] = p;
    }
    return nullptr;
}

// Is a stem for key ordered or being made?  Under g_mtx.
bool onItsWayLocked(const Key &key)
{
    for (unsigned i = 0; i < g_cOrders; i++)
        if (sameKey(g_aOrder[i].key, key))
            return true;
    return g_fMaking && sameKey(g_keyMaking, key);
}

// Asks for a stem for a later start of req (key given), made from pFrom's
// image when not NULL; under g_mtx.  False where none was ordered (enough
// are ahead, or it cannot be).
bool orderLocked(const Request &req, const Key &key, const Stem *pFrom)
{
    if (g_fEnded || g_cStems + g_cOrders + (g_fMaking ? 1 : 0) >= kAhead)
        return false;
    if (!g_fThread && !(g_fThread = startServiceThread(stemThread, 256 * 1024)))
        return false;
    Order &order = g_aOrder[g_cOrders];
    order.key = key;
    order.offImage = req.offImage;
    if (syscall(SYS_sched_getattr, 0, &order.sched, sizeof(order.sched), 0) != 0
        || sched_getaffinity(0, sizeof(order.cpus), &order.cpus) != 0)
        return false;
    order.fdExe = fcntl(req.fdExe, F_DUPFD_CLOEXEC, kFdBase);
    if (order.fdExe < 0)
        return false;
    order.fFrom = false;
    if (pFrom && sameId(pFrom->key.idExe, key.idExe)) {
        order.img = pFrom->img;
        order.ld = pFrom->ld;
        order.img.fdImage = fcntl(pFrom->img.fdImage, F_DUPFD_CLOEXEC, kFdBase);
        order.fFrom = order.img.fdImage >= 0;
    }
    int afd[2];
    if ((!order.fFrom && loadImage(order.fdExe, req.offImage, req.pszModPath, order.img) < 0)
        || socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, afd) != 0) {
        close(order.fdExe);
        close(order.img.fdImage);
        return false;
    }
    order.afdSock[0] = moveHigh(afd[0]);
    order.afdSock[1] = moveHigh(afd[1]);
    g_cOrders++;
    pthread_cond_signal(&g_cond);
    return true;
}

// The descriptors a start passes on (those without FD_CLOEXEC) into pafd;
// their count, or -1 where a stem cannot pass them.
int passedFds(int *pafd)
{
    int c = 0;
    bool fRead = forEachOpenFd([pafd, &c](int fd) {
        int fFlags = fcntl(fd, F_GETFD);
        if (fFlags < 0 || (fFlags & FD_CLOEXEC))
            return true;
        // A program's handles are below the layer's range.
        if (fd >= kFdBase || unsigned(c) == kMaxPassed) {
            c = -1;
            return false;
        }
        pafd[c++] = fd;
        return true;
    });
    return fRead ? c : -1;
}

// What a stem is sent besides its descriptors: the launch record, the
// working directory, then each passed descriptor at aiFd[i].
struct Activation {
    uint32_t cFds;
    int32_t  aiFd[kMaxPassed];
};

// The next message on fdSock into msg; looked for in a spin of up to
// lSpinNs (0: none) before it is waited for.
// Spinning for the other side only helps where it runs meanwhile: never
// on a thread bound to one processor, which the other side may share.
bool canSpin()
{
    cpu_set_t cpus;
    return sched_getaffinity(0, sizeof(cpus), &cpus) == 0 && CPU_COUNT(&cpus) > 1;
}

ssize_t recvSpinning(int fdSock, msghdr &msg, int fFlags, long lSpinNs)
{
    const size_t cbControl = msg.msg_controllen;
    ssize_t cb;
    timespec tsEnd;
    if (lSpinNs && canSpin() && clock_gettime(CLOCK_MONOTONIC, &tsEnd) == 0) {
        tsEnd.tv_nsec += lSpinNs;
        if (tsEnd.tv_nsec >= 1000000000) {
            tsEnd.tv_nsec -= 1000000000;
            tsEnd.tv_sec++;
        }
        // A non-blocking read may see the end of the stream (the peer
        // sends, then closes its end) before the message queued just ahead
        // of it: the end is taken from the waiting read only.
        for (;;) {
            msg.msg_controllen = cbControl;
            cb = recvmsg(fdSock, &msg, fFlags | MSG_DONTWAIT);
            if (cb > 0 || (cb < 0 && errno != EAGAIN && errno != EINTR))
                return cb;
            if (!cb)
                break;
            timespec tsNow;
            clock_gettime(CLOCK_MONOTONIC, &tsNow);
            if (tsNow.tv_sec > tsEnd.tv_sec || (tsNow.tv_sec == tsEnd.tv_sec && tsNow.tv_nsec >= tsEnd.tv_nsec))
                break;
            __builtin_ia32_pause();
        }
    }
    do {
        msg.msg_controllen = cbControl;
        cb = recvmsg(fdSock, &msg, fFlags);
    } while (cb < 0 && errno == EINTR);
    return cb;
}

// The stem's next message (no descriptors) into pv; with fSpin looked for
// in a short spin first.
ssize_t recvStem(int fdSock, void *pv, size_t cb, bool fSpin)
{
    iovec iov = {pv, cb};
    msghdr msg;
    memset(&msg, 0, sizeof(msg));
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    return recvSpinning(fdSock, msg, 0, fSpin ? klSpinNs : 0);
}

// Hands the start of req to the stem; false where it did not take it.
bool activate(Stem &stem, const Request &req)
{
    Activation act;
    memset(&act, 0, sizeof(act));
    int c = passedFds(act.aiFd);
    if (c < 0)
        return false;
    act.cFds = uint32_t(c);
    Header hdr;
    makeHeader(req, hdr);
    hdr.fdImage = stem.fdImageChild;
    int fdRec = writeRecord(hdr, req);
    if (fdRec < 0)
        return false;
    int fdCwd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fdCwd < 0) {
        close(fdRec);
        return false;
    }
    union {
        char   ab[CMSG_SPACE((kMaxPassed + 2) * sizeof(int))];
        cmsghdr align;
    } u;
    memset(&u, 0, sizeof(u));
    iovec iov = {&act, offsetof(Activation, aiFd) + size_t(c) * sizeof(int32_t)};
    msghdr msg;
    memset(&msg, 0, sizeof(msg));
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = u.ab;
    msg.msg_controllen = CMSG_SPACE((size_t(c) + 2) * sizeof(int));
    cmsghdr *pCmsg = CMSG_FIRSTHDR(&msg);
    pCmsg->cmsg_level = SOL_SOCKET;
    pCmsg->cmsg_type = SCM_RIGHTS;
    pCmsg->cmsg_len = CMSG_LEN((size_t(c) + 2) * sizeof(int));
    int *pafd = reinterpret_cast<int *>(CMSG_DATA(pCmsg));
    pafd[0] = fdRec;
    pafd[1] = fdCwd;
    memcpy(pafd + 2, act.aiFd, size_t(c) * sizeof(int));
    ssize_t cb;
    do
        cb = sendmsg(stem.fdSock, &msg, MSG_NOSIGNAL);
    while (cb < 0 && errno == EINTR);
    close(fdRec);
    close(fdCwd);
    if (cb != ssize_t(iov.iov_len))
        return false;
    // The stem answers once it stands as the child (0), or why it cannot;
    // before that it told that it waits (when still loading, it is waited
    // for), unless that was read already.
    int32_t err = -1;
    for (bool fReady = !stem.fReadyUnread;;) {
        cb = recvStem(stem.fdSock, &err, sizeof(err), fReady);
        if (fReady || cb != 1)
            break;
        fReady = true;
    }
    return cb == ssize_t(sizeof(err)) && err == 0;
}

// Reads the stem's first message, that it waits (its loading is done).
bool awaitReady(Stem &stem)
{
    char chReady = 0;
    ssize_t cb;
    do
        cb = recv(stem.fdSock, &chReady, 1, 0);
    while (cb < 0 && errno == EINTR);
    stem.fReadyUnread = false;
    return cb == 1;
}

// Is the stem what a start of req would make now?
bool fits(const Stem &stem, const Request &req, const Key &key)
{
    if (!sameKey(stem.key, key))
        return false;
    Inherited inh;
    if (!inherited(inh) || !sameInherited(inh, stem.inh))
        return false;
    EnvVars vars;
    char szProto[] = "";
    char **papszEnv = hostEnv(req, vars, szProto);
    bool fSame = papszEnv && sameEnv(papszEnv, stem);
    free(papszEnv);
    if (!fSame)
        return false;
    // The loader would be given and would map the same files.
    if (!sameLoaded(stem.ld))
        return false;
    if (!stem.img.fModules)
        return true;
    const size_t cbModules = sizeof(Image::szModules);
    char *pszModules = static_cast<char *>(malloc(cbModules));
    fSame = pszModules && moduleFiles(stem.img.fdImage, req.pszModPath, stem.img.szInterp, pszModules, cbModules)
            && !strcmp(pszModules, stem.img.szModules);
    free(pszModules);
    return fSame;
}

}  // namespace

pid_t stemStart(const Request &req, StemNote &note)
{
    note.fMake = false;
    Key key;
    if (req.fDetach || req.fNewSession || !makeKey(req, key))
        return 0;
    pthread_mutex_lock(&g_mtx);
    bool fInRow = g_cInRow && sameKey(key, g_keyLast);
    g_cInRow = fInRow ? g_cInRow + 1 : 1;
    g_keyLast = key;
    // A stem on its way for this program is nearer than a start of its own.
    while (!g_cStems && onItsWayLocked(key))
        pthread_cond_wait(&g_condMade, &g_mtx);
    // The oldest for this program; those of another are of no use now.
    Stem *p = nullptr, *apOther[kAhead];
    unsigned cOther = 0;
    while (g_cStems && !p) {
        Stem *pFirst = g_apStem[0];
        g_cStems--;
        memmove(&g_apStem[0], &g_apStem[1], g_cStems * sizeof(Stem *));
        if (sameKey(pFirst->key, key))
            p = pFirst;
        else
            apOther[cOther++] = pFirst;
    }
    note.fMake = g_cInRow >= 2;
    pthread_mutex_unlock(&g_mtx);
    for (unsigned i = 0; i < cOther; i++)
        discard(apOther[i]);
    if (!p)
        return 0;
    // Woken now, the stem is up by the time its activation comes (a stem
    // that turns out not to fit is killed all the same).
    ssize_t cbIgnored = send(p->fdSock, &kchTaken, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)cbIgnored;
    // What the first stem of a program mapped is read once it waits, here
    // rather than on the thread that made it (see Order).
    if (!p->fLoaded && !(awaitReady(*p) && readLoaded(p->pid, p->ld))) {
        discard(p);
        return 0;
    }
    p->fLoaded = true;
    if (!fits(*p, req, key)) {
        discard(p);
        return 0;
    }
    if (!activate(*p, req)) {
        discard(p);
        return 0;
    }
    // The next stems are made while this one runs (ordered once it runs:
    // not on the way to its start).
    if (note.fMake) {
        pthread_mutex_lock(&g_mtx);
        while (orderLocked(req, key, p)) {
        }
        pthread_mutex_unlock(&g_mtx);
    }
    pid_t pid = p->pid;
    p->pid = 0;
    freeStem(p);
    note.fMake = false;
    return pid;
}

void stemAfterStart(const Request &req, const StemNote &note, pid_t pid)
{
    Key key;
    if (!note.fMake || pid <= 0 || !makeKey(req, key))
        return;
    pthread_mutex_lock(&g_mtx);
    if (sameKey(key, g_keyLast))
        orderLocked(req, key, nullptr);
    pthread_mutex_unlock(&g_mtx);
}

void stemEnd()
{
    pthread_mutex_lock(&g_mtx);
    g_fEnded = true;
    for (unsigned i = 0; i < g_cOrders; i++)
        closeOrder(g_aOrder[i]);
    g_cOrders = 0;
    Stem *apStem[kAhead];
    unsigned c = g_cStems;
    memcpy(apStem, g_apStem, c * sizeof(Stem *));
    g_cStems = 0;
    pthread_mutex_unlock(&g_mtx);
    for (unsigned i = 0; i < c; i++)
        discard(apStem[i]);
}

namespace {

// The pages of every loaded object mapped now, read as they are: the
// child's start runs through much of the modules' and the host library's
// code, and each page it would find unmapped costs a fault on its way.
int mapPages(struct dl_phdr_info *pInfo, size_t, void *)
{
    const uintptr_t uPage = uintptr_t(sysconf(_SC_PAGESIZE));
    for (unsigned i = 0; i < pInfo->dlpi_phnum; i++) {
        const ElfW(Phdr) &ph = pInfo->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !ph.p_memsz)
            continue;
        uintptr_t uLo = (pInfo->dlpi_addr + ph.p_vaddr) & ~(uPage - 1);
        uintptr_t uHi = (pInfo->dlpi_addr + ph.p_vaddr + ph.p_filesz + uPage - 1) & ~(uPage - 1);
        if (uHi > uLo)
            madvise(reinterpret_cast<void *>(uLo), uHi - uLo, MADV_POPULATE_READ);
    }
    return 0;
}

}  // namespace

int stemWait(const char *pszValue)
{
    int fdSock = -1, iParent = 0;
    if (sscanf(pszValue, "%d:%d", &fdSock, &iParent) != 2 || fdSock < 0)
        _exit(127);
    // The stem ends with its parent, which may have gone before this.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != pid_t(iParent))
        _exit(0);
    dl_iterate_phdr(mapPages, nullptr);

    const char chReady = 1;
    if (send(fdSock, &chReady, 1, MSG_NOSIGNAL) != 1)
        _exit(0);

    Activation act;
    union {
        char   ab[CMSG_SPACE((kMaxPassed + 2) * sizeof(int))];
        cmsghdr align;
    } u;
    iovec iov = {&act, sizeof(act)};
    msghdr msg;
    memset(&msg, 0, sizeof(msg));
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = u.ab;
    ssize_t cb;
    for (long lSpinNs = 0;;) {
        msg.msg_controllen = sizeof(u.ab);
        cb = recvSpinning(fdSock, msg, MSG_CMSG_CLOEXEC, lSpinNs);
        if (lSpinNs || cb != 1 || msg.msg_controllen || *reinterpret_cast<const char *>(&act) != kchTaken)
            break;
        lSpinNs = klTakenSpinNs;
    }
    if (cb <= 0)
        _exit(0);                           // the parent closed its end: not wanted
    cmsghdr *pCmsg = CMSG_FIRSTHDR(&msg);
    int cGot = pCmsg && pCmsg->cmsg_level == SOL_SOCKET && pCmsg->cmsg_type == SCM_RIGHTS
                   ? int((pCmsg->cmsg_len - CMSG_LEN(0)) / sizeof(int))
                   : 0;
    int *pafd = cGot ? reinterpret_cast<int *>(CMSG_DATA(pCmsg)) : nullptr;
    int32_t err = 0;
    if ((msg.msg_flags & (MSG_CTRUNC | MSG_TRUNC)) || size_t(cb) < offsetof(Activation, aiFd)
        || act.cFds > kMaxPassed || size_t(cb) != offsetof(Activation, aiFd) + act.cFds * sizeof(int32_t)
        || cGot != int(act.cFds) + 2)
        err = EPROTO;
    // The passed descriptors go above every number they take, then to
    // their numbers; whatever the stem had below is the null device.
    int fdLow = 3;
    for (uint32_t i = 0; !err && i < act.cFds; i++)
        if (act.aiFd[i] < 0 || act.aiFd[i] >= kFdBase)
            err = EPROTO;
        else if (act.aiFd[i] >= fdLow)
            fdLow = act.aiFd[i] + 1;
    for (int i = 0; !err && i < cGot; i++) {
        int fdMoved = fcntl(pafd[i], F_DUPFD_CLOEXEC, fdLow);
        if (fdMoved < 0)
            err = errno;
        else {
            close(pafd[i]);
            pafd[i] = fdMoved;
        }
    }
    if (!err) {
        for (int i = 0; i < 3; i++)
            close(i);
        for (uint32_t i = 0; !err && i < act.cFds; i++)
            if (dup2(pafd[i + 2], act.aiFd[i]) < 0)
                err = errno;
        if (!err && fchdir(pafd[1]) != 0)
            err = errno;
        if (!err && prctl(PR_SET_PDEATHSIG, 0) != 0)
            err = errno;
    }
    for (int i = 1; i < cGot; i++)
        close(pafd[i]);
    ssize_t cbIgnored = send(fdSock, &err, sizeof(err), MSG_NOSIGNAL);
    (void)cbIgnored;
    close(fdSock);
    if (err)
        _exit(127);
    unsetenv(kEnvStem);
    return pafd[0];
}

}  // namespace launch
