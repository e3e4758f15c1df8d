/*
 * Socket descriptors of both TCP/IP stacks: reading and writing through
 * the stack, select, non-blocking mode (EAGAIN), a signal ending a wait
 * (EINTR), duplicates, control requests, and the counts between processes:
 * the peer sees the end only after the last holder closed its socket, a
 * holder that ends without closing lets go of it, and a socket another
 * process holds survives its other holders.
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/time.h>
#include <netinet/in.h>
#include <termios.h>
#include <unistd.h>
#include <HalvornLIBC/tcpip.h>
#include "harness.h"
#include "os2/tcp/stack.h"
#include "core/spawn_self.h"

int __libc_spmSocketDeref(int iSocket);

static struct Stack g_stack;
static int g_fNewer;

static int allocNew(int iSocket)
{
    int fh = -1;
    struct __libc_SocketHandle *pSH =
        g_fNewer ? __libc_TcpipAllocFH44(iSocket, &fh) : __libc_TcpipAllocFH43(iSocket, &fh);
    if (!pSH)
        return -1;
    CHECK_EQ(__LIBC_TCPIP_SOCKET(pSH), iSocket);
    return fh;
}

/* A descriptor for a socket that exists already (another process's). */
static int allocExisting(int iSocket)
{
    int fh = -1;
    int rc = g_fNewer ? __libc_TcpipAllocFHEx44(-1, iSocket, __LIBC_TCPIP_FLAGS_NEW, 0, &fh, NULL)
                      : __libc_TcpipAllocFHEx43(-1, iSocket, __LIBC_TCPIP_FLAGS_NEW, 0, &fh, NULL);
    return rc ? -1 : fh;
}

/* A connected pair of the stack, as descriptors. */
static int makePair(int afh[2], int aiSockets[2])
{
    if (g_stack.pfnSocketpair(TCP_AF_UNIX, TCP_SOCK_STREAM, 0, aiSockets) != 0)
        return -1;
    afh[0] = allocNew(aiSockets[0]);
    afh[1] = allocNew(aiSockets[1]);
    return afh[0] >= 0 && afh[1] >= 0 ? 0 : -1;
}

static int sendText(int fh, const char *psz)
{
    return write(fh, psz, strlen(psz)) == (ssize_t)strlen(psz);
}

/* The next message of up to cb bytes as a string ("" at the end). */
static const char *recvText(int fh)
{
    static char s_sz[64];
    ssize_t cb = read(fh, s_sz, sizeof(s_sz) - 1);
    s_sz[cb > 0 ? cb : 0] = '\0';
    return cb < 0 ? "(error)" : s_sz;
}

/* ---- The child: holds a socket of its parent's --------------------------------- */

static int child(const char *pszArgs)
{
    /* "STACK MODE SOCKET" */
    g_fNewer = pszArgs[0] == 'T';
    const char *pszMode = strchr(pszArgs, ' ') + 1;
    int iSocket = atoi(strchr(pszMode, ' ') + 1);
    if (stack_load(g_fNewer ? "TCPIP32" : "SO32DLL", &g_stack))
        return 10;
    int fh = allocExisting(iSocket);
    if (fh < 0 || !sendText(fh, "ready"))
        return 11;
    for (;;) {
        const char *psz = recvText(fh);
        if (!strcmp(psz, "ping")) {
            if (!sendText(fh, "pong"))
                return 12;
        } else if (!strcmp(psz, "quit"))
            return close(fh) == 0 ? 0 : 13;
        else if (!strcmp(psz, "leave"))
            return 0;                       /* ends holding it */
        else if (!strcmp(psz, "lose")) {
            /* Its count is lost: the end of the process cannot drop it. */
            __libc_spmSocketDeref(iSocket);
            __libc_spmSocketDeref(iSocket);
            return 0;
        }
        else
            return 14;
    }
}

static APIRET startChild(const char *pszMode, int iSocket, PID *ppid)
{
    char szArg[64];
    RESULTCODES res;
    strcpy(szArg, "child ");
    strcat(szArg, g_stack.pszName);
    strcat(szArg, " ");
    strcat(szArg, pszMode);
    strcat(szArg, " ");
    ltoa(iSocket, szArg + strlen(szArg), 10);
    return spawn_self(szArg, NULL, 1, &res, ppid);
}

