/* Mutex semaphores in one process: recursion, owner query, release and close rules, private handle numbering. */
#include <os2.h>
#include "harness.h"

/* Runs the ownership rules over a private, an unnamed shared and a named mutex, then over one
   created owned, and after that checks which values private handles get. The tests close what they
   create: the numbering test expects six creations in a row to get consecutive values, which a gap
   left by an earlier test would break. */
static const struct { const char *pszName; ULONG flAttr; } s_aKinds[] = {
    {0, 0},
    {0, DC_SEM_SHARED},
    {"\\SEM32\\mutexes\\rules", 0},
};

static void testOwnership(void)
{
    PPIB ppib;
    PTIB ptib;
    DosGetInfoBlocks(&ptib, &ppib);
    for (unsigned i = 0; i < sizeof(s_aKinds) / sizeof(s_aKinds[0]); i++) {
        HMTX hmtx;
        /* Starting at 99 shows that the zeros checked below were written by the query. */
        PID pid = 99;
        TID tid = 99;
        ULONG c = 99;
        CHECK_EQ(DosCreateMutexSem(s_aKinds[i].pszName, &hmtx, s_aKinds[i].flAttr, FALSE), NO_ERROR);
        CHECK_EQ(DosQueryMutexSem(hmtx, &pid, &tid, &c), NO_ERROR);
        CHECK_EQ(pid, 0);
        CHECK_EQ(tid, 0);
        CHECK_EQ(c, 0);
        CHECK_EQ(DosReleaseMutexSem(hmtx), ERROR_NOT_OWNER);
        /* Recursive: every request counts, every release gives one back. */
        CHECK_EQ(DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN), NO_ERROR);
        CHECK_EQ(DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT), NO_ERROR);
        /* None of the three requests waits, whatever its time-out, because the caller owns the
           mutex already; the count goes to 3. */
        CHECK_EQ(DosRequestMutexSem(hmtx, 10), NO_ERROR);
        CHECK_EQ(DosQueryMutexSem(hmtx, &pid, &tid, &c), NO_ERROR);
        CHECK_EQ(pid, ppib->pib_ulpid);
        CHECK_EQ(tid, 1);
        CHECK_EQ(c, 3);
        /* The refused close leaves handle and count alone: two releases then bring 3 down to 1. */
        CHECK_EQ(DosCloseMutexSem(hmtx), ERROR_SEM_BUSY);
        CHECK_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
        CHECK_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
        CHECK_EQ(DosQueryMutexSem(hmtx, &pid, &tid, &c), NO_ERROR);
        CHECK_EQ(c, 1);
        CHECK_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
        CHECK_EQ(DosReleaseMutexSem(hmtx), ERROR_NOT_OWNER);
        CHECK_EQ(DosQueryMutexSem(hmtx, &pid, &tid, &c), NO_ERROR);
        CHECK_EQ(pid, 0);
        CHECK_EQ(c, 0);
        CHECK_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
        CHECK_EQ(DosRequestMutexSem(hmtx, 0), ERROR_INVALID_HANDLE);
        CHECK_EQ(DosReleaseMutexSem(hmtx), ERROR_INVALID_HANDLE);
        CHECK_EQ(DosQueryMutexSem(hmtx, &pid, &tid, &c), ERROR_INVALID_HANDLE);
    }

    /* Created owned; the request count stops at 65535. */
    HMTX hmtx;
    PID pid;
    TID tid;
    ULONG c;
    CHECK_EQ(DosCreateMutexSem(0, &hmtx, 0, TRUE), NO_ERROR);
    CHECK_EQ(DosQueryMutexSem(hmtx, &pid, &tid, &c), NO_ERROR);
    CHECK_EQ(pid, ppib->pib_ulpid);
    CHECK_EQ(tid, 1);
    CHECK_EQ(c, 1);
    /* c starts at 1 because creating the mutex owned counts as a request. 65534 more bring it to
       65535; an early failure leaves c lower, and the check after the loop shows it. */
    for (c = 1; c < 0xffff; c++)
        if (DosRequestMutexSem(hmtx, 0) != NO_ERROR)
            break;
    CHECK_EQ(c, 0xffff);
    CHECK_EQ(DosRequestMutexSem(hmtx, 0), ERROR_TOO_MANY_SEM_REQUESTS);
    /* Reads the count back into c, showing that the refused request did not change it. */
    CHECK_EQ(DosQueryMutexSem(hmtx, &pid, &tid, &c), NO_ERROR);
    CHECK_EQ(c, 0xffff);
    /* The 65535th release brings c to 0; the next one finds no owner and ends the loop. */
    while (DosReleaseMutexSem(hmtx) == NO_ERROR)
        c--;
    CHECK_EQ(c, 0);
    CHECK_EQ(DosCloseMutexSem(hmtx), NO_ERROR);

    /* The mutex is closed by now, yet the null pointer is what gets reported, not the stale
       handle. */
    CHECK_EQ(DosQueryMutexSem(hmtx, 0, &tid, &c), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosCreateMutexSem(0, 0, 0, FALSE), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosCreateMutexSem(0, &hmtx, 2, FALSE), ERROR_INVALID_PARAMETER);
}

