/* Named pipes: names and modes, the server's and the client's calls, busy and absent pipes, waiting, message pipes, broken ends, pokes, and pipes between processes. */
#include <os2.h>
#include "harness.h"
#include "core/spawn_self.h"
#include "os2/poked.h"

/* Drives both ends of named pipes and checks the return code of each step. Most cases run on a
   single thread, so they create the pipe with NP_NOWAIT; a blocking connect or read there would
   stop the very thread that has to play the other end. Calls that do block are tested either on a
   second thread through poked_call or against another process. For the latter the program starts
   itself again with "client" or "server" as argument, and main branches on that before it runs any
   test. */
#define OPEN_EXISTING OPEN_ACTION_OPEN_IF_EXISTS
#define CLIENT_RW     (OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE | OPEN_FLAGS_NOINHERIT)
#define BYTE_DUPLEX   NP_ACCESS_DUPLEX
#define SEM_READY     "\\SEM32\\npipe\\ready"
#define SEM_GO        "\\SEM32\\npipe\\go"

static void report(const char *pszWhat)
{
    test_write("    in ");
    test_write(pszWhat);
    test_write("\n");
}

/* Opens the client end and returns DosOpen's code for the caller to judge, since many callers
   expect a failure. Only a successful open has its action checked. */
static APIRET openClient(const char *pszName, ULONG fsMode, HFILE *phf)
{
    ULONG ulAction = 0;
    APIRET rc = DosOpen(pszName, phf, &ulAction, 0, 0, OPEN_EXISTING, fsMode, 0);
    if (rc == NO_ERROR)
        CHECK_EQ(ulAction, FILE_EXISTED);
    return rc;
}

/* Sends the characters without the terminator, so "ping" is 4 bytes on the pipe and the readers
   compare counts without a trailing zero. */
static APIRET writeStr(HFILE hf, const char *psz, ULONG *pcb)
{
    ULONG cch = 0;
    while (psz[cch])
        cch++;
    return DosWrite(hf, (PVOID)psz, cch, pcb);
}

static void names(void)
{
    /* Each row spoils one thing: the prefix, the name, the access mode or the pipe mode. The low
       byte of ulPipe is the instance limit, so 0 is refused, and message read mode is refused on a
       pipe that is not of message type. */
    static const struct { const char *pszName; ULONG ulOpen, ulPipe; APIRET rc; } s_aCreate[] = {
        {"\\NOPIPE\\x", BYTE_DUPLEX, 1, ERROR_PATH_NOT_FOUND},
        {"C:\\PIPE\\x", BYTE_DUPLEX, 1, ERROR_PATH_NOT_FOUND},
        {"\\PIPE\\", BYTE_DUPLEX, 1, ERROR_INVALID_NAME},
        {"\\PIPE\\a\\\\b", BYTE_DUPLEX, 1, ERROR_INVALID_NAME},
        {"\\PIPE\\a*", BYTE_DUPLEX, 1, ERROR_INVALID_NAME},
        {"\\PIPE\\modes", 3, 1, ERROR_INVALID_PARAMETER},
        {"\\PIPE\\modes", BYTE_DUPLEX, 0, ERROR_INVALID_PARAMETER},
        {"\\PIPE\\modes", BYTE_DUPLEX, 1 | NP_READMODE_MESSAGE, ERROR_INVALID_PARAMETER},
        {"\\PIPE\\modes", BYTE_DUPLEX, 1 | 0x2000, ERROR_INVALID_PARAMETER},
        {"\\PIPE\\modes", BYTE_DUPLEX | 0x100, 1, ERROR_INVALID_PARAMETER},
    };
    for (unsigned i = 0; i < sizeof(s_aCreate) / sizeof(s_aCreate[0]); i++) {
        HPIPE hp;
        /* A row that succeeded would leave its pipe open, but every row here expects an error, so
           nothing is closed. */
        if (!CHECK_EQ(DosCreateNPipe(s_aCreate[i].pszName, &hp, s_aCreate[i].ulOpen, s_aCreate[i].ulPipe, 512, 512, 0),
                      s_aCreate[i].rc))
            report(s_aCreate[i].pszName);
    }
    HFILE hf;
    CHECK_EQ(openClient("\\PIPE\\test\\absent", CLIENT_RW, &hf), ERROR_FILE_NOT_FOUND);
    /* An absent pipe is reported as not found and not as a timeout. */
    CHECK_EQ(DosWaitNPipe("\\PIPE\\test\\absent", 10), ERROR_FILE_NOT_FOUND);

    /* Either slash, any case: one pipe. */
    HPIPE hp;
    CHECK_EQ(DosCreateNPipe("/pipe/Test/Form", &hp, BYTE_DUPLEX, NP_NOWAIT | 1, 512, 512, 0), NO_ERROR);
    /* With NP_NOWAIT this code is the normal answer: no client yet, but the pipe now listens.
       Without this call the open below would find the pipe busy. */
    CHECK_EQ(DosConnectNPipe(hp), ERROR_PIPE_NOT_CONNECTED);
    CHECK_EQ(openClient("\\PIPE\\TEST\\FORM", CLIENT_RW, &hf), NO_ERROR);
    DosClose(hf);
    DosClose(hp);
}

