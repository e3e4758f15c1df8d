/*
 * System V semaphores and shared memory against the host kernel's: the
 * same tables of calls, their results and errors, and what other
 * processes see (a sleeper woken by another process's post, SEM_UNDO given
 * back at exit, a segment's writes and attachment count across processes).
 * Ids and addresses differ between the two and are never printed.
 */
#include "compare.h"
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#ifdef __ZARVO__
#include <process.h>
#else
union semun {
    int val;
    struct semid_ds *buf;
    unsigned short *array;
};
#endif

static const char *g_pszSelf;

static const char *errName(int e)
{
    static const struct { int e; const char *psz; } s_a[] = {
        {EINVAL, "EINVAL"}, {ENOENT, "ENOENT"}, {EEXIST, "EEXIST"}, {ENOSPC, "ENOSPC"}, {E2BIG, "E2BIG"},
        {EFBIG, "EFBIG"},   {ERANGE, "ERANGE"}, {EAGAIN, "EAGAIN"}, {EIDRM, "EIDRM"},   {EINTR, "EINTR"},
        {EACCES, "EACCES"}, {EPERM, "EPERM"},   {ENOMEM, "ENOMEM"}, {EFAULT, "EFAULT"}, {EMFILE, "EMFILE"},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        if (s_a[i].e == e)
            return s_a[i].psz;
    return "E?";
}

/* "label result" where a failure shows its errno's name. */
static void say(const char *pszLabel, long lRet)
{
    out_str(pszLabel);
    out_str(" ");
    if (lRet == -1)
        out_str(errName(errno));
    else
        out_int(lRet);
    out_nl();
}

static void sayOk(const char *pszLabel, int f)
{
    out_str(pszLabel);
    out_str(f ? " yes" : " no");
    out_nl();
}

static void msleep(unsigned ms)
{
    struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, NULL);
}

/* Starts this program again with a mode and an id; its pid. */
static int startChild(const char *pszMode, int id)
{
    char szId[16];
    char *apsz[4];
    int i = 15;
    unsigned u = (unsigned)id;
    szId[15] = '\0';
    do
        szId[--i] = (char)('0' + u % 10);
    while ((u /= 10) != 0);
    apsz[0] = (char *)g_pszSelf;
    apsz[1] = (char *)pszMode;
    apsz[2] = &szId[i];
    apsz[3] = NULL;
#ifdef __ZARVO__
    return spawnv(P_NOWAIT, g_pszSelf, apsz);
#else
    int pid = fork();
    if (pid == 0) {
        execv(g_pszSelf, apsz);
        _exit(127);
    }
    return pid;
#endif
}

static int waitChild(int pid)
{
    int iStatus = -1;
    if (waitpid(pid, &iStatus, 0) != pid)
        return -1;
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 200;
}

/* Waits until n processes sleep on the set's semaphore 0; their number. */
static int waitSleepers(int semid, int n)
{
    for (int i = 0; semctl(semid, 0, GETNCNT) < n && i < 1000; i++)
        msleep(10);
    return semctl(semid, 0, GETNCNT);
}

/* waitChild for a child that may never be woken: one still running after
   half a minute is killed and reported as 201. */
