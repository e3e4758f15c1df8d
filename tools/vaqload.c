/*
 * vaqload: the program-preloading daemon of the toolchain.
 *
 *   vaqload -server
 *
 * Serves the named pipe VAQLOAD_PIPE (see <vaq/vaqload.h>), one client at
 * a time, one record a request.  A program asked to be loaded stays loaded
 * for the seconds given (-1: until it is unloaded or the daemon stops): its
 * file is held open, others denied writing to it, and its image is read
 * into memory; asking again sets a new time from then, 0 seconds unloads
 * it.  Programs are told apart by their path, without regard to case or to
 * the kind of slash.  VAQLOAD_LIST answers with one record per program
 * held and the seconds left to it, then one ending the list;
 * VAQLOAD_UNLOAD_WAIT and VAQLOAD_STOP_WAIT answer with one record once
 * done; VAQLOAD_STOP and VAQLOAD_STOP_WAIT end the daemon.  It ends too
 * once it holds nothing: when a client leaves and nothing is held, and when
 * the last program's time runs out while no client is connected.  A second
 * daemon finds the pipe taken and ends at once.  The daemon lets go of the
 * standard handles it was started with, so that it keeps nothing of its
 * starter's open.
 */
#include <os2.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <vaq/vaqload.h>

typedef struct Program {
    char       szPath[260];
    HFILE      hf;
    void      *pvImage;
    long long  llEndMs;         /* -1: no end */
} Program;

static Program *g_paProgs;
static unsigned g_cProgs, g_cAlloc;
static HMTX g_hmtx;             /* the table, between the server and the timer */
static HEV g_hevChanged;        /* the timer looks at the table again */
static int g_fClient;           /* a client is being served */

static long long nowMs(void)
{
    return gethrtime() / 1000000;
}

static Program *find(const char *pszPath)
{
    unsigned i;
    for (i = 0; i < g_cProgs; i++)
        if (!stricmp(g_paProgs[i].szPath, pszPath))
            return &g_paProgs[i];
    return NULL;
}

static void release(Program *p)
{
    DosClose(p->hf);
    if (p->pvImage)
        DosFreeMem(p->pvImage);
    *p = g_paProgs[--g_cProgs];
}

/* The file held open and read in; 0, or an OS/2 error. */
static APIRET hold(Program *p)
{
    ULONG ulAction = 0, cbRead = 0;
    FILESTATUS3 fs;
    APIRET rc = DosOpen(p->szPath, &p->hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                        OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_NOINHERIT, NULL);
    if (rc != NO_ERROR)
        return rc;
    p->pvImage = NULL;
    rc = DosQueryFileInfo(p->hf, FIL_STANDARD, &fs, sizeof(fs));
    if (rc == NO_ERROR && fs.cbFile)
        rc = DosAllocMem(&p->pvImage, fs.cbFile, PAG_COMMIT | PAG_READ | PAG_WRITE);
    if (rc == NO_ERROR && p->pvImage)
        rc = DosRead(p->hf, p->pvImage, fs.cbFile, &cbRead);
    if (rc != NO_ERROR) {
        if (p->pvImage)
            DosFreeMem(p->pvImage);
        DosClose(p->hf);
    }
    return rc;
}

static void load(const char *pszPath, long lSeconds)
{
    Program *p = find(pszPath);
    if (lSeconds < -1)
        return;
    if (!lSeconds) {
        if (p)
            release(p);
        return;
    }
    if (!p) {
        Program prog;
        if (g_cProgs == g_cAlloc) {
            unsigned cNew = g_cAlloc ? g_cAlloc * 2 : 16;
            Program *paNew = realloc(g_paProgs, cNew * sizeof(Program));
            if (!paNew)
                return;
            g_paProgs = paNew;
            g_cAlloc = cNew;
        }
        strcpy(prog.szPath, pszPath);
        if (hold(&prog) != NO_ERROR)
            return;
        p = &g_paProgs[g_cProgs++];
        *p = prog;
    }
    p->llEndMs = lSeconds == -1 ? -1 : nowMs() + (long long)lSeconds * 1000;
}

