/* The TCP/IP stack modules: system-wide socket numbers, errors per thread, loopback sockets, both select formats, ioctl, pokes, and sockets shared by two processes (lists, soclose for every holder, closing at the end). */
#include <os2.h>
#include <string.h>
#include "harness.h"
#include "core/spawn_self.h"
#include "os2/poked.h"
#include "stack.h"

/* Puts two stack modules through the same checks: bad arguments, errors per thread, a socket pair,
   loopback connections and sockets used from child processes. main loads one module at a time into
   g_stack, and the tests call through its function pointers, with fCounted choosing the select
   format and the ioctl checks. For the last test the program starts itself again with a stack
   name, a task word and a socket number as the argument, and the child answers with its exit code. */
#define E(n)        (TCP_ERRNO_BASE + (n))
/* Children open both events by name before they look at their task, so the parent must create them
   before it starts the first child. */
#define SEM_HELD    "\\SEM32\\tcp\\held"
#define SEM_GO      "\\SEM32\\tcp\\go"

/* Refilled by main for each stack; a child process loads its own copy from the name in its
   argument. */
static struct Stack g_stack;

static void report(const char *pszWhat)
{
    test_write("    in ");
    test_write(g_stack.pszName);
    test_write(", ");
    test_write(pszWhat);
    test_write("\n");
}

/* Takes host and port in host order and swaps their bytes: 0x0a010203 is stored as 0x0302010a,
   port 80 (0x0050) as 0x5000. */
static struct tcp_sockaddr_in addr(unsigned long ulHost, unsigned short usPort)
{
    struct tcp_sockaddr_in a;
    memset(&a, 0, sizeof(a));
    a.sin_len = sizeof(a);
    a.sin_family = TCP_AF_INET;
    a.sin_port = (unsigned short)(usPort >> 8 | usPort << 8);
    a.sin_addr = (ulHost >> 24) | ((ulHost >> 8) & 0xff00) | ((ulHost << 8) & 0xff0000) | (ulHost << 24);
    return a;
}

/* Selects on the given sockets; bit i of *pfRead / *pfWrite: socket i of
   its list is still in the set afterwards. */
static int selectOn(const int *paiRead, int cRead, const int *paiWrite, int cWrite, struct tcp_timeval *pTimeout,
                    unsigned *pfRead, unsigned *pfWrite)
{
    /* Both formats are filled in and only the one the stack takes is passed. A set holds at most
       eight sockets, and their numbers must lie from 0 to below TCP_MAX_SOCKETS, or the writes
       below leave the arrays. */
    struct { unsigned short c, pad; int a[8]; } aCounted[2];
    unsigned char aabBits[2][TCP_MAX_SOCKETS / 8];
    const int *apai[2] = {paiRead, paiWrite};
    int ac[2] = {cRead, cWrite}, sMax = 0;
    void *apv[2];
    for (int iSet = 0; iSet < 2; iSet++) {
        aCounted[iSet].c = (unsigned short)ac[iSet];
        memset(aabBits[iSet], 0, sizeof(aabBits[iSet]));
        for (int i = 0; i < ac[iSet]; i++) {
            int s = apai[iSet][i];
            aCounted[iSet].a[i] = s;
            /* One bit per socket number: socket 19 is bit 3 of byte 2. */
            aabBits[iSet][s / 8] |= (unsigned char)(1 << (s % 8));
            sMax = s > sMax ? s : sMax;
        }
        /* An empty set is passed as a null pointer, not as a set with nothing in it. */
        apv[iSet] = !ac[iSet] ? 0 : g_stack.fCounted ? (void *)&aCounted[iSet] : (void *)aabBits[iSet];
    }
    /* The bitmap form needs the highest socket number plus one, 10 for sockets 5 and 9; the
       counted form gets a fixed 3, as its sets carry their own counts. */
    int c = g_stack.pfnSelect(g_stack.fCounted ? 3 : sMax + 1, apv[0], apv[1], 0, pTimeout);
    unsigned *apf[2] = {pfRead, pfWrite};
    for (int iSet = 0; iSet < 2; iSet++) {
        *apf[iSet] = 0;
        for (int i = 0; i < ac[iSet]; i++) {
            int s = apai[iSet][i], fIn = 0;
            /* The call rewrites the sets in place. In the counted form the socket is looked up by
               value, since its place in the list may have changed. */
            if (g_stack.fCounted)
                for (int j = 0; j < aCounted[iSet].c; j++)
                    fIn |= aCounted[iSet].a[j] == s;
            else
                fIn = (aabBits[iSet][s / 8] >> (s % 8)) & 1;
            *apf[iSet] |= (unsigned)fIn << i;
        }
    }
    return c;
}

