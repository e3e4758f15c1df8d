/* The shared process manager's interface as tests call it, and a decoder of its block written from the record tables. */
#ifndef CORE_SPM_TEST_H
#define CORE_SPM_TEST_H

#include <os2.h>
#include <errno.h>

/* ---- The interface ------------------------------------------------------- */
typedef struct SPMREGREC {
    /* The system's exception registration record, which has to lie on the stack of the thread that
       uses it. Callers therefore keep the whole structure as a local variable and stay in that
       function until they have unlocked. */
    EXCEPTIONREGISTRATIONRECORD Core;
    unsigned                    u0, u1;
} SPMREGREC;

/* Returns 0 on success and stores the address of the block's header. Every successful call needs
   an unlock with the same record. */
int   __libc_spmLock(SPMREGREC *pRegRec, void **ppHdr);
int   __libc_spmUnlock(SPMREGREC *pRegRec);
void *__libc_spmAlloc(unsigned cb);
int   __libc_spmFree(void *pv);
void *__libc_spmSelf(void);
void *__libc_spmCreateEmbryo(int pidParent);
int   __libc_spmWaitForChildToBecomeAlive(void *pEmbryo);
/* Both lookups hand out a counted reference, or null if nothing matches. A caller that does not
   release it leaves the record's count too high. */
void *__libc_spmQueryProcess(int pid);
void *__libc_spmQueryProcessInState(int pid, int enmState);
int   __libc_spmRelease(void *pProcess);
void  __libc_spmTerm(int enmDeathReason, int iExitCode);
int   __libc_SpmCheck(int fBreakpoint, int fVerbose);
int   __libc_spmSigQueue(int iSignalNo, const void *pSigInfo, int pid, int fQueued);
/* The callback gets the signal, the process and pvUser, and may be null. It runs after the signal
   was queued, so its failure does not take the signal back. */
int   __libc_spmSigQueuePGrp(int iSignalNo, const void *pSigInfo, int pgrp, int fQueued,
                             int (*pfn)(int, void *, void *), void *pvUser);
int   __libc_spmSigPending(unsigned *pau32Set);
/* cbSigInfo is the size of one record, cSigInfo the number there is room for; the result is the
   number moved. */
int   __libc_spmSigDequeue(int iSignalNo, void *paSigInfo, unsigned cSigInfo, unsigned cbSigInfo);
int   __libc_spmQueryChildNotification(int pid, void *pNotify);
/* Returns null both when there is no package and when it is in use; errno is 0 in the first case
   and EBUSY in the second. */
void *__libc_spmInheritRequest(void);
int   __libc_spmInheritRelease(void);
void  __libc_spmInheritFree(void);
int   __libc_spmValidPGrp(int pgrp, int fOnlyChildren);
int   __libc_spmEnumProcessesByPGrp(int pgrp, int (*pfn)(void *, void *), void *pvUser);
int   __libc_spmEnumProcessesByUser(unsigned euid, int (*pfn)(void *, void *), void *pvUser);
int   __libc_spmGetId(int iIndex);
int   __libc_spmSetUid(unsigned uid);
int   __libc_spmSetGid(unsigned gid);
/* Signed, unlike the single setters, so that -1 can mean that an id stays as it is. */
int   __libc_spmSetUidAll(int uid, int euid, int svuid);
int   __libc_spmSetGidAll(int gid, int egid, int svgid);
int   __libc_spmIsSuperUser(void);
int   __libc_spmCanModify(void *pProcess);
int   __libc_spmIsGroupMember(unsigned gid);
int   __libc_spmCanIPC(void *pPerm, unsigned fMode);
int   __libc_spmSocketNew(int iSocket);
int   __libc_spmSocketRef(int iSocket);
int   __libc_spmSocketDeref(int iSocket);
int   __libc_spmGetLoadAvg(void *pLoadAvg, unsigned *puTimestamp);
int   __libc_spmSetLoadAvg(const void *pLoadAvg);
void  __libc_spmRegTerm(void (*pfn)(void));
/* The assembler label binds this name to a different symbol, so a definition under it takes the
   place of that symbol when linking. */
void  zv_panic(unsigned fFlags, void *pvCtx, const char *pszFormat, ...) __asm__("__libc_Back_panic");

/* ---- The record tables ------------------------------------------------------ */
enum { ST_FREE, ST_EMBRYO, ST_ALIVE, ST_ZOMBIE, ST_RESERVED, ST_COUNT };
enum { WHY_NONE, WHY_EXIT, WHY_HARDERROR, WHY_TRAP, WHY_KILL, WHY_XCPT, WHY_SIGNAL_BASE = 32 };

/* Header. */
#define H_VERSION       0
#define H_CB            4
#define H_CBFREE        8
#define H_POOLHEAD      12
#define H_POOLTAIL      16
#define H_FREEHEAD      20
#define H_FREETAIL      24
#define H_CBPROCESS     28
/* One list head for each state, at 32 + 4 * state. The five of them end at 52, where the next
   field begins, so another state would move everything after it. */