/* Takes a pipe with a single instance through its states: created, listening, connected,
   disconnected, listening again, broken by the client, and closed. Each step relies on the state
   the one before it left, so the order can't be changed freely. */
static void conversation(void)
{
    const char *pszName = "\\PIPE\\test\\one";
    HPIPE hp, hp2;
    HFILE hf, hf2;
    ULONG cb, ulState, ulType, ulAttr;
    char ab[16];
    if (!CHECK_EQ(DosCreateNPipe(pszName, &hp, BYTE_DUPLEX, NP_NOWAIT | 1, 512, 512, 0), NO_ERROR))
        return;
    CHECK_EQ(DosQueryHType(hp, &ulType, &ulAttr), NO_ERROR);
    CHECK_EQ(ulType, HANDTYPE_PIPE);
    /* Made, but not yet waiting for a client. */
    CHECK_EQ(DosQueryNPHState(hp, &ulState), ERROR_PIPE_NOT_CONNECTED);
    /* The state is filled in even though the query returned an error. */
    CHECK_EQ(ulState, NP_END_SERVER | NP_NOWAIT | 1);
    /* The pipe exists but does not listen yet, so a client gets "busy" and not "not found". */
    CHECK_EQ(openClient(pszName, CLIENT_RW, &hf), ERROR_PIPE_BUSY);
    CHECK_EQ(DosWaitNPipe(pszName, 30), ERROR_SEM_TIMEOUT);
    CHECK_EQ(DosWaitNPipe(pszName, NP_DEFAULT_WAIT), ERROR_SEM_TIMEOUT);
    /* The limit was set to 1 at creation, so a second instance is refused. */
    CHECK_EQ(DosCreateNPipe(pszName, &hp2, BYTE_DUPLEX, 1, 512, 512, 0), ERROR_PIPE_BUSY);
    /* Waiting for a client without waiting. */
    CHECK_EQ(DosConnectNPipe(hp), ERROR_PIPE_NOT_CONNECTED);
    CHECK_EQ(DosQueryNPHState(hp, &ulState), NO_ERROR);
    CHECK_EQ(DosWaitNPipe(pszName, 30), NO_ERROR);
    CHECK_EQ(openClient(pszName, CLIENT_RW, &hf), NO_ERROR);
    CHECK_EQ(DosConnectNPipe(hp), NO_ERROR);
    /* Connecting again while a client is attached changes nothing and still succeeds. */
    CHECK_EQ(DosConnectNPipe(hp), NO_ERROR);
    CHECK_EQ(DosQueryNPHState(hf, &ulState), NO_ERROR);
    /* The client sees neither NP_END_SERVER nor NP_NOWAIT, only the instance limit 1. Waiting or
       not is a property of each end. */
    CHECK_EQ(ulState, 1);
    /* The single instance is taken by hf. */
    CHECK_EQ(openClient(pszName, CLIENT_RW, &hf2), ERROR_PIPE_BUSY);

    /* Both ways. */
    CHECK_EQ(writeStr(hf, "ping", &cb), NO_ERROR);
    CHECK_EQ(cb, 4);
    CHECK_EQ(DosRead(hp, ab, sizeof(ab), &cb), NO_ERROR);
    CHECK_EQ(cb, 4);
    CHECK_MEM(ab, "ping", 4);
    CHECK_EQ(DosRead(hp, ab, sizeof(ab), &cb), ERROR_NO_DATA);     /* the server does not wait */
    CHECK_EQ(writeStr(hp, "pong!", &cb), NO_ERROR);
    /* The client's end does wait for data, so the server has to write first or this thread would
       hang. */
    CHECK_EQ(DosRead(hf, ab, sizeof(ab), &cb), NO_ERROR);
    CHECK_EQ(cb, 5);
    CHECK_MEM(ab, "pong!", 5);

    /* The server ends the conversation: the client's end is broken. */
    CHECK_EQ(DosDisConnectNPipe(hp), NO_ERROR);
    /* After a disconnect the two directions fail differently: a read says not connected, a write
       says broken pipe. */
    CHECK_EQ(DosRead(hf, ab, sizeof(ab), &cb), ERROR_PIPE_NOT_CONNECTED);
    CHECK_EQ(writeStr(hf, "late", &cb), ERROR_BROKEN_PIPE);
    CHECK_EQ(DosQueryNPHState(hf, &ulState), ERROR_PIPE_NOT_CONNECTED);
    CHECK_EQ(DosClose(hf), NO_ERROR);
    CHECK_EQ(DosRead(hp, ab, sizeof(ab), &cb), ERROR_PIPE_NOT_CONNECTED);
    /* Disconnecting does not make the pipe listen again; that takes another DosConnectNPipe. */
    CHECK_EQ(openClient(pszName, CLIENT_RW, &hf), ERROR_PIPE_BUSY);

    /* The client goes: the server's end is broken until it disconnects. */
    CHECK_EQ(DosConnectNPipe(hp), ERROR_PIPE_NOT_CONNECTED);
    CHECK_EQ(openClient(pszName, CLIENT_RW, &hf), NO_ERROR);
    CHECK_EQ(DosConnectNPipe(hp), NO_ERROR);
    CHECK_EQ(writeStr(hf, "bye", &cb), NO_ERROR);
    CHECK_EQ(DosClose(hf), NO_ERROR);
    CHECK_EQ(DosRead(hp, ab, sizeof(ab), &cb), NO_ERROR);          /* what was written stays readable */
    CHECK_EQ(cb, 3);
    CHECK_EQ(DosRead(hp, ab, sizeof(ab), &cb), ERROR_PIPE_NOT_CONNECTED);
    CHECK_EQ(writeStr(hp, "x", &cb), ERROR_BROKEN_PIPE);
    CHECK_EQ(DosQueryNPHState(hp, &ulState), ERROR_PIPE_NOT_CONNECTED);
    /* A broken end can't go straight back to listening. The server has to disconnect first, as the
       next line does. */
    CHECK_EQ(DosConnectNPipe(hp), ERROR_BROKEN_PIPE);
    CHECK_EQ(DosDisConnectNPipe(hp), NO_ERROR);

    /* Pipe calls on handles that are no server end. */
    HFILE hfRead, hfWrite;
    CHECK_EQ(DosCreatePipe(&hfRead, &hfWrite, 0), NO_ERROR);
    /* An unnamed pipe is a valid handle of the wrong kind, which gives ERROR_BAD_PIPE. 898 is
       expected not to be open at all and gives ERROR_INVALID_HANDLE. */
    CHECK_EQ(DosConnectNPipe(hfRead), ERROR_BAD_PIPE);
    CHECK_EQ(DosDisConnectNPipe(hfWrite), ERROR_BAD_PIPE);
    CHECK_EQ(DosQueryNPHState(hfRead, &ulState), ERROR_BAD_PIPE);
    CHECK_EQ(DosConnectNPipe(898), ERROR_INVALID_HANDLE);
    DosClose(hfRead);
    DosClose(hfWrite);

    /* Closed, the pipe is gone. */
    CHECK_EQ(DosClose(hp), NO_ERROR);
    /* Closing the only instance removes the name too, so the answer changes from "busy" to "not
       found". */
    CHECK_EQ(openClient(pszName, CLIENT_RW, &hf), ERROR_FILE_NOT_FOUND);
    CHECK_EQ(DosWaitNPipe(pszName, 30), ERROR_FILE_NOT_FOUND);
}

