/*
 * fork() in this system: what reaches the child and what does not, the
 * fork callbacks of the library's areas run in a real child, and the
 * engine's rules seen through a fork record of the test's own (the
 * handle's operations, completion order, failures at each stage).
 *
 * A child reports through its exit code: bit n set means its check n
 * failed.
 */
#include "harness.h"
#include "fork_child.h"
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/dosex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <umalloc.h>
#include <unistd.h>
#include <process.h>
#include <vaq/umalloc.h>

/* The library's thread-local slots and its process-table check. */
int __libc_TLSAlloc(void);
int __libc_TLSFree(int iIndex);
void *__libc_TLSGet(int iIndex);
int __libc_TLSSet(int iIndex, void *pvValue);
int __libc_SpmCheck(int fBreakpoint, int fVerbose);

static void noChildLeft(void)
{
    errno = 0;
    CHECK_EQ(waitpid(-1, NULL, WNOHANG), -1);
    CHECK_EQ(errno, ECHILD);
}

static ULONG memFlags(void *pv)
{
    ULONG cb = 4096, fl = 0;
    if (DosQueryMem(pv, &cb, &fl) != NO_ERROR)
        return 0xffffffff;
    return fl & (PAG_READ | PAG_WRITE | PAG_EXECUTE | PAG_COMMIT | PAG_FREE);
}

#define FORKS_CHILD_CODE 7     /* the exit code of the children of "forks N" */

/* ---- What the child gets, and what it does not ------------------------- */

static void checkCopied(void)
{
    /* An object the library does not track: not in the child (a copy of
       the address space would have it). */
    PVOID pvUntracked = NULL;
    CHECK_EQ(DosAllocMem(&pvUntracked, 65536, PAG_COMMIT | PAG_READ | PAG_WRITE), 0);
    memset(pvUntracked, 0x5a, 65536);
    /* A tracked one: pages committed read/write, reserved, read-only. */
    PVOID pvTracked = NULL;
    CHECK_EQ(DosAllocMemEx(&pvTracked, 4 * 4096, PAG_READ | PAG_WRITE | DOSEX_FLAG_TRACK), 0);
    char *pch = pvTracked;
    CHECK_EQ(DosSetMem(pch, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), 0);
    CHECK_EQ(DosSetMem(pch + 2 * 4096, 2 * 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), 0);
    memcpy(pch, "page zero", 10);
    memcpy(pch + 2 * 4096, "read-only page", 15);
    memcpy(pch + 3 * 4096, "page three", 11);
    CHECK_EQ(DosSetMem(pch + 2 * 4096, 4096, PAG_READ), 0);
    /* A heap page made read-only: its data must arrive all the same. */
    char *pchHeap = malloc(4 * 4096);
    char *pchPage = (char *)(((unsigned long)pchHeap + 4095) & ~4095ul);
    memcpy(pchPage, "protected heap page", 20);
    CHECK_EQ(mprotect(pchPage, 4096, PROT_READ), 0);

    int pid = fork();
    if (pid == 0) {
        unsigned fBad = 0;
        CHILD_CHECK(0, memFlags(pvUntracked) == 0xffffffff || (memFlags(pvUntracked) & PAG_FREE));
        CHILD_CHECK(1, memFlags(pch) == (PAG_COMMIT | PAG_READ | PAG_WRITE) && !strcmp(pch, "page zero"));
        CHILD_CHECK(2, !(memFlags(pch + 4096) & PAG_COMMIT));
        CHILD_CHECK(3, memFlags(pch + 2 * 4096) == (PAG_COMMIT | PAG_READ)
                           && !strcmp(pch + 2 * 4096, "read-only page"));
        CHILD_CHECK(4, !strcmp(pch + 3 * 4096, "page three"));
        CHILD_CHECK(5, !strcmp(pchPage, "protected heap page") && !(memFlags(pchPage) & PAG_WRITE));
        _exit((int)fBad);
    }
    CHECK_EQ(childCode(pid), 0);
    CHECK_EQ(mprotect(pchPage, 4096, PROT_READ | PROT_WRITE), 0);
    free(pchHeap);
    DosFreeMemEx(pvTracked);
    DosFreeMem(pvUntracked);
}

/* The host's view: every copied range is mapped in the child at the
   parent's address with the parent's protection. */
static int g_iExeData = 1;

