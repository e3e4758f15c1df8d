/* Shared memory across processes: one address everywhere, names, get, give, commit seen by others, freeing after the last user ends or dies. */
#include <os2.h>
#include "harness.h"

#define PAGE 0x1000UL
#define RW (PAG_READ | PAG_WRITE)
#define NAME "\\SHAREMEM\\ZARVO\\MEMTEST"
#define NAME_DIES "\\SHAREMEM\\ZARVO\\DIES"

/* The start of the named object: what the parent tells its child. */
struct Shared {
    /* Addresses as the parent sees them. A child may use them unchanged because a shared object
       has the same address in each process. The parent stores the first four before it starts the
       first child, and uReadOnly before it starts the one that reads it. */
    ULONG uNamed, uGettable, uGiven, uHigh, uReadOnly;
    /* Volatile because the child polls it while the parent, another process, sets it. */
    volatile ULONG fGiven;
};

/* Skips the program name and its zero byte and returns the argument string that spawn put there. */
static const char *arg(void)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    const char *p = ppib->pib_pchcmd;
    while (*p)
        p++;
    return p + 1;
}

/* Returns 1 for equal strings, the reverse of strcmp. */
static int streq(const char *psz1, const char *psz2)
{
    while (*psz1 && *psz1 == *psz2)
        psz1++, psz2++;
    return *psz1 == *psz2;
}

/* Copies the closing zero as well and checks no size: the destination must have room for the whole
   string. */
static void copy(char *pszDst, const char *pszSrc)
{
    while ((*pszDst++ = *pszSrc++) != 0) {
    }
}

/* pcb goes in as the span to examine and comes back as the run's length, so callers reload it
   before each use. The failure value has every bit set and therefore matches no expected
   combination of flags; it also fails the test that PAG_FREE is clear. */
static ULONG flagsOf(ULONG u, ULONG *pcb)
{
    ULONG fl = 0;
    if (DosQueryMem((PVOID)u, pcb, &fl) != NO_ERROR)
        return 0xffffffff;
    return fl;
}

/* Must use the same formula as countBadPattern, which another process runs over the same pages.
   The cast keeps the low byte: i = 37 gives 262, stored as 6. */
static void fillPattern(ULONG u, ULONG cb)
{
    for (ULONG i = 0; i < cb; i++)
        ((unsigned char *)u)[i] = (unsigned char)(i * 7 + 3);
}

static unsigned countBadPattern(ULONG u, ULONG cb)
{
    unsigned c = 0;
    for (ULONG i = 0; i < cb; i++)
        c += ((volatile unsigned char *)u)[i] != (unsigned char)(i * 7 + 3);
    return c;
}

/* Starts this same program again in another role and returns its process ID, or 0 if the start
   failed. The argument block is the name, a zero, the mode and two zeros, such as "prog", 0,
   "die", 0, 0. */
static PID spawn(const char *pszMode)
{
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    const char *pszProg = ppib->pib_pchcmd;
    char achArgs[600], *p = achArgs;
    copy(p, pszProg);
    while (*p)
        p++;
    copy(p + 1, pszMode);
    p++;
    while (*p)
        p++;
    /* The second zero, which ends the argument block; copy has already written the one that ends
       the mode. */
    p[1] = '\0';
    RESULTCODES res;
    char szFail[64];
    /* EXEC_ASYNCRESULT lets the parent go on at once and keeps the exit result for waitFor. With
       it, codeTerminate holds the new process's ID and not a way of ending. */
    APIRET rc = DosExecPgm(szFail, sizeof(szFail), EXEC_ASYNCRESULT, achArgs, 0, &res, pszProg);
    CHECK_EQ(rc, NO_ERROR);
    return rc == NO_ERROR ? (PID)res.codeTerminate : 0;
}

