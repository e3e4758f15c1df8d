/* The preloading daemon itself, started by its client: what it holds
   (files kept open and denied to writers), the times it keeps them for and
   lists, a path asked for again with other slashes, unload, expiry, stop
   with and without an answer, its end once it holds nothing, a second
   daemon and a wrong command line.  The daemon's directory is the argument
   (relative to the tests' directory); the client starts it from there, and
   once from the tests' directory, where the layer finds it among the
   modules. */
#include "harness.h"
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <sys/stat.h>
#include <vaq/vaqload.h>
#include "samepath.h"

static char g_szTests[260];
static char g_szDaemonDir[260];
static char g_szOne[260], g_szTwo[260];

static void makeFile(const char *pszPath, unsigned cb)
{
    HFILE hf;
    ULONG ulAction, cbWritten;
    char ab[1024];
    memset(ab, 0x5a, sizeof(ab));
    if (!CHECK_EQ(DosOpen(pszPath, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                          OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, NULL), NO_ERROR))
        return;
    for (; cb; cb -= cbWritten > cb ? cb : cbWritten)
        if (DosWrite(hf, ab, cb < sizeof(ab) ? cb : sizeof(ab), &cbWritten) != NO_ERROR)
            break;
    DosClose(hf);
}

/* 0 when a writer may open the file, else the error (32 while held). */
static APIRET openForWriting(const char *pszPath)
{
    HFILE hf;
    ULONG ulAction;
    APIRET rc = DosOpen(pszPath, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, NULL);
    if (rc == NO_ERROR)
        DosClose(hf);
    return rc;
}

/* Loads through the client, started from the daemon's directory. */
static int loadFromDaemonDir(const char *pszPath, long lSeconds)
{
    int rc;
    CHECK_EQ(chdir(g_szDaemonDir), 0);
    rc = _vaqload_prog(pszPath, lSeconds);
    CHECK_EQ(chdir(g_szTests), 0);
    return rc;
}

typedef struct Listed {
    int  c;                     /* entries; -1: no list (no daemon) */
    long lOne, lTwo;            /* seconds; -2: not listed */
} Listed;

static Listed list(void)
{
    Listed l = {-1, -2, -2};
    char sz[260];
    long lSeconds;
    int rc;
    if (_vaqload_list_start() != 0)
        return l;
    l.c = 0;
    while ((rc = _vaqload_list_get(sz, sizeof(sz), &lSeconds)) == 0) {
        l.c++;
        if (samePath(sz, g_szOne))
            l.lOne = lSeconds;
        else if (samePath(sz, g_szTwo))
            l.lTwo = lSeconds;
    }
    CHECK_EQ(rc, 1);
    return l;
}

/* Waits for the daemon to end (it may take the time of a program's expiry):
   for its pipe to go.  No connection is made meanwhile: a client that
   connects as the last program's time runs out may find the daemon gone
   in the middle of its answer. */
static int daemonEnds(void)
{
    int i;
    for (i = 0; i < 300; i++) {
        if (DosWaitNPipe(VAQLOAD_PIPE, 100) == ERROR_FILE_NOT_FOUND)
            return 1;
        DosSleep(100);
    }
    return 0;
}

static void test_hold(void)
{
    Listed l;
    char szBack[260], *pch;
    /* No daemon: nothing to list, nothing started. */
    CHECK_EQ(list().c, -1);
    CHECK_EQ(_vaqload_stop(1), -1);

    /* A load has no answer: the list after it comes once it is done. */
    CHECK_EQ(loadFromDaemonDir(g_szOne, 600), 0);
    CHECK_EQ(list().c, 1);
    CHECK_EQ(openForWriting(g_szOne), ERROR_SHARING_VIOLATION);
    CHECK_EQ(openForWriting(g_szTwo), NO_ERROR);
    CHECK_EQ(_vaqload_prog(g_szTwo, -1), 0);
    l = list();
    CHECK_EQ(openForWriting(g_szTwo), ERROR_SHARING_VIOLATION);
    CHECK_EQ(l.c, 2);
    CHECK(l.lOne > 0 && l.lOne <= 600);
    CHECK_EQ(l.lTwo, -1);

    /* Asked again: the new time from now, one entry for either slash. */
    strcpy(szBack, g_szOne);
    for (pch = szBack; *pch; pch++)
        if (*pch == '/')
            *pch = '\\';
    CHECK_EQ(_vaqload_request(VAQLOAD_LOAD, szBack, 30), 0);
    l = list();
    CHECK_EQ(l.c, 2);
    CHECK(l.lOne > 0 && l.lOne <= 30);
    CHECK_EQ(_vaqload_prog(g_szOne, 5000), 0);
    l = list();
    CHECK(l.lOne > 600 && l.lOne <= 5000);

    /* 0 seconds, and unload with its answer, let go of the files. */
    CHECK_EQ(_vaqload_prog(g_szTwo, 0), 0);
    l = list();
    CHECK_EQ(l.c, 1);
    CHECK_EQ(l.lTwo, -2);
    CHECK_EQ(openForWriting(g_szTwo), NO_ERROR);
    CHECK_EQ(_vaqload_prog(g_szTwo, 600), 0);
    CHECK_EQ(_vaqload_unload(g_szTwo, 1), 0);
    CHECK_EQ(openForWriting(g_szTwo), NO_ERROR);
    CHECK_EQ(list().c, 1);
    CHECK_EQ(_vaqload_unload(g_szTwo, 0), 0);   /* not held: nothing happens */
    CHECK_EQ(list().c, 1);

    /* The daemon ends once it holds nothing. */
    CHECK_EQ(_vaqload_unload(g_szOne, 1), 0);
    CHECK(daemonEnds());
    CHECK_EQ(openForWriting(g_szOne), NO_ERROR);

    /* A time that runs out. */
    CHECK_EQ(loadFromDaemonDir(g_szOne, 1), 0);
    CHECK(daemonEnds());
    CHECK_EQ(openForWriting(g_szOne), NO_ERROR);
}