static void mapsProt(const void *pv, char achProt[5])
{
    unsigned long u = (unsigned long)pv, uStart, uEnd;
    char szLine[512], szProt[8];
    strcpy(achProt, "none");
    FILE *pf = fopen("/proc/self/maps", "r");
    if (!pf)
        return;
    while (fgets(szLine, sizeof(szLine), pf))
        if (sscanf(szLine, "%lx-%lx %4s", &uStart, &uEnd, szProt) == 3 && u >= uStart && u < uEnd) {
            memcpy(achProt, szProt, 4);
            break;
        }
    fclose(pf);
}

static void checkMaps(void)
{
    PVOID pv = NULL;
    CHECK_EQ(DosAllocMemEx(&pv, 2 * 4096, PAG_COMMIT | PAG_READ | PAG_WRITE | DOSEX_FLAG_TRACK), 0);
    CHECK_EQ(DosSetMem((char *)pv + 4096, 4096, PAG_READ), 0);
    char *pchHeap = malloc(100);
    int iLocal = 0;
    const void *apv[] = {&g_iExeData, &environ, pv, (char *)pv + 4096, pchHeap, &iLocal};
    enum { kc = sizeof(apv) / sizeof(apv[0]) };
    static char s_aachParent[kc][5];
    for (unsigned i = 0; i < kc; i++)
        mapsProt(apv[i], s_aachParent[i]);
    CHECK(!memcmp(s_aachParent[0], "rw", 2) && !memcmp(s_aachParent[3], "r-", 2));
    int pid = fork();
    if (pid == 0) {
        unsigned fBad = 0;
        for (unsigned i = 0; i < kc; i++) {
            char achProt[5];
            mapsProt(apv[i], achProt);
            CHILD_CHECK(i, !memcmp(achProt, s_aachParent[i], 4));
        }
        _exit((int)fBad);
    }
    CHECK_EQ(childCode(pid), 0);
    free(pchHeap);
    DosFreeMemEx(pv);
}

/* The tracked resources come back at the parent's addresses and handles,
   in the parent's states. */
static void checkResources(void)
{
    PVOID pvShared = NULL, pvGettable = NULL;
    CHECK_EQ(DosAllocSharedMemEx(&pvShared, "\\SHAREMEM\\FORKRULES", 8192,
                                  PAG_COMMIT | PAG_READ | PAG_WRITE | DOSEX_FLAG_TRACK),
             0);
    CHECK_EQ(DosAllocSharedMemEx(&pvGettable, NULL, 4096,
                                  PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GETTABLE | DOSEX_FLAG_TRACK),
             0);
    strcpy(pvShared, "named");
    strcpy(pvGettable, "gettable");
    HMTX hmtx = 0;
    HEV hev = 0;
    CHECK_EQ(DosCreateMutexSemEx(NULL, &hmtx, 0, FALSE), 0);
    CHECK_EQ(DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT), 0);
    CHECK_EQ(DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT), 0);
    CHECK_EQ(DosCreateEventSemEx(NULL, &hev, 0, FALSE), 0);
    for (int i = 0; i < 3; i++)
        DosPostEventSem(hev);
    HMODULE hmod = 0;
    char szFail[64];
    CHECK_EQ(DosLoadModuleEx(szFail, sizeof(szFail), "DLMOD", &hmod), 0);
    PFN pfnTwice = NULL;
    CHECK_EQ(DosQueryProcAddr(hmod, 0, "DlTwice", &pfnTwice), 0);

    int pid = fork();
    if (pid == 0) {
        unsigned fBad = 0;
        CHILD_CHECK(0, !strcmp(pvShared, "named") && !strcmp(pvGettable, "gettable"));
        strcpy(pvShared, "child wrote");
        PID pidOwner = 0;
        TID tidOwner = 0;
        ULONG cRequests = 0;
        CHILD_CHECK(1, DosQueryMutexSem(hmtx, &pidOwner, &tidOwner, &cRequests) == NO_ERROR
                           && (int)pidOwner == getpid() && cRequests == 2);
        CHILD_CHECK(2, DosReleaseMutexSem(hmtx) == NO_ERROR && DosReleaseMutexSem(hmtx) == NO_ERROR
                           && DosReleaseMutexSem(hmtx) != NO_ERROR);
        ULONG cPosts = 0;
        CHILD_CHECK(3, DosQueryEventSem(hev, &cPosts) == NO_ERROR && cPosts == 3);
        PFN pfn = NULL;
        CHILD_CHECK(4, DosQueryProcAddr(hmod, 0, "DlTwice", &pfn) == NO_ERROR && pfn == pfnTwice
                           && ((int (*)(int))pfn)(21) == 42);
        _exit((int)fBad);
    }
    CHECK_EQ(childCode(pid), 0);
    CHECK_STR((char *)pvShared, "child wrote");     /* the same object */
    DosReleaseMutexSem(hmtx);
    DosReleaseMutexSem(hmtx);
    DosCloseMutexSemEx(hmtx);
    DosCloseEventSemEx(hev);
    DosFreeModuleEx(hmod);
    DosFreeMemEx(pvGettable);
    DosFreeMemEx(pvShared);
}