/* Shows that message borders belong to the pipe, while the read mode belongs to each end. The
   server reads by message and the client by byte over the same pipe. */
static void messages(void)
{
    const char *pszName = "\\PIPE\\test\\messages";
    HPIPE hp;
    HFILE hf;
    ULONG cb, ulState;
    char ab[16];
    if (!CHECK_EQ(DosCreateNPipe(pszName, &hp, BYTE_DUPLEX, NP_NOWAIT | NP_TYPE_MESSAGE | NP_READMODE_MESSAGE | 2,
                                 512, 512, 0), NO_ERROR))
        return;
    CHECK_EQ(DosConnectNPipe(hp), ERROR_PIPE_NOT_CONNECTED);
    CHECK_EQ(openClient(pszName, CLIENT_RW, &hf), NO_ERROR);
    CHECK_EQ(DosConnectNPipe(hp), NO_ERROR);
    CHECK_EQ(DosQueryNPHState(hp, &ulState), NO_ERROR);
    CHECK_EQ(ulState, NP_END_SERVER | NP_NOWAIT | NP_TYPE_MESSAGE | NP_READMODE_MESSAGE | 2);
    CHECK_EQ(DosQueryNPHState(hf, &ulState), NO_ERROR);
    /* The client starts in byte read mode although the server chose NP_READMODE_MESSAGE; the
       message type and the limit of 2 are common to both. */
    CHECK_EQ(ulState, NP_TYPE_MESSAGE | 2);
    CHECK_EQ(writeStr(hf, "hello", &cb), NO_ERROR);
    CHECK_EQ(writeStr(hf, "world!", &cb), NO_ERROR);
    /* In message read mode a message longer than the buffer comes in parts. */
    static const struct { ULONG cbBuf; APIRET rc; const char *psz; } s_aRead[] = {
        {3, ERROR_MORE_DATA, "hel"}, {3, NO_ERROR, "lo"}, {16, NO_ERROR, "world!"},
    };
    for (unsigned i = 0; i < sizeof(s_aRead) / sizeof(s_aRead[0]); i++) {
        ULONG cch = 0;
        while (s_aRead[i].psz[cch])
            cch++;
        cb = 0;
        /* The single | makes all three checks run, so one failing row reports its code, count and
           bytes together. */
        if (!CHECK_EQ(DosRead(hp, ab, s_aRead[i].cbBuf, &cb), s_aRead[i].rc) | !CHECK_EQ(cb, cch)
            | !CHECK_MEM(ab, s_aRead[i].psz, cch))
            report(s_aRead[i].psz);
    }
    /* The client reads in byte mode: one message a read, nothing lost. */
    CHECK_EQ(writeStr(hp, "abc", &cb), NO_ERROR);
    CHECK_EQ(writeStr(hp, "defg", &cb), NO_ERROR);
    /* In byte mode a partly read message gives NO_ERROR and not ERROR_MORE_DATA. */
    CHECK_EQ(DosRead(hf, ab, 2, &cb), NO_ERROR);
    CHECK_EQ(cb, 2);
    CHECK_MEM(ab, "ab", 2);
    /* The buffer has 16 bytes, yet the read stops at the end of "abc" and returns only "c". "defg"
       is left for the next read. */
    CHECK_EQ(DosRead(hf, ab, sizeof(ab), &cb), NO_ERROR);
    CHECK_EQ(cb, 1);
    CHECK_MEM(ab, "c", 1);
    CHECK_EQ(DosRead(hf, ab, sizeof(ab), &cb), NO_ERROR);
    CHECK_EQ(cb, 4);
    CHECK_MEM(ab, "defg", 4);
    DosClose(hf);
    DosClose(hp);
}