static void errors(void)
{
    static const struct { const char *pszWhat; int iDomain, iType; int iErr; } s_aMake[] = {
        {"a local stream socket", TCP_AF_UNIX, TCP_SOCK_STREAM, E(47)},
        {"a raw socket", TCP_AF_INET, 3, E(44)},
        {"family 99", 99, TCP_SOCK_STREAM, E(47)},
    };
    /* The single | makes both checks run even when the first fails, and the case is still named
       only once. */
    for (unsigned i = 0; i < sizeof(s_aMake) / sizeof(s_aMake[0]); i++)
        if (!CHECK_EQ(g_stack.pfnSocket(s_aMake[i].iDomain, s_aMake[i].iType, 0), -1)
            | !CHECK_EQ(g_stack.pfnSockErrno(), s_aMake[i].iErr))
            report(s_aMake[i].pszWhat);
    char ab[4];
    static const int s_aiBad[] = {0, 12345, 32767, 40000, -1};
    for (unsigned i = 0; i < sizeof(s_aiBad) / sizeof(s_aiBad[0]); i++) {
        /* The error is read right after the receive, before another call can replace it. The list
           calls answer 0 for such a number, not -1. */
        if (!CHECK_EQ(g_stack.pfnRecv(s_aiBad[i], ab, sizeof(ab), 0), -1) | !CHECK_EQ(g_stack.pfnSockErrno(), E(38))
            | !CHECK_EQ(g_stack.pfnSoclose(s_aiBad[i]), -1) | !CHECK_EQ(g_stack.pfnAddToList(s_aiBad[i]), 0)
            | !CHECK_EQ(g_stack.pfnRemoveFromList(s_aiBad[i]), 0))
            report("a number no socket has");
    }
    g_stack.pfnSetErrno(E(35));
    CHECK_EQ(g_stack.pfnSockErrno(), E(35));
}

/* Hands back the error as the thread running it sees it: 0 expected, not the 60 its caller has
   just set. */
static APIRET otherThreadErrno(void *pv)
{
    (void)pv;
    return (APIRET)g_stack.pfnSockErrno();
}

static void perThread(void)
{
    /* Another thread has its own error. */
    g_stack.pfnSetErrno(E(60));
    CHECK_EQ(poked_call(otherThreadErrno, 0), 0);
    /* Read again afterwards: the other thread must not have changed this one's value either. */
    CHECK_EQ(g_stack.pfnSockErrno(), E(60));
}

/* The socket the two waiting functions below use; pairs sets it before it starts them. */
static int g_sPoked;

/* Waits on a blocking socket with nothing to read, so only the poke can end it. Returns the error,
   or 1 if the receive did not fail. */
static APIRET recvForever(void *pv)
{
    char ab[4];
    (void)pv;
    if (g_stack.pfnRecv(g_sPoked, ab, sizeof(ab), 0) != -1)
        return 1;
    return (APIRET)g_stack.pfnSockErrno();
}

/* The same for select: the null time-out makes it wait without limit. */
static APIRET selectForever(void *pv)
{
    unsigned fRead, fWrite;
    (void)pv;
    if (selectOn(&g_sPoked, 1, 0, 0, 0, &fRead, &fWrite) != -1)
        return 1;
    return (APIRET)g_stack.pfnSockErrno();
}