static ULONG waitChild(PID pid)
{
    RESULTCODES res = {99, 99};
    PID pidDone;
    if (DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidDone, pid))
        return 99;
    return res.codeTerminate ? 100 + res.codeTerminate : res.codeResult;
}

/* The child's first message on fh.  The parent holds the child's end too, so
   a child that failed before it sent anything would never show as the end:
   its exit is looked for between waits ("(child ended)"). */
static const char *recvFromChild(int fh, PID pid)
{
    for (;;) {
        fd_set rd;
        struct timeval tv = {0, 100000};
        FD_ZERO(&rd);
        FD_SET(fh, &rd);
        if (select(fh + 1, &rd, NULL, NULL, &tv) != 0)
            return recvText(fh);
        RESULTCODES res;
        PID pidDone;
        if (DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &res, &pidDone, pid) != ERROR_CHILD_NOT_COMPLETE)
            return "(child ended)";
    }
}

/* The parent closes its descriptor first; the peer sees the end only when
   the child lets go too, by closing or by ending. */
/* A pair whose first socket a child holds too: 0 once the child said so. */
static int startHolder(int afh[2], PID *ppid)
{
    int aiSockets[2];
    if (!CHECK_EQ(makePair(afh, aiSockets), 0) || !CHECK_EQ(startChild("hold", aiSockets[0], ppid), NO_ERROR))
        return -1;
    return CHECK_STR(recvFromChild(afh[1], *ppid), "ready") ? 0 : -1;
}

static void testTwoProcesses(const char *pszChildEnd)
{
    int afh[2];
    PID pid;
    if (startHolder(afh, &pid))
        return;
    CHECK_EQ(close(afh[0]), 0);
    CHECK(sendText(afh[1], "ping"));
    CHECK_STR(recvText(afh[1]), "pong");
    CHECK(sendText(afh[1], pszChildEnd));
    CHECK_STR(recvText(afh[1]), "");
    CHECK_EQ(waitChild(pid), 0);
    CHECK_EQ(close(afh[1]), 0);
}

/* A child that ends holding a socket the parent holds too leaves it open. */
static void testChildLeaves(void)
{
    int afh[2];
    PID pid;
    if (startHolder(afh, &pid))
        return;
    CHECK(sendText(afh[1], "leave"));
    CHECK_EQ(waitChild(pid), 0);
    CHECK(sendText(afh[0], "still"));
    CHECK_STR(recvText(afh[1]), "still");
    CHECK(sendText(afh[1], "both ways"));
    CHECK_STR(recvText(afh[0]), "both ways");
    CHECK_EQ(close(afh[0]), 0);
    CHECK_STR(recvText(afh[1]), "");
    CHECK_EQ(close(afh[1]), 0);
}

/* A child whose count of the socket is gone when it ends does not close
   the socket under its parent. */
static void testCountLost(void)
{
    int afh[2];
    PID pid;
    if (startHolder(afh, &pid))
        return;
    CHECK(sendText(afh[1], "lose"));
    CHECK_EQ(waitChild(pid), 0);
    CHECK(sendText(afh[0], "kept"));
    CHECK_STR(recvText(afh[1]), "kept");
    /* The parent's close finds no count left either: the descriptor goes,
       the socket stays to the process's end. */
    errno = 0;
    CHECK_EQ(close(afh[0]), -1);
    CHECK_EQ(errno, EBADF);
    errno = 0;
    CHECK_EQ(close(afh[0]), -1);
    CHECK_EQ(errno, EBADF);
    CHECK_EQ(close(afh[1]), 0);
}

/* ---- One process ------------------------------------------------------------------- */

static volatile int g_cAlarms;

static void onAlarm(int iSignal)
{
    (void)iSignal;
    g_cAlarms++;
}

static void alarmIn(long cMs)
{
    struct itimerval it = {{0, 0}, {cMs / 1000, (cMs % 1000) * 1000}};
    setitimer(ITIMER_REAL, &it, NULL);
}