/* ---- The heaps ---------------------------------------------------------- */

static volatile int g_fStop;

static void churn(void *pvArg)
{
    void *apv[64] = {0};
    unsigned u = 1;
    while (!g_fStop) {
        u = u * 1103515245 + 12345;
        unsigned i = (u >> 16) % 64;
        free(apv[i]);
        apv[i] = malloc(1 + (u >> 8) % 5000);
    }
    for (unsigned i = 0; i < 64; i++)
        free(apv[i]);
}

static void checkHeaps(void)
{
    Heap_t ahHeaps[4];
    void *apv[4];
    ahHeaps[0] = _um_regular_heap;
    apv[0] = malloc(1000);
    apv[1] = _tmalloc(1000);
    apv[2] = _lmalloc(1000);
    apv[3] = _hmalloc(1000);
    ahHeaps[1] = _um_tiled_heap;
    ahHeaps[2] = _um_low_heap;
    ahHeaps[3] = _um_high_heap;
    for (int i = 0; i < 4; i++)
        memset(apv[i], 'a' + i, 1000);
    int pid = fork();
    if (pid == 0) {
        unsigned fBad = 0;
        for (int i = 0; i < 4; i++) {
            CHILD_CHECK(i, ahHeaps[i] && _uheapchk(ahHeaps[i]) == _HEAPOK);
            void *pv = realloc(apv[i], 20000);
            CHILD_CHECK(4, pv && ((char *)pv)[999] == 'a' + i);
            free(pv);
            void *pvNew = _umalloc(ahHeaps[i], 3000);
            CHILD_CHECK(5, pvNew != NULL);
            free(pvNew);
            CHILD_CHECK(6, _uheapchk(ahHeaps[i]) == _HEAPOK);
        }
        _exit((int)fBad);
    }
    CHECK_EQ(childCode(pid), 0);
    for (int i = 0; i < 4; i++)
        free(apv[i]);

    /* Another thread allocates all the while: no child gets a heap
       caught half-changed. */
    g_fStop = 0;
    int tid = _beginthread(churn, NULL, 65536, NULL);
    CHECK(tid > 0);
    for (int i = 0; i < 12; i++) {
        pid = fork();
        if (pid == 0)
            _exit(_heapchk() == _HEAPOK && _uheapchk(_um_high_heap) == _HEAPOK ? 0 : 1);
        CHECK_EQ(childCode(pid), 0);
    }
    g_fStop = 1;
    TID tidWait = (TID)tid;
    DosWaitThread(&tidWait, DCWW_WAIT);
}

/* ---- Threads, thread-local values, signals ------------------------------ */

static HEV g_hevNever;
static volatile int g_fThreadRan;

static void sleeper(void *pvArg)
{
    DosWaitEventSem(g_hevNever, SEM_INDEFINITE_WAIT);
}

static void marker(void *pvArg)
{
    g_fThreadRan = 1;
}

static volatile int g_cUsr2;

static void onUsr2(int iSig)
{
    g_cUsr2++;
}