#define H_HEADS         32
#define H_NOTIFYFREE    52
#define H_TCPIP         56
#define H_PIDCREATE     60
#define H_DTCREATE      64
/* Four words, the three averages and their time, up to the next field at 96. */
#define H_LOADAVG       80
#define H_SIGFREEHEAD   96
#define H_CSIGFREE      100
#define H_CSIGACTIVE    104
#define H_CSIGMAX       108
#define H_HEVNOTIFY     112
/* Process record. */
#define P_NEXT          0
#define P_PREV          4
#define P_VERSION       8
#define P_REFS          12
#define P_STATE         16
#define P_PID           20
#define P_PPID          24
#define P_UID           28
#define P_EUID          32
#define P_SVUID         36
#define P_GID           40
#define P_EGID          44
#define P_SVGID         48
/* Takes 64 bytes, up to the time stamp at 116. */
#define P_GROUPS        52
#define P_TIMESTAMP     116
#define P_OPENS         120
#define P_EXEINITED     124
#define P_MODHEAD       132
#define P_MODTAIL       136
#define P_FORKHANDLE    140
#define P_SIGHEAD       144
#define P_SIGSSENT      148
#define P_SID           152
#define P_PGRP          156
#define P_TERM          168
#define P_NOTIFYHEAD    172
#define P_NOTIFYTAIL    176
#define P_TCPIPREFS     180
#define P_NICE          184
#define P_RESERVED      188
#define P_POOLPTRS      224
#define P_INHERIT       228
#define P_INHERITLOCKED 232
/* Child notification. */
#define N_NEXT          0
#define N_CB            4
#define N_PID           8
#define N_PGRP          12
#define N_CODE          16
#define N_WHY           20
/* Queued signal. */
#define S_CB            0
#define S_NEXT          4
#define S_SENDER        8
/* The signal record itself starts here, behind three words of bookkeeping. */
#define S_INFO          12
/* Pool chunks. */
#define C_PREV          0
#define C_NEXT          4
/* The fields of a free chunk follow the two chain links and lie where a used chunk has its data.
   They are valid only while the chunk is on the free list. */
#define F_PREV          8
#define F_NEXT          12
#define F_CB            16

/* Volatile, because other processes change the block and a value must be read again each time. The
   offsets count bytes, hence the cast to char. */
#define RD(pv, off)       (*(volatile unsigned *)((char *)(pv) + (off)))
#define RDI(pv, off)      (*(volatile int *)((char *)(pv) + (off)))
#define RDP(pv, off)      ((char *)(*(void *volatile *)((char *)(pv) + (off))))
/* Converts the value to a 32-bit word, so pointers can be stored as well as numbers. */
#define WR(pv, off, val)  (*(volatile unsigned *)((char *)(pv) + (off)) = (unsigned)(val))

/* Has the same layout as the N_ offsets above, so that the manager can fill it in directly. */
typedef struct NOTIFY {
    void *pNext;
    unsigned cb;
    int pid, pgrp, iExitCode, enmReason;
} NOTIFY;

/* What a walk over the block found. */
typedef struct BLOCKSTATS {
    unsigned cFaults;
    unsigned acState[ST_COUNT];
    /* Added up from the free list and compared with the total in the header. */
    unsigned cbFreeSum;
    unsigned cFree;
    unsigned cChunks;
    unsigned cbChunks;          /* chunk sizes minus 8, plus 8 per chunk */
} BLOCKSTATS;

static int blk_in(const char *pHdr, const void *pv)
{
    /* An address below the header wraps to a very large unsigned difference, so one comparison
       covers both ends. Only the first byte is tested, not the whole record. */
    return (unsigned)((const char *)pv - pHdr) < RD(pHdr, H_CB);
}

