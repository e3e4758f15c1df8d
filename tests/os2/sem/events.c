/* Event semaphores in one process: post counts, reset, waits with time-outs, names and handles. */
#include <os2.h>
#include "harness.h"

/* Checks event semaphores from a single thread by making calls and comparing return codes, post
   counts and handles with fixed expectations. The tests cover counting, timed waits, names shared
   with mutexes, and handle validity with open counts. Each one closes what it creates, so no name
   or handle is left for the next. Elapsed time is the difference of two readings of the system's
   millisecond counter. */
static ULONG msNow(void)
{
    ULONG ms = 0;
    /* First and last index are the same, so exactly one ULONG is returned. */
    DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ms, sizeof(ms));
    return ms;
}

/* One event of each kind: private, unnamed shared, named. */
static const struct { const char *pszName; ULONG flAttr; int fShared; } s_aKinds[] = {
    {0, 0, 0},
    {0, DC_SEM_SHARED, 1},
    {"\\SEM32\\events\\counts", 0, 1},
};

/* Takes each kind through the same life: unposted, posted three times, reset, closed. The results
   must not depend on whether the semaphore is private, shared or named. */
static void testCounts(void)
{
    for (unsigned i = 0; i < sizeof(s_aKinds) / sizeof(s_aKinds[0]); i++) {
        HEV hev = 0;
        /* A value no check expects, so a query that stores nothing cannot pass for a count of 0. */
        ULONG ul = 99;
        CHECK_EQ(DosCreateEventSem(s_aKinds[i].pszName, &hev, s_aKinds[i].flAttr, FALSE), NO_ERROR);
        /* Shared handles carry the top bit, private ones do not. A named semaphore is shared even
           with no attribute given. */
        CHECK_EQ((hev & 0x80000000UL) != 0, s_aKinds[i].fShared);
        CHECK_EQ(DosQueryEventSem(hev, &ul), NO_ERROR);
        CHECK_EQ(ul, 0);
        CHECK_EQ(DosResetEventSem(hev, &ul), ERROR_ALREADY_RESET);
        CHECK_EQ(ul, 0);
        CHECK_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
        /* Every post counts, also on an event already posted. */
        CHECK_EQ(DosPostEventSem(hev), NO_ERROR);
        /* ERROR_ALREADY_POSTED is a notice rather than a refusal: the post is still counted, which
           is why the query below finds 3. */
        CHECK_EQ(DosPostEventSem(hev), ERROR_ALREADY_POSTED);
        CHECK_EQ(DosPostEventSem(hev), ERROR_ALREADY_POSTED);
        CHECK_EQ(DosQueryEventSem(hev, &ul), NO_ERROR);
        CHECK_EQ(ul, 3);
        /* Posted stays posted: waits return at once, however often. */
        CHECK_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), NO_ERROR);
        CHECK_EQ(DosWaitEventSem(hev, SEM_INDEFINITE_WAIT), NO_ERROR);
        /* Reset hands back the count it clears: 3 here, and 0 from the query after it. */
        CHECK_EQ(DosResetEventSem(hev, &ul), NO_ERROR);
        CHECK_EQ(ul, 3);
        CHECK_EQ(DosQueryEventSem(hev, &ul), NO_ERROR);
        CHECK_EQ(ul, 0);
        CHECK_EQ(DosCloseEventSem(hev), NO_ERROR);
        CHECK_EQ(DosQueryEventSem(hev, &ul), ERROR_INVALID_HANDLE);
    }

    /* Created posted: a post count of 1. */
    HEV hev;
    ULONG ul;
    CHECK_EQ(DosCreateEventSem(0, &hev, 0, TRUE), NO_ERROR);
    CHECK_EQ(DosQueryEventSem(hev, &ul), NO_ERROR);
    CHECK_EQ(ul, 1);
    CHECK_EQ(DosPostEventSem(hev), ERROR_ALREADY_POSTED);

    /* The post count stops at 65535. */
    for (ul = 2; ul < 0xffff; ul++)
        if (DosPostEventSem(hev) != ERROR_ALREADY_POSTED)
            break;
    /* ul follows the post count: 1 from creation and 1 from the post above make 2, and 65533 more
       reach 65535. Any other return code leaves the loop early, and this check then shows the
       count reached. */
    CHECK_EQ(ul, 0xffff);
    CHECK_EQ(DosPostEventSem(hev), ERROR_TOO_MANY_POSTS);
    CHECK_EQ(DosQueryEventSem(hev, &ul), NO_ERROR);
    /* The refused post must leave the count at its limit, not wrap it to 0. */
    CHECK_EQ(ul, 0xffff);
    CHECK_EQ(DosCloseEventSem(hev), NO_ERROR);
}

