/*
 * System V IPC rules of this runtime that the host kernel does not share:
 * limits taken from the first user's environment (and refused when they
 * do not fit the records), segments attached only at their own address,
 * the creator's hold on an unattached segment, and SEM_UNDO processes
 * ending while others record undo entries.
 */
#include "harness.h"
#include "core/spawn_self.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

static int startSelf(const char *pszArg, const char *pszEnv, PID *ppid)
{
    RESULTCODES res;
    return (int)spawn_self(pszArg, pszEnv, 1, &res, ppid);
}

static int waitPid(PID pid)
{
    RESULTCODES res;
    PID pidEnded;
    if (DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnded, pid) != NO_ERROR)
        return -1;
    return res.codeTerminate == TC_EXIT ? (int)res.codeResult : 1000 + (int)res.codeTerminate;
}

static int runSelf(const char *pszArg, const char *pszEnv)
{
    PID pid;
    if (startSelf(pszArg, pszEnv, &pid) != 0)
        return -1;
    return waitPid(pid);
}

/* The number after the mode word of this process's argument. */
static unsigned long argNum(int iWord)
{
    const char *psz = self_arg();
    while (iWord-- > 0) {
        while (*psz && *psz != ' ')
            psz++;
        while (*psz == ' ')
            psz++;
    }
    return strtoul(psz, NULL, 0);
}

static void fmtArg(char *psz, const char *pszMode, unsigned long u1, unsigned long u2)
{
    char sz[24];
    strcpy(psz, pszMode);
    strcat(psz, " ");
    ultoa(u1, sz, 10);
    strcat(psz, sz);
    strcat(psz, " ");
    ultoa(u2, sz, 10);
    strcat(psz, sz);
}

/* ---- Children ------------------------------------------------------------ */

/* 12 undo entries in a record sized for 10 by default and asked to be 20
   bytes: all 12 fit, the 13th is refused; exit 0 when so. */
static int childUndo12(int id)
{
    struct sembuf op = {0, 1, SEM_UNDO};
    for (int i = 0; i < 12; i++) {
        op.sem_num = (unsigned short)i;
        if (semop(id, &op, 1) != 0)
            return 10 + i;
    }
    op.sem_num = 12;
    if (semop(id, &op, 1) != -1 || errno != EINVAL)
        return 30;
    return 0;
}

/* The first user of a system, with limits in its environment. */
static int childLimits(void)
{
    int aid[12], cSets = 0, id;
    /* semmni -5 is refused: the default 10 sets. */
    while (cSets < 12 && (aid[cSets] = semget(IPC_PRIVATE, 13, 0600)) >= 0)
        cSets++;
    CHECK_EQ(cSets, 10);
    CHECK_EQ(errno, ENOSPC);
    for (int i = 1; i < cSets; i++)
        CHECK_EQ(semctl(aid[i], 0, IPC_RMID), 0);
    id = aid[0];
    /* The own record, beside the grandchild's in the undo area. */
    struct sembuf op = {0, 1, SEM_UNDO};
    for (int i = 0; i < 12; i++) {
        op.sem_num = (unsigned short)i;
        CHECK_EQ(semop(id, &op, 1), 0);
    }
    char szArg[64];
    fmtArg(szArg, "undo12", (unsigned long)id, 0);
    CHECK_EQ(runSelf(szArg, NULL), 0);
    for (int i = 0; i < 12; i++)
        CHECK_EQ(semctl(id, i, GETVAL), 1);
    CHECK_EQ(semctl(id, 12, GETVAL), 0);
    /* shmseg 2: the third attachment is refused. */
    int idShm = shmget(IPC_PRIVATE, 4096, 0600);
    CHECK(idShm >= 0);
    void *pv1 = shmat(idShm, NULL, 0);
    void *pv2 = shmat(idShm, NULL, SHM_RDONLY);
    CHECK(pv1 != (void *)-1 && pv1 == pv2);
    CHECK(shmat(idShm, NULL, 0) == (void *)-1 && errno == EMFILE);
    CHECK_EQ(shmdt(pv1), 0);
    CHECK(shmat(idShm, NULL, 0) == pv1);
    return test_done();
}

