/* The preloading daemon's client against scripted daemons: a server thread
   of this program on the daemon's pipe checks every byte of each record the
   client sends and answers as its script says (lists, answers, short
   records, hang-ups, a busy pipe); without the pipe the client finds no
   daemon; and a start of "vaqload.exe" finds this program again (as
   vaqfake/vaqload.exe), which reports how it was started and what it was
   asked, or never opens the pipe, or (vaqbad/vaqload.exe) is no program. */
#include "harness.h"
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <vaq/vaqload.h>
#include "samepath.h"

#define SEM_STARTED "\\SEM32\\VAQFAKE\\STARTED"
#define SEM_SILENT  "\\SEM32\\VAQFAKE\\SILENT"
#define SEM_END     "\\SEM32\\VAQFAKE\\END"
#define FAKE_REPORT "vaqfake.rec"
#define FAKE_REPORT_TMP "vaqfake.rec.tmp"

static char g_szSelf[260];      /* this executable, as the system names it */
static char g_szTests[260];     /* the current directory at the start */

/* ---- the scripted daemon --------------------------------------------------- */

enum { ACCEPT, EXPECT, EXPECT_END, SEND, SEND_SHORT, HANGUP, PAUSE };

typedef struct Step {
    int           iOp;
    unsigned long ulCode;       /* EXPECT, SEND: the record */
    long          lSeconds;     /* PAUSE: milliseconds */
    const char   *pszPath;      /* NULL: empty; "=self": this executable */
} Step;

static HPIPE g_hp;
static const Step *g_paScript;
static char g_szVerdict[512];   /* the first thing the script did not see, "" */
static HEV g_hevDone;

static void verdict(const char *psz1, const char *psz2)
{
    if (!g_szVerdict[0]) {
        strcpy(g_szVerdict, psz1);
        strcat(g_szVerdict, psz2);
    }
}

/* Every byte of the record: the code, the seconds, the path and the
   zeros behind it. */
static void expectRecord(const VAQLOADRECORD *pRec, const Step *p)
{
    const char *pszPath = !p->pszPath ? "" : !strcmp(p->pszPath, "=self") ? g_szSelf : p->pszPath;
    const unsigned char *pb = (const unsigned char *)pRec;
    unsigned i;
    if (pRec->ulCode != p->ulCode || pRec->lSeconds != p->lSeconds)
        verdict("code or seconds differ at path ", pszPath);
    if (!memchr(pRec->szPath, 0, sizeof(pRec->szPath)) || !samePath(pRec->szPath, pszPath))
        verdict("path differs: expected ", pszPath);
    for (i = 8 + (unsigned)strnlen(pRec->szPath, 259); i < sizeof(*pRec); i++)
        if (pb[i])
            verdict("bytes after the path are not 0: ", pRec->szPath);
}

static void runScript(void *pv)
{
    const Step *p;
    (void)pv;
    for (p = g_paScript; p->iOp != -1; p++) {
        VAQLOADRECORD rec;
        ULONG cb = 0;
        APIRET rc;
        switch (p->iOp) {
        case ACCEPT:
            if (DosConnectNPipe(g_hp) != NO_ERROR)
                verdict("no client came", "");
            break;
        case EXPECT:
            rc = DosRead(g_hp, &rec, sizeof(rec), &cb);
            if (rc != NO_ERROR || cb != sizeof(rec))
                verdict("no whole record came", "");
            else
                expectRecord(&rec, p);
            break;
        case EXPECT_END:
            /* The client closes its end: nothing more comes. */
            rc = DosRead(g_hp, &rec, sizeof(rec), &cb);
            if (rc == NO_ERROR && cb)
                verdict("a further record came: ", rec.szPath);
            DosDisConnectNPipe(g_hp);
            break;
        case SEND:
        case SEND_SHORT:
            memset(&rec, 0, sizeof(rec));
            rec.ulCode = p->ulCode;
            rec.lSeconds = p->lSeconds;
            if (p->pszPath)
                strcpy(rec.szPath, p->pszPath);
            DosWrite(g_hp, &rec, p->iOp == SEND ? sizeof(rec) : 100, &cb);
            break;
        case HANGUP:
            DosDisConnectNPipe(g_hp);
            break;
        case PAUSE:
            DosSleep((ULONG)p->lSeconds);
            break;
        }
    }
    DosPostEventSem(g_hevDone);
}