/* Nothing posts this event, so every wait has to run its full time. */
static void testTimeouts(void)
{
    static const ULONG s_aMs[] = {1, 30, 120};
    HEV hev;
    CHECK_EQ(DosCreateEventSem(0, &hev, 0, FALSE), NO_ERROR);
    for (unsigned i = 0; i < sizeof(s_aMs) / sizeof(s_aMs[0]); i++) {
        ULONG ms0 = msNow();
        CHECK_EQ(DosWaitEventSem(hev, s_aMs[i]), ERROR_TIMEOUT);
        /* Unsigned subtraction gives the right span even if the counter wraps between the two
           readings. */
        ULONG ms = msNow() - ms0;
        CHECK(ms + 2 >= s_aMs[i]);      /* the millisecond counter is coarse */
        /* Allows a second for a busy machine: a wait of 30 passes with 28 to 1029 measured. */
        CHECK(ms < s_aMs[i] + 1000);
    }
    CHECK_EQ(DosCloseEventSem(hev), NO_ERROR);
}

static void testNames(void)
{
    static const struct { const char *pszName; APIRET rc; } s_aNames[] = {
        {"\\SEM32\\a", NO_ERROR},
        {"/sem32/b", NO_ERROR},
        {"\\sem32\\mixed/Slashes\\c", NO_ERROR},
        {"\\SEM32\\", ERROR_INVALID_NAME},
        {"\\SEM32", ERROR_INVALID_NAME},
        {"\\SEM\\x", ERROR_INVALID_NAME},
        {"SEM32\\x", ERROR_INVALID_NAME},
        {"\\SHAREMEM\\x", ERROR_INVALID_NAME},
        {"", ERROR_INVALID_NAME},
        {"\\SEM32\\tab\there", ERROR_INVALID_NAME},
    };
    for (unsigned i = 0; i < sizeof(s_aNames) / sizeof(s_aNames[0]); i++) {
        HEV hev = 0;
        HMTX hmtx = 0;
        CHECK_EQ(DosCreateEventSem(s_aNames[i].pszName, &hev, 0, FALSE), s_aNames[i].rc);
        if (s_aNames[i].rc == NO_ERROR) {
            CHECK(hev & 0x80000000UL);
            /* Must come before the mutex is created: events and mutexes share their names, so an
               event still open would turn the expected NO_ERROR into ERROR_DUPLICATE_NAME. */
            CHECK_EQ(DosCloseEventSem(hev), NO_ERROR);
        }
        CHECK_EQ(DosCreateMutexSem(s_aNames[i].pszName, &hmtx, 0, FALSE), s_aNames[i].rc);
        if (s_aNames[i].rc == NO_ERROR)
            CHECK_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
    }

    /* A name too long for the table. */
    char szLong[300] = "\\SEM32\\";
    /* The prefix takes indexes 0 to 6, so the filling starts at 7 and makes a name of 299
       characters. */
    for (unsigned i = 7; i < 299; i++)
        szLong[i] = 'x';
    szLong[299] = '\0';
    HEV hev, hev2, hev3;
    CHECK_EQ(DosCreateEventSem(szLong, &hev, 0, FALSE), ERROR_INVALID_NAME);
    /* An overlong name is refused as invalid, not looked up and reported as not found. */
    CHECK_EQ(DosOpenEventSem(szLong, &hev), ERROR_INVALID_NAME);

    /* Names are one space for events and mutexes, and case does not matter. */
    HMTX hmtx;
    CHECK_EQ(DosCreateEventSem("\\SEM32\\Names\\One", &hev, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateEventSem("\\sem32\\NAMES\\one", &hev2, 0, FALSE), ERROR_DUPLICATE_NAME);
    CHECK_EQ(DosCreateMutexSem("\\SEM32\\names\\ONE", &hmtx, 0, FALSE), ERROR_DUPLICATE_NAME);
    /* Cleared so that the handle compared below must come from the open. */
    hev2 = 0;
    CHECK_EQ(DosOpenEventSem("/SEM32/names/one", &hev2), NO_ERROR);
    CHECK_EQ(hev2, hev);
    /* The name is taken, but by an event: creating a mutex says duplicate, opening one says not
       found. */
    CHECK_EQ(DosOpenMutexSem("\\SEM32\\Names\\One", &hmtx), ERROR_SEM_NOT_FOUND);
    CHECK_EQ(DosOpenEventSem("\\SEM32\\Names\\Two", &hev3), ERROR_SEM_NOT_FOUND);
    /* Two opens: the first close keeps it, the second frees the name. */
    CHECK_EQ(DosPostEventSem(hev), NO_ERROR);
    CHECK_EQ(DosCloseEventSem(hev), NO_ERROR);
    /* The post made through hev is still there after that close, so both opens refer to one
       semaphore. */
    CHECK_EQ(DosPostEventSem(hev2), ERROR_ALREADY_POSTED);
    CHECK_EQ(DosCloseEventSem(hev2), NO_ERROR);
    CHECK_EQ(DosOpenEventSem("\\SEM32\\Names\\One", &hev3), ERROR_SEM_NOT_FOUND);
    CHECK_EQ(DosCreateEventSem("\\SEM32\\Names\\One", &hev3, 0, FALSE), NO_ERROR);
    CHECK(hev3 != hev);       /* an old handle never names the new semaphore */
    CHECK_EQ(DosPostEventSem(hev), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosCloseEventSem(hev3), NO_ERROR);
}

static void testHandles(void)
{
    HEV hev, hevShared;
    HMTX hmtx;
    ULONG ul;
    CHECK_EQ(DosCreateEventSem(0, &hev, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateEventSem(0, &hevShared, DC_SEM_SHARED, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateMutexSem(0, &hmtx, 0, FALSE), NO_ERROR);
    /* Tried while a private event, a shared event and a mutex are open, so the refusals do not
       merely come from there being no semaphores. */
    static const ULONG s_ahBad[] = {0, 1, 0xffff, 0x80000000UL, 0xffffffffUL, 0x0001ffffUL, 0x7fff0001UL};
    for (unsigned i = 0; i < sizeof(s_ahBad) / sizeof(s_ahBad[0]); i++) {
        CHECK_EQ(DosPostEventSem(s_ahBad[i]), ERROR_INVALID_HANDLE);
        /* A time-out of 0 returns at once, so a handle accepted by mistake fails the check instead
           of hanging the test. */
        CHECK_EQ(DosWaitEventSem(s_ahBad[i], 0), ERROR_INVALID_HANDLE);
        CHECK_EQ(DosQueryEventSem(s_ahBad[i], &ul), ERROR_INVALID_HANDLE);
        CHECK_EQ(DosResetEventSem(s_ahBad[i], &ul), ERROR_INVALID_HANDLE);
        CHECK_EQ(DosCloseEventSem(s_ahBad[i]), ERROR_INVALID_HANDLE);
        HEV h = s_ahBad[i];
        /* With no name the call opens by the handle stored in h, hence the writable copy. */
        CHECK_EQ(DosOpenEventSem(0, &h), ERROR_INVALID_HANDLE);
    }
    /* A mutex is not an event, nor the other way round. */
    CHECK_EQ(DosPostEventSem(hmtx), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosCloseEventSem(hmtx), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosRequestMutexSem(hev, 0), ERROR_INVALID_HANDLE);
    /* The refused calls must leave their targets untouched: all three semaphores are used again
       below and have to close with NO_ERROR. */
    CHECK_EQ(DosCloseMutexSem(hevShared), ERROR_INVALID_HANDLE);

    /* Bad arguments. */
    CHECK_EQ(DosCreateEventSem(0, 0, 0, FALSE), ERROR_INVALID_PARAMETER);
    /* ul only provides room for a handle; the attribute value is what gets refused. */
    CHECK_EQ(DosCreateEventSem(0, &ul, 0x10, FALSE), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosOpenEventSem(0, 0), ERROR_INVALID_PARAMETER);
    /* The handle is valid here, so the error is about the null pointer for the count. */
    CHECK_EQ(DosQueryEventSem(hev, 0), ERROR_INVALID_PARAMETER);
    CHECK_EQ(DosResetEventSem(hev, 0), ERROR_INVALID_PARAMETER);

    /* Opening by handle counts: it takes two closes. */
    HEV h = hev;
    CHECK_EQ(DosOpenEventSem(0, &h), NO_ERROR);
    CHECK_EQ(h, hev);
    h = hevShared;
    CHECK_EQ(DosOpenEventSem(0, &h), NO_ERROR);
    CHECK_EQ(h, hevShared);
    CHECK_EQ(DosCloseEventSem(hev), NO_ERROR);
    CHECK_EQ(DosCloseEventSem(hevShared), NO_ERROR);
    /* One close has undone only one of two opens. NO_ERROR also shows that this is the first post,
       so none of the refused calls above posted the event. */
    CHECK_EQ(DosPostEventSem(hev), NO_ERROR);
    CHECK_EQ(DosPostEventSem(hevShared), NO_ERROR);
    CHECK_EQ(DosCloseEventSem(hev), NO_ERROR);
    CHECK_EQ(DosCloseEventSem(hevShared), NO_ERROR);
    CHECK_EQ(DosPostEventSem(hev), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosPostEventSem(hevShared), ERROR_INVALID_HANDLE);
    h = hevShared;
    /* Opening by handle cannot bring back a semaphore whose last open was closed. */
    CHECK_EQ(DosOpenEventSem(0, &h), ERROR_INVALID_HANDLE);
    CHECK_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
}

int main(void)
{
    testCounts();
    testTimeouts();
    testNames();
    testHandles();
    return test_done();
}