static void checkThreadsAndSignals(void)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = onUsr2;
    sigaction(SIGUSR2, &sa, NULL);
    signal(SIGHUP, SIG_IGN);
    sigset_t setBlock, setOld;
    sigemptyset(&setBlock);
    sigaddset(&setBlock, SIGUSR1);
    sigprocmask(SIG_BLOCK, &setBlock, &setOld);
    CHECK_EQ(DosCreateEventSem(NULL, &g_hevNever, 0, FALSE), 0);
    int tidSleeper = _beginthread(sleeper, NULL, 65536, NULL);
    CHECK(tidSleeper > 0);
    raise(SIGUSR1);                         /* pending in the parent only */
    int iSlot = __libc_TLSAlloc();
    CHECK(iSlot >= 0);
    __libc_TLSSet(iSlot, (void *)0x5eed);

    int pid = fork();
    if (pid == 0) {
        unsigned fBad = 0;
        TID tid = (TID)tidSleeper;
        CHILD_CHECK(0, DosWaitThread(&tid, DCWW_NOWAIT) != NO_ERROR && DosWaitThread(&tid, DCWW_NOWAIT)
                                                                           != ERROR_THREAD_NOT_TERMINATED);
        int tidNew = _beginthread(marker, NULL, 65536, NULL);
        TID tidWait = (TID)tidNew;
        CHILD_CHECK(1, tidNew > 0 && test_join(tidWait) == NO_ERROR && g_fThreadRan);
        CHILD_CHECK(2, __libc_TLSGet(iSlot) == (void *)0x5eed);
        sigset_t set;
        sigemptyset(&set);
        sigpending(&set);
        CHILD_CHECK(3, !sigismember(&set, SIGUSR1));
        sigprocmask(SIG_BLOCK, NULL, &set);
        CHILD_CHECK(4, sigismember(&set, SIGUSR1));
        struct sigaction saNow;
        sigaction(SIGHUP, NULL, &saNow);
        CHILD_CHECK(5, saNow.sa_handler == SIG_IGN);
        raise(SIGUSR2);
        CHILD_CHECK(6, g_cUsr2 == 1);
        _exit((int)fBad);
    }
    CHECK_EQ(childCode(pid), 0);
    sigset_t set;
    sigpending(&set);
    CHECK(sigismember(&set, SIGUSR1));
    signal(SIGUSR1, SIG_IGN);
    sigprocmask(SIG_SETMASK, &setOld, NULL);
    signal(SIGUSR1, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    __libc_TLSFree(iSlot);
    DosPostEventSem(g_hevNever);
    TID tid = (TID)tidSleeper;
    DosWaitThread(&tid, DCWW_WAIT);
    DosCloseEventSem(g_hevNever);
}

/* A directory stream open across fork(): the child reads on from where the
   parent was (as the host's does) and can rewind; the parent's reading goes
   on where it was, whatever the child did. */
static int countFiles(DIR *pDir, int cMax)
{
    int c = 0;
    struct dirent *pEnt;
    while (c < cMax && (pEnt = readdir(pDir)) != NULL)
        c += pEnt->d_name[0] == 'f';
    return c;
}

static void checkDirectory(void)
{
    char szDir[64], szFile[96];
    snprintf(szDir, sizeof(szDir), "fork_rules_dir.%d", getpid());
    CHECK_EQ(mkdir(szDir, 0700), 0);
    for (int i = 0; i < 40; i++) {
        snprintf(szFile, sizeof(szFile), "%s/f%02d", szDir, i);
        close(open(szFile, O_CREAT | O_WRONLY, 0600));
    }
    DIR *pDir = opendir(szDir);
    CHECK(pDir != NULL);
    if (!pDir)
        return;
    int cBefore = countFiles(pDir, 10);
    CHECK_EQ(cBefore, 10);
    int pid = fork();
    if (pid == 0) {
        int cRest = countFiles(pDir, 1000);
        rewinddir(pDir);
        int cAll = countFiles(pDir, 1000);
        _exit(cRest == 30 && cAll == 40 ? 0 : 1);
    }
    CHECK_EQ(childCode(pid), 0);
    CHECK_EQ(cBefore + countFiles(pDir, 1000), 40);
    closedir(pDir);
    for (int i = 0; i < 40; i++) {
        snprintf(szFile, sizeof(szFile), "%s/f%02d", szDir, i);
        unlink(szFile);
    }
    rmdir(szDir);
}

/* fork() from a thread other than thread 1: the child's only thread runs
   on that thread's stack, with its locals, and can fork again. */
static volatile int g_iOtherCode = -1;

static void forker(void *pvArg)
{
    volatile int aiLocal[16];
    for (int i = 0; i < 16; i++)
        aiLocal[i] = i * 3;
    int pid = fork();
    if (pid == 0) {
        int fOk = 1;
        for (int i = 0; i < 16; i++)
            fOk &= aiLocal[i] == i * 3;
        int pidGrand = fork();
        if (pidGrand == 0)
            _exit(aiLocal[5] == 15 ? 7 : 8);
        _exit(fOk && childCode(pidGrand) == 7 ? 6 : 9);
    }
    g_iOtherCode = childCode(pid);
}