static void pairs(void)
{
    int as[2] = {-1, -1};
    char ab[16];
    int iArg;
    if (!CHECK_EQ(g_stack.pfnSocketpair(TCP_AF_UNIX, TCP_SOCK_STREAM, 0, as), 0))
        return;
    CHECK(as[0] > 0 && as[0] < TCP_MAX_SOCKETS && as[1] > 0 && as[1] < TCP_MAX_SOCKETS && as[0] != as[1]);
    CHECK_EQ(g_stack.pfnSend(as[0], "hello", 5, 0), 5);
    /* Peeking takes nothing out, so all 5 bytes are still counted and then received below. */
    CHECK_EQ(g_stack.pfnRecv(as[1], ab, 2, TCP_MSG_PEEK), 2);
    CHECK_EQ(stack_ioctl(&g_stack, as[1], TCP_FIONREAD, &iArg, 4), 0);
    CHECK_EQ(iArg, 5);
    CHECK_EQ(g_stack.pfnRecv(as[1], ab, sizeof(ab), 0), 5);
    CHECK_MEM(ab, "hello", 5);
    CHECK_EQ(g_stack.pfnRecv(as[1], ab, sizeof(ab), 0x100), -1);         /* a flag the stack does not know */
    CHECK_EQ(g_stack.pfnSockErrno(), E(22));

    /* Non-blocking: EAGAIN instead of a wait. */
    iArg = 1;
    /* The socket was emptied above, so the next receive would wait if this had no effect. */
    CHECK_EQ(stack_ioctl(&g_stack, as[1], TCP_FIONBIO, &iArg, 4), 0);
    CHECK_EQ(g_stack.pfnRecv(as[1], ab, sizeof(ab), 0), -1);
    CHECK_EQ(g_stack.pfnSockErrno(), E(35));
    iArg = 0;
    CHECK_EQ(stack_ioctl(&g_stack, as[1], TCP_FIONBIO, &iArg, 4), 0);
    CHECK_EQ(stack_ioctl(&g_stack, as[1], 0x12345678, &iArg, 4), -1);
    CHECK_EQ(g_stack.pfnSockErrno(), E(22));
    /* A length of 2 is too short for the 4-byte argument. The counted stack is tested through its
       other ioctl entry instead, with lengths 4 and 1. */
    if (!g_stack.fCounted) {
        CHECK_EQ(stack_ioctl(&g_stack, as[1], TCP_FIONBIO, &iArg, 2), -1);   /* the older stack checks the size */
        CHECK_EQ(g_stack.pfnSockErrno(), E(22));
    } else {
        CHECK_EQ(g_stack.pfnOs2Ioctl(as[1], (int)TCP_FIONREAD, &iArg, 4), 0);
        CHECK_EQ(g_stack.pfnOs2Ioctl(as[1], (int)TCP_FIONREAD, &iArg, 1), -1);
    }

    /* Select: nothing ready, then exactly what is. */
    struct tcp_timeval tvZero = {0, 0}, tvShort = {0, 30000};
    unsigned fRead = 77, fWrite = 77;
    CHECK_EQ(selectOn(as, 2, 0, 0, &tvZero, &fRead, &fWrite), 0);
    CHECK_EQ(fRead, 0);
    CHECK_EQ(selectOn(as, 2, 0, 0, &tvShort, &fRead, &fWrite), 0);
    CHECK_EQ(g_stack.pfnSend(as[1], "x", 1, 0), 1);
    /* The result counts set members, not sockets: as[0] is both readable and writable, which makes
       2. */
    CHECK_EQ(selectOn(as, 2, as, 1, &tvZero, &fRead, &fWrite), 2);
    CHECK_EQ(fRead, 1);         /* as[0] readable, as[1] not */
    CHECK_EQ(fWrite, 1);
    /* A number inside the bitmap that no socket has: select itself must refuse it with 38. */
    int aiBad[1] = {32000};
    CHECK_EQ(selectOn(aiBad, 1, 0, 0, &tvZero, &fRead, &fWrite), -1);
    CHECK_EQ(g_stack.pfnSockErrno(), E(38));
    /* A million microseconds is a whole second, one more than the field may hold. */
    struct tcp_timeval tvBad = {0, 1000000};
    CHECK_EQ(selectOn(as, 1, 0, 0, &tvBad, &fRead, &fWrite), -1);
    CHECK_EQ(g_stack.pfnSockErrno(), E(22));
    /* Takes out the byte sent for the select test; with it left there, the two waits below would
       return at once. */
    CHECK_EQ(g_stack.pfnRecv(as[0], ab, sizeof(ab), 0), 1);

    /* Pokes end the waits with EINTR. */
    g_sPoked = as[0];
    CHECK_EQ(poked_call(recvForever, 0), E(4));
    CHECK_EQ(poked_call(selectForever, 0), E(4));

    /* Closed: the peer sees the end, the numbers are free. */
    CHECK_EQ(g_stack.pfnSoclose(as[1]), 0);
    CHECK_EQ(g_stack.pfnRecv(as[0], ab, sizeof(ab), 0), 0);
    CHECK_EQ(g_stack.pfnSend(as[1], "x", 1, 0), -1);
    CHECK_EQ(g_stack.pfnSockErrno(), E(38));
    CHECK_EQ(g_stack.pfnSoclose(as[0]), 0);
}

