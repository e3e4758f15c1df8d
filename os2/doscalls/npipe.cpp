// Named pipes over local sockets.
//
// Every instance of a pipe is a listening socket "p<id>" of its own in the
// system's pipes directory and an entry of the system's pipe table, which
// holds the pipe's name and the instance's state.  A client's DosOpen finds
// a listening instance of the name, claims it and connects to its socket;
// the server's DosConnectNPipe accepts, and from then on the server's handle
// is the connected socket, until DosDisConnectNPipe puts the listening
// socket back at the handle's number.  Byte pipes are stream sockets,
// message pipes sequenced-packet sockets, so that a message stays one.  A
// message longer than the reader's buffer is delivered in parts: the layer
// peeks at it and counts what of it was delivered (ERROR_MORE_DATA in
// message read mode until the last part).
//
// What the layer knows of a pipe end beyond its socket stays in the process
// that made it; a child that inherits an end reads and writes it as a
// socket.
#include "handle.h"
#include "proc.h"
#include "../common/mutex_guard.h"
#include "strict.h"
#include "system.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace layer {

namespace {

constexpr ULONG kDefaultWaitMs = 50;
constexpr ULONG kfOpenModeKnown = 0x0003 | NP_NOINHERIT | NP_NOWRITEBEHIND;
constexpr ULONG kfPipeModeKnown = 0x00ff | NP_READMODE_MESSAGE | NP_TYPE_MESSAGE | NP_NOWAIT;

// This process's ends of pipes, by handle.
struct PipeEnd {
    uint32_t uId;               // 0 = no pipe end of this process
    bool     fServer;
    bool     fAccepted;         // server: the handle is the connection
    int      fdListen;          // server: the instance's listening socket
    uint32_t fsPipeMode;        // type, read mode, count, NP_NOWAIT
    uint32_t fAccess;           // client: OPEN_ACCESS_ of its open
    uint32_t cbDone;            // of the message at the head, delivered already
};

pthread_mutex_t g_mtxEnds = PTHREAD_MUTEX_INITIALIZER;
PipeEnd g_aEnds[kLayerFdBase];

PipeTable &table()
{
    return sys()->pipes;
}

// Holds the pipe table's lock.  The lock is made by its first user.
class PipeLock {
public:
    PipeLock()
    {
        PipeTable &t = table();
        if (!__atomic_load_n(&t.fInit, __ATOMIC_ACQUIRE)) {
            SysLock lock;
            if (!t.fInit) {
                pthread_mutexattr_t attr;
                pthread_mutexattr_init(&attr);
                pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
                pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
                pthread_mutex_init(&t.mtx, &attr);
                pthread_mutexattr_destroy(&attr);
                __atomic_store_n(&t.fInit, 1, __ATOMIC_RELEASE);
            }
        }
        int rc = pthread_mutex_lock(&t.mtx);
        if (rc == EOWNERDEAD)
            pthread_mutex_consistent(&t.mtx);
        else if (rc != 0)
            fatal("pipe table lock failed (%d)", rc);
    }
    ~PipeLock() { pthread_mutex_unlock(&table().mtx); }
    PipeLock(const PipeLock &) = delete;
    PipeLock &operator=(const PipeLock &) = delete;
};

void wakeWaiters()
{
    __atomic_add_fetch(&table().uSeq, 1, __ATOMIC_RELEASE);
    futexWake(&table().uSeq, 0x7fffffff, true);
}

bool isSlash(char ch)
{
    return ch == '\\' || ch == '/';
}

// The pipe's name as the table keeps it: "\PIPE\NAME", upper case, with
// backslashes.  ERROR_PATH_NOT_FOUND for a name outside \PIPE\.
APIRET foldName(PCSZ pszName, char *pszOut)
{
    if (!isSlash(pszName[0]) || strncasecmp(pszName + 1, "PIPE", 4) != 0 || !isSlash(pszName[5]))
        return ERROR_PATH_NOT_FOUND;
    size_t cch = strlen(pszName);
    if (cch >= kPipeNameMax)
        return ERROR_FILENAME_EXCED_RANGE;
    for (size_t i = 0; i <= cch; i++) {
        unsigned char ch = (unsigned char)pszName[i];
        if (i && i < cch && ch < 0x20)
            return ERROR_INVALID_NAME;
        if (ch == '*' || ch == '?')
            return ERROR_INVALID_NAME;
        pszOut[i] = ch == '/' ? '\\' : ch >= 'a' && ch <= 'z' ? char(ch - 32) : char(ch);
    }
    // Every component has a name.
    for (size_t i = 5; i < cch; i++)
        if (pszOut[i] == '\\' && (i + 1 == cch || pszOut[i + 1] == '\\'))
            return ERROR_INVALID_NAME;
    return NO_ERROR;
}

// The socket address of an instance.  A long system directory is reached
// through a descriptor of the pipes directory, as socket names are short.
bool instanceAddr(uint32_t uId, struct sockaddr_un &addr)
{
    static pthread_once_t s_once = PTHREAD_ONCE_INIT;
    static char s_szDir[600];
    static int s_fdDir = -1;
    pthread_once(&s_once, [] {
        snprintf(s_szDir, sizeof(s_szDir), "%s/pipes", sys()->szDir);
        mkdir(s_szDir, 0700);
        if (strlen(s_szDir) + 16 >= sizeof(addr.sun_path)) {
            int fd = open(s_szDir, O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) {
                s_fdDir = fcntl(fd, F_DUPFD_CLOEXEC, kLayerFdBase);
                close(fd);
            }
        }
    });
    memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    int cch = s_fdDir >= 0 ? snprintf(addr.sun_path, sizeof(addr.sun_path), "/proc/self/fd/%d/p%u", s_fdDir, uId)
                           : snprintf(addr.sun_path, sizeof(addr.sun_path), "%s/p%u", s_szDir, uId);
    return cch > 0 && size_t(cch) < sizeof(addr.sun_path);
}

// With the pipe lock held: instances whose server ended are freed, claims
// of clients that ended are dropped.
void sweepLocked()
{
    SysLock lock;
    for (PipeInstance &p : table().a) {
        if (p.enmState == kPipeFree)
            continue;
        if (p.pidServer != g_proc.pid && !procAliveLocked(p.pidServer)) {
            struct sockaddr_un addr;
            if (instanceAddr(p.uId, addr))
                unlink(addr.sun_path);
            memset(&p, 0, sizeof(p));
        } else if (p.enmState == kPipeClaimed && p.pidClient != g_proc.pid && !procAliveLocked(p.pidClient))
            p.enmState = kPipeListening;
    }
}

PipeInstance *instanceById(uint32_t uId)
{
    for (PipeInstance &p : table().a)
        if (p.enmState != kPipeFree && p.uId == uId)
            return &p;
    return nullptr;
}

PipeEnd *endOf(HFILE hFile)
{
    return hFile < HFILE(kLayerFdBase) && g_aEnds[hFile].uId ? &g_aEnds[hFile] : nullptr;
}

PipeEnd *serverEnd(HFILE hFile, APIRET *prc)
{
    PipeEnd *pEnd = endOf(hFile);
    *prc = pEnd && pEnd->fServer ? NO_ERROR : handleFd(hFile) < 0 ? ERROR_INVALID_HANDLE : ERROR_BAD_PIPE;
    return *prc == NO_ERROR ? pEnd : nullptr;
}

void setState(uint32_t uId, PipeState enmState)
{
    {
        PipeLock lock;
        if (PipeInstance *p = instanceById(uId))
            p->enmState = enmState;
    }
    wakeWaiters();
}

// A client's claim ends (connected, or given back): unless the server has
// moved on already.  The server may accept the connection, hang up and
// listen again before the client's thread gets here; its Listening must
// stand, or no client could come again.
void endClaim(uint32_t uId, PipeState enmState)
{
    {
        PipeLock lock;
        PipeInstance *p = instanceById(uId);
        if (p && p->enmState == kPipeClaimed)
            p->enmState = enmState;
    }
    wakeWaiters();
}

// Puts fd (the accepted connection, or the listening socket again) at the
// server's handle number; the handle keeps its close-on-exec flag.
void switchHandle(HPIPE hpipe, PipeEnd *pEnd, int fd, bool fAccepted, PipeState enmState)
{
    int fdFlags = fcntl(int(hpipe), F_GETFD);
    dup3(fd, int(hpipe), (fdFlags & FD_CLOEXEC) ? O_CLOEXEC : 0);
    pEnd->fAccepted = fAccepted;
    pEnd->cbDone = 0;
    setState(pEnd->uId, enmState);
}

// Is the other end of a connected socket gone?
bool peerGone(int fd)
{
    struct pollfd pfd = {fd, POLLRDHUP, 0};
    return poll(&pfd, 1, 0) == 1 && (pfd.revents & (POLLHUP | POLLRDHUP | POLLERR));
}

// Waits until fd is ready for the events: NO_ERROR, ERROR_TIMEOUT (only with
// a time-out of 0) or ERROR_INTERRUPT.
APIRET waitReady(int fd, short fEvents, bool fWait)
{
    for (;;) {
        struct pollfd pfd = {fd, fEvents, 0};
        int c = poll(&pfd, 1, fWait ? -1 : 0);
        if (c > 0)
            return NO_ERROR;
        if (c == 0)
            return ERROR_TIMEOUT;
        if (errno == EINTR && takePoke())
            return ERROR_INTERRUPT;
    }
}

APIRET ioError(int err, bool fRead)
{
    switch (err) {
    case EPIPE:
    case ECONNRESET: return fRead ? ERROR_PIPE_NOT_CONNECTED : ERROR_BROKEN_PIPE;
    case ENOTCONN:
    case EINVAL:     return ERROR_PIPE_NOT_CONNECTED;
    case EAGAIN:     return ERROR_NO_DATA;
    case EMSGSIZE:   return ERROR_INVALID_PARAMETER;
    case EFAULT:     return ERROR_INVALID_ADDRESS;
    case EBADF:      return ERROR_INVALID_HANDLE;
    default:         return ERROR_GEN_FAILURE;
    }
}

// recv that a poke ends and other host signals restart; -1 with errno.
ssize_t recvPoked(int fd, void *pv, size_t cb, int fFlags, bool *pfPoked)
{
    for (;;) {
        ssize_t c = recv(fd, pv, cb, fFlags);
        if (c >= 0 || errno != EINTR)
            return c;
        if (takePoke()) {
            *pfPoked = true;
            return -1;
        }
    }
}

// One message of a message pipe, or the rest of it.
APIRET readMessage(int fd, PipeEnd *pEnd, PVOID pBuffer, ULONG cbRead, PULONG pcbActual)
{
    bool fPoked = false;
    char chProbe;
    ssize_t cbMsg = recvPoked(fd, &chProbe, 1, MSG_PEEK | MSG_TRUNC, &fPoked);
    if (fPoked)
        return ERROR_INTERRUPT;
    if (cbMsg < 0)
        return ioError(errno, true);
    if (cbMsg == 0)
        return ERROR_PIPE_NOT_CONNECTED;    // a message pipe's end is an empty read
    uint32_t cbDone = pEnd ? pEnd->cbDone : 0;
    if (cbDone > size_t(cbMsg))
        cbDone = 0;
    size_t cbRest = size_t(cbMsg) - cbDone;
    if (!cbDone && cbRest <= cbRead) {
        ssize_t c = recvPoked(fd, pBuffer, cbRead, 0, &fPoked);
        if (fPoked)
            return ERROR_INTERRUPT;
        if (c < 0)
            return ioError(errno, true);
        *pcbActual = ULONG(c);
        return NO_ERROR;
    }
    // A part: the message stays in the socket until its last part is read.
    char *pchMsg = static_cast<char *>(malloc(size_t(cbMsg)));
    if (!pchMsg)
        return ERROR_NOT_ENOUGH_MEMORY;
    ssize_t c = recvPoked(fd, pchMsg, size_t(cbMsg), MSG_PEEK, &fPoked);
    APIRET rc = NO_ERROR;
    if (fPoked)
        rc = ERROR_INTERRUPT;
    else if (c != cbMsg)
        rc = c < 0 ? ioError(errno, true) : ERROR_GEN_FAILURE;
    else {
        size_t cbPart = cbRest < cbRead ? cbRest : cbRead;
        memcpy(pBuffer, pchMsg + cbDone, cbPart);
        *pcbActual = ULONG(cbPart);
        if (cbPart == cbRest) {
            recv(fd, &chProbe, 1, MSG_TRUNC | MSG_DONTWAIT);
            cbDone = 0;
        } else {
            cbDone += uint32_t(cbPart);
            if (pEnd && (pEnd->fsPipeMode & NP_READMODE_MESSAGE))
                rc = ERROR_MORE_DATA;
        }
        if (pEnd)
            pEnd->cbDone = cbDone;
    }
    free(pchMsg);
    return rc;
}

int sockType(int fd)
{
    int iType = 0;
    socklen_t cb = sizeof(iType);
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &iType, &cb) == 0 ? iType : -1;
}