/* Private handles: one space for events and mutexes, lowest free first. */
static void testNumbering(void)
{
    ULONG ah[6];
    for (unsigned i = 0; i < 6; i++) {
        /* Odd entries are mutexes and even ones events, so the closes below must pick the call by
           the same parity. */
        if (i & 1)
            CHECK_EQ(DosCreateMutexSem(0, &ah[i], 0, FALSE), NO_ERROR);
        else
            CHECK_EQ(DosCreateEventSem(0, &ah[i], 0, FALSE), NO_ERROR);
        CHECK((ah[i] & 0x80000000UL) == 0);
        CHECK((ah[i] & 0xffff) < 0x3000);
        if (i)
            CHECK_EQ(ah[i], ah[i - 1] + 1);
    }
    /* Shared semaphores take nothing from the private space. */
    HEV hevShared;
    CHECK_EQ(DosCreateEventSem(0, &hevShared, DC_SEM_SHARED, FALSE), NO_ERROR);

    /* Free the 2nd and 5th: the next two creations get them back, lowest first. */
    CHECK_EQ(DosCloseMutexSem(ah[1]), NO_ERROR);
    CHECK_EQ(DosCloseEventSem(ah[4]), NO_ERROR);
    ULONG h1, h2, h3;
    CHECK_EQ(DosCreateEventSem(0, &h1, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateMutexSem(0, &h2, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateMutexSem(0, &h3, 0, FALSE), NO_ERROR);
    CHECK_EQ(h1, ah[1]);
    CHECK_EQ(h2, ah[4]);
    /* No hole is left, so the third creation goes on after ah[5]. Had the shared event taken a
       private number, this would be off by one. */
    CHECK_EQ(h3, ah[5] + 1);
    /* The reused value names the new semaphore only. */
    CHECK_EQ(DosPostEventSem(h1), NO_ERROR);
    /* h1 has the value ah[1] had as a mutex but is an event now, so mutex calls must refuse it. */
    CHECK_EQ(DosRequestMutexSem(h1, 0), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosCloseEventSem(h1), NO_ERROR);
    CHECK_EQ(DosCloseMutexSem(h2), NO_ERROR);
    CHECK_EQ(DosCloseMutexSem(h3), NO_ERROR);
    /* Entries 1 and 4 are skipped: their values were reused and have been closed as h1 and h2. */
    for (unsigned i = 0; i < 6; i++)
        if (i != 1 && i != 4)
            CHECK_EQ((i & 1) ? DosCloseMutexSem(ah[i]) : DosCloseEventSem(ah[i]), NO_ERROR);
    CHECK_EQ(DosCloseEventSem(hevShared), NO_ERROR);

    /* With everything closed the numbering starts over. */
    CHECK_EQ(DosCreateMutexSem(0, &h1, 0, FALSE), NO_ERROR);
    CHECK_EQ(h1, ah[0]);
    CHECK_EQ(DosCloseMutexSem(h1), NO_ERROR);

    /* The private space is finite and says so. */
    static ULONG s_ah[9000];
    unsigned c = 0;
    APIRET rc;
    /* c counts the successes and rc keeps the code that ended the loop; it is the refusal only if
       c stayed below 9000, which is checked next. */
    while (c < 9000 && (rc = DosCreateEventSem(0, &s_ah[c], 0, FALSE)) == NO_ERROR)
        c++;
    CHECK(c > 1000 && c < 9000);
    CHECK((s_ah[c - 1] & 0xffff) < 0x3000);
    CHECK_EQ(rc, ERROR_TOO_MANY_SEMAPHORES);
    while (c)
        CHECK_EQ(DosCloseEventSem(s_ah[--c]), NO_ERROR);
}

int main(void)
{
    testOwnership();
    testNumbering();
    return test_done();
}