static void startScript(const Step *paScript)
{
    ULONG c;
    g_paScript = paScript;
    g_szVerdict[0] = '\0';
    DosResetEventSem(g_hevDone, &c);
    CHECK(_beginthread(runScript, NULL, 65536, NULL) > 0);
}

static void endScript(int iLine)
{
    CHECK_EQ(DosWaitEventSem(g_hevDone, 30000), NO_ERROR);
    if (!CHECK_STR(g_szVerdict, ""))
        test_write("    script of line "), test_write_num((unsigned)iLine, 0, 10), test_write("\n");
}
#define END_SCRIPT() endScript(__LINE__)

/* Before each connection of the client: the script listens.  The client
   waits only a second for a busy pipe; a loaded machine may take longer to
   bring the script (back) to listening. */
static void awaitListening(void)
{
    CHECK_EQ(DosWaitNPipe(VAQLOAD_PIPE, 30000), NO_ERROR);
}

/* ---- without a daemon -------------------------------------------------------- */

static void test_absent(void)
{
    char sz[16];
    long l;
    CHECK_EQ(_vaqload_do_connect(0), 0);
    CHECK_EQ(_vaqload_do_request(VAQLOAD_LOAD, "x", 1), -1);
    CHECK_EQ(_vaqload_do_disconnect(0), -1);
    CHECK_EQ(_vaqload_unload(g_szSelf, 0), -1);
    CHECK_EQ(_vaqload_unload(g_szSelf, 1), -1);
    CHECK_EQ(_vaqload_stop(0), -1);
    CHECK_EQ(_vaqload_stop(1), -1);
    CHECK_EQ(_vaqload_list_start(), -1);
    CHECK_EQ(_vaqload_list_get(sz, sizeof(sz), &l), -1);
    CHECK_EQ(_vaqload_request(VAQLOAD_DISCONNECT, NULL, 0), -1);
    /* What fails before the daemon is asked does not start it. */
    CHECK_EQ(_vaqload_prog(g_szSelf, -2), -1);
    CHECK_EQ(_vaqload_prog("no-such-program-anywhere", 5), -1);
    CHECK_EQ(_vaqload_unload("no-such-program-anywhere", 1), -1);
    CHECK_EQ(_vaqload_request(0, NULL, 0), -1);
    CHECK_EQ(_vaqload_request(9, NULL, 0), -1);
}

/* ---- connections and records ---------------------------------------------- */

static const Step s_aConnect[] = {
    {ACCEPT}, {EXPECT, VAQLOAD_LOAD, 12, "/a/b.exe"}, {EXPECT_END}, {-1},
};
static const Step s_aProg[] = {
    {ACCEPT}, {EXPECT, VAQLOAD_LOAD, 30, "=self"}, {EXPECT_END},
    {ACCEPT}, {EXPECT, VAQLOAD_LOAD, -1, "=self"}, {EXPECT_END},
    {ACCEPT}, {EXPECT, VAQLOAD_LOAD, 0, "=self"}, {EXPECT_END},
    {-1},
};

static void test_connections(void)
{
    char szLong[300];
    startScript(s_aConnect);
    awaitListening();
    CHECK_EQ(_vaqload_connect(), 0);
    CHECK_EQ(_vaqload_connect(), 0);
    CHECK_EQ(_vaqload_do_connect(0), 0);
    /* Nested connections: the pipe stays open until the last one goes. */
    CHECK_EQ(_vaqload_do_disconnect(0), 0);
    CHECK_EQ(_vaqload_do_disconnect(0), 0);
    /* A path too long is refused without harm to the connection. */
    memset(szLong, 'p', sizeof(szLong));
    szLong[260] = '\0';
    CHECK_EQ(_vaqload_do_request(VAQLOAD_LOAD, szLong, 1), -1);
    szLong[259] = '\0';
    CHECK_EQ(_vaqload_do_request(VAQLOAD_LOAD, "/a/b.exe", 12), 0);
    CHECK_EQ(_vaqload_do_disconnect(0), 0);
    CHECK_EQ(_vaqload_do_disconnect(0), -1);
    END_SCRIPT();

    startScript(s_aProg);
    awaitListening();
    CHECK_EQ(_vaqload_prog(g_szSelf, 30), 0);
    awaitListening();
    CHECK_EQ(_vaqload_this(-1), 0);
    awaitListening();
    CHECK_EQ(_vaqload_this(0), 0);
    END_SCRIPT();
}