static void checkOtherThread(void)
{
    int tid = _beginthread(forker, NULL, 128 * 1024, NULL);
    CHECK(tid > 0);
    TID tidWait = (TID)tid;
    DosWaitThread(&tidWait, DCWW_WAIT);
    CHECK_EQ(g_iOtherCode, 6);
}

/* A module loaded with the program: its own start-up registered its data,
   which the child gets. */
int forkmod_set(int i);
int forkmod_get(void);

static void checkModule(void)
{
    forkmod_set(42);
    int pid = fork();
    if (pid == 0)
        _exit(forkmod_get() == 42042 ? 0 : 1);
    CHECK_EQ(childCode(pid), 0);
    /* A module loaded and freed again takes its record along: the next
       fork calls nothing of it. */
    HMODULE hmod = 0;
    char szFail[64];
    CHECK_EQ(DosLoadModule(szFail, sizeof(szFail), "DLMOD", &hmod), 0);
    CHECK_EQ(DosFreeModule(hmod), 0);
    pid = fork();
    if (pid == 0)
        _exit(0);
    CHECK_EQ(childCode(pid), 0);
}

/* Many forks in a row leave the shared process manager consistent. */
static void checkManyForks(void)
{
    int cOk = 0;
    for (int i = 0; i < 25; i++) {
        int pid = fork();
        if (pid == 0)
            _exit(getppid() > 0 ? 3 : 4);
        cOk += childCode(pid) == 3;
    }
    CHECK_EQ(cOk, 25);
    CHECK_EQ(__libc_SpmCheck(0, 0), 0);
    noChildLeft();
}

/* ---- The engine through a fork record of the test's own ----------------- */

/* The module record and the fork handle's operations, as modules see them. */
struct ForkModule {
    unsigned uVersion;
    int (*pfnAtFork)(struct ForkModule *pModule, char *pFH, int enmOperation);
    void **papParent1, **papChild1;
    void *pvDataSegBase, *pvDataSegEnd;
    unsigned fFlags;
    struct ForkModule *pNext;
    unsigned auReserved[8];
};
struct ForkCallback {
    int (*pfn)(char *pFH, int enmOperation);
    unsigned uPriority;
};
int __libc_ForkRegisterModule(struct ForkModule *pModule, int fExecutable);
int __libc_ForkDeregisterModule(struct ForkModule *pModule);
int __libc_ForkDefaultModuleCallback(struct ForkModule *pModule, char *pFH, int enmOperation);

#define OP_EXEC_PARENT 16
#define OP_FORK_PARENT 48
#define OP_FORK_CHILD  64
#define CTX_CHILD 0
#define CTX_PARENT 1
#define CTX_BOTH 2
#define CTX_LAST 0x1000
#define FH_CBBUF(p) (*(unsigned *)((p) + 552))
#define FH_BUFCUR(p) (*(char **)((p) + 556))
typedef int (*PFNDUP)(char *, void *, void *, unsigned);
typedef int (*PFNINVOKE)(char *, int (*)(char *, void *, unsigned), void *, unsigned);
typedef int (*PFNFLUSH)(char *);
typedef int (*PFNCOMPLETION)(char *, void (*)(void *, int, int), void *, int);
#define FH_DUP(p) (*(PFNDUP *)((p) + 256))
#define FH_INVOKE(p) (*(PFNINVOKE *)((p) + 260))
#define FH_FLUSH(p) (*(PFNFLUSH *)((p) + 264))
#define FH_COMPLETION(p) (*(PFNCOMPLETION *)((p) + 268))

enum Mode { kNone, kOrder, kArgs, kChunks, kFailExec, kFailParent, kFailChild, kDie, kHang, kFault };
static enum Mode g_enmMode;
static char g_achOrder[16], g_achSet[16];
static const char *g_pszFaultFile;
static int g_arcArgs[6];
static unsigned g_cbHandle;
static char *g_pchTracked;
/* What the DUPLICATE packages of g_pchTracked held: per chunk cb, cbVirt,
   attributes (low 5 bits) and whether the data start on 64 bytes. */
static unsigned g_acChunks[2], g_aauChunks[2][4][4];

static void append(char *pach, char ch)
{
    size_t cch = strlen(pach);
    if (cch + 1 < 16)
        pach[cch] = ch, pach[cch + 1] = '\0';
}