static void testData(void)
{
    int afh[2], aiSockets[2];
    if (!CHECK_EQ(makePair(afh, aiSockets), 0))
        return;
    CHECK(sendText(afh[0], "hello"));
    CHECK_STR(recvText(afh[1]), "hello");

    /* select: only the descriptor that is ready stays in the set. */
    fd_set rd, wr;
    FD_ZERO(&rd);
    FD_SET(afh[0], &rd);
    FD_SET(afh[1], &rd);
    struct timeval tv = {5, 0};
    CHECK(sendText(afh[1], "x"));
    CHECK_EQ(select(afh[1] + 1, &rd, NULL, NULL, &tv), 1);
    CHECK(FD_ISSET(afh[0], &rd) && !FD_ISSET(afh[1], &rd));
    /* The bytes readable, through the stack's request. */
    int cb = -1;
    CHECK_EQ(ioctl(afh[0], FIONREAD, &cb), 0);
    CHECK_EQ(cb, 1);
    CHECK_STR(recvText(afh[0]), "x");
    /* Both writable, nothing readable: the read set is emptied. */
    FD_ZERO(&rd);
    FD_SET(afh[0], &rd);
    FD_ZERO(&wr);
    FD_SET(afh[0], &wr);
    FD_SET(afh[1], &wr);
    CHECK_EQ(select(afh[1] + 1, &rd, &wr, NULL, &tv), 2);
    CHECK(!FD_ISSET(afh[0], &rd) && FD_ISSET(afh[0], &wr) && FD_ISSET(afh[1], &wr));
    /* The time-out empties the sets. */
    FD_ZERO(&rd);
    FD_SET(afh[0], &rd);
    struct timeval tvShort = {0, 50000};
    CHECK_EQ(select(afh[0] + 1, &rd, NULL, NULL, &tvShort), 0);
    CHECK(!FD_ISSET(afh[0], &rd));
    /* The stack's own select gives the same. */
    FD_ZERO(&rd);
    FD_SET(afh[0], &rd);
    CHECK(sendText(afh[1], "y"));
    CHECK_EQ((g_fNewer ? __libc_Tcpipbsdselect44 : __libc_Tcpipbsdselect43)(afh[0] + 1, &rd, NULL, NULL, &tv), 1);
    CHECK(FD_ISSET(afh[0], &rd));
    CHECK_STR(recvText(afh[0]), "y");

    /* Non-blocking through fcntl and through ioctl: EAGAIN instead of a
       wait. */
    int fFlags = fcntl(afh[0], F_GETFL);
    CHECK(fFlags >= 0 && !(fFlags & O_NONBLOCK));
    CHECK_EQ(fcntl(afh[0], F_SETFL, fFlags | O_NONBLOCK), 0);
    CHECK(fcntl(afh[0], F_GETFL) & O_NONBLOCK);
    char ch;
    errno = 0;
    CHECK_EQ(read(afh[0], &ch, 1), -1);
    CHECK_EQ(errno, EAGAIN);
    CHECK_EQ(fcntl(afh[0], F_SETFL, fFlags), 0);
    int fOn = 1;
    CHECK_EQ(ioctl(afh[1], FIONBIO, &fOn), 0);
    CHECK(fcntl(afh[1], F_GETFL) & O_NONBLOCK);
    errno = 0;
    CHECK_EQ(read(afh[1], &ch, 1), -1);
    CHECK_EQ(errno, EAGAIN);
    fOn = 0;
    CHECK_EQ(ioctl(afh[1], FIONBIO, &fOn), 0);
    CHECK(!(fcntl(afh[1], F_GETFL) & O_NONBLOCK));

    /* A signal ends a blocking read and a select with EINTR. */
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = onAlarm;
    CHECK_EQ(sigaction(SIGALRM, &sa, NULL), 0);
    g_cAlarms = 0;
    alarmIn(100);
    errno = 0;
    CHECK_EQ(read(afh[0], &ch, 1), -1);
    CHECK_EQ(errno, EINTR);
    CHECK_EQ(g_cAlarms, 1);
    alarmIn(100);
    FD_ZERO(&rd);
    FD_SET(afh[0], &rd);
    struct timeval tvLong = {10, 0};
    errno = 0;
    CHECK_EQ(select(afh[0] + 1, &rd, NULL, NULL, &tvLong), -1);
    CHECK_EQ(errno, EINTR);
    CHECK_EQ(g_cAlarms, 2);

    /* Requests the descriptor does not know, or the stack refuses. */
    CHECK_EQ(fcntl(afh[0], F_GETFD), 0);
    CHECK_EQ(fcntl(afh[0], F_SETFD, FD_CLOEXEC), 0);
    CHECK_EQ(fcntl(afh[0], F_GETFD), FD_CLOEXEC);
    CHECK_EQ(fcntl(afh[0], F_SETFD, 0), 0);
    errno = 0;
    CHECK_EQ(fcntl(afh[0], F_GETLK, NULL), -1);
    CHECK_EQ(errno, EINVAL);
    struct termios t;
    errno = 0;
    CHECK_EQ(tcgetattr(afh[0], &t), -1);
    CHECK_EQ(errno, g_fNewer ? EINVAL : ENOSYS);

    /* A duplicate holds the socket too: the peer sees the end only when
       both are closed. */
    int fhDup = dup(afh[0]);
    CHECK(fhDup >= 0 && fhDup != afh[0]);
    CHECK_EQ(close(afh[0]), 0);
    CHECK(sendText(fhDup, "dup"));
    CHECK_STR(recvText(afh[1]), "dup");
    int fhTarget = dup2(fhDup, afh[0]);
    CHECK_EQ(fhTarget, afh[0]);
    CHECK_EQ(close(fhDup), 0);
    CHECK(sendText(afh[0], "dup2"));
    CHECK_STR(recvText(afh[1]), "dup2");
    int fhAbove = fcntl(afh[0], F_DUPFD, 40);
    CHECK(fhAbove >= 40);
    CHECK(sendText(fhAbove, "F_DUPFD"));
    CHECK_STR(recvText(afh[1]), "F_DUPFD");
    CHECK_EQ(close(fhAbove), 0);
    CHECK_EQ(close(afh[0]), 0);
    CHECK_STR(recvText(afh[1]), "");
    CHECK_EQ(close(afh[1]), 0);
    errno = 0;
    CHECK_EQ(close(afh[1]), -1);
    CHECK_EQ(errno, EBADF);
}