/* Lets go of the programs whose time ran out; the milliseconds until the
   next one's does, SEM_INDEFINITE_WAIT when none has an end. */
static ULONG expire(void)
{
    long long llNow = nowMs(), llNext = -1;
    unsigned i = 0;
    while (i < g_cProgs) {
        Program *p = &g_paProgs[i];
        if (p->llEndMs != -1 && p->llEndMs <= llNow) {
            release(p);
            continue;
        }
        if (p->llEndMs != -1 && (llNext == -1 || p->llEndMs < llNext))
            llNext = p->llEndMs;
        i++;
    }
    if (llNext == -1)
        return SEM_INDEFINITE_WAIT;
    /* A day at most: the timer looks again then. */
    return llNext - llNow > 86400000 ? 86400000 : (ULONG)(llNext - llNow);
}

/* The last program's time ran out with no client served: the daemon ends
   through the server's loop, as when a client leaves with nothing held.
   The timer connects and goes at once, which wakes the server and ends it;
   a client that has connected before it is served first instead (its
   request may hold a program again), and the timer's connection then finds
   the pipe busy and is not needed. */
static void endIdle(void)
{
    HFILE hf = 0;
    ULONG ulAction = 0;
    if (DosOpen(VAQLOAD_PIPE, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT, NULL) == NO_ERROR)
        DosClose(hf);
}

static void timer(void *pv)
{
    (void)pv;
    for (;;) {
        ULONG ulWait, cPosts;
        unsigned cBefore;
        int fIdle;
        DosRequestMutexSem(g_hmtx, SEM_INDEFINITE_WAIT);
        DosResetEventSem(g_hevChanged, &cPosts);
        cBefore = g_cProgs;
        ulWait = expire();
        fIdle = cBefore && !g_cProgs && !g_fClient;
        DosReleaseMutexSem(g_hmtx);
        if (fIdle)
            endIdle();
        DosWaitEventSem(g_hevChanged, ulWait);
    }
}

static int answer(HPIPE hp, unsigned long ulCode, long lSeconds, const char *pszPath)
{
    VAQLOADRECORD rec;
    ULONG cb = 0;
    memset(&rec, 0, sizeof(rec));
    rec.ulCode = ulCode;
    rec.lSeconds = lSeconds;
    if (pszPath)
        strcpy(rec.szPath, pszPath);
    return DosWrite(hp, &rec, sizeof(rec), &cb) == NO_ERROR && cb == sizeof(rec);
}

static int list(HPIPE hp)
{
    long long llNow = nowMs();
    unsigned i;
    for (i = 0; i < g_cProgs; i++) {
        const Program *p = &g_paProgs[i];
        long lLeft = p->llEndMs == -1 ? -1 : (long)((p->llEndMs - llNow + 999) / 1000);
        if (!answer(hp, 0, lLeft, p->szPath))
            return 0;
    }
    return answer(hp, 1, 0, NULL);
}