static int waitChildBounded(int pid)
{
    for (int i = 0; i < 3000; i++) {
        int iStatus = 0, rc = waitpid(pid, &iStatus, WNOHANG);
        if (rc == pid)
            return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 200;
        if (rc != 0)
            return -1;
        msleep(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    return 201;
}

static int child(const char *pszMode, int id)
{
    struct sembuf op = {0, -1, SEM_UNDO};
    if (!strcmp(pszMode, "undo"))
        return semop(id, &op, 1) == 0 ? 0 : 1;
    if (!strcmp(pszMode, "undoup")) {
        op.sem_op = 2;
        return semop(id, &op, 1) == 0 ? 0 : 1;
    }
    if (!strcmp(pszMode, "post")) {
        msleep(300);
        op.sem_op = 1;
        op.sem_flg = 0;
        return semop(id, &op, 1) == 0 ? 0 : 1;
    }
    if (!strcmp(pszMode, "wait")) {
        op.sem_flg = 0;
        return semop(id, &op, 1) == 0 ? 0 : 1;
    }
    if (!strcmp(pszMode, "shm")) {
        struct shmid_ds ds;
        char *pch = (char *)shmat(id, NULL, 0);
        if (pch == (char *)-1)
            return 1;
        if (strcmp(pch, "parent"))
            return 2;
        strcpy(pch, "child");
        if (shmctl(id, IPC_STAT, &ds) != 0)
            return 3;
        return 10 + (int)ds.shm_nattch;
    }
    return 99;
}

static void semTables(key_t key)
{
    union semun arg;
    struct semid_ds ds;
    unsigned short au[3] = {7, 8, 9}, auOut[3] = {0, 0, 0};
    struct sembuf ops[3];
    int id1, id2, i;

    /* semget's errors. */
    say("semget nsems 0", semget(IPC_PRIVATE, 0, 0600));
    say("semget nsems huge", semget(IPC_PRIVATE, 100000, 0600));
    say("semget absent key", semget(key, 1, 0600));
    id1 = semget(key, 2, IPC_CREAT | IPC_EXCL | 0600);
    sayOk("semget create", id1 >= 0);
    say("semget excl again", semget(key, 2, IPC_CREAT | IPC_EXCL | 0600));
    sayOk("semget same key", semget(key, 2, 0600) == id1);
    sayOk("semget fewer", semget(key, 1, 0600) == id1);
    say("semget more", semget(key, 3, 0600));
    sayOk("semget private twice differ",
          (id2 = semget(IPC_PRIVATE, 3, 0600)) >= 0 && semget(IPC_PRIVATE, 3, 0600) != id2);

    /* semctl's commands. */
    arg.buf = &ds;
    say("IPC_STAT", semctl(id1, 0, IPC_STAT, arg));
    say("  nsems", ds.sem_nsems);
    say("  mode", (long)(ds.sem_perm.mode & 0777));
    say("  otime", (long)ds.sem_otime);
    arg.val = 32768;
    say("SETVAL 32768", semctl(id1, 0, SETVAL, arg));
    arg.val = -1;
    say("SETVAL -1", semctl(id1, 0, SETVAL, arg));
    arg.val = 32767;
    say("SETVAL 32767", semctl(id1, 0, SETVAL, arg));
    say("GETVAL", semctl(id1, 0, GETVAL));
    say("GETVAL semnum 2", semctl(id1, 2, GETVAL));
    say("GETVAL semnum -1", semctl(id1, -1, GETVAL));
    say("GETNCNT", semctl(id1, 1, GETNCNT));
    say("GETZCNT", semctl(id1, 1, GETZCNT));
    say("bad cmd", semctl(id1, 0, 99));
    say("bad id", semctl(-1, 0, GETVAL));
    arg.array = au;
    say("SETALL", semctl(id2, 0, SETALL, arg));
    arg.array = auOut;
    say("GETALL", semctl(id2, 0, GETALL, arg));
    for (i = 0; i < 3; i++)
        say("  value", auOut[i]);
    ds.sem_perm.mode = 0640;
    ds.sem_perm.uid = getuid();
    ds.sem_perm.gid = getgid();
    arg.buf = &ds;
    say("IPC_SET", semctl(id2, 0, IPC_SET, arg));
    say("IPC_STAT", semctl(id2, 0, IPC_STAT, arg));
    say("  mode", (long)(ds.sem_perm.mode & 0777));

    /* semop's rules. */
    ops[0].sem_num = 0, ops[0].sem_op = -8, ops[0].sem_flg = IPC_NOWAIT;
    say("semop below 0 nowait", semop(id2, ops, 1));
    ops[0].sem_op = 0;
    say("semop wait zero nowait", semop(id2, ops, 1));
    ops[0].sem_op = 32767 - 7 + 1;
    say("semop above max", semop(id2, ops, 1));
    ops[0].sem_num = 3, ops[0].sem_op = 1;
    say("semop sem_num beyond", semop(id2, ops, 1));
    /* All or nothing: the second operation blocks, the first is taken back. */
    ops[0].sem_num = 0, ops[0].sem_op = -1, ops[0].sem_flg = 0;
    ops[1].sem_num = 1, ops[1].sem_op = -9, ops[1].sem_flg = IPC_NOWAIT;
    say("semop all or nothing", semop(id2, ops, 2));
    say("  value 0", semctl(id2, 0, GETVAL));
    ops[1].sem_op = -8;
    ops[2].sem_num = 2, ops[2].sem_op = 1, ops[2].sem_flg = 0;
    say("semop three", semop(id2, ops, 3));
    arg.array = auOut;
    semctl(id2, 0, GETALL, arg);
    for (i = 0; i < 3; i++)
        say("  value", auOut[i]);
    sayOk("GETPID self", semctl(id2, 2, GETPID) == getpid());
    arg.buf = &ds;
    semctl(id2, 0, IPC_STAT, arg);
    sayOk("otime set", ds.sem_otime != 0);
    {
        static struct sembuf s_aMany[1000];
        say("semop too many", semop(id2, s_aMany, 1000));
    }

    /* Removing a set keeps the others' values. */
    {
        int id3 = semget(IPC_PRIVATE, 2, 0600);
        unsigned short au3[2] = {41, 42};
        arg.array = au3;
        semctl(id3, 0, SETALL, arg);
        say("IPC_RMID", semctl(id2, 0, IPC_RMID));
        say("GETVAL removed", semctl(id2, 0, GETVAL));
        say("semop removed", semop(id2, ops, 1));
        say("  kept", semctl(id3, 0, GETVAL));
        say("  kept", semctl(id3, 1, GETVAL));
        semctl(id3, 0, IPC_RMID);
    }

    /* Another process: a sleeper woken by its post, its SEM_UNDO given back. */
    {
        int pid;
        arg.val = 0;
        semctl(id1, 0, SETVAL, arg);
        pid = startChild("post", id1);
        ops[0].sem_num = 0, ops[0].sem_op = -1, ops[0].sem_flg = 0;
        say("semop sleeps until posted", semop(id1, ops, 1));
        say("  child", waitChild(pid));
        arg.val = 1;
        semctl(id1, 0, SETVAL, arg);
        say("  undo child", waitChild(startChild("undo", id1)));
        say("  given back", semctl(id1, 0, GETVAL));
        say("  undoup child", waitChild(startChild("undoup", id1)));
        say("  taken back", semctl(id1, 0, GETVAL));
        say("IPC_RMID", semctl(id1, 0, IPC_RMID));
    }
}

static void shmTables(key_t key)
{
    struct shmid_ds ds;
    int id;
    char *pch;

    say("shmget size 0", shmget(key, 0, IPC_CREAT | 0600));
    say("shmget absent", shmget(key, 4096, 0600));
    id = shmget(key, 5000, IPC_CREAT | IPC_EXCL | 0600);
    sayOk("shmget create", id >= 0);
    say("shmget excl again", shmget(key, 5000, IPC_CREAT | IPC_EXCL | 0600));
    sayOk("shmget same", shmget(key, 0, 0600) == id);
    say("shmget bigger", shmget(key, 20000, 0600));
    say("IPC_STAT", shmctl(id, IPC_STAT, &ds));
    say("  segsz", (long)ds.shm_segsz);
    say("  nattch", (long)ds.shm_nattch);
    say("  mode", (long)(ds.shm_perm.mode & 0777));
    sayOk("  cpid self", ds.shm_cpid == getpid());
    say("  atime", (long)ds.shm_atime);
    say("bad cmd", shmctl(id, 77, &ds));
    say("bad id", shmctl(-1, IPC_STAT, &ds));
    pch = (char *)shmat(id, NULL, 0);
    sayOk("shmat", pch != (char *)-1);
    memset(pch, 0, 5000);
    strcpy(pch, "parent");
    shmctl(id, IPC_STAT, &ds);
    say("  nattch", (long)ds.shm_nattch);
    sayOk("  atime set", ds.shm_atime != 0);
    say("  child sees, writes, counts", waitChild(startChild("shm", id)));
    out_str("  parent sees ");
    out_str(pch);
    out_nl();
    shmctl(id, IPC_STAT, &ds);
    say("  nattch after child", (long)ds.shm_nattch);
    say("shmdt not attached", shmdt(pch + 4096));
    /* Removed while attached: usable until the last detach. */
    say("IPC_RMID", shmctl(id, IPC_RMID, NULL));
    strcpy(pch, "still");
    sayOk("  still usable", !strcmp(pch, "still"));
    say("shmdt", shmdt(pch));
    say("IPC_STAT gone", shmctl(id, IPC_STAT, &ds));
    id = shmget(key, 4096, IPC_CREAT | IPC_EXCL | 0600);
    sayOk("old key new segment", id >= 0);
    say("IPC_RMID", shmctl(id, IPC_RMID, NULL));
}

/* Across fork(): the child has the parent's attachments (counted), its
   writes reach the parent, its semop counts, its undo is its own. */
static void forkCases(void)
{
    struct shmid_ds ds;
    union semun u;
    int shmid = shmget(IPC_PRIVATE, 8192, IPC_CREAT | 0600);
    char *p = shmat(shmid, NULL, 0);
    int semid = semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
    u.val = 3;
    semctl(semid, 0, SETVAL, u);
    strcpy(p, "parent");
    int pid = fork();
    if (pid == 0) {
        struct sembuf op = {0, -1, 0};
        shmctl(shmid, IPC_STAT, &ds);
        strcpy(p, "child");
        _exit((int)ds.shm_nattch * 10 + (semop(semid, &op, 1) == 0));
    }
    int st = 0;
    waitpid(pid, &st, 0);
    say("fork child nattch*10+semop", WEXITSTATUS(st));
    shmctl(shmid, IPC_STAT, &ds);
    say("fork nattch after the child", (long)ds.shm_nattch);
    sayOk("fork child's write seen", !strcmp(p, "child"));
    say("fork semval after the child", semctl(semid, 0, GETVAL));
    pid = fork();
    if (pid == 0) {
        struct sembuf op = {0, -2, SEM_UNDO};
        _exit(semop(semid, &op, 1) == 0 ? 0 : 1);
    }
    waitpid(pid, &st, 0);
    say("fork undo child", WEXITSTATUS(st));
    say("fork semval after its undo", semctl(semid, 0, GETVAL));
    say("fork shmdt", shmdt(p));
    shmctl(shmid, IPC_STAT, &ds);
    say("fork nattch detached", (long)ds.shm_nattch);
    shmctl(shmid, IPC_RMID, NULL);
    semctl(semid, 0, IPC_RMID);
}

/* Fork children that used the semaphore block leave it to those still
   using it; a process that forked keeps its own undo and its child gets
   none of it.  Runs before the other fork cases: the block's count of
   users is what it checks. */
static void forkUndoCases(void)
{
    union semun u;
    int semid = semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
    /* Two children that used the block end while the parent and a sleeper
       still use it; a process that attaches afterwards shares the
       sleeper's semaphores, so one post wakes both. */
    u.val = 0;
    semctl(semid, 0, SETVAL, u);
    int pidFirst = startChild("wait", semid);
    waitSleepers(semid, 1);
    for (int i = 0; i < 2; i++) {
        int pid = fork();
        if (pid == 0) {
            struct sembuf op = {0, 0, IPC_NOWAIT};
            _exit(semop(semid, &op, 1) == 0 ? 0 : 1);
        }
        say("fork user child", waitChild(pid));
    }
    int pidLater = startChild("wait", semid);
    say("fork sleepers", waitSleepers(semid, 2));
    struct sembuf opPost = {0, 2, 0};
    say("fork post to both sleepers", semop(semid, &opPost, 1));
    say("fork first sleeper", waitChildBounded(pidFirst));
    say("fork later sleeper", waitChildBounded(pidLater));
    u.val = 5;
    semctl(semid, 0, SETVAL, u);
    int pid = fork();
    if (pid == 0) {
        struct sembuf op = {0, -2, SEM_UNDO};
        if (semop(semid, &op, 1) != 0)
            _exit(1);
        int pidGrand = fork();
        if (pidGrand == 0) {
            op.sem_op = -1;
            _exit(semop(semid, &op, 1) == 0 ? 0 : 1);
        }
        if (waitChild(pidGrand) != 0)
            _exit(2);
        /* The grandchild gave back its own 1 and nothing of ours. */
        _exit(semctl(semid, 0, GETVAL) == 3 ? 0 : 3);
    }
    say("fork undo kept by the forking child", waitChild(pid));
    say("fork semval after both undos", semctl(semid, 0, GETVAL));
    semctl(semid, 0, IPC_RMID);

    /* A fork child and its parent hand a turn back and forth, each sleeping
       until the other posts. */
    semid = semget(IPC_PRIVATE, 2, IPC_CREAT | 0600);
    pid = fork();
    if (pid == 0) {
        struct sembuf opTake = {0, -1, 0}, opGive = {1, 1, 0};
        for (int i = 0; i < 5; i++)
            if (semop(semid, &opTake, 1) || semop(semid, &opGive, 1))
                _exit(1);
        _exit(0);
    }
    int cTurns = 0;
    for (int i = 0; i < 5; i++) {
        struct sembuf opGive = {0, 1, 0}, opTake = {1, -1, 0};
        if (i == 0)
            waitSleepers(semid, 1);
        cTurns += semop(semid, &opGive, 1) == 0 && semop(semid, &opTake, 1) == 0;
    }
    say("fork turns handed back", cTurns);
    say("fork turn child", waitChildBounded(pid));
    semctl(semid, 0, IPC_RMID);
}

/* A segment that another process created and this one attached reaches a
   fork child of this one. */
static void forkAttachedCase(void)
{
    int aiToParent[2], aiToCreator[2], shmid = -1;
    char ch = 0;
    if (pipe(aiToParent) || pipe(aiToCreator))
        return;
    int pidCreator = fork();
    if (pidCreator == 0) {
        int id = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
        char *pch = shmat(id, NULL, 0);
        if (pch != (char *)-1)
            strcpy(pch, "creator");
        if (write(aiToParent[1], &id, sizeof(id)) != sizeof(id) || read(aiToCreator[0], &ch, 1) != 1)
            _exit(1);
        _exit(shmdt(pch) == 0 ? 0 : 2);
    }
    if (read(aiToParent[0], &shmid, sizeof(shmid)) != sizeof(shmid))
        shmid = -1;
    char *p = shmat(shmid, NULL, 0);
    ch = 1;
    say("fork creator's go", write(aiToCreator[1], &ch, 1));
    say("fork creator", waitChild(pidCreator));
    int pid = fork();
    if (pid == 0) {
        struct shmid_ds ds;
        int fSeen = !strcmp(p, "creator");
        strcpy(p, "child of attacher");
        shmctl(shmid, IPC_STAT, &ds);
        _exit(fSeen * 10 + (int)ds.shm_nattch);
    }
    say("fork attacher's child seen*10+nattch", waitChild(pid));
    sayOk("fork attacher sees its child's write", p != (char *)-1 && !strcmp(p, "child of attacher"));
    struct shmid_ds ds;
    shmctl(shmid, IPC_STAT, &ds);
    say("fork attacher nattch", (long)ds.shm_nattch);
    /* Attached twice: the child has both attachments, and its end gives
       back both. */
    char *p2 = shmat(shmid, NULL, SHM_RDONLY);
    pid = fork();
    if (pid == 0) {
        struct shmid_ds dsChild;
        shmctl(shmid, IPC_STAT, &dsChild);
        _exit((int)dsChild.shm_nattch * 10 + (p2 != (char *)-1 && !strcmp(p2, "child of attacher")));
    }
    say("fork twice attached: child's nattch*10+seen", waitChild(pid));
    shmctl(shmid, IPC_STAT, &ds);
    say("fork twice attached: nattch after the child", (long)ds.shm_nattch);
    say("fork attacher shmdt 2", shmdt(p2));
    say("fork attacher shmdt", shmdt(p));
    shmctl(shmid, IPC_RMID, NULL);
    close(aiToParent[0]);
    close(aiToParent[1]);
    close(aiToCreator[0]);
    close(aiToCreator[1]);
}

int main(int argc, char **argv)
{
    key_t keyBase;
    if (argc == 3)
        return child(argv[1], atoi(argv[2]));
#ifdef __ZARVO__
    g_pszSelf = argv[0];
#else
    g_pszSelf = "/proc/self/exe";
#endif
    keyBase = (key_t)(0x5a000000 | ((unsigned)getpid() & 0xffff) << 4);
    semTables(keyBase + 1);
    shmTables(keyBase + 2);
    forkUndoCases();
    forkCases();
    forkAttachedCase();
    return 0;
}