/* _vaqload_env: minutes in any base, nothing after them. */
static void test_env(void)
{
    static const struct { const char *pszValue; long lSeconds; } s_aValues[] = {
        {"2", 120}, {"0x10", 960}, {"010", 480}, {" 3", 180}, {"99999999999", LONG_MAX},
        {"5x", 0}, {"0", 0}, {"-3", 0}, {"", 0}, {"x", 0}, {"3 ", 0}, {NULL, 0},
    };
    static Step s_aScript[] = {{ACCEPT}, {EXPECT, VAQLOAD_LOAD, 0, "=self"}, {EXPECT_END}, {-1}};
    unsigned i;
    for (i = 0; i < sizeof(s_aValues) / sizeof(s_aValues[0]); i++) {
        if (s_aValues[i].pszValue)
            setenv("VAQTEST_MINUTES", s_aValues[i].pszValue, 1);
        else
            unsetenv("VAQTEST_MINUTES");
        if (s_aValues[i].lSeconds) {
            s_aScript[1].lSeconds = s_aValues[i].lSeconds;
            startScript(s_aScript);
            awaitListening();
            CHECK_EQ(_vaqload_env("VAQTEST_MINUTES"), 0);
            END_SCRIPT();
        } else {
            errno = 1234;
            CHECK_EQ(_vaqload_env("VAQTEST_MINUTES"), -1);
            CHECK_EQ(errno, 1234);
        }
    }
}

static const Step s_aUnload[] = {
    {ACCEPT}, {EXPECT, VAQLOAD_UNLOAD, 0, "=self"}, {EXPECT_END},
    {ACCEPT}, {EXPECT, VAQLOAD_UNLOAD_WAIT, 0, "=self"}, {SEND, 1}, {EXPECT_END},
    /* No answer: the wait fails. */
    {ACCEPT}, {EXPECT, VAQLOAD_UNLOAD_WAIT, 0, "=self"}, {HANGUP},
    {ACCEPT}, {EXPECT, VAQLOAD_STOP, 0, NULL}, {EXPECT_END},
    {ACCEPT}, {EXPECT, VAQLOAD_STOP_WAIT, 0, NULL}, {SEND, 1}, {EXPECT_END},
    /* A stop is sent whatever comes back. */
    {ACCEPT}, {EXPECT, VAQLOAD_STOP_WAIT, 0, NULL}, {HANGUP},
    {-1},
};

static void test_unload_stop(void)
{
    char szName[300];
    strcpy(szName, g_szSelf);
    *strrchr(szName, '.') = '\0';
    startScript(s_aUnload);
    awaitListening();
    CHECK_EQ(_vaqload_unload(szName, 0), 0);      /* ".exe" added */
    awaitListening();
    CHECK_EQ(_vaqload_unload(g_szSelf, 1), 0);
    awaitListening();
    CHECK_EQ(_vaqload_unload(g_szSelf, 1), -1);
    awaitListening();
    CHECK_EQ(_vaqload_stop(0), 0);
    awaitListening();
    CHECK_EQ(_vaqload_stop(1), 0);
    awaitListening();
    CHECK_EQ(_vaqload_stop(1), 0);
    END_SCRIPT();
    CHECK_EQ(_vaqload_do_disconnect(0), -1);
    /* A name longer than a path can be is refused, not cut. */
    memset(szName, 'n', sizeof(szName) - 1);
    szName[sizeof(szName) - 1] = '\0';
    CHECK_EQ(_vaqload_unload(szName, 0), -1);
}