/* An inbound pipe carries data from client to server only, so the client may open it for writing
   and for nothing else. */
static void directions(void)
{
    const char *pszName = "\\PIPE\\test\\inbound";
    HPIPE hp;
    HFILE hf;
    ULONG cb;
    char ab[4];
    if (!CHECK_EQ(DosCreateNPipe(pszName, &hp, NP_ACCESS_INBOUND, NP_NOWAIT | 1, 512, 512, 0), NO_ERROR))
        return;
    CHECK_EQ(DosConnectNPipe(hp), ERROR_PIPE_NOT_CONNECTED);
    CHECK_EQ(openClient(pszName, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, &hf), ERROR_ACCESS_DENIED);
    CHECK_EQ(openClient(pszName, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, &hf), ERROR_ACCESS_DENIED);
    /* The two refused opens did not use up the instance, which is still listening for this one. */
    CHECK_EQ(openClient(pszName, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, &hf), NO_ERROR);
    CHECK_EQ(DosRead(hf, ab, sizeof(ab), &cb), ERROR_ACCESS_DENIED);
    CHECK_EQ(writeStr(hf, "in", &cb), NO_ERROR);
    /* The client wrote before the server confirmed the connection; the data waits in the pipe for
       the read below. */
    CHECK_EQ(DosConnectNPipe(hp), NO_ERROR);
    CHECK_EQ(DosRead(hp, ab, sizeof(ab), &cb), NO_ERROR);
    CHECK_EQ(cb, 2);
    DosClose(hf);
    DosClose(hp);
}