static void loopback(void)
{
    int sListen = g_stack.pfnSocket(TCP_AF_INET, TCP_SOCK_STREAM, 0), sClient, sServer;
    if (!CHECK(sListen > 0))
        return;
    /* Only the loopback address may be bound. The refused attempts must leave sListen usable, as
       it is bound properly below. */
    static const struct { const char *pszWhat; unsigned long ulHost; int iErr; } s_aBind[] = {
        {"any address", 0, E(49)},
        {"another host", 0x0a000001, E(49)},
    };
    for (unsigned i = 0; i < sizeof(s_aBind) / sizeof(s_aBind[0]); i++) {
        struct tcp_sockaddr_in a = addr(s_aBind[i].ulHost, 0);
        if (!CHECK_EQ(g_stack.pfnBind(sListen, &a, sizeof(a)), -1) | !CHECK_EQ(g_stack.pfnSockErrno(), s_aBind[i].iErr))
            report(s_aBind[i].pszWhat);
    }
    /* Port 0 lets the stack choose a free port; getsockname puts it into aGot, which is the
       address connected to from here on. */
    struct tcp_sockaddr_in a = addr(TCP_INADDR_LOOPBACK, 0), aGot;
    int cb = sizeof(aGot);
    CHECK_EQ(g_stack.pfnBind(sListen, &a, sizeof(a)), 0);
    CHECK_EQ(g_stack.pfnListen(sListen, 4), 0);
    CHECK_EQ(g_stack.pfnGetsockname(sListen, &aGot, &cb), 0);
    CHECK_EQ(cb, 16);
    CHECK_EQ(aGot.sin_len, 16);
    CHECK_EQ(aGot.sin_family, TCP_AF_INET);
    CHECK_EQ(aGot.sin_addr, a.sin_addr);
    CHECK(aGot.sin_port != 0);

    sClient = g_stack.pfnSocket(TCP_AF_INET, TCP_SOCK_STREAM, 0);
    struct tcp_sockaddr_in aFar = addr(0x0a010203, 80);
    /* A host beyond the loopback is unreachable, and the same socket must still be able to connect
       afterwards. */
    CHECK_EQ(g_stack.pfnConnect(sClient, &aFar, sizeof(aFar)), -1);
    CHECK_EQ(g_stack.pfnSockErrno(), E(51));
    /* One thread plays both sides: the connect succeeds before the accept because the connection
       waits in the listen queue. */
    CHECK_EQ(g_stack.pfnConnect(sClient, &aGot, sizeof(aGot)), 0);
    /* The listening socket is readable while a connection waits. */
    unsigned fRead, fWrite;
    struct tcp_timeval tv = {5, 0};
    CHECK_EQ(selectOn(&sListen, 1, 0, 0, &tv, &fRead, &fWrite), 1);
    struct tcp_sockaddr_in aPeer;
    cb = sizeof(aPeer);
    sServer = g_stack.pfnAccept(sListen, &aPeer, &cb);
    CHECK(sServer > 0);
    CHECK_EQ(aPeer.sin_addr, a.sin_addr);
    char ab[8];
    CHECK_EQ(g_stack.pfnSend(sClient, "ping", 4, 0), 4);
    /* A stream may deliver the 4 bytes in pieces, so the receive is told to wait for all of them. */
    CHECK_EQ(g_stack.pfnRecv(sServer, ab, 4, TCP_MSG_WAITALL), 4);
    CHECK_MEM(ab, "ping", 4);
    CHECK_EQ(g_stack.pfnSoclose(sClient), 0);
    CHECK_EQ(g_stack.pfnRecv(sServer, ab, sizeof(ab), 0), 0);
    CHECK_EQ(g_stack.pfnSoclose(sServer), 0);
    /* Nobody listens there any more. */
    CHECK_EQ(g_stack.pfnSoclose(sListen), 0);
    sClient = g_stack.pfnSocket(TCP_AF_INET, TCP_SOCK_STREAM, 0);
    /* aGot still holds the port of the closed listener, so the connection is refused. */
    CHECK_EQ(g_stack.pfnConnect(sClient, &aGot, sizeof(aGot)), -1);
    CHECK_EQ(g_stack.pfnSockErrno(), E(61));
    CHECK_EQ(g_stack.pfnSoclose(sClient), 0);
}

