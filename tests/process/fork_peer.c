/*
 * fork() against the host's: the child sees the parent's globals, heap
 * blocks and the pointer chains between them, the locals of every frame up
 * to main, errno and the x87 control word; it can free, resize and allocate
 * heap blocks; pids, shared descriptors and pipes, unflushed stream output
 * and wait statuses behave as the host's do.  Addresses and pids differ
 * between the two builds and are never printed, only compared.
 */
#include "compare.h"
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __ZARVO__
#include <io.h>
#endif

static int g_iData = 17;
static char g_achBss[3 * 4096 + 100];

struct Node {
    struct Node *pNext;
    unsigned     cb;
    unsigned     uSum;
    unsigned char ab[1];
};

static struct Node *makeChain(unsigned cNodes)
{
    struct Node *pHead = NULL;
    for (unsigned i = 0; i < cNodes; i++) {
        unsigned cb = 1 + (i * 37) % 3000;          /* small and large blocks */
        struct Node *p = malloc(sizeof(*p) + cb);
        p->cb = cb;
        p->uSum = 0;
        for (unsigned j = 0; j < cb; j++)
            p->uSum += p->ab[j] = (unsigned char)(i + j);
        p->pNext = pHead;
        pHead = p;
    }
    return pHead;
}

/* "count sum-ok" of the chain as the process sees it. */
static void sayChain(const char *pszLabel, const struct Node *p)
{
    unsigned c = 0, cBad = 0;
    for (; p; p = p->pNext, c++) {
        unsigned u = 0;
        for (unsigned j = 0; j < p->cb; j++)
            u += p->ab[j];
        cBad += u != p->uSum;
    }
    out_str(pszLabel);
    out_str(" nodes ");
    out_uint(c);
    out_str(" bad ");
    out_uint(cBad);
    out_nl();
}

static unsigned short fpuCw(void)
{
    unsigned short cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    return cw;
}

static void setFpuCw(unsigned short cw)
{
    __asm__ __volatile__("fldcw %0" : : "m"(cw));
}

static int waitFor(int pid)
{
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    return st;
}

static void sayStatus(const char *pszLabel, int st)
{
    out_str(pszLabel);
    if (WIFEXITED(st)) {
        out_str(" exited ");
        out_int(WEXITSTATUS(st));
    } else if (WIFSIGNALED(st)) {
        out_str(" signal ");
        out_int(WTERMSIG(st));
    } else
        out_str(" other");
    out_nl();
}

/* The child reports through a pipe: the parent prints, so that the lines
   come out in one order. */
static void sendLine(int fd, const char *psz)
{
    write(fd, psz, strlen(psz));
}

static void state(void)
{
    int afd[2];
    pipe(afd);
    struct Node *pChain = makeChain(400);
    char *pszText = strdup("text on the heap");
    int aiLocal[64];
    for (int i = 0; i < 64; i++)
        aiLocal[i] = i * i;
    g_iData = 23;
    memset(g_achBss, 'b', sizeof(g_achBss));
    g_achBss[4096 * 2 + 7] = 'X';
    const unsigned short cwOld = fpuCw();
    setFpuCw(0x0a7f);                           /* round up, double precision */
    errno = ERANGE;
    volatile double dOne = 1.0;

    int pid = fork();
    if (pid == 0) {
        char sz[256];
        int iErrno = errno;
        unsigned uCw = fpuCw();
        volatile double dThird = dOne / 3.0;     /* rounded up: above the nearest */
        int fUp = dThird > 1.0 / 3.0;
        int fLocals = 1;
        for (int i = 0; i < 64; i++)
            fLocals &= aiLocal[i] == i * i;
        unsigned cBss = 0;
        for (unsigned i = 0; i < sizeof(g_achBss); i++)
            cBss += g_achBss[i] == 'b';
        snprintf(sz, sizeof(sz), "child errno %d cw %#x up %d locals %d data %d bss %u mark %c text %s\n",
                 iErrno == ERANGE, uCw, fUp, fLocals,
                 g_iData, cBss, g_achBss[4096 * 2 + 7], pszText);
        sendLine(afd[1], sz);
        /* The heap is the child's own now: free half, resize and add. */
        struct Node **pp = &pChain;
        unsigned i = 0;
        while (*pp) {
            if (i++ % 2) {
                struct Node *p = *pp;
                *pp = p->pNext;
                free(p);
            } else
                pp = &(*pp)->pNext;
        }
        pszText = realloc(pszText, 100000);
        strcat(pszText, " grown");
        char *pNew = malloc(50000);
        memset(pNew, 1, 50000);
        snprintf(sz, sizeof(sz), "child text %s\n", pszText);
        sendLine(afd[1], sz);
        unsigned c = 0, cBad = 0;
        for (struct Node *p = pChain; p; p = p->pNext, c++) {
            unsigned u = 0;
            for (unsigned j = 0; j < p->cb; j++)
                u += p->ab[j];
            cBad += u != p->uSum;
        }
        snprintf(sz, sizeof(sz), "child after frees nodes %u bad %u\n", c, cBad);
        sendLine(afd[1], sz);
        free(pNew);
        _exit(0);
    }
    setFpuCw(cwOld);
    close(afd[1]);
    char ach[1024];
    int cb = 0, cbRead;
    while ((cbRead = (int)read(afd[0], ach + cb, sizeof(ach) - 1 - cb)) > 0)
        cb += cbRead;
    ach[cb] = '\0';
    close(afd[0]);
    out_str(ach);
    sayStatus("state child", waitFor(pid));
    sayChain("parent chain", pChain);
    out_str("parent text ");
    out_str(pszText);
    out_nl();
}