/* A TCP connection over the loopback address. */
static void testTcp(void)
{
    int sListen = g_stack.pfnSocket(TCP_AF_INET, TCP_SOCK_STREAM, 0);
    struct tcp_sockaddr_in addr;
    memset(&addr, 0, sizeof(addr));
    addr.sin_len = sizeof(addr);
    addr.sin_family = TCP_AF_INET;
    addr.sin_addr = htonl(TCP_INADDR_LOOPBACK);
    int cbAddr = sizeof(addr);
    if (!CHECK(sListen >= 0) || !CHECK_EQ(g_stack.pfnBind(sListen, &addr, sizeof(addr)), 0)
        || !CHECK_EQ(g_stack.pfnListen(sListen, 1), 0)
        || !CHECK_EQ(g_stack.pfnGetsockname(sListen, &addr, &cbAddr), 0))
        return;
    int sClient = g_stack.pfnSocket(TCP_AF_INET, TCP_SOCK_STREAM, 0);
    CHECK_EQ(g_stack.pfnConnect(sClient, &addr, sizeof(addr)), 0);
    int sServer = g_stack.pfnAccept(sListen, NULL, NULL);
    int fhListen = allocNew(sListen), fhClient = allocNew(sClient), fhServer = allocNew(sServer);
    if (!CHECK(fhListen >= 0 && fhClient >= 0 && fhServer >= 0))
        return;
    CHECK(sendText(fhClient, "over tcp"));
    CHECK_STR(recvText(fhServer), "over tcp");
    CHECK_EQ(close(fhClient), 0);
    CHECK_STR(recvText(fhServer), "");
    CHECK_EQ(close(fhServer), 0);
    CHECK_EQ(close(fhListen), 0);
}