// Message pipes are sequenced-packet sockets; an end of this process knows its type.
bool isMessagePipe(int fd, const PipeEnd *pEnd)
{
    return pEnd ? (pEnd->fsPipeMode & NP_TYPE_MESSAGE) != 0 : sockType(fd) == SOCK_SEQPACKET;
}

}  // namespace

// ---------------------------------------------------------------------------
// The file calls' side of pipe ends.
// ---------------------------------------------------------------------------
APIRET npipeRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual)
{
    if (!cbRead)
        return NO_ERROR;
    PipeEnd *pEnd = endOf(hFile);
    if (pEnd && pEnd->fAccess == OPEN_ACCESS_WRITEONLY)
        return ERROR_ACCESS_DENIED;
    int fd = int(hFile);
    if (isMessagePipe(fd, pEnd))
        return readMessage(fd, pEnd, pBuffer, cbRead, pcbActual);
    bool fPoked = false;
    ssize_t c = recvPoked(fd, pBuffer, cbRead, 0, &fPoked);
    if (fPoked)
        return ERROR_INTERRUPT;
    if (c < 0)
        return ioError(errno, true);
    if (c == 0)
        return ERROR_PIPE_NOT_CONNECTED;
    *pcbActual = ULONG(c);
    return NO_ERROR;
}