static void onDone(void *pvArg, int rc, int enmContext)
{
    append(g_achOrder, (char)(unsigned long)pvArg);
}

static int setA(char *pFH, int enmOperation) { if (enmOperation == OP_EXEC_PARENT) append(g_achSet, 'a'); return 0; }
static int setB(char *pFH, int enmOperation) { if (enmOperation == OP_EXEC_PARENT) append(g_achSet, 'b'); return 0; }
static int setC(char *pFH, int enmOperation) { if (enmOperation == OP_EXEC_PARENT) append(g_achSet, 'c'); return 2; }
static const struct ForkCallback g_cbA = {setA, 0x10}, g_cbB = {setB, 0xffffffff}, g_cbC = {setC, 0x80};
static void *g_apParentSet[] = {(void *)-2, (void *)&g_cbA, (void *)&g_cbB, (void *)&g_cbC, 0};

static int invokee(char *pFH, void *pvArg, unsigned cbArg)
{
    return 0;
}

/* Reads the DUPLICATE package written at pchPkg. */
static void readChunks(const char *pchPkg, unsigned iSlot)
{
    unsigned cbPkg = *(const unsigned *)(pchPkg + 8), off = 20, c = 0;
    while (off < cbPkg && c < 4) {
        const unsigned *pu = (const unsigned *)(pchPkg + off);
        g_aauChunks[iSlot][c][0] = pu[1];
        g_aauChunks[iSlot][c][1] = pu[2];
        g_aauChunks[iSlot][c][2] = pu[3] & 0x1f;
        g_aauChunks[iSlot][c][3] = ((unsigned long)(pchPkg + off + 20 + pu[4]) & 63) == 0;
        off += 20 + pu[4] + pu[1];
        c++;
    }
    g_acChunks[iSlot] = c;
}

static int testAtFork(struct ForkModule *pModule, char *pFH, int enmOperation)
{
    int rc = __libc_ForkDefaultModuleCallback(pModule, pFH, enmOperation);
    if (rc < 0)
        return rc;
    switch (g_enmMode) {
    case kOrder:
        if (enmOperation == OP_EXEC_PARENT) {
            static const struct { char ch; int enmContext; } s_a[] = {
                {'P', CTX_BOTH}, {'Q', CTX_BOTH}, {'R', CTX_BOTH | CTX_LAST}, {'S', CTX_BOTH},
                {'T', CTX_PARENT}, {'U', CTX_CHILD},
            };
            for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
                FH_COMPLETION(pFH)(pFH, onDone, (void *)(unsigned long)s_a[i].ch, s_a[i].enmContext);
        }
        return 0;
    case kArgs:
        if (enmOperation == OP_EXEC_PARENT) {
            char *pch = g_pchTracked;
            g_arcArgs[0] = FH_DUP(pFH)(pFH, pch + 4096, pch, 0);
            g_arcArgs[1] = FH_DUP(pFH)(pFH, pch, pch + 0x20001000, 0);
            g_arcArgs[2] = FH_DUP(pFH)(pFH, pch, pch + 4096, 0x1000);
            g_arcArgs[3] = FH_INVOKE(pFH)(pFH, invokee, pch, FH_CBBUF(pFH) + 1);
            g_arcArgs[4] = FH_FLUSH(pFH)(pFH);
            g_arcArgs[5] = FH_INVOKE(pFH)(pFH, invokee, pch, 16);
            g_cbHandle = *(unsigned *)(pFH + 12);
        }
        return 0;
    case kChunks:
        if (enmOperation == OP_FORK_PARENT) {
            char *pchPkg = FH_BUFCUR(pFH);
            rc = FH_DUP(pFH)(pFH, g_pchTracked, g_pchTracked + 3 * 4096, 0x40000000 | PAG_READ | PAG_WRITE);
            if (rc == 0 && FH_BUFCUR(pFH) > pchPkg)
                readChunks(pchPkg, 0);
            pchPkg = FH_BUFCUR(pFH);
            if (rc == 0)
                rc = FH_DUP(pFH)(pFH, g_pchTracked + 100, g_pchTracked + 101, 0);
            if (rc == 0 && FH_BUFCUR(pFH) > pchPkg)
                readChunks(pchPkg, 1);
        }
        return rc;
    case kFailExec:
        return enmOperation == OP_EXEC_PARENT ? -EPERM : 0;
    case kFailParent:
        return enmOperation == OP_FORK_PARENT ? -EACCES : 0;
    case kFailChild:
        return enmOperation == OP_FORK_CHILD ? -ENOTDIR : 0;
    case kDie:
        if (enmOperation == OP_FORK_CHILD)
            DosExit(EXIT_PROCESS, 9);       /* holding the buffer */
        return 0;
    case kFault:
        /* The child's pid goes to the file named in g_pszFaultFile, then
           the parent faults inside fork(). */
        if (enmOperation == OP_FORK_PARENT) {
            /* The heaps are held during a fork: no stream here. */
            HFILE hf;
            ULONG ulAction, cb;
            char sz[16], *pch = sz + sizeof(sz);
            unsigned u = (unsigned)*(int *)(pFH + 8);
            *--pch = '\n';
            do
                *--pch = (char)('0' + u % 10);
            while (u /= 10);
            if (DosOpen(g_pszFaultFile, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, NULL) == NO_ERROR) {
                DosWrite(hf, pch, (ULONG)(sz + sizeof(sz) - pch), &cb);
                DosClose(hf);
            }
            *(volatile int *)0 = 1;
        }
        return 0;
    case kHang:
        /* Longer than the hand-over's 30-second waits. */
        if (enmOperation == OP_FORK_CHILD)
            DosSleep(31000);
        return 0;
    default:
        return 0;
    }
}