static RESULTCODES waitFor(PID pid)
{
    /* Start values that are neither TC_EXIT nor 0, so a failed wait cannot pass for a normal end. */
    RESULTCODES res = {0xffff, 0xffff};
    PID pidEnded = 0;
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnded, pid), NO_ERROR);
    CHECK_EQ(pidEnded, pid);
    return res;
}

/* The child: finds everything at the parent's addresses. */
static int child(void)
{
    PVOID pv = 0;
    /* Spelled in another case than NAME: the lookup must ignore case. */
    CHECK_EQ(DosGetNamedSharedMem(&pv, "\\sharemem\\zarvo\\MemTest", RW), NO_ERROR);
    struct Shared *pShared = (struct Shared *)pv;
    CHECK_EQ((ULONG)pv, pShared->uNamed);
    /* The pattern starts at the second page, since the first holds struct Shared. */
    CHECK_EQ(countBadPattern((ULONG)pv + PAGE, 2 * PAGE), 0);
    pShared = (struct Shared *)pv;

    ULONG cb = 2 * PAGE;
    CHECK_EQ(DosGetSharedMem((PVOID)pShared->uGettable, RW), NO_ERROR);
    CHECK_EQ(flagsOf(pShared->uGettable, &cb), PAG_SHARED | PAG_BASE | RW);
    CHECK_EQ(cb, 2 * PAGE);
    /* The parent left this object uncommitted. It later checks that this commit and the text
       written next are visible on its side. */
    CHECK_EQ(DosSetMem((PVOID)pShared->uGettable, PAGE, PAG_COMMIT | PAG_DEFAULT), NO_ERROR);
    copy((char *)pShared->uGettable, "from the child");

    CHECK_EQ(DosGetSharedMem((PVOID)pShared->uHigh, PAG_READ), NO_ERROR);
    CHECK(streq((const char *)pShared->uHigh, "high"));

    /* The object was created with OBJ_GIVEABLE and without OBJ_GETTABLE, so the child cannot fetch
       it itself and has to wait for the parent to give it. */
    CHECK_EQ(DosGetSharedMem((PVOID)pShared->uGiven, RW), ERROR_ACCESS_DENIED);
    /* Waits for up to 1000 times 10 ms, about 10 seconds. Once the flag is set, the object is
       usable without any get call here. */
    for (unsigned i = 0; i < 1000 && !pShared->fGiven; i++)
        DosSleep(10);
    CHECK(pShared->fGiven);
    cb = PAGE;
    CHECK_EQ(flagsOf(pShared->uGiven, &cb), PAG_SHARED | PAG_BASE | PAG_COMMIT | RW);
    CHECK(streq((const char *)pShared->uGiven, "given"));
    /* The exit code carries the outcome of the child's checks to the parent, which expects 0. */
    return g_cTestFailed ? 1 : 0;
}

/* A user that dies holding access. */
static int childDies(void)
{
    PVOID pv = 0;
    if (DosGetNamedSharedMem(&pv, NAME_DIES, RW) != NO_ERROR)
        return 1;
    *(volatile ULONG *)pv = 0xdead;
    *(volatile ULONG *)0 = 0;
    /* Reached just when the write to address 0 did not trap. */
    return 2;
}

/* A user that gets an object with a read-only page: it may write the
   object's other page, reading that one works and writing it traps. */
static int childReadOnly(void)
{
    PVOID pv = 0;
    if (DosGetNamedSharedMem(&pv, NAME, RW) != NO_ERROR)
        return 1;
    const struct Shared *pShared = (const struct Shared *)pv;
    if (DosGetSharedMem((PVOID)pShared->uReadOnly, RW) != NO_ERROR)
        return 1;
    volatile char *pch = (volatile char *)pShared->uReadOnly;
    /* Every return in this function is a failure for the parent, which expects the process to end
       by a trap; the returned number does not matter to it. */
    if (pch[PAGE] != 'r')
        return 1;
    /* The first page must still take writes. The parent looks for this text afterwards, which
       proves that the child got this far before it trapped. */
    copy((char *)pch, "written");
    pch[PAGE] = 'w';
    return 0;
}