static const Step s_aList[] = {
    {ACCEPT}, {EXPECT, VAQLOAD_LIST, 0, NULL},
    {SEND, 0, 25, "C:/progs/one.exe"}, {SEND, 0, -1, "C:/progs/a-rather-long-name.exe"}, {SEND, 0, 3, ""},
    {SEND, 7, 0, NULL}, {EXPECT_END},
    /* A broken answer closes the connection. */
    {ACCEPT}, {EXPECT, VAQLOAD_LIST, 0, NULL}, {SEND, 0, 1, "C:/x.exe"}, {SEND_SHORT, 0, 2, "C:/y.exe"}, {EXPECT_END},
    {ACCEPT}, {EXPECT, VAQLOAD_LIST, 0, NULL}, {HANGUP},
    {-1},
};

static void test_list(void)
{
    char sz[20];
    long l = 99;
    startScript(s_aList);
    awaitListening();
    CHECK_EQ(_vaqload_list_start(), 0);
    CHECK_EQ(_vaqload_list_get(sz, 0, &l), -1);
    CHECK_EQ(_vaqload_list_get(sz, sizeof(sz), &l), 0);
    CHECK_STR(sz, "C:/progs/one.exe");
    CHECK_EQ(l, 25);
    CHECK_EQ(_vaqload_list_get(sz, sizeof(sz), &l), 0);
    CHECK_STR(sz, "C:/progs/a-rather-l");    /* cut to the buffer, terminated */
    CHECK_EQ(l, -1);
    CHECK_EQ(_vaqload_list_get(sz, sizeof(sz), &l), 0);
    CHECK_STR(sz, "");
    CHECK_EQ(l, 3);
    CHECK_EQ(_vaqload_list_get(sz, sizeof(sz), &l), 1);
    CHECK_EQ(_vaqload_do_disconnect(0), -1);
    CHECK_EQ(_vaqload_list_get(sz, sizeof(sz), &l), -1);

    awaitListening();
    CHECK_EQ(_vaqload_list_start(), 0);
    CHECK_EQ(_vaqload_list_get(sz, sizeof(sz), &l), 0);
    CHECK_STR(sz, "C:/x.exe");
    CHECK_EQ(_vaqload_list_get(sz, sizeof(sz), &l), -1);
    CHECK_EQ(_vaqload_do_disconnect(0), -1);

    /* The daemon goes before answering. */
    awaitListening();
    CHECK_EQ(_vaqload_list_start(), 0);
    CHECK_EQ(_vaqload_list_get(sz, sizeof(sz), &l), -1);
    CHECK_EQ(_vaqload_list_get(sz, sizeof(sz), &l), -1);
    END_SCRIPT();
}

static const Step s_aBroken[] = {
    {ACCEPT}, {HANGUP},
    {ACCEPT}, {EXPECT, VAQLOAD_LOAD, 5, "/x"}, {EXPECT_END},
    {-1},
};

/* A daemon gone after the connection: the request fails, the next connects afresh. */
static void test_broken(void)
{
    int i;
    startScript(s_aBroken);
    awaitListening();
    CHECK_EQ(_vaqload_connect(), 0);
    CHECK_EQ(_vaqload_connect(), 0);
    /* Until the hang-up shows (some 30 s at most). */
    for (i = 0; i < 1500 && _vaqload_do_request(VAQLOAD_LOAD, "/x", 1) == 0; i++)
        DosSleep(20);
    CHECK(i < 1500);
    CHECK_EQ(_vaqload_do_disconnect(1), -1);
    awaitListening();
    CHECK_EQ(_vaqload_connect(), 0);
    CHECK_EQ(_vaqload_do_request(VAQLOAD_LOAD, "/x", 5), 0);
    CHECK_EQ(_vaqload_disconnect(), 0);
    END_SCRIPT();
}

static const Step s_aBusy[] = {
    {ACCEPT}, {EXPECT_END},                                     /* the other client, held */
    {ACCEPT}, {EXPECT, VAQLOAD_LOAD, 1, "/after-wait"}, {EXPECT_END},
    {ACCEPT}, {PAUSE, 0, 300}, {HANGUP},                        /* the other client, let go while waited for */
    {ACCEPT}, {EXPECT, VAQLOAD_LOAD, 2, "/freed"}, {EXPECT_END},
    {-1},
};