/* The children: the stack's name and a socket number in the argument. */
static int argNumber(const char *psz)
{
    /* Skips two words and reads the decimal digits after them: "SO32DLL hold 17" gives 17, and a
       missing number gives 0. */
    int n = 0;
    while (*psz && *psz != ' ')
        psz++;
    while (*psz == ' ')
        psz++;
    while (*psz && *psz != ' ')
        psz++;
    while (*psz == ' ')
        psz++;
    while (*psz >= '0' && *psz <= '9')
        n = n * 10 + (*psz++ - '0');
    return n;
}

/* Exit codes: 0 is success, 1 and 2 a failed task, 99 an unknown task, 100 a stack that did not
   load and 101 a missing event. */
static ULONG child(const char *pszArg)
{
    const char *pszStack = pszArg;
    while (*pszArg && *pszArg != ' ')
        pszArg++;
    char szStack[16];
    /* A name of 15 characters or more becomes the empty string rather than a cut-off one. */
    unsigned cch = (unsigned)(pszArg - pszStack) < sizeof(szStack) - 1 ? (unsigned)(pszArg - pszStack) : 0;
    memcpy(szStack, pszStack, cch);
    szStack[cch] = '\0';
    while (*pszArg == ' ')
        pszArg++;
    if (stack_load(szStack, &g_stack))
        return 100;
    /* Parses the whole argument again: pszArg has moved on to the task word, and argNumber would
       skip too far from there. */
    int s = argNumber(self_arg());
    HEV hevHeld = 0, hevGo = 0;
    if (DosOpenEventSem(SEM_HELD, &hevHeld) || DosOpenEventSem(SEM_GO, &hevGo))
        return 101;
    if (!strncmp(pszArg, "hold", 4)) {
        /* On this process's list too; it stays there when the process ends. */
        if (g_stack.pfnAddToList(s) != 1)
            return 1;
        /* Posted only once the socket is on this list, so that the parent can drop its own entry
           without closing the socket. */
        DosPostEventSem(hevHeld);
        DosWaitEventSem(hevGo, 10000);
        /* By now this process alone holds the socket, so a successful send shows that it outlived
           the parent's entry. */
        return g_stack.pfnSend(s, "c", 1, 0) == 1 ? 0 : 2;
    }
    if (!strncmp(pszArg, "leave", 5)) {
        /* One entry is added, so the first removal finds it and the second must not. */
        if (g_stack.pfnAddToList(s) != 1 || g_stack.pfnRemoveFromList(s) != 1 || g_stack.pfnRemoveFromList(s) != 0)
            return 1;
        return 0;
    }
    if (!strncmp(pszArg, "close", 5))
        return g_stack.pfnSoclose(s) == 0 ? 0 : 1;
    if (!strncmp(pszArg, "make", 4)) {
        int sNew = g_stack.pfnSocket(TCP_AF_INET, TCP_SOCK_STREAM, 0);
        return sNew > 0 && sNew != s ? 0 : 1;
    }
    return 99;
}

/* Builds the argument as stack name, task and number. Returns the exit code, 0 for a child still
   running (waitChild gets its code later) or 0xffff if the start failed. */
static ULONG runChild(const char *pszWhat, int s, int fAsync, PID *ppid)
{
    char szArg[64], *pch = szArg;
    const char *psz;
    for (psz = g_stack.pszName; *psz; psz++)
        *pch++ = *psz;
    *pch++ = ' ';
    for (psz = pszWhat; *psz; psz++)
        *pch++ = *psz;
    *pch++ = ' ';
    char szNum[12];
    int i = 0;
    /* Digits come out last first, 407 as 7, 0, 4, and are copied backwards below. The do loop
       still writes a digit for 0; s must not be negative. */
    do
        szNum[i++] = (char)('0' + s % 10);
    while (s /= 10);
    while (i)
        *pch++ = szNum[--i];
    *pch = '\0';
    RESULTCODES res = {0, 0};
    if (!CHECK_EQ(spawn_self(szArg, 0, fAsync, &res, ppid), NO_ERROR))
        return 0xffff;
    return fAsync ? 0 : res.codeResult;
}