/* Needs the object NAME to exist already, as two rows expect ERROR_ALREADY_EXISTS. */
static void checkNames(void)
{
    static char s_szLong[300];
    if (!s_szLong[0]) {
        copy(s_szLong, "\\SHAREMEM\\");
        /* The prefix takes 10 characters, so filling starts at index 10. The last byte of the
           static array stays zero and ends a name of 299 characters. */
        for (unsigned i = 10; i < sizeof(s_szLong) - 1; i++)
            s_szLong[i] = 'x';
    }
    static const struct { const char *psz; APIRET rc; } s_a[] = {
        {"\\SHAREMEM\\", ERROR_INVALID_NAME},
        {"\\SHAREMEMX", ERROR_INVALID_NAME},
        {"SHAREMEM\\X", ERROR_INVALID_NAME},
        {"\\SEM32\\X", ERROR_INVALID_NAME},
        {"\\SHAREMEM\\A|B", ERROR_INVALID_NAME},
        {"\\SHAREMEM\\A\\", ERROR_INVALID_NAME},
        {"\\SHAREMEM\\A\\\\B", ERROR_INVALID_NAME},
        {"\\sharemem\\zarvo\\memtest", ERROR_ALREADY_EXISTS},
        {"/sharemem/Zarvo/MEMTEST", ERROR_ALREADY_EXISTS},
        {s_szLong, ERROR_FILENAME_EXCED_RANGE},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        PVOID pv = 0;
        if (!CHECK_EQ(DosAllocSharedMem(&pv, s_a[i].psz, PAGE, RW | PAG_COMMIT), s_a[i].rc)) {
            test_write("    name ");
            test_write(s_a[i].psz);
            test_write("\n");
        }
        /* The rows for the existing name are left out: a get would succeed there and add an
           access, and the parent's single free of NAME would then no longer remove the object. */
        if (s_a[i].rc != ERROR_ALREADY_EXISTS)
            CHECK_EQ(DosGetNamedSharedMem(&pv, s_a[i].psz, RW), s_a[i].rc);
    }
    PVOID pv;
    CHECK_EQ(DosGetNamedSharedMem(&pv, "\\SHAREMEM\\ZARVO\\NONE", RW), ERROR_FILE_NOT_FOUND);
    CHECK_EQ(DosGetNamedSharedMem(&pv, NAME, 0), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosGetNamedSharedMem(&pv, NAME, RW | PAG_COMMIT), ERROR_INVALID_PARAMETER);
    /* An object with neither a name nor OBJ_GETTABLE or OBJ_GIVEABLE is refused. */
    CHECK_EQ(DosAllocSharedMem(&pv, 0, PAGE, RW | PAG_COMMIT), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosAllocSharedMem(&pv, "\\SHAREMEM\\ZARVO\\ZERO", 0, RW), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosAllocSharedMem(&pv, "\\SHAREMEM\\ZARVO\\FLAGS", PAGE, RW | 0x02000000), ERROR_INVALID_PARAMETER);
}