/* A busy pipe is waited for up to a second. */
static void test_busy(void)
{
    HFILE hf;
    ULONG ulAction;
    startScript(s_aBusy);
    /* The other client comes once the script listens. */
    awaitListening();
    CHECK_EQ(DosOpen(VAQLOAD_PIPE, &hf, &ulAction, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                     OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE | OPEN_FLAGS_NOINHERIT, NULL), NO_ERROR);
    CHECK_EQ(_vaqload_connect(), -1);
    CHECK_EQ(_vaqload_do_request(VAQLOAD_LOAD, "/busy", 1), -1);
    DosClose(hf);
    awaitListening();
    CHECK_EQ(_vaqload_connect(), 0);
    CHECK_EQ(_vaqload_do_request(VAQLOAD_LOAD, "/after-wait", 1), 0);
    CHECK_EQ(_vaqload_disconnect(), 0);
    awaitListening();
    CHECK_EQ(DosOpen(VAQLOAD_PIPE, &hf, &ulAction, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                     OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE | OPEN_FLAGS_NOINHERIT, NULL), NO_ERROR);
    CHECK_EQ(_vaqload_connect(), 0);
    CHECK_EQ(_vaqload_do_request(VAQLOAD_LOAD, "/freed", 2), 0);
    CHECK_EQ(_vaqload_disconnect(), 0);
    DosClose(hf);
    END_SCRIPT();
}

/* ---- the daemon's start ------------------------------------------------------- */

/* As vaqfake/vaqload.exe: reports its command line and the request, or
   (SEM_SILENT there) never opens the pipe. */
static int fakeDaemon(void)
{
    HEV hevStarted = 0, hevSilent = 0, hevEnd = 0;
    HPIPE hp;
    HFILE hf;
    PTIB ptib;
    PPIB ppib;
    VAQLOADRECORD rec;
    ULONG cb = 0, cbCmd = 0, ulAction;
    memset(&rec, 0, sizeof(rec));
    if (DosOpenEventSem(SEM_STARTED, &hevStarted) == NO_ERROR)
        DosPostEventSem(hevStarted);
    if (DosOpenEventSem(SEM_SILENT, &hevSilent) == NO_ERROR) {
        DosOpenEventSem(SEM_END, &hevEnd);
        DosWaitEventSem(hevEnd, 60000);
        return 0;
    }
    if (DosCreateNPipe(VAQLOAD_PIPE, &hp, NP_ACCESS_DUPLEX, NP_TYPE_MESSAGE | NP_READMODE_MESSAGE | 1, 4096, 4096, 0)
        || DosConnectNPipe(hp) || DosRead(hp, &rec, sizeof(rec), &cb) || cb != sizeof(rec))
        return 1;
    DosGetInfoBlocks(&ptib, &ppib);
    while (ppib->pib_pchcmd[cbCmd] || ppib->pib_pchcmd[cbCmd + 1])
        cbCmd++;
    cbCmd += 2;
    /* Written whole under another name: the report appears complete. */
    if (DosOpen(FAKE_REPORT_TMP, &hf, &ulAction, 0, 0, OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, NULL) == NO_ERROR) {
        DosWrite(hf, &rec, sizeof(rec), &cb);
        DosWrite(hf, ppib->pib_pchcmd, cbCmd, &cb);
        DosClose(hf);
        DosMove(FAKE_REPORT_TMP, FAKE_REPORT);
    }
    DosRead(hp, &rec, sizeof(rec), &cb);
    return 0;
}

