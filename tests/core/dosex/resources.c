/* Tracked semaphores and modules: what each wrapper records, and how closing and freeing find the record. */
#include <os2.h>
#include <sys/dosex.h>
#include "harness.h"

/* The entry of a type for a handle, or 0; the pools are given back at once. */
static PDOSEXENTRY entryOf(int enmType, ULONG h)
{
    /* Release is also called when Find gave 0, so it has to accept a null entry. Callers read the
       entry after its release, so look it up again after any call that may remove or change the
       record. */
    PDOSEXENTRY pEntry = __libc_dosexFind(enmType, h);
    __libc_dosexRelease(pEntry);
    return pEntry;
}

/* Handles pass as plain ULONG, so the event and the mutex calls fit the same three signatures and
   share one table. */
typedef APIRET (*PFNCREATE)(PCSZ, PULONG, ULONG, BOOL32);
typedef APIRET (*PFNOPEN)(PCSZ, PULONG);
typedef APIRET (*PFNCLOSE)(ULONG);

/* Each row pairs the recording wrappers with the plain calls and names the two record types.
   testSemaphores runs the same steps on each row, so a new kind needs a create call that takes an
   initial state as its last argument. */
static const struct {
    const char *pszKind;
    PFNCREATE pfnCreateEx, pfnCreate;
    PFNOPEN pfnOpenEx;
    PFNCLOSE pfnCloseEx, pfnClose;
    /* A private semaphore is filed under enmCreated; a shared, named or opened one goes under
       enmOpened. */
    int enmCreated, enmOpened;
    const char *pszName;
} s_aKinds[] = {
    {"event", DosCreateEventSemEx, DosCreateEventSem, DosOpenEventSemEx, DosCloseEventSemEx, DosCloseEventSem,
     DOSEX_TYPE_EVENT_CREATE, DOSEX_TYPE_EVENT_OPEN, "\\SEM32\\dosex\\event"},
    {"mutex", DosCreateMutexSemEx, DosCreateMutexSem, DosOpenMutexSemEx, DosCloseMutexSemEx, DosCloseMutexSem,
     DOSEX_TYPE_MUTEX_CREATE, DOSEX_TYPE_MUTEX_OPEN, "\\SEM32\\dosex\\mutex"},
};

static void testSemaphores(void)
{
    for (unsigned i = 0; i < sizeof(s_aKinds) / sizeof(s_aKinds[0]); i++) {
        ULONG h, hShared, hNamed, h2;
        PDOSEXENTRY pEntry;
        /* Private: recorded as created, with attributes and initial state. */
        CHECK_EQ(s_aKinds[i].pfnCreateEx(0, &h, 0, TRUE), NO_ERROR);
        pEntry = entryOf(s_aKinds[i].enmCreated, h);
        CHECK(pEntry != 0);
        if (pEntry) {
            /* The mutex row is read through u.EventCreate too, so both create records must keep
               flags and initial state in the same places. */
            CHECK_EQ(pEntry->u.EventCreate.flFlags, 0);
            CHECK_EQ(pEntry->u.EventCreate.fInitialState, 1);
        }
        CHECK(entryOf(s_aKinds[i].enmOpened, h) == 0);
        /* Shared or named: recorded as opened, by handle only. */
        CHECK_EQ(s_aKinds[i].pfnCreateEx(0, &hShared, DC_SEM_SHARED, FALSE), NO_ERROR);
        /* DC_SEM_SHARED alone is enough to file it as opened, even without a name. */
        CHECK(entryOf(s_aKinds[i].enmOpened, hShared) != 0);
        CHECK(entryOf(s_aKinds[i].enmCreated, hShared) == 0);
        CHECK_EQ(s_aKinds[i].pfnCreateEx(s_aKinds[i].pszName, &hNamed, 0, FALSE), NO_ERROR);
        CHECK(entryOf(s_aKinds[i].enmOpened, hNamed) != 0);
        CHECK(entryOf(s_aKinds[i].enmCreated, hNamed) == 0);
        /* Opening what is recorded already adds no record. */
        CHECK_EQ(s_aKinds[i].pfnOpenEx(s_aKinds[i].pszName, &h2), NO_ERROR);
        /* The system hands back the same handle and counts a second open, so hNamed now needs two
           closes. */
        CHECK_EQ(h2, hNamed);
        pEntry = entryOf(s_aKinds[i].enmOpened, hNamed);
        /* Looks at the entry right behind the found one, where a second record with the same key
           would show up. */
        CHECK(pEntry && (!pEntry->pNext || pEntry->pNext->u.uKey != hNamed));
        /* A failing call records nothing. */
        CHECK_EQ(s_aKinds[i].pfnCreateEx(s_aKinds[i].pszName, &h2, 0, FALSE), ERROR_DUPLICATE_NAME);
        CHECK_EQ(s_aKinds[i].pfnOpenEx("\\SEM32\\dosex\\none", &h2), ERROR_SEM_NOT_FOUND);

        /* Closing: the record goes with the last close it stands for. */
        CHECK_EQ(s_aKinds[i].pfnCloseEx(hNamed), NO_ERROR);
        /* Create and open made two system opens but one record. The first close drops the record
           and one open, the second finds no record and closes the handle directly, and the third
           fails because nothing is left open. */
        CHECK(entryOf(s_aKinds[i].enmOpened, hNamed) == 0);
        CHECK_EQ(s_aKinds[i].pfnCloseEx(hNamed), NO_ERROR);       /* not recorded: closed directly */
        CHECK_EQ(s_aKinds[i].pfnCloseEx(hNamed), ERROR_INVALID_HANDLE);
        CHECK_EQ(s_aKinds[i].pfnCloseEx(hShared), NO_ERROR);
        CHECK(entryOf(s_aKinds[i].enmOpened, hShared) == 0);
        CHECK_EQ(s_aKinds[i].pfnCloseEx(0), ERROR_INVALID_HANDLE);

        /* A busy semaphore keeps its record. */
        if (s_aKinds[i].enmCreated == DOSEX_TYPE_MUTEX_CREATE) {
            /* The mutex was created with TRUE, so this thread owns it and the close is refused.
               The record must survive that, or the later close could not be matched to it.
               Releasing the mutex first lets the close below succeed. */
            CHECK_EQ(s_aKinds[i].pfnCloseEx(h), ERROR_SEM_BUSY);      /* created owned */
            CHECK(entryOf(s_aKinds[i].enmCreated, h) != 0);
            CHECK_EQ(DosReleaseMutexSem(h), NO_ERROR);
        }
        CHECK_EQ(s_aKinds[i].pfnCloseEx(h), NO_ERROR);
        CHECK(entryOf(s_aKinds[i].enmCreated, h) == 0);

        /* Made without the wrapper: closed directly. */
        CHECK_EQ(s_aKinds[i].pfnCreate(0, &h, 0, FALSE), NO_ERROR);
        CHECK_EQ(s_aKinds[i].pfnCloseEx(h), NO_ERROR);
        /* The plain close has to fail here: it shows that the wrapper really closed the semaphore
           and did not just report success. */
        CHECK_EQ(s_aKinds[i].pfnClose(h), ERROR_INVALID_HANDLE);
    }

    /* An opened record for a private handle is found by the second guess. */
    HEV hev, hev2;
    CHECK_EQ(DosCreateEventSem(0, &hev, 0, FALSE), NO_ERROR);
    /* With a null name, the open call takes the semaphore from the handle variable, so hev2 must
       hold the handle beforehand. */
    hev2 = hev;
    CHECK_EQ(DosOpenEventSemEx(0, &hev2), NO_ERROR);
    CHECK(entryOf(DOSEX_TYPE_EVENT_OPEN, hev) != 0);
    CHECK_EQ(DosCloseEventSemEx(hev), NO_ERROR);
    CHECK(entryOf(DOSEX_TYPE_EVENT_OPEN, hev) == 0);
    /* The open count was two, one from the create and one from the open. The wrapper used up one,
       so this close still succeeds. */
    CHECK_EQ(DosCloseEventSem(hev), NO_ERROR);
}