static struct ForkModule g_TestModule = {0x00010000, testAtFork, g_apParentSet, NULL, NULL, NULL, 0, NULL, {0}};

static void checkEngine(void)
{
    CHECK_EQ(__libc_ForkRegisterModule(&g_TestModule, 0), 0);
    /* A tracked object of three pages, the middle one not committed. */
    PVOID pv = NULL;
    CHECK_EQ(DosAllocMemEx(&pv, 3 * 4096, PAG_READ | PAG_WRITE | DOSEX_FLAG_TRACK), 0);
    g_pchTracked = pv;
    CHECK_EQ(DosSetMem(g_pchTracked, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), 0);
    CHECK_EQ(DosSetMem(g_pchTracked + 2 * 4096, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), 0);

    /* Callbacks of a set by priority; completion callbacks newest first,
       the "last" ones after all, each on its own side. */
    g_enmMode = kOrder;
    int pid = fork();
    if (pid == 0)
        _exit(strcmp(g_achOrder, "USQPR") ? 1 : 0);
    CHECK_EQ(childCode(pid), 0);
    CHECK_STR(g_achOrder, "TSQPR");
    CHECK_STR(g_achSet, "bca");

    /* The operations' argument errors; a flush before the child exists. */
    g_enmMode = kArgs;
    pid = fork();
    if (pid == 0)
        _exit(0);
    CHECK_EQ(childCode(pid), 0);
    static const int s_arcArgs[6] = {-EINVAL, -EINVAL, -EINVAL, -E2BIG, -1, 0};
    for (unsigned i = 0; i < 6; i++)
        CHECK_EQ(g_arcArgs[i], s_arcArgs[i]);
    /* The fork object: whole 64 KB, within its 512 KB floor and 8 MB cap. */
    CHECK_EQ(g_cbHandle % 0x10000, 0);
    CHECK(g_cbHandle >= 0x80000 && g_cbHandle <= 0x800000);

    /* DUPLICATE: one chunk per run of equal attributes, data for the
       committed pages only, on 64-byte boundaries; one byte takes its page. */
    g_enmMode = kChunks;
    strcpy(g_pchTracked + 2 * 4096, "third page");
    pid = fork();
    if (pid == 0)
        _exit(strcmp(g_pchTracked + 2 * 4096, "third page") ? 1 : 0);
    CHECK_EQ(childCode(pid), 0);
    static const unsigned s_aauChunks[3][4] = {
        {4096, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE, 1}, {0, 4096, PAG_READ | PAG_WRITE, 1},
        {4096, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE, 1}};
    CHECK_EQ(g_acChunks[0], 3);
    for (unsigned i = 0; i < 3; i++)
        for (unsigned j = 0; j < 4; j++)
            CHECK_EQ(g_aauChunks[0][i][j], s_aauChunks[i][j]);
    CHECK_EQ(g_acChunks[1], 1);
    CHECK_EQ(g_aauChunks[1][0][0], 4096);

    /* Failures at each stage: -1 with the callback's errno, no child left
       behind, and the next fork works. */
    static const struct { enum Mode enmMode; int iErrno; } s_aFail[] = {
        {kFailExec, EPERM}, {kFailParent, EACCES}, {kFailChild, ENOTDIR}, {kDie, 0},
    };
    for (unsigned i = 0; i < sizeof(s_aFail) / sizeof(s_aFail[0]); i++) {
        g_enmMode = s_aFail[i].enmMode;
        errno = 0;
        pid = fork();
        if (pid == 0)
            _exit(99);
        CHECK_EQ(pid, -1);
        if (s_aFail[i].iErrno)
            CHECK_EQ(errno, s_aFail[i].iErrno);
        else
            CHECK(errno != 0);
        noChildLeft();
    }
    g_enmMode = kNone;
    pid = fork();
    if (pid == 0)
        _exit(4);
    CHECK_EQ(childCode(pid), 4);

    /* A record of an unknown version: no fork at all. */
    static struct ForkModule s_Future = {0x00020000, testAtFork, NULL, NULL, NULL, NULL, 0, NULL, {0}};
    CHECK_EQ(__libc_ForkRegisterModule(&s_Future, 0), 0);
    errno = 0;
    pid = fork();
    if (pid == 0)
        _exit(99);
    CHECK_EQ(pid, -1);
    CHECK_EQ(errno, ENOEXEC);
    CHECK_EQ(__libc_ForkDeregisterModule(&s_Future), 0);
    CHECK_EQ(__libc_ForkDeregisterModule(&s_Future), 0);   /* twice: nothing */
    noChildLeft();

    /* A child that stalls in the hand-over: the parent's wait ends, and the
       child is killed (once it leaves its must-complete section) and
       collected. */
    g_enmMode = kHang;
    errno = 0;
    pid = fork();
    if (pid == 0)
        _exit(99);
    CHECK_EQ(pid, -1);
    CHECK(errno != 0);
    noChildLeft();
    g_enmMode = kNone;
    CHECK_EQ(__libc_ForkDeregisterModule(&g_TestModule), 0);
    DosFreeMemEx(g_pchTracked);
}