static void test_start(void)
{
    static const char s_achCmd[] = "vaqload\0-server\0";
    HEV hevStarted, hevSilent, hevEnd;
    RESULTCODES res;
    PID pid;
    ULONG cPosts = 0;
    char szFake[300];
    int i;
    CHECK_EQ(DosCreateEventSem(SEM_STARTED, &hevStarted, 0, FALSE), NO_ERROR);

    /* The daemon is started detached with its arguments, and asked. */
    strcpy(szFake, g_szTests);
    strcat(szFake, "/vaqfake/" FAKE_REPORT);
    unlink(szFake);
    CHECK_EQ(chdir("vaqfake"), 0);
    CHECK_EQ(_vaqload_prog(g_szSelf, 7), 0);
    CHECK_EQ(chdir(g_szTests), 0);
    CHECK_EQ(DosQueryEventSem(hevStarted, &cPosts), NO_ERROR);
    CHECK_EQ(cPosts, 1);
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_NOWAIT, &res, &pid, 0), ERROR_WAIT_NO_CHILDREN);
    {
        HFILE hf;
        ULONG ulAction, cb = 0;
        struct { VAQLOADRECORD rec; char achCmd[64]; } report;
        memset(&report, 0, sizeof(report));
        /* Once the daemon has written it (some 30 s at most). */
        for (i = 0; i < 600 && DosOpen(szFake, &hf, &ulAction, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                                       OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, NULL) != NO_ERROR; i++)
            DosSleep(50);
        if (CHECK(i < 600)) {
            DosRead(hf, &report, sizeof(report), &cb);
            DosClose(hf);
        }
        CHECK_EQ(cb, sizeof(VAQLOADRECORD) + sizeof(s_achCmd));
        CHECK_MEM(report.achCmd, s_achCmd, sizeof(s_achCmd));
        CHECK_EQ(report.rec.ulCode, VAQLOAD_LOAD);
        CHECK_EQ(report.rec.lSeconds, 7);
        CHECK(samePath(report.rec.szPath, g_szSelf));
        unlink(szFake);
    }

    /* A daemon that cannot be started. */
    CHECK_EQ(chdir("vaqbad"), 0);
    CHECK_EQ(_vaqload_prog(g_szSelf, 7), -1);
    CHECK_EQ(_vaqload_connect(), -1);
    CHECK_EQ(chdir(g_szTests), 0);

    /* The first daemon ends once asked; until then its pipe is there, busy,
       and the client would wait for it instead of starting another. */
    for (i = 0; i < 3000 && DosWaitNPipe(VAQLOAD_PIPE, 10) != ERROR_FILE_NOT_FOUND; i++)
        DosSleep(10);
    CHECK(i < 3000);

    /* One that never opens the pipe: started once, 30 attempts a second apart. */
    CHECK_EQ(DosCreateEventSem(SEM_SILENT, &hevSilent, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateEventSem(SEM_END, &hevEnd, 0, FALSE), NO_ERROR);
    CHECK_EQ(chdir("vaqfake"), 0);
    CHECK_EQ(_vaqload_connect(), -1);
    CHECK_EQ(chdir(g_szTests), 0);
    CHECK_EQ(DosQueryEventSem(hevStarted, &cPosts), NO_ERROR);
    CHECK_EQ(cPosts, 2);
    DosPostEventSem(hevEnd);
}

int main(int argc, char **argv)
{
    PTIB ptib;
    PPIB ppib;
    if (argc == 2 && !strcmp(argv[1], "-server"))
        return fakeDaemon();
    DosGetInfoBlocks(&ptib, &ppib);
    CHECK_EQ(DosQueryModuleName(ppib->pib_hmte, sizeof(g_szSelf), g_szSelf), NO_ERROR);
    CHECK(getcwd(g_szTests, sizeof(g_szTests)) != NULL);
    CHECK_EQ(DosCreateEventSem(NULL, &g_hevDone, 0, FALSE), NO_ERROR);

    test_absent();
    test_start();
    if (!CHECK_EQ(DosCreateNPipe(VAQLOAD_PIPE, &g_hp, NP_ACCESS_DUPLEX | NP_NOINHERIT,
                                 NP_TYPE_MESSAGE | NP_READMODE_MESSAGE | 1, 4096, 4096, 0), NO_ERROR))
        return test_done();
    test_connections();
    test_env();
    test_unload_stop();
    test_list();
    test_broken();
    test_busy();
    return test_done();
}