/* Pids: the child's own is what fork() returned, its parent is the caller. */
static void pids(void)
{
    int afd[2];
    pipe(afd);
    int pidSelf = getpid();
    int pid = fork();
    if (pid == 0) {
        int ai[2] = {getpid(), getppid()};
        write(afd[1], ai, sizeof(ai));
        _exit(0);
    }
    close(afd[1]);
    int ai[2] = {0, 0};
    read(afd[0], ai, sizeof(ai));
    close(afd[0]);
    waitFor(pid);
    out_str("pids child-is-returned ");
    out_int(ai[0] == pid);
    out_str(" parent-is-caller ");
    out_int(ai[1] == pidSelf);
    out_str(" new ");
    out_int(pid != pidSelf && pid > 0);
    out_nl();
}

/* fork() deep in the stack: every frame's locals come back in the child. */
static int deep(int iLevel)
{
    volatile int aiFrame[8];
    for (int i = 0; i < 8; i++)
        aiFrame[i] = iLevel * 100 + i;
    int rc;
    if (iLevel == 0) {
        rc = fork();
        if (rc == 0)
            rc = -2;        /* the child: unwinds checking every frame */
    } else
        rc = deep(iLevel - 1);
    for (int i = 0; i < 8; i++)
        if (aiFrame[i] != iLevel * 100 + i)
            rc = rc == -2 ? -3 : rc;
    return rc;
}

static void deepStack(void)
{
    int rc = deep(40);
    if (rc < 0)
        _exit(rc == -2 ? 5 : 6);
    sayStatus("deep child", waitFor(rc));
}

/* Descriptors: a file's offset is shared, close-on-exec ones are kept.
   The file is in the tests' own directory: in /tmp, the name would be
   another suite's too (this system's pids start afresh in every system). */
static void descriptors(void)
{
    char szPath[64];
    snprintf(szPath, sizeof(szPath), "process_fork_peer.%d", getpid());
    int fd = open(szPath, O_RDWR | O_CREAT | O_TRUNC, 0600);
    int fdCloexec = open(szPath, O_RDONLY | O_CLOEXEC);
    write(fd, "parent;", 7);
    int pid = fork();
    if (pid == 0) {
        write(fd, "child;", 6);
        char ach[8] = {0};
        int f = pread(fdCloexec, ach, 7, 0) == 7 && !memcmp(ach, "parent;", 7);
        _exit(f ? 0 : 9);
    }
    sayStatus("descriptor child", waitFor(pid));
    write(fd, "after", 5);
    char ach[64] = {0};
    pread(fd, ach, sizeof(ach) - 1, 0);
    out_str("file ");
    out_str(ach);
    out_str(" offset ");
    out_int(lseek(fd, 0, SEEK_CUR));
    out_nl();
    close(fd);
    close(fdCloexec);
    unlink(szPath);
}

/* Output still in the stream's buffer is written by both processes. */
static void streams(void)
{
    fflush(stdout);
    printf("buffered before fork\n");
    int pid = fork();
    if (pid == 0) {
        printf("child's own line\n");
        exit(0);                            /* flushes both lines */
    }
    int st = waitFor(pid);
    printf("parent's own line\n");
    fflush(stdout);
    sayStatus("stream child", st);
}

/* Wait statuses of the ways a child ends. */
static void statuses(void)
{
    static const int s_aiCodes[] = {0, 1, 42, 255};
    for (unsigned i = 0; i < sizeof(s_aiCodes) / sizeof(s_aiCodes[0]); i++) {
        int pid = fork();
        if (pid == 0)
            _exit(s_aiCodes[i]);
        sayStatus("exit code", waitFor(pid));
    }
    int pid = fork();
    if (pid == 0) {
        signal(SIGTERM, SIG_DFL);
        raise(SIGTERM);
        _exit(99);
    }
    sayStatus("raised", waitFor(pid));
    /* A child that returns from main through exit(). */
    pid = fork();
    if (pid == 0)
        exit(7);
    sayStatus("exit()", waitFor(pid));
    /* Several children at once, collected in any order. */
    int apid[5], cFound = 0;
    for (int j = 0; j < 5; j++)
        if ((apid[j] = fork()) == 0)
            _exit(10 + j);
    for (int j = 0; j < 5; j++) {
        int st = 0;
        int pidEnded = wait(&st);
        for (int k = 0; k < 5; k++)
            cFound += pidEnded == apid[k] && WEXITSTATUS(st) == 10 + k;
    }
    out_str("five children matched ");
    out_int(cFound);
    out_nl();
    errno = 0;
    out_str("no more children ");
    out_int(wait(NULL));
    out_str(errno == ECHILD ? " ECHILD" : " other");
    out_nl();
}

int main(int argc, char **argv)
{
#ifdef __ZARVO__
    setmode(1, O_BINARY);                   /* lines end as the host's do */
#endif
    setvbuf(stdout, NULL, _IOFBF, 4096);
    state();
    pids();
    deepStack();
    descriptors();
    streams();
    statuses();
    return 0;
}
