/*
 * A one-byte ping-pong between two threads through select on a connected
 * socket pair: each round trip is two selects, two reads and two writes.
 * Built against this library (sockets of the newer TCP/IP stack, given
 * descriptors) and against the host's (socketpair).
 */
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <unistd.h>
#include "../bench.h"

enum { kcRounds = 20000, kcPasses = 3 };

static int g_afh[2];
static volatile int g_fFailed;

/* Waits until fh is readable, then takes its byte. */
static int take(int fh, char *pch)
{
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(fh, &rd);
    if (select(fh + 1, &rd, NULL, NULL, NULL) != 1 || !FD_ISSET(fh, &rd))
        return 0;
    return read(fh, pch, 1) == 1;
}

/* The other side: answers every byte with the next one. */
static void answer(void *pv)
{
    (void)pv;
    char ch;
    for (int i = 0; i < kcPasses * kcRounds; i++) {
        ch = 0;
        if (!take(g_afh[1], &ch) || write(g_afh[1], &(char){(char)(ch + 1)}, 1) != 1) {
            g_fFailed = 1;
            return;
        }
    }
}

#ifdef __ZARVO__
#include <HalvornLIBC/tcpip.h>
#include <sys/tcpstack.h>

static int makePair(void)
{
    HMODULE hmod;
    char szFail[16];
    PFN pfn;
    int ai[2];
    if (DosLoadModule(szFail, sizeof(szFail), "TCPIP32", &hmod)
        || DosQueryProcAddr(hmod, ORD_TCP_SOCKETPAIR, NULL, &pfn)
        || ((int (*)(int, int, int, int *))pfn)(TCP_AF_UNIX, TCP_SOCK_STREAM, 0, ai))
        return -1;
    return __libc_TcpipAllocFH44(ai[0], &g_afh[0]) && __libc_TcpipAllocFH44(ai[1], &g_afh[1]) ? 0 : -1;
}

static int startAnswering(void)
{
    return _beginthread(answer, NULL, 65536, NULL) < 0 ? -1 : 0;
}
#else
#include <pthread.h>
#include <sys/socket.h>

static int makePair(void)
{
    return socketpair(AF_UNIX, SOCK_STREAM, 0, g_afh);
}

static void *answerThread(void *pv)
{
    answer(pv);
    return NULL;
}

static int startAnswering(void)
{
    pthread_t thread;
    return pthread_create(&thread, NULL, answerThread, NULL) ? -1 : 0;
}
#endif

int main(void)
{
    if (makePair() || startAnswering())
        return 1;
    double dBest = 0;
    for (int iPass = 0; iPass < kcPasses; iPass++) {
        double d = bench_now_ns();
        for (int i = 0; i < kcRounds; i++) {
            char ch = (char)i, chBack = 0;
            if (write(g_afh[0], &ch, 1) != 1 || !take(g_afh[0], &chBack) || chBack != (char)(ch + 1))
                return 2;
        }
        d = bench_now_ns() - d;
        if (!iPass || d < dBest)
            dBest = d;
    }
    if (g_fFailed)
        return 3;
    bench_report("select_pingpong_20k", dBest);
    return 0;
}