/* Serves one client until it goes; 1 when it asked the daemon to stop. */
static int serve(HPIPE hp)
{
    for (;;) {
        VAQLOADRECORD rec;
        ULONG cb = 0;
        int fStop = 0, fOk = 1;
        if (DosRead(hp, &rec, sizeof(rec), &cb) != NO_ERROR || cb != sizeof(rec))
            return 0;
        /* A path without its end names nothing; the request is still
           answered where it asks for an answer. */
        if (!memchr(rec.szPath, 0, sizeof(rec.szPath)))
            rec.szPath[0] = '\0';
        _fnslashify(rec.szPath);
        DosRequestMutexSem(g_hmtx, SEM_INDEFINITE_WAIT);
        switch (rec.ulCode) {
        case VAQLOAD_LOAD:
            if (rec.szPath[0])
                load(rec.szPath, rec.lSeconds);
            break;
        case VAQLOAD_UNLOAD:
        case VAQLOAD_UNLOAD_WAIT: {
            Program *p = find(rec.szPath);
            if (p)
                release(p);
            if (rec.ulCode == VAQLOAD_UNLOAD_WAIT)
                fOk = answer(hp, 1, p != NULL, NULL);
            break;
        }
        case VAQLOAD_STOP:
        case VAQLOAD_STOP_WAIT:
            /* The answer says the programs are let go. */
            while (g_cProgs)
                release(&g_paProgs[0]);
            if (rec.ulCode == VAQLOAD_STOP_WAIT)
                answer(hp, 1, 0, NULL);
            fStop = 1;
            break;
        case VAQLOAD_LIST:
            fOk = list(hp);
            break;
        default:
            break;
        }
        DosReleaseMutexSem(g_hmtx);
        DosPostEventSem(g_hevChanged);
        if (fStop)
            return 1;
        if (!fOk)
            return 0;
    }
}

/* The standard handles go to the null device. */
static void detach(void)
{
    HFILE hfNull = 0;
    ULONG ulAction = 0, i;
    if (DosOpen("NUL", &hfNull, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT, NULL) != NO_ERROR)
        return;
    for (i = 0; i < 3; i++) {
        HFILE hf = i;
        if (hfNull != i)
            DosDupHandle(hfNull, &hf);
    }
    if (hfNull > 2)
        DosClose(hfNull);
}

int main(int argc, char **argv)
{
    HPIPE hp = 0;
    APIRET rc;
    if (argc != 2 || strcmp(argv[1], "-server")) {
        fputs("usage: vaqload -server\n"
              "Serves " VAQLOAD_PIPE ", keeping programs loaded as its clients ask.\n", stderr);
        return 2;
    }
    rc = DosCreateNPipe(VAQLOAD_PIPE, &hp, NP_ACCESS_DUPLEX | NP_NOINHERIT,
                        NP_WAIT | NP_TYPE_MESSAGE | NP_READMODE_MESSAGE | 1, 8 * sizeof(VAQLOADRECORD),
                        8 * sizeof(VAQLOADRECORD), 0);
    if (rc == ERROR_PIPE_BUSY)
        return 0;                       /* another daemon serves */
    if (rc != NO_ERROR) {
        fputs("vaqload: cannot create the pipe " VAQLOAD_PIPE "\n", stderr);
        return 1;
    }
    if (DosCreateMutexSem(NULL, &g_hmtx, 0, FALSE) != NO_ERROR || DosCreateEventSem(NULL, &g_hevChanged, 0, FALSE) != NO_ERROR
        || _beginthread(timer, NULL, 65536, NULL) < 0) {
        fputs("vaqload: cannot start\n", stderr);
        return 1;
    }
    detach();
    for (;;) {
        int fStop;
        rc = DosConnectNPipe(hp);
        if (rc == ERROR_INTERRUPT)
            continue;
        if (rc != NO_ERROR)
            break;
        DosRequestMutexSem(g_hmtx, SEM_INDEFINITE_WAIT);
        g_fClient = 1;
        DosReleaseMutexSem(g_hmtx);
        fStop = serve(hp);
        DosDisConnectNPipe(hp);
        DosRequestMutexSem(g_hmtx, SEM_INDEFINITE_WAIT);
        g_fClient = 0;
        if (!g_cProgs)
            fStop = 1;
        DosReleaseMutexSem(g_hmtx);
        if (fStop)
            break;
    }
    DosClose(hp);
    DosRequestMutexSem(g_hmtx, SEM_INDEFINITE_WAIT);
    while (g_cProgs)
        release(&g_paProgs[0]);
    DosReleaseMutexSem(g_hmtx);
    return 0;
}