static ULONG waitChild(PID pid)
{
    RESULTCODES res = {0, 0};
    PID pidEnded;
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnded, pid), NO_ERROR);
    return res.codeResult;
}

static void processes(void)
{
    HEV hevHeld, hevGo;
    ULONG cPosts;
    char ab[4];
    int as[2];
    CHECK_EQ(DosCreateEventSem(SEM_HELD, &hevHeld, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateEventSem(SEM_GO, &hevGo, 0, FALSE), NO_ERROR);

    /* The numbers are the system's: another process gets another one. */
    if (!CHECK_EQ(g_stack.pfnSocketpair(TCP_AF_UNIX, TCP_SOCK_STREAM, 0, as), 0))
        return;
    CHECK_EQ(runChild("make", as[0], 0, 0), 0);

    /* A child holds as[0] after this process let go of it; its end closes
       the socket (it was on its list). */
    PID pid;
    runChild("hold", as[0], 1, &pid);
    CHECK_EQ(DosWaitEventSem(hevHeld, 10000), NO_ERROR);
    /* The first removal finds the entry this process got by creating the pair; the second shows
       that the child's entry is not visible here. */
    CHECK_EQ(g_stack.pfnRemoveFromList(as[0]), 1);
    CHECK_EQ(g_stack.pfnRemoveFromList(as[0]), 0);
    DosPostEventSem(hevGo);
    CHECK_EQ(waitChild(pid), 0);
    /* The child has ended by now, so its byte comes first and then 0, the end of the stream. */
    CHECK_EQ(g_stack.pfnRecv(as[1], ab, sizeof(ab), 0), 1);
    CHECK_EQ(ab[0], 'c');
    CHECK_EQ(g_stack.pfnRecv(as[1], ab, sizeof(ab), 0), 0);
    CHECK_EQ(g_stack.pfnSend(as[0], "x", 1, 0), -1);
    CHECK_EQ(g_stack.pfnSockErrno(), E(38));
    CHECK_EQ(g_stack.pfnSoclose(as[1]), 0);

    /* A child that takes its socket off its list again leaves it open. */
    DosResetEventSem(hevHeld, &cPosts);
    DosResetEventSem(hevGo, &cPosts);
    CHECK_EQ(g_stack.pfnSocketpair(TCP_AF_UNIX, TCP_SOCK_STREAM, 0, as), 0);
    CHECK_EQ(runChild("leave", as[0], 0, 0), 0);
    /* The child is gone, but with nothing left on its list its end closed nothing. */
    CHECK_EQ(g_stack.pfnSend(as[0], "y", 1, 0), 1);
    CHECK_EQ(g_stack.pfnRecv(as[1], ab, sizeof(ab), 0), 1);

    /* soclose in another process closes it here too. */
    CHECK_EQ(runChild("close", as[0], 0, 0), 0);
    /* The "y" was read above, so 0 here means that the peer is closed. */
    CHECK_EQ(g_stack.pfnRecv(as[1], ab, sizeof(ab), 0), 0);
    CHECK_EQ(g_stack.pfnRecv(as[0], ab, sizeof(ab), 0), -1);
    CHECK_EQ(g_stack.pfnSockErrno(), E(38));
    CHECK_EQ(g_stack.pfnSoclose(as[1]), 0);
    DosCloseEventSem(hevHeld);
    DosCloseEventSem(hevGo);
}

int main(void)
{
    const char *pszArg = self_arg();
    /* Child arguments begin with a stack name and a space; they must be caught before the tests,
       or each child would run them all and start children itself. */
    if (!strncmp(pszArg, "TCPIP32 ", 8) || !strncmp(pszArg, "SO32DLL ", 8))
        return (int)child(pszArg);
    if (self_arg_is("absent")) {
        /* The knob takes both stacks away. */
        CHECK(stack_load("TCPIP32", &g_stack) != NO_ERROR);
        CHECK(stack_load("SO32DLL", &g_stack) != NO_ERROR);
        return test_done();
    }
    static const char *s_apszStacks[] = {"TCPIP32", "SO32DLL"};
    for (unsigned i = 0; i < 2; i++) {
        /* A stack that does not load counts as a failure, and the other one is still tested. */
        if (!CHECK_EQ(stack_load(s_apszStacks[i], &g_stack), NO_ERROR))
            continue;
        errors();
        perThread();
        pairs();
        loopback();
        processes();
    }
    return test_done();
}