/* select serves sockets of one stack only. */
static void testSelectKinds(int fhOtherStack)
{
    int afh[2], aiSockets[2], afdPipe[2];
    if (!CHECK_EQ(makePair(afh, aiSockets), 0) || !CHECK_EQ(pipe(afdPipe), 0))
        return;
    static const int s_aiCases[] = {0, 1, 2};
    for (unsigned i = 0; i < 3; i++) {
        int fhOther = s_aiCases[i] == 0 ? afdPipe[0] : s_aiCases[i] == 1 ? 1 : fhOtherStack;
        if (fhOther < 0)
            continue;
        fd_set rd;
        FD_ZERO(&rd);
        FD_SET(afh[0], &rd);
        FD_SET(fhOther, &rd);
        struct timeval tv = {0, 0};
        errno = 0;
        CHECK_EQ(select((afh[0] > fhOther ? afh[0] : fhOther) + 1, &rd, NULL, NULL, &tv), -1);
        CHECK_EQ(errno, EINVAL);
    }
    /* The stack's select refuses a descriptor that is no socket. */
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(afdPipe[0], &rd);
    struct timeval tv = {0, 0};
    errno = 0;
    CHECK_EQ((g_fNewer ? __libc_Tcpipbsdselect44 : __libc_Tcpipbsdselect43)(afdPipe[0] + 1, &rd, NULL, NULL, &tv), -1);
    CHECK_EQ(errno, ENOTSOCK);
    close(afdPipe[0]);
    close(afdPipe[1]);
    close(afh[0]);
    close(afh[1]);
}

static void runStack(const char *pszName, int *pfhKept)
{
    if (!CHECK_EQ(stack_load(pszName, &g_stack), NO_ERROR))
        return;
    g_fNewer = pszName[0] == 'T';
    testData();
    testTcp();
    testTwoProcesses("quit");
    testTwoProcesses("leave");
    testChildLeaves();
    testCountLost();
    testSelectKinds(*pfhKept);
    /* One socket of this stack kept for the other's select. */
    int afh[2], aiSockets[2];
    if (CHECK_EQ(makePair(afh, aiSockets), 0))
        *pfhKept = afh[0];
}

/* ---- Without the stacks ------------------------------------------------------------- */

static int absent(void)
{
    /* A descriptor for a number no stack gave: every operation needs the
       stack and fails with ENOSYS, its close too. */
    int fh = -1;
    struct __libc_SocketHandle *pSH = __libc_TcpipAllocFH44(7, &fh);
    if (!CHECK(pSH))
        return test_done();
    char ch;
    errno = 0;
    CHECK_EQ(read(fh, &ch, 1), -1);
    CHECK_EQ(errno, ENOSYS);
    errno = 0;
    CHECK_EQ(write(fh, "x", 1), -1);
    CHECK_EQ(errno, ENOSYS);
    errno = 0;
    CHECK_EQ(fcntl(fh, F_SETFL, O_NONBLOCK), -1);
    CHECK_EQ(errno, ENOSYS);
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(fh, &rd);
    struct timeval tv = {0, 0};
    errno = 0;
    CHECK_EQ(select(fh + 1, &rd, NULL, NULL, &tv), -1);
    CHECK_EQ(errno, ENOSYS);
    errno = 0;
    CHECK_EQ(close(fh), -1);
    CHECK_EQ(errno, ENOSYS);
    return test_done();
}

int main(int argc, char **argv)
{
    if (argc > 1 && !strcmp(argv[1], "child"))
        return child(self_arg() + 6);
    if (argc > 1 && !strcmp(argv[1], "absent"))
        return absent();

    /* The record of a descriptor that is no socket, and of none. */
    errno = 0;
    CHECK(__libc_TcpipFH(1) == NULL);
    CHECK_EQ(errno, ENOTSOCK);
    CHECK_EQ(__libc_TcpipGetSocketErrno(), ENOTSOCK);
    errno = 0;
    CHECK(__libc_TcpipFH(1234) == NULL);
    CHECK_EQ(errno, EBADF);
    __libc_TcpipSetErrno(EAGAIN);
    CHECK_EQ(errno, EAGAIN);
    CHECK_EQ(__libc_TcpipGetSocketErrno(), EAGAIN);
    errno = 0;
    __libc_TcpipUpdateErrno();
    CHECK_EQ(errno, EAGAIN);

    int fhKept = -1;
    runStack("TCPIP32", &fhKept);
    runStack("SO32DLL", &fhKept);
    return test_done();
}