/* Attaches a segment of the parent: it lies at the parent's address. */
static int childAddr(int id, unsigned long uAddr)
{
    char *pch = (char *)shmat(id, NULL, 0);
    if (pch == (char *)-1)
        return 1;
    if ((unsigned long)pch != uAddr)
        return 2;
    if (strcmp(pch, "from the parent"))
        return 3;
    strcpy(pch, "from the child");
    return 0;
}

/* Uses a segment of its own and ends. */
static int childShmUser(void)
{
    int id = shmget(IPC_PRIVATE, 8192, 0600);
    void *pv = shmat(id, NULL, 0);
    if (id < 0 || pv == (void *)-1)
        return 1;
    return shmdt(pv) == 0 ? 0 : 2;
}

/* Creates a keyed segment nobody attaches and ends. */
static int childOrphan(key_t key)
{
    return shmget(key, 4096, IPC_CREAT | IPC_EXCL | 0600) >= 0 ? 0 : 1;
}

/* Takes and gives back with SEM_UNDO, and ends holding some. */
static int childChurn(int id)
{
    struct sembuf op = {0, -1, SEM_UNDO};
    for (int i = 0; i < 300; i++) {
        op.sem_op = -1;
        if (semop(id, &op, 1) != 0)
            return 1;
        op.sem_op = 1;
        if (semop(id, &op, 1) != 0)
            return 2;
    }
    op.sem_op = -1;
    return semop(id, &op, 1) == 0 ? 0 : 3;
}

/* Takes its turn on semaphore 0 and gives it back on 1, many times. */
static int childPong(int id)
{
    struct sembuf op = {0, -1, 0};
    for (int i = 0; i < 5000; i++) {
        op.sem_num = 0, op.sem_op = -1;
        if (semop(id, &op, 1) != 0)
            return 1;
        op.sem_num = 1, op.sem_op = 1;
        if (semop(id, &op, 1) != 0)
            return 2;
    }
    return 0;
}

/* Removes every set but one, a little apart, by slot. */
static int childRmOthers(int idKeep)
{
    for (int i = 0; i < 64; i++) {
        struct semid_ds ds;
        union semun arg;
        arg.buf = &ds;
        int id = semctl(i, 0, SEM_STAT, arg);
        if (id >= 0 && id != idKeep) {
            if (semctl(id, 0, IPC_RMID) != 0)
                return 1;
            DosSleep(1);
        }
    }
    return 0;
}

int __libc_spmLock(void *pRegRec, void **ppHdr);
int __libc_spmUnlock(void *pRegRec);

/* Marks the semaphore block as made by a library of another major version
   (the block's address is the manager header's word at 116). */
static int childBadVersion(void)
{
    unsigned auRegRec[4] = {0, 0, 0, 0};
    char *pHdr = NULL;
    if (__libc_spmLock(auRegRec, (void **)&pHdr) != 0)
        return 1;
    unsigned *pBlock = *(unsigned **)(pHdr + 116);
    if (pBlock)
        pBlock[0] = 0x00030000;
    __libc_spmUnlock(auRegRec);
    return pBlock ? 0 : 2;
}

/* ---- The parent's tests ---------------------------------------------------- */

static void testLimits(void)
{
    static const char s_achEnv[] = "LIBC_kern.ipc.semmni=-5\0LIBC_kern.ipc.semume=12\0LIBC_kern.ipc.semusz=20\0"
                                   "LIBC_kern.ipc.semmns=200\0LIBC_kern.ipc.shmseg=2\0";
    CHECK_EQ(runSelf("limits", s_achEnv), 0);
}