/* A fault inside fork() in the parent: the fork's child is told to give
   up and killed, and the fault goes on to end the process. */
static void checkFault(const char *pszSelf)
{
    char szFile[64];
    snprintf(szFile, sizeof(szFile), "fork_rules_fault.%d", getpid());
    remove(szFile);
    int pid = spawnl(P_NOWAIT, pszSelf, pszSelf, "fault", szFile, NULL);
    CHECK(pid > 0);
    int st = 0;
    CHECK_EQ(waitpid(pid, &st, 0), pid);
    CHECK(WIFSIGNALED(st) && WTERMSIG(st) == SIGSEGV);
    int pidChild = 0;
    FILE *pf = fopen(szFile, "r");
    CHECK(pf != NULL);
    if (pf) {
        CHECK_EQ(fscanf(pf, "%d", &pidChild), 1);
        fclose(pf);
    }
    remove(szFile);
    CHECK(pidChild > 0);
    /* The bound only keeps a child that is never killed from hanging the
       test; a loaded machine may take seconds to end one. */
    unsigned cmsec = 0;
    while (pidChild > 0 && DosVerifyPidTid((PID)pidChild, 1) == NO_ERROR && cmsec < 30000) {
        DosSleep(10);
        cmsec += 10;
    }
    CHECK(pidChild > 0 && DosVerifyPidTid((PID)pidChild, 1) != NO_ERROR);
}

int main(int argc, char **argv)
{
    /* "forks N": N forks and nothing else (the host-side count of program
       starts, fork_exec.sh, which knows the children by their exit code). */
    if (argc == 3 && !strcmp(argv[1], "forks")) {
        for (int i = atoi(argv[2]); i > 0; i--) {
            int pid = fork();
            if (pid == 0)
                _exit(FORKS_CHILD_CODE);
            if (childCode(pid) != FORKS_CHILD_CODE)
                return 1;
        }
        return 0;
    }
    if (argc == 3 && !strcmp(argv[1], "fault")) {
        g_pszFaultFile = argv[2];
        g_enmMode = kFault;
        __libc_ForkRegisterModule(&g_TestModule, 0);
        fork();
        return 1;
    }
    checkCopied();
    checkMaps();
    checkResources();
    checkHeaps();
    checkThreadsAndSignals();
    checkDirectory();
    checkOtherThread();
    checkModule();
    checkManyForks();
    checkEngine();
    checkFault(argv[0]);
    return test_done();
}