/* The handle for connectPipe, which ignores its argument. It has to be set before poked_call
   starts the thread. */
static HPIPE g_hpPoked;

static APIRET waitForPipe(void *pv)
{
    return DosWaitNPipe((const char *)pv, NP_INDEFINITE_WAIT);
}

static APIRET connectPipe(void *pv)
{
    (void)pv;
    return DosConnectNPipe(g_hpPoked);
}

/* Checks that a poke ends a blocking wait and a blocking connect with ERROR_INTERRUPT. The pipe is
   created without NP_NOWAIT, since otherwise the connect would return by itself. */
static void pokes(void)
{
    const char *pszName = "\\PIPE\\test\\poked";
    if (!CHECK_EQ(DosCreateNPipe(pszName, &g_hpPoked, BYTE_DUPLEX, 1, 512, 512, 0), NO_ERROR))
        return;
    /* This must come before the connect: once the pipe listens, DosWaitNPipe succeeds at once and
       there is nothing to interrupt. */
    CHECK_EQ(poked_call(waitForPipe, (void *)pszName), ERROR_INTERRUPT);
    CHECK_EQ(poked_call(connectPipe, 0), ERROR_INTERRUPT);
    /* The interrupted wait left the instance waiting for a client. */
    HFILE hf;
    CHECK_EQ(openClient(pszName, CLIENT_RW, &hf), NO_ERROR);
    /* Returns at once despite the blocking mode, because the client is already attached. */
    CHECK_EQ(DosConnectNPipe(g_hpPoked), NO_ERROR);
    DosClose(hf);
    DosClose(g_hpPoked);
}

/* The children. */
static ULONG client(void)
{
    HFILE hf;
    ULONG cb;
    char ab[8];
    APIRET rc;
    /* Busy is expected while the parent has not reached its connect yet. The open is tried again
       after each wait, because a successful wait does not reserve the pipe. The exit code tells
       the failures apart: 100 + rc for the wait, 200 + rc for the open. */
    while ((rc = openClient("\\PIPE\\test\\procs", CLIENT_RW, &hf)) == ERROR_PIPE_BUSY)
        if ((rc = DosWaitNPipe("\\PIPE\\test\\procs", NP_INDEFINITE_WAIT)) != NO_ERROR)
            return 100 + rc;
    if (rc != NO_ERROR)
        return 200 + rc;
    /* The second letter is enough to tell the server's "pong" from the client's own "ping". */
    if (writeStr(hf, "ping", &cb) != NO_ERROR || DosRead(hf, ab, sizeof(ab), &cb) != NO_ERROR || cb != 4
        || ab[1] != 'o')
        return 1;
    return 0;
}