static void testAddresses(void)
{
    int id = shmget(IPC_PRIVATE, 100000, 0600);
    CHECK(id >= 0);
    struct shmid_ds ds;
    CHECK_EQ(shmctl(id, IPC_STAT, &ds), 0);
    char *pchSeg = (char *)ds.shm_internal;
    CHECK(pchSeg && ((unsigned long)pchSeg & 0xffff) == 0);
    static const struct { long lOffset; int fFlags; int iErrno; } s_a[] = {
        {0x10000, 0, EOPNOTSUPP},       /* aligned, but not the segment's */
        {-0x10000, 0, EOPNOTSUPP},
        {100, 0, EINVAL},               /* not aligned */
        {0x10000 + 100, SHM_RND, EOPNOTSUPP},
        {100, SHM_RND, 0},              /* rounds down to the segment */
        {0, 0, 0},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        errno = 0;
        char *pch = (char *)shmat(id, pchSeg + s_a[i].lOffset, s_a[i].fFlags);
        if (s_a[i].iErrno) {
            CHECK(pch == (char *)-1);
            CHECK_EQ(errno, s_a[i].iErrno);
        } else {
            CHECK(pch == pchSeg);
            if (pch == pchSeg)
                CHECK_EQ(shmdt(pch), 0);
        }
    }
    /* Another process sees it at the same address, and its writes show. */
    char *pch = (char *)shmat(id, NULL, 0);
    CHECK(pch == pchSeg);
    strcpy(pch, "from the parent");
    char szArg[64];
    fmtArg(szArg, "addr", (unsigned long)id, (unsigned long)pch);
    CHECK_EQ(runSelf(szArg, NULL), 0);
    CHECK_STR(pch, "from the child");
    CHECK_EQ(shmctl(id, IPC_STAT, &ds), 0);
    CHECK_EQ(ds.shm_nattch, 1);
    CHECK_EQ(shmctl(id, IPC_RMID, NULL), 0);
    CHECK_EQ(shmdt(pch), 0);
}

static void testCreatorHold(void)
{
    /* Unattached, and another process using the table ends: still there. */
    int id = shmget(IPC_PRIVATE, 4096, 0600);
    CHECK(id >= 0);
    CHECK_EQ(runSelf("shmuser", NULL), 0);
    char *pch = (char *)shmat(id, NULL, 0);
    CHECK(pch != (char *)-1);
    if (pch != (char *)-1) {
        pch[4095] = 'x';
        CHECK_EQ(shmdt(pch), 0);
    }
    CHECK_EQ(shmctl(id, IPC_RMID, NULL), 0);
    /* Its creator ended and nobody attached it: gone. */
    key_t key = (key_t)(0x5b000000 | (getpid() & 0xffff));
    char szArg[64];
    fmtArg(szArg, "orphan", (unsigned long)key, 0);
    CHECK_EQ(runSelf(szArg, NULL), 0);
    CHECK(shmget(key, 0, 0600) == -1 && errno == ENOENT);
}

static void testUndoChurn(void)
{
    int id = semget(IPC_PRIVATE, 1, 0600);
    CHECK(id >= 0);
    union semun arg;
    arg.val = 4;
    CHECK_EQ(semctl(id, 0, SETVAL, arg), 0);
    PID apid[3];
    char szArg[64];
    fmtArg(szArg, "churn", (unsigned long)id, 0);
    for (int i = 0; i < 3; i++)
        CHECK_EQ(startSelf(szArg, NULL, &apid[i]), 0);
    struct sembuf op = {0, -1, SEM_UNDO};
    for (int i = 0; i < 300; i++) {
        op.sem_op = -1;
        CHECK_EQ(semop(id, &op, 1), 0);
        op.sem_op = 1;
        CHECK_EQ(semop(id, &op, 1), 0);
    }
    for (int i = 0; i < 3; i++)
        CHECK_EQ(waitPid(apid[i]), 0);
    /* Every child ended holding one unit, given back at its end. */
    CHECK_EQ(semctl(id, 0, GETVAL), 4);
    CHECK_EQ(semctl(id, 0, IPC_RMID), 0);
}

/* Two processes handing a turn to each other sleep on the set's one event
   in turn: no wake-up may be lost while the other is about to sleep. */