APIRET npipeWrite(HFILE hFile, PVOID pBuffer, ULONG cbWrite, PULONG pcbActual)
{
    const PipeEnd *pEnd = endOf(hFile);
    if (pEnd && pEnd->fAccess == OPEN_ACCESS_READONLY)
        return ERROR_ACCESS_DENIED;
    int fd = int(hFile);
    bool fMessage = isMessagePipe(fd, pEnd);
    // An empty message would read as the pipe's end.
    if (!cbWrite)
        return NO_ERROR;
    const char *pch = static_cast<const char *>(pBuffer);
    ULONG cbDone = 0;
    while (cbDone < cbWrite) {
        ssize_t c = send(fd, pch + cbDone, cbWrite - cbDone, MSG_NOSIGNAL);
        if (c >= 0) {
            cbDone += ULONG(c);
            if (fMessage)
                break;
            continue;
        }
        if (errno == EINTR) {
            if (!takePoke())
                continue;
            if (cbDone)
                break;
            return ERROR_INTERRUPT;
        }
        if (errno == EAGAIN)
            break;                          // a pipe that does not wait takes what fits
        if (cbDone)
            break;
        return ioError(errno, false);
    }
    *pcbActual = cbDone;
    return NO_ERROR;
}

void npipeClosing(HFILE hFile)
{
    MutexGuard guard(&g_mtxEnds);
    PipeEnd *pEnd = endOf(hFile);
    if (!pEnd)
        return;
    PipeEnd end = *pEnd;
    memset(pEnd, 0, sizeof(*pEnd));
    if (!end.fServer)
        return;
    for (const PipeEnd &e : g_aEnds)
        if (e.uId == end.uId && e.fServer)
            return;                         // another handle of the process still has the instance
    {
        PipeLock lock;
        if (PipeInstance *p = instanceById(end.uId)) {
            struct sockaddr_un addr;
            if (instanceAddr(p->uId, addr))
                unlink(addr.sun_path);
            memset(p, 0, sizeof(*p));
        }
    }
    close(end.fdListen);
    wakeWaiters();
}