/* Runs in the child. It has the pipe listening before it posts the ready event, so the parent can
   open it without retrying. */
static ULONG server(void)
{
    HPIPE hp;
    HEV hevReady = 0, hevGo = 0;
    if (DosCreateNPipe("\\PIPE\\test\\gone", &hp, BYTE_DUPLEX, NP_NOWAIT | 1, 512, 512, 0) != NO_ERROR
        || DosConnectNPipe(hp) != ERROR_PIPE_NOT_CONNECTED || DosOpenEventSem(SEM_READY, &hevReady)
        || DosOpenEventSem(SEM_GO, &hevGo))
        return 1;
    DosPostEventSem(hevReady);
    /* The time limit keeps the child from staying behind forever if the parent never posts. */
    DosWaitEventSem(hevGo, 10000);
    DosConnectNPipe(hp);
    return 0;                   /* ends with the pipe open */
}

/* Runs the same program as the client first and as the server second. The child's exit code is its
   verdict, with 0 for success. */
static void processes(void)
{
    const char *pszName = "\\PIPE\\test\\procs";
    HPIPE hp;
    ULONG cb;
    char ab[8];
    RESULTCODES res = {0, 0};
    PID pid = 0, pidEnded;
    /* A client in another process; the server waits for it. */
    if (!CHECK_EQ(DosCreateNPipe(pszName, &hp, BYTE_DUPLEX, 2, 512, 512, 0), NO_ERROR))
        return;
    if (CHECK_EQ(spawn_self("client", 0, 1, &res, &pid), NO_ERROR)) {
        CHECK_EQ(DosConnectNPipe(hp), NO_ERROR);
        CHECK_EQ(DosRead(hp, ab, sizeof(ab), &cb), NO_ERROR);
        CHECK_EQ(cb, 4);
        CHECK_EQ(writeStr(hp, "pong", &cb), NO_ERROR);
        /* Once the child has ended, its end of the pipe is closed, which the read below relies on. */
        CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnded, pid), NO_ERROR);
        CHECK_EQ(res.codeResult, 0);
        CHECK_EQ(DosRead(hp, ab, sizeof(ab), &cb), ERROR_PIPE_NOT_CONNECTED);
        /* A waiting pipe with no client pending disconnects at once. */
        CHECK_EQ(DosDisConnectNPipe(hp), NO_ERROR);
    }
    DosClose(hp);

    /* A server that ends: its client's end breaks and the pipe is gone. */
    HEV hevReady, hevGo;
    HFILE hf;
    /* Both events must exist before the child starts, since it opens them by name and exits with 1
       if it can't. */
    CHECK_EQ(DosCreateEventSem(SEM_READY, &hevReady, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateEventSem(SEM_GO, &hevGo, 0, FALSE), NO_ERROR);
    if (CHECK_EQ(spawn_self("server", 0, 1, &res, &pid), NO_ERROR)) {
        CHECK_EQ(DosWaitEventSem(hevReady, 10000), NO_ERROR);
        CHECK_EQ(openClient("\\PIPE\\test\\gone", CLIENT_RW, &hf), NO_ERROR);
        /* Posted only after the open, because the server ends soon after this and takes the pipe
           with it. */
        DosPostEventSem(hevGo);
        CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pidEnded, pid), NO_ERROR);
        CHECK_EQ(res.codeResult, 0);
        /* The server never closed its end itself; the end of its process did, and the client sees
           the same code as after a disconnect. */
        CHECK_EQ(DosRead(hf, ab, sizeof(ab), &cb), ERROR_PIPE_NOT_CONNECTED);
        DosClose(hf);
        CHECK_EQ(openClient("\\PIPE\\test\\gone", CLIENT_RW, &hf), ERROR_FILE_NOT_FOUND);
    }
}

int main(void)
{
    /* The child roles return before any test runs and skip test_done, so the parent gets their
       plain result as the exit code. */
    if (self_arg_is("client"))
        return (int)client();
    if (self_arg_is("server"))
        return (int)server();
    names();
    conversation();
    messages();
    directions();
    pokes();
    processes();
    return test_done();
}