static void test_stop(void)
{
    static const struct { int fWait; } s_aStops[] = {{1}, {0}};
    unsigned i;
    for (i = 0; i < sizeof(s_aStops) / sizeof(s_aStops[0]); i++) {
        CHECK_EQ(loadFromDaemonDir(g_szOne, -1), 0);
        CHECK_EQ(loadFromDaemonDir(g_szTwo, 600), 0);
        CHECK_EQ(list().c, 2);
        CHECK_EQ(_vaqload_stop(s_aStops[i].fWait), 0);
        if (s_aStops[i].fWait)
            CHECK_EQ(list().c, -1);
        else
            CHECK(daemonEnds());
        CHECK_EQ(openForWriting(g_szOne), NO_ERROR);
        CHECK_EQ(openForWriting(g_szTwo), NO_ERROR);
    }
}

/* Started by hand: a second one ends at once, a wrong command line gets
   the usage. */
static void test_second(void)
{
    static const struct { const char *pchArgs; ULONG ulResult; } s_aStarts[] = {
        {"vaqload\0-server\0", 0},
        {"vaqload\0\0", 2},
        {"vaqload\0-server -x\0", 2},
    };
    char szExe[300];
    unsigned i;
    strcpy(szExe, g_szDaemonDir);
    strcat(szExe, "/vaqload.exe");
    /* From here the daemon's bare name is found among the modules. */
    CHECK_EQ(_vaqload_prog(g_szOne, -1), 0);
    for (i = 0; i < sizeof(s_aStarts) / sizeof(s_aStarts[0]); i++) {
        RESULTCODES res = {0, 0};
        PID pid = 0;
        char szFail[64];
        if (!CHECK_EQ(DosExecPgm(szFail, sizeof(szFail), EXEC_ASYNCRESULT, s_aStarts[i].pchArgs, NULL, &res, szExe),
                      NO_ERROR))
            continue;
        CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, res.codeTerminate), NO_ERROR);
        CHECK_EQ(res.codeTerminate, TC_EXIT);
        CHECK_EQ(res.codeResult, s_aStarts[i].ulResult);
    }
    /* The first one serves on. */
    CHECK_EQ(list().c, 1);
    CHECK_EQ(_vaqload_stop(1), 0);
    CHECK_EQ(list().c, -1);
}

int main(int argc, char **argv)
{
    char szDir[300];
    if (argc != 2)
        return test_skip("the daemon's directory is the argument");
    CHECK(getcwd(g_szTests, sizeof(g_szTests)) != NULL);
    strcpy(szDir, g_szTests);
    strcat(szDir, "/vaqreal");
    mkdir(szDir, 0777);
    CHECK_EQ(_abspath(g_szDaemonDir, argv[1], sizeof(g_szDaemonDir)), 0);
    strcpy(g_szOne, szDir);
    strcat(g_szOne, "/one.exe");
    strcpy(g_szTwo, szDir);
    strcat(g_szTwo, "/two.exe");
    makeFile(g_szOne, 5000);
    makeFile(g_szTwo, 0);

    test_hold();
    test_stop();
    test_second();
    /* Whatever failed, no daemon stays behind. */
    _vaqload_stop(1);
    return test_done();
}