void npipeDuplicated(HFILE hOld, HFILE hNew)
{
    MutexGuard guard(&g_mtxEnds);
    if (PipeEnd *pEnd = endOf(hOld))
        g_aEnds[hNew] = *pEnd;
}

APIRET npipeOpen(const char *pszName, ULONG fsOpenFlags, ULONG fsOpenMode, PHFILE phf, PULONG pulAction)
{
    char szName[kPipeNameMax];
    if (APIRET rc = foldName(pszName, szName))
        return rc;
    ULONG fExists = fsOpenFlags & 0x0f, fAccess = fsOpenMode & 7;
    if ((fsOpenFlags & ~0xffUL) || fExists > OPEN_ACTION_REPLACE_IF_EXISTS || fAccess > OPEN_ACCESS_READWRITE)
        return ERROR_INVALID_PARAMETER;
    uint32_t uId = 0, fsPipeMode = 0;
    {
        PipeLock lock;
        sweepLocked();
        bool fFound = false;
        PipeInstance *pFree = nullptr;
        for (PipeInstance &p : table().a) {
            if (p.enmState == kPipeFree || strcmp(p.szName, szName) != 0)
                continue;
            fFound = true;
            if (p.enmState == kPipeListening && !pFree)
                pFree = &p;
        }
        if (!fFound)
            return ERROR_FILE_NOT_FOUND;
        if (!fExists)
            return ERROR_OPEN_FAILED;
        if (!pFree)
            return ERROR_PIPE_BUSY;
        // The client's access must suit the way the server's data flows.
        ULONG fServer = pFree->fsOpenMode & 3;
        if ((fServer == NP_ACCESS_INBOUND && fAccess != OPEN_ACCESS_WRITEONLY)
            || (fServer == NP_ACCESS_OUTBOUND && fAccess != OPEN_ACCESS_READONLY))
            return ERROR_ACCESS_DENIED;
        pFree->enmState = kPipeClaimed;
        pFree->pidClient = g_proc.pid;
        uId = pFree->uId;
        fsPipeMode = pFree->fsPipeMode;
    }
    int iType = (fsPipeMode & NP_TYPE_MESSAGE) ? SOCK_SEQPACKET : SOCK_STREAM;
    int fd = socket(AF_UNIX, iType | ((fsOpenMode & OPEN_FLAGS_NOINHERIT) ? SOCK_CLOEXEC : 0), 0);
    APIRET rc = NO_ERROR;
    struct sockaddr_un addr;
    if (fd < 0)
        rc = ERROR_TOO_MANY_OPEN_FILES;
    else if (!handleFits(fd))
        rc = ERROR_TOO_MANY_OPEN_FILES;
    else if (!instanceAddr(uId, addr))
        rc = ERROR_FILENAME_EXCED_RANGE;
    else {
        int iRc;
        do
            iRc = connect(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr));
        while (iRc != 0 && errno == EINTR);
        if (iRc != 0)
            rc = ERROR_PIPE_BUSY;           // the instance went away meanwhile
    }
    if (rc != NO_ERROR) {
        if (fd >= 0)
            close(fd);
        endClaim(uId, kPipeListening);
        return rc;
    }
    endClaim(uId, kPipeConnected);
    {
        MutexGuard guard(&g_mtxEnds);
        g_aEnds[fd] = {uId, false, false, -1, fsPipeMode & ~ULONG(NP_READMODE_MESSAGE | NP_NOWAIT), fAccess, 0};
    }
    handleSetKind(HFILE(fd), kHandlePipeClient);
    *phf = HFILE(fd);
    *pulAction = FILE_EXISTED;
    return NO_ERROR;
}

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosCreateNPipe(PCSZ pszName, PHPIPE pHpipe, ULONG ulOpenMode, ULONG ulPipeMode, ULONG cbOutbuf,
                               ULONG cbInbuf, ULONG msec)
{
    if (strictHigh(pszName, pHpipe))
        return ERROR_INVALID_ADDRESS;
    if (!pszName || !pHpipe)
        return ERROR_INVALID_PARAMETER;
    char szName[kPipeNameMax];
    if (APIRET rc = foldName(pszName, szName))
        return rc;
    ULONG cInstances = ulPipeMode & 0xff;
    if ((ulOpenMode & ~kfOpenModeKnown) || (ulOpenMode & 3) > NP_ACCESS_DUPLEX || (ulPipeMode & ~kfPipeModeKnown)
        || !cInstances || ((ulPipeMode & NP_READMODE_MESSAGE) && !(ulPipeMode & NP_TYPE_MESSAGE)))
        return ERROR_INVALID_PARAMETER;
    bool fMessage = ulPipeMode & NP_TYPE_MESSAGE;
    int fd = socket(AF_UNIX, (fMessage ? SOCK_SEQPACKET : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return ERROR_TOO_MANY_OPEN_FILES;
    // The host's buffers are at least its minimum and at most its maximum.
    if (cbOutbuf)
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &cbOutbuf, sizeof(cbOutbuf));
    if (cbInbuf)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &cbInbuf, sizeof(cbInbuf));
    uint32_t uId = 0;
    APIRET rc = NO_ERROR;
    {
        PipeLock lock;
        sweepLocked();
        ULONG cSame = 0, cMax = cInstances == NP_UNLIMITED_INSTANCES ? kMaxPipes : cInstances;
        PipeInstance *pFree = nullptr;
        for (PipeInstance &p : table().a) {
            if (p.enmState == kPipeFree) {
                pFree = pFree ? pFree : &p;
                continue;
            }
            if (strcmp(p.szName, szName) != 0)
                continue;
            // Further instances keep the first one's type and count.
            if ((p.fsPipeMode & (0xff | NP_TYPE_MESSAGE)) != (ulPipeMode & (0xff | NP_TYPE_MESSAGE)))
                rc = ERROR_PIPE_BUSY;
            cSame++;
        }
        if (!rc && cSame >= cMax)
            rc = ERROR_PIPE_BUSY;
        else if (!rc && !pFree)
            rc = ERROR_OUT_OF_STRUCTURES;
        struct sockaddr_un addr;
        if (!rc) {
            uId = ++table().uIdNext;
            if (!instanceAddr(uId, addr))
                rc = ERROR_FILENAME_EXCED_RANGE;
        }
        if (!rc) {
            unlink(addr.sun_path);
            if (bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0 || listen(fd, 1) != 0)
                rc = ERROR_GEN_FAILURE;
        }
        if (!rc) {
            memset(pFree, 0, sizeof(*pFree));
            pFree->enmState = kPipeDisconnected;
            pFree->uId = uId;
            pFree->pidServer = g_proc.pid;
            pFree->linuxPidServer = g_proc.linuxPid;
            pFree->fsOpenMode = ulOpenMode;
            pFree->fsPipeMode = ulPipeMode & (0xff | NP_TYPE_MESSAGE | NP_READMODE_MESSAGE);
            pFree->msDefaultWait = msec ? msec : kDefaultWaitMs;
            memcpy(pFree->szName, szName, sizeof(szName));
        }
    }
    if (rc) {
        close(fd);
        return rc;
    }
    // The handle is the listening socket until a client is accepted; the
    // layer keeps the socket itself in its own range.
    int fdHandle = fcntl(fd, (ulOpenMode & NP_NOINHERIT) ? F_DUPFD_CLOEXEC : F_DUPFD, 0);
    int fdListen = fcntl(fd, F_DUPFD_CLOEXEC, kLayerFdBase);
    close(fd);
    if (fdHandle < 0 || fdListen < 0 || !handleFits(fdHandle)) {
        if (fdHandle >= 0)
            close(fdHandle);
        if (fdListen >= 0)
            close(fdListen);
        PipeLock lock;
        if (PipeInstance *p = instanceById(uId)) {
            struct sockaddr_un addr;
            if (instanceAddr(uId, addr))
                unlink(addr.sun_path);
            memset(p, 0, sizeof(*p));
        }
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    {
        MutexGuard guard(&g_mtxEnds);
        g_aEnds[fdHandle] = {uId, true, false, fdListen, ulPipeMode, OPEN_ACCESS_READWRITE, 0};
    }
    if (ulPipeMode & NP_NOWAIT)
        fcntl(fdHandle, F_SETFL, fcntl(fdHandle, F_GETFL) | O_NONBLOCK);
    handleSetKind(HFILE(fdHandle), kHandlePipeServer);
    wakeWaiters();
    *pHpipe = HPIPE(fdHandle);
    return NO_ERROR;
}

APIRET APIENTRY DosConnectNPipe(HPIPE hpipe)
{
    APIRET rc;
    PipeEnd *pEnd = serverEnd(hpipe, &rc);
    if (!pEnd)
        return rc;
    if (pEnd->fAccepted)
        return peerGone(int(hpipe)) ? ERROR_BROKEN_PIPE : NO_ERROR;
    {
        PipeLock lock;
        PipeInstance *p = instanceById(pEnd->uId);
        if (!p)
            return ERROR_BAD_PIPE;
        if (p->enmState == kPipeDisconnected)
            p->enmState = kPipeListening;
    }
    wakeWaiters();
    bool fWait = !(pEnd->fsPipeMode & NP_NOWAIT);
    int fdConn;
    for (;;) {
        rc = waitReady(pEnd->fdListen, POLLIN, fWait);
        if (rc == ERROR_TIMEOUT)
            return ERROR_PIPE_NOT_CONNECTED;
        if (rc != NO_ERROR)
            return rc;
        fdConn = accept4(pEnd->fdListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fdConn >= 0)
            break;
        if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)
            return ERROR_GEN_FAILURE;
    }
    if (fWait)
        fcntl(fdConn, F_SETFL, fcntl(fdConn, F_GETFL) & ~O_NONBLOCK);
    switchHandle(hpipe, pEnd, fdConn, true, kPipeConnected);
    close(fdConn);
    return NO_ERROR;
}