/* Reads the x87 control word of the calling thread, which loading or freeing a module can change
   through the module's own start-up code. */
static unsigned short controlWord(void)
{
    unsigned short us;
    __asm__ __volatile__("fnstcw %0" : "=m"(us));
    return us;
}

static void testModules(void)
{
    static const char *const s_apszNames[] = {"EXCEPTQ", "doscalls"};
    for (unsigned i = 0; i < sizeof(s_apszNames) / sizeof(s_apszNames[0]); i++) {
        HMODULE hmod = 0, hmod2 = 0;
        char szFail[64];
        /* usOld is read before the fldcw below and put back at the end of each pass, so the
           changed control word does not leak into later tests. */
        unsigned short usCw = 0x0e7f, usOld = controlWord();
        __asm__ __volatile__("fldcw %0" : : "m"(usCw));
        CHECK_EQ(DosLoadModuleEx(szFail, sizeof(szFail), s_apszNames[i], &hmod), NO_ERROR);
        CHECK_EQ(controlWord(), usCw);
        CHECK_EQ(DosLoadModuleEx(szFail, sizeof(szFail), s_apszNames[i], &hmod2), NO_ERROR);
        CHECK_EQ(hmod2, hmod);
        PDOSEXENTRY pEntry = entryOf(DOSEX_TYPE_LOAD_MODULE, hmod);
        /* Two loads of one module share a single record that counts them. The first free lowers
           the count from 2 to 1, and the second removes the record. */
        CHECK(pEntry && pEntry->u.LoadModule.cLoads == 2);
        CHECK(pEntry && (!pEntry->pNext || pEntry->pNext->u.uKey != hmod));
        CHECK_EQ(DosFreeModuleEx(hmod), NO_ERROR);
        CHECK_EQ(controlWord(), usCw);
        pEntry = entryOf(DOSEX_TYPE_LOAD_MODULE, hmod);
        CHECK(pEntry && pEntry->u.LoadModule.cLoads == 1);
        CHECK_EQ(DosFreeModuleEx(hmod), NO_ERROR);
        CHECK(entryOf(DOSEX_TYPE_LOAD_MODULE, hmod) == 0);
        __asm__ __volatile__("fldcw %0" : : "m"(usOld));
    }
    HMODULE hmod = 0;
    char szFail[64];
    CHECK_EQ(DosLoadModuleEx(szFail, sizeof(szFail), "NOSUCHMOD", &hmod), ERROR_FILE_NOT_FOUND);
    /* hmod was 0 before the failing load, so a record made by mistake would be found under handle
       0. */
    CHECK(entryOf(DOSEX_TYPE_LOAD_MODULE, 0) == 0);
    CHECK_EQ(DosFreeModuleEx(0), ERROR_INVALID_HANDLE);
    /* For a handle without a record, the wrapper's result must equal that of the plain call,
       whichever code that is. */
    CHECK_EQ(DosFreeModuleEx(0x7777), DosFreeModule(0x7777));
    CHECK_EQ(DosLoadModuleEx(szFail, sizeof(szFail), "EXCEPTQ", 0), ERROR_INVALID_PARAMETER);
}

int main(void)
{
    testSemaphores();
    testModules();
    return test_done();
}