static void testPingPong(void)
{
    int id = semget(IPC_PRIVATE, 2, 0600);
    CHECK(id >= 0);
    PID pid;
    char szArg[64];
    fmtArg(szArg, "pong", (unsigned long)id, 0);
    CHECK_EQ(startSelf(szArg, NULL, &pid), 0);
    struct sembuf op;
    op.sem_flg = 0;
    int cDone = 0;
    for (int i = 0; i < 5000; i++) {
        op.sem_num = 0, op.sem_op = 1;
        if (semop(id, &op, 1) != 0)
            break;
        op.sem_num = 1, op.sem_op = -1;
        if (semop(id, &op, 1) != 0)
            break;
        cDone++;
    }
    CHECK_EQ(cDone, 5000);
    CHECK_EQ(waitPid(pid), 0);
    CHECK_EQ(semctl(id, 0, IPC_RMID), 0);
}

/* Sets removed by another process move the semaphores of a set created
   after them while this process works on that set: none of its values
   may be lost. */
static void testRemoveMoves(void)
{
    for (int iRound = 0; iRound < 12; iRound++) {
        for (int i = 0; i < 6; i++)
            CHECK(semget(IPC_PRIVATE, 1 + i % 3, 0600) >= 0);
        int id = semget(IPC_PRIVATE, 3, 0600);
        CHECK(id >= 0);
        unsigned short au[3] = {10, 20, 30};
        union semun arg;
        arg.array = au;
        CHECK_EQ(semctl(id, 0, SETALL, arg), 0);
        PID pid;
        char szArg[64];
        fmtArg(szArg, "rmothers", (unsigned long)id, 0);
        CHECK_EQ(startSelf(szArg, NULL, &pid), 0);
        struct sembuf aUp[3] = {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, aDown[3] = {{0, -1, 0}, {1, -1, 0}, {2, -1, 0}};
        int cFailed = 0;
        RESULTCODES res;
        PID pidEnded;
        do {
            for (int i = 0; i < 50; i++)
                cFailed += semop(id, aUp, 3) != 0 || semop(id, aDown, 3) != 0;
        } while (DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &res, &pidEnded, pid) == ERROR_CHILD_NOT_COMPLETE);
        CHECK_EQ(cFailed, 0);
        CHECK_EQ(res.codeResult, 0);
        unsigned short auNow[3] = {0, 0, 0};
        arg.array = auNow;
        CHECK_EQ(semctl(id, 0, GETALL, arg), 0);
        CHECK(auNow[0] == 10 && auNow[1] == 20 && auNow[2] == 30);
        CHECK_EQ(semctl(id, 0, IPC_RMID), 0);
    }
}

/* A process of this library meeting a block of another major version
   ends with the panic; the parent, attached before, goes on. */
static void testBadVersion(void)
{
    int id = semget(IPC_PRIVATE, 1, 0600);
    CHECK(id >= 0);
    CHECK_EQ(runSelf("badversion", NULL), 0);
    CHECK(runSelf("semuser", NULL) != 0);
    CHECK_EQ(semctl(id, 0, GETVAL), 0);
    CHECK_EQ(semctl(id, 0, IPC_RMID), 0);
}

int main(void)
{
    if (self_arg_is("limits"))
        return childLimits();
    if (self_arg_is("undo12"))
        return childUndo12((int)argNum(1));
    if (self_arg_is("addr"))
        return childAddr((int)argNum(1), argNum(2));
    if (self_arg_is("shmuser"))
        return childShmUser();
    if (self_arg_is("orphan"))
        return childOrphan((key_t)argNum(1));
    if (self_arg_is("churn"))
        return childChurn((int)argNum(1));
    if (self_arg_is("rmothers"))
        return childRmOthers((int)argNum(1));
    if (self_arg_is("badversion"))
        return childBadVersion();
    if (self_arg_is("semuser"))
        return semget(IPC_PRIVATE, 1, 0600) >= 0 ? 0 : 3;
    if (self_arg_is("pong"))
        return childPong((int)argNum(1));
    testLimits();
    testAddresses();
    testCreatorHold();
    testUndoChurn();
    testPingPong();
    testRemoveMoves();
    testBadVersion();   /* last: the block stays marked */
    return test_done();
}