APIRET APIENTRY DosDisConnectNPipe(HPIPE hpipe)
{
    APIRET rc;
    PipeEnd *pEnd = serverEnd(hpipe, &rc);
    if (!pEnd)
        return rc;
    if (pEnd->fAccepted)
        shutdown(int(hpipe), SHUT_RDWR);
    // A client that connected but was never accepted is turned away too.
    // The listening socket blocks unless the pipe is NP_NOWAIT: accept only
    // what is pending.
    for (;;) {
        struct pollfd pfd = {pEnd->fdListen, POLLIN, 0};
        if (poll(&pfd, 1, 0) != 1)
            break;
        int fd = accept4(pEnd->fdListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            break;
        close(fd);
    }
    switchHandle(hpipe, pEnd, pEnd->fdListen, false, kPipeDisconnected);
    return NO_ERROR;
}

APIRET APIENTRY DosQueryNPHState(HFILE hpipe, PULONG pState)
{
    if (strictHigh(pState))
        return ERROR_INVALID_ADDRESS;
    if (!pState)
        return ERROR_INVALID_PARAMETER;
    struct stat64 st;
    if (handleFd(hpipe) < 0 || fstat64(int(hpipe), &st) != 0)
        return ERROR_INVALID_HANDLE;
    if (!S_ISSOCK(st.st_mode))
        return ERROR_BAD_PIPE;              // an unnamed pipe, or no pipe at all
    int fd = int(hpipe);
    ULONG fState;
    bool fListening = false;
    if (const PipeEnd *pEnd = endOf(hpipe)) {
        fState = pEnd->fsPipeMode & (0xff | NP_TYPE_MESSAGE | NP_READMODE_MESSAGE);
        if (pEnd->fServer)
            fState |= NP_END_SERVER;
        fListening = pEnd->fServer && !pEnd->fAccepted;
    } else {
        // Inherited: what the socket itself tells.
        fState = sockType(fd) == SOCK_SEQPACKET ? NP_TYPE_MESSAGE | NP_READMODE_MESSAGE : 0;
        struct sockaddr_un addr;
        socklen_t cb = sizeof(addr);
        // The client's peer is the instance's named socket; the server's peer has no name.
        if (getpeername(fd, reinterpret_cast<struct sockaddr *>(&addr), &cb) == 0 && cb <= sizeof(sa_family_t))
            fState |= NP_END_SERVER;
    }
    if (fcntl(fd, F_GETFL) & O_NONBLOCK)
        fState |= NP_NOWAIT;
    *pState = fState;
    if (fListening) {
        PipeLock lock;
        const PipeInstance *p = endOf(hpipe) ? instanceById(endOf(hpipe)->uId) : nullptr;
        return p && p->enmState == kPipeDisconnected ? ERROR_PIPE_NOT_CONNECTED : NO_ERROR;
    }
    return peerGone(fd) ? ERROR_PIPE_NOT_CONNECTED : NO_ERROR;
}

APIRET APIENTRY DosWaitNPipe(PCSZ pszName, ULONG ulTimeout)
{
    if (strictHigh(pszName))
        return ERROR_INVALID_ADDRESS;
    if (!pszName)
        return ERROR_INVALID_PARAMETER;
    char szName[kPipeNameMax];
    if (foldName(pszName, szName) != NO_ERROR)
        return ERROR_BAD_PIPE;
    uint64_t msStart = monoMs();
    for (;;) {
        uint32_t uSeq = __atomic_load_n(&table().uSeq, __ATOMIC_ACQUIRE);
        bool fFound = false, fFree = false;
        {
            PipeLock lock;
            sweepLocked();
            for (const PipeInstance &p : table().a) {
                if (p.enmState == kPipeFree || strcmp(p.szName, szName) != 0)
                    continue;
                if (!fFound && ulTimeout == NP_DEFAULT_WAIT)
                    ulTimeout = p.msDefaultWait;
                fFound = true;
                fFree |= p.enmState == kPipeListening;
            }
        }
        if (!fFound)
            return ERROR_FILE_NOT_FOUND;
        if (fFree)
            return NO_ERROR;
        ULONG msLeft = SEM_INDEFINITE_WAIT;
        if (ulTimeout != NP_INDEFINITE_WAIT) {
            uint64_t msGone = monoMs() - msStart;
            if (msGone >= ulTimeout)
                return ERROR_SEM_TIMEOUT;
            msLeft = ULONG(ulTimeout - msGone);
        }
        APIRET rc = waitOn(&table().uSeq, uSeq, msLeft, true);
        if (rc == ERROR_INTERRUPT)
            return rc;
    }
}

}  // extern "C"