static int parent(void)
{
    PVOID pv;
    CHECK_EQ(DosAllocSharedMem(&pv, NAME, 3 * PAGE, RW | PAG_COMMIT), NO_ERROR);
    struct Shared *pShared = (struct Shared *)pv;
    CHECK((ULONG)pv >= 0x08000000UL && (ULONG)pv < 0x20000000UL);
    pShared->uNamed = (ULONG)pv;
    fillPattern((ULONG)pv + PAGE, 2 * PAGE);
    ULONG cb = 16 * PAGE;
    CHECK_EQ(flagsOf(pShared->uNamed, &cb), PAG_SHARED | PAG_BASE | PAG_COMMIT | RW);
    CHECK_EQ(cb, 3 * PAGE);
    /* Must follow the creation of NAME and come before anything frees it. */
    checkNames();

    /* Reserved and not committed, so that the child can be the one to commit its first page. */
    CHECK_EQ(DosAllocSharedMem(&pv, 0, 2 * PAGE, RW | OBJ_GETTABLE), NO_ERROR);
    pShared->uGettable = (ULONG)pv;
    CHECK_EQ(DosAllocSharedMem(&pv, 0, PAGE, RW | PAG_COMMIT | OBJ_GIVEABLE), NO_ERROR);
    pShared->uGiven = (ULONG)pv;
    copy((char *)pv, "given");
    CHECK_EQ(DosAllocSharedMem(&pv, 0, PAGE, RW | PAG_COMMIT | OBJ_ANY | OBJ_GETTABLE), NO_ERROR);
    pShared->uHigh = (ULONG)pv;
    /* From 900 MB up to 2 GB, above the range private.c allows for private high objects. */
    CHECK((ULONG)pv >= 0x38400000UL && (ULONG)pv < 0x80000000UL);
    copy((char *)pv, "high");
    /* Access by address needs OBJ_GETTABLE, even for the process that created the object; NAME has
       just its name. */
    CHECK_EQ(DosGetSharedMem((PVOID)pShared->uNamed, RW), ERROR_ACCESS_DENIED);
    CHECK_EQ(DosGetSharedMem((PVOID)(pShared->uGettable + PAGE), RW), ERROR_INVALID_ADDRESS);

    /* The child reads the addresses from the named object as soon as it runs, so they must all be
       stored by now. */
    PID pid = spawn("child");
    CHECK_EQ(DosGiveSharedMem((PVOID)pShared->uGettable, pid, RW), ERROR_ACCESS_DENIED);
    CHECK_EQ(DosGiveSharedMem((PVOID)(pShared->uGiven + 1), pid, RW), ERROR_INVALID_ADDRESS);
    CHECK_EQ(DosGiveSharedMem((PVOID)pShared->uGiven, 0xfff0, RW), ERROR_INVALID_PROCID);
    CHECK_EQ(DosGiveSharedMem((PVOID)pShared->uGiven, pid, 0), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosGiveSharedMem((PVOID)pShared->uGiven, pid, RW), NO_ERROR);
    /* Set after the give has succeeded: the child touches the object as soon as it sees the flag. */
    pShared->fGiven = 1;
    RESULTCODES res = waitFor(pid);
    CHECK_EQ(res.codeTerminate, TC_EXIT);
    CHECK_EQ(res.codeResult, 0);

    /* The child's commit is the object's: seen here with its data. */
    cb = 2 * PAGE;
    CHECK_EQ(flagsOf(pShared->uGettable, &cb), PAG_SHARED | PAG_BASE | PAG_COMMIT | RW);
    /* Two pages were asked for, but the child committed one, so the run ends there; the second
       page is still reserved. */
    CHECK_EQ(cb, PAGE);
    CHECK(streq((const char *)pShared->uGettable, "from the child"));
    cb = PAGE;
    CHECK_EQ(flagsOf(pShared->uGettable + PAGE, &cb), PAG_SHARED | RW);

    /* Decommitting discards the object's contents, not just this view of them. */
    CHECK_EQ(DosSetMem((PVOID)pShared->uGettable, PAGE, PAG_DECOMMIT), NO_ERROR);
    CHECK_EQ(DosSetMem((PVOID)pShared->uGettable, PAGE, PAG_DECOMMIT), ERROR_ACCESS_DENIED);
    cb = PAGE;
    CHECK_EQ(flagsOf(pShared->uGettable, &cb), PAG_SHARED | PAG_BASE | RW);
    /* Both pages are uncommitted at this point, so one call may commit them together. The first
       must read 0 and not the child's text. */
    CHECK_EQ(DosSetMem((PVOID)pShared->uGettable, 2 * PAGE, PAG_COMMIT | RW), NO_ERROR);
    CHECK_EQ(*(volatile ULONG *)pShared->uGettable, 0);

    /* Each user maps an object whole with its access: a page of other
       access keeps it in every process that gets the object. */
    CHECK_EQ(DosAllocSharedMem(&pv, 0, 2 * PAGE, RW | PAG_COMMIT | OBJ_GETTABLE), NO_ERROR);
    pShared->uReadOnly = (ULONG)pv;
    ((char *)pv)[PAGE] = 'r';
    CHECK_EQ(DosSetMem((char *)pv + PAGE, PAGE, PAG_READ), NO_ERROR);
    res = waitFor(spawn("readonly"));
    /* TC_EXIT would mean that childReadOnly returned, so its write to the read-only page, or a
       step before it, did not behave as expected. */
    CHECK(res.codeTerminate != TC_EXIT);
    CHECK(streq((const char *)pv, "written"));
    CHECK_EQ(((const char *)pv)[PAGE], 'r');
    CHECK_EQ(DosFreeMem(pv), NO_ERROR);

    /* Accesses are counted: two gets need two frees. */
    ULONG uGettable = pShared->uGettable;
    /* The parent has access as creator; this get adds a second, so the first free below must leave
       the object in place. */
    CHECK_EQ(DosGetSharedMem((PVOID)uGettable, PAG_READ), NO_ERROR);
    CHECK_EQ(DosFreeMem((PVOID)uGettable), NO_ERROR);
    cb = PAGE;
    CHECK(!(flagsOf(uGettable, &cb) & PAG_FREE));
    CHECK_EQ(DosFreeMem((PVOID)uGettable), NO_ERROR);
    cb = PAGE;
    CHECK_EQ(flagsOf(uGettable, &cb), PAG_FREE);
    /* The child ended without freeing: nobody has access, the object is gone. */
    CHECK_EQ(DosGetSharedMem((PVOID)uGettable, RW), ERROR_INVALID_ADDRESS);

    /* Copied out first because pShared points into this very object. After the free, pShared must
       not be used again. */
    ULONG uNamed = pShared->uNamed;
    CHECK_EQ(DosFreeMem((PVOID)uNamed), NO_ERROR);
    /* One free was enough: the parent held a single access and the children that opened the name
       have ended. */
    CHECK_EQ(DosGetNamedSharedMem(&pv, NAME, RW), ERROR_FILE_NOT_FOUND);
    CHECK_EQ(DosAllocSharedMem(&pv, NAME, 3 * PAGE, RW), NO_ERROR);
    CHECK_EQ((ULONG)pv, uNamed);
    CHECK_EQ(DosFreeMem(pv), NO_ERROR);

    /* A user that dies: its access is taken back. */
    CHECK_EQ(DosAllocSharedMem(&pv, NAME_DIES, PAGE, RW | PAG_COMMIT), NO_ERROR);
    pid = spawn("die");
    res = waitFor(pid);
    CHECK(res.codeTerminate != TC_EXIT || res.codeResult != 0);
    /* The child's write outlives it, since the parent still has access and keeps the object alive. */
    CHECK_EQ(*(volatile ULONG *)pv, 0xdead);
    PVOID pv2;
    CHECK_EQ(DosGetNamedSharedMem(&pv2, NAME_DIES, RW), NO_ERROR);
    CHECK_EQ((ULONG)pv2, (ULONG)pv);
    CHECK_EQ(DosFreeMem(pv), NO_ERROR);
    /* The second free matches the get above; the first matched the creation. That the name is then
       gone shows that the dead child's access no longer counts. */
    CHECK_EQ(DosFreeMem(pv), NO_ERROR);
    CHECK_EQ(DosGetNamedSharedMem(&pv2, NAME_DIES, RW), ERROR_FILE_NOT_FOUND);
    return test_done();
}

int main(void)
{
    /* With no argument, or an unknown one, the program takes the parent's role and starts itself
       again for the others. */
    if (streq(arg(), "child"))
        return child();
    if (streq(arg(), "die"))
        return childDies();
    if (streq(arg(), "readonly"))
        return childReadOnly();
    return parent();
}