/* Walks the block by the tables alone; never follows a pointer outside it. */
static void blk_decode(const char *pHdr, BLOCKSTATS *pStats)
{
    /* Takes no lock, so the block must not change during the walk. Damage is counted in cFaults
       instead of being reported, which leaves the verdict to the caller. */
    unsigned i, cb = RD(pHdr, H_CB);
    char *p, *pLast;
    for (i = 0; i < sizeof(*pStats); i++)
        ((char *)pStats)[i] = 0;
    if (RD(pHdr, H_VERSION) != 0x00010003 || RD(pHdr, H_CBPROCESS) != 256)
        pStats->cFaults++;
    for (i = 0; i < ST_COUNT; i++) {
        unsigned cSteps = 0;
        pLast = 0;
        for (p = RDP(pHdr, H_HEADS + 4 * i); p; pLast = p, p = RDP(p, P_NEXT)) {
            /* The range test has to come first, since the others read through the pointer. The
               step limit ends a list that has become a ring. */
            if (!blk_in(pHdr, p) || RDP(p, P_PREV) != pLast || RDI(p, P_STATE) != (int)i || ++cSteps > 4096) {
                pStats->cFaults++;
                /* A bad entry's link can't be followed, so this list ends here and the walk goes
                   on with the next one. */
                break;
            }
            pStats->acState[i]++;
        }
    }
    pLast = 0;
    for (p = RDP(pHdr, H_FREEHEAD); p; pLast = p, p = RDP(p, F_NEXT)) {
        char *pEnd;
        /* Free chunks are linked in rising address order. The test for that also rules out rings,
           so no step limit is needed. */
        if (!blk_in(pHdr, p) || RDP(p, F_PREV) != pLast || (pLast && p <= pLast)) {
            pStats->cFaults++;
            break;
        }
        /* A chunk has no end of its own: it reaches to the next chunk, or to the end of the block
           if it is the last. */
        pEnd = RDP(p, C_NEXT) ? RDP(p, C_NEXT) : (char *)pHdr + cb;
        /* The stored size leaves out the 8 bytes of chain links. A free chunk at offset 512 with
           the next one at 640 must say 120. */
        if (RD(p, F_CB) != (unsigned)(pEnd - p) - 8)
            pStats->cFaults++;
        pStats->cbFreeSum += RD(p, F_CB);
        pStats->cFree++;
        /* The last entry must be the one the header calls the tail, or appending would lose
           chunks. */
        if (!RDP(p, F_NEXT) && p != RDP(pHdr, H_FREETAIL))
            pStats->cFaults++;
    }
    if (pStats->cbFreeSum != RD(pHdr, H_CBFREE))
        pStats->cFaults++;
    pLast = 0;
    /* This chain holds used and free chunks alike, so together they must cover the pool without a
       gap. */
    for (p = RDP(pHdr, H_POOLHEAD); p; pLast = p, p = RDP(p, C_NEXT)) {
        char *pEnd;
        if (!blk_in(pHdr, p) || RDP(p, C_PREV) != pLast || (pLast && p <= pLast)) {
            pStats->cFaults++;
            break;
        }
        pEnd = RDP(p, C_NEXT) ? RDP(p, C_NEXT) : (char *)pHdr + cb;
        pStats->cbChunks += (unsigned)(pEnd - p);
        pStats->cChunks++;
        if (!RDP(p, C_NEXT) && p != RDP(pHdr, H_POOLTAIL))
            pStats->cFaults++;
    }
    /* The pool is everything after the first 256 bytes. For a block of 4096 bytes the chunks have
       to add up to 3840. */
    if (pStats->cbChunks != cb - 256)
        pStats->cFaults++;
}

/* The block's address (from the manager's own lock). */
static char *blk_header(void)
{
    SPMREGREC RegRec;
    void *pv = 0;
    /* Null means that the lock failed. On success the lock is gone again before the caller uses
       the address, so what it reads there is not protected. */
    if (__libc_spmLock(&RegRec, &pv))
        return 0;
    __libc_spmUnlock(&RegRec);
    return (char *)pv;
}

/* Counts records of a state with this pid (under the lock). */
static unsigned blk_count_pid(int enmState, int pid)
{
    SPMREGREC RegRec;
    void *pv = 0;
    unsigned c = 0;
    char *p;
    if (__libc_spmLock(&RegRec, &pv))
        return ~0u;
    /* Stops at a pointer outside the block instead of following it. */
    for (p = RDP(pv, H_HEADS + 4 * enmState); p && blk_in((char *)pv, p); p = RDP(p, P_NEXT))
        if (RDI(p, P_PID) == pid)
            c++;
    __libc_spmUnlock(&RegRec);
    return c;
}

static int my_pid(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    return (int)ppib->pib_ulpid;
}

/* ---- Small text helpers ---------------------------------------------------- */
static void hex8(char *psz, unsigned u)
{
    /* Fills in from the lowest digit backwards and always writes 8 digits and a terminator, so the
       buffer needs 9 bytes. 0x1a becomes 0000001a. */
    int i;
    for (i = 7; i >= 0; i--, u >>= 4)
        psz[i] = "0123456789abcdef"[u & 15];
    psz[8] = '\0';
}

static unsigned unhex(const char *psz)
{
    /* Stops at a space or at the end, so it can read one number out of a line. Letters must be
       lower case, as hex8 writes them: 1a gives 1 * 16 + 10 = 26. */
    unsigned u = 0;
    for (; *psz && *psz != ' '; psz++)
        u = u * 16 + (unsigned)(*psz <= '9' ? *psz - '0' : *psz - 'a' + 10);
    return u;
}

static void str_cat(char *pszDst, const char *pszSrc)
{
    /* The target must already be terminated and have room for both strings; the copy loop also
       moves the terminator. */
    while (*pszDst)
        pszDst++;
    while ((*pszDst++ = *pszSrc++))
        ;
}

#endif
