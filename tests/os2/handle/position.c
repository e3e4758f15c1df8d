/* File positions: duplicated handles share one; a child that inherits a handle shares it with its
   parent, both ways, whether it is a program of the system or of the host; threads using one handle
   each get their own bytes; the end is where the file ends now, also after another process grew it;
   a position past a cut end reads nothing and writes there. */
#include <os2.h>
#include "harness.h"
#include "core/spawn_self.h"

#define OPEN_RW (OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE)
#define REPLACE (OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS)
#define NAME "os2_handle_position.tmp"
#define OUT_NAME "os2_handle_position.out"

static HFILE create(const char *pszName, const char *psz)
{
    HFILE hf = 0;
    ULONG ulAction, cb = 0, cch = 0;
    while (psz[cch])
        cch++;
    CHECK_EQ(DosOpen(pszName, &hf, &ulAction, 0, 0, REPLACE, OPEN_RW, 0), NO_ERROR);
    CHECK_EQ(DosWrite(hf, (PVOID)psz, cch, &cb), NO_ERROR);
    return hf;
}

static ULONG at(HFILE hf)
{
    ULONG ul = 0xdeadbeef;
    CHECK_EQ(DosSetFilePtr(hf, 0, FILE_CURRENT, &ul), NO_ERROR);
    return ul;
}

/* Reads cb bytes and checks them against psz. */
static int readIs(HFILE hf, ULONG cb, const char *psz)
{
    char ab[64];
    ULONG cbRead = 99, cch = 0;
    while (psz[cch])
        cch++;
    return CHECK_EQ(DosRead(hf, ab, cb, &cbRead), NO_ERROR) & CHECK_EQ(cbRead, cch) & CHECK_MEM(ab, psz, cch);
}

static ULONG argNum(void)
{
    const char *psz = self_arg();
    ULONG ul = 0;
    while (*psz && *psz != ' ')
        psz++;
    while (*psz == ' ')
        psz++;
    while (*psz >= '0' && *psz <= '9')
        ul = ul * 10 + (ULONG)(*psz++ - '0');
    return ul;
}

/* The steps act on any of three handles of one file; all three report the position after each. */
static void duplicates(void)
{
    HFILE hf = create(NAME, "0123456789"), hfNew = 0xffffffff, hfAt = 12, hfOther;
    ULONG cb, ul;
    LONGLONG ll;
    CHECK_EQ(DosDupHandle(hf, &hfNew), NO_ERROR);
    CHECK_EQ(DosDupHandle(hf, &hfAt), NO_ERROR);
    HFILE *aphf[3] = {&hf, &hfNew, &hfAt};
    static const struct { int iHandle; char chOp; LONG l; const char *psz; ULONG ulAt; } s_aSteps[] = {
        {0, 'b', 2, 0, 2},          /* DosSetFilePtr from the start */
        {1, 'r', 3, "234", 5},
        {2, 'w', 0, "ab", 7},
        {1, 'c', -1, 0, 6},         /* DosSetFilePtrL from the position */
        {0, 'r', 2, "b7", 8},
        {2, 'e', 0, 0, 10},         /* DosSetFilePtrL from the end */
        {2, 'e', -3, 0, 7},
        {1, 'r', 9, "789", 10},
    };
    for (unsigned i = 0; i < sizeof(s_aSteps) / sizeof(s_aSteps[0]); i++) {
        HFILE h = *aphf[s_aSteps[i].iHandle];
        int fOk = 1;
        switch (s_aSteps[i].chOp) {
        case 'b': fOk = CHECK_EQ(DosSetFilePtr(h, s_aSteps[i].l, FILE_BEGIN, &ul), NO_ERROR); break;
        case 'c': fOk = CHECK_EQ(DosSetFilePtrL(h, s_aSteps[i].l, FILE_CURRENT, &ll), NO_ERROR); break;
        case 'e': fOk = CHECK_EQ(DosSetFilePtrL(h, s_aSteps[i].l, FILE_END, &ll), NO_ERROR); break;
        case 'r': fOk = readIs(h, (ULONG)s_aSteps[i].l, s_aSteps[i].psz); break;
        case 'w': fOk = CHECK_EQ(DosWrite(h, (PVOID)s_aSteps[i].psz, 2, &cb), NO_ERROR); break;
        }
        for (unsigned j = 0; j < 3; j++)
            fOk &= CHECK_EQ(at(*aphf[j]), s_aSteps[i].ulAt);
        if (!fOk) {
            test_write("    in step ");
            test_write_num(i, 0, 10);
            test_write("\n");
        }
    }
    /* Closing one leaves the others theirs; a handle duplicated over takes the other file's. */
    CHECK_EQ(DosClose(hf), NO_ERROR);
    CHECK_EQ(DosSetFilePtr(hfNew, 4, FILE_BEGIN, &ul), NO_ERROR);
    CHECK(readIs(hfAt, 3, "4ab"));
    hfOther = create("os2_handle_position2.tmp", "other");
    CHECK_EQ(DosSetFilePtr(hfOther, 1, FILE_BEGIN, &ul), NO_ERROR);
    CHECK_EQ(DosDupHandle(hfOther, &hfAt), NO_ERROR);
    CHECK(readIs(hfAt, 2, "th"));
    CHECK_EQ(at(hfOther), 3);
    CHECK_EQ(at(hfNew), 7);
    DosClose(hfOther);
    DosClose(hfAt);
    DosClose(hfNew);
    DosDelete("os2_handle_position2.tmp");
}

/* The child of inherit(): reads three bytes where the parent left the handle, then moves on two. */
static int childReads(void)
{
    HFILE hf = argNum();
    ULONG ul;
    if (self_arg_is("read5"))
        CHECK(readIs(hf, 3, "567"));
    else
        CHECK(readIs(hf, 3, "123"));
    CHECK_EQ(DosSetFilePtr(hf, 2, FILE_CURRENT, &ul), NO_ERROR);
    return test_done();
}

static void runChild(const char *pszWhat, HFILE hf)
{
    char szArg[32], *psz = szArg;
    RESULTCODES res;
    while (*pszWhat)
        *psz++ = *pszWhat++;
    *psz++ = ' ';
    test_num_text(psz, hf);
    if (CHECK_EQ(spawn_self(szArg, 0, 0, &res, 0), NO_ERROR))
        CHECK_EQ(res.codeResult, 0);
}

/* Starts the host's shell on the command pszPre, the handle's number, pszPost (fExec: EXEC_SYNC or
   EXEC_ASYNCRESULT). */
static APIRET runShell(const char *pszPre, HFILE hf, const char *pszPost, ULONG fExec, RESULTCODES *pres)
{
    char achCmd[200] = "sh\0-c \"", *psz = achCmd + 7, szFail[64];
    while (*pszPre)
        *psz++ = *pszPre++;
    psz = test_num_text(psz, hf);
    while (*pszPost)
        *psz++ = *pszPost++;
    *psz++ = '"';
    *psz++ = '\0';
    *psz = '\0';
    return DosExecPgm(szFail, sizeof(szFail), fExec, achCmd, 0, pres, "/bin/sh");
}

/* A host program: dd copies three bytes from the handle to a file, through its standard input. */
static void runHost(HFILE hf, const char *pszExpect)
{
    RESULTCODES res;
    HFILE hfOut;
    ULONG ulAction;
    DosDelete(OUT_NAME);
    if (!CHECK_EQ(runShell("exec dd bs=1 count=3 status=none of=" OUT_NAME " <&", hf, "", EXEC_SYNC, &res), NO_ERROR))
        return;
    CHECK_EQ(res.codeResult, 0);
    if (CHECK_EQ(DosOpen(OUT_NAME, &hfOut, &ulAction, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                         OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0), NO_ERROR)) {
        CHECK(readIs(hfOut, 10, pszExpect));
        DosClose(hfOut);
    }
    DosDelete(OUT_NAME);
}

static void inherit(void)
{
    HFILE hf = create(NAME, "0123456789ABCDEF"), hfDup = 0xffffffff;
    ULONG ul;
    CHECK_EQ(DosDupHandle(hf, &hfDup), NO_ERROR);
    CHECK_EQ(DosSetFilePtr(hf, 3, FILE_BEGIN, &ul), NO_ERROR);
    CHECK(readIs(hf, 2, "34"));
    runChild("read5", hf);
    CHECK_EQ(at(hf), 10);
    CHECK_EQ(at(hfDup), 10);
    CHECK(readIs(hfDup, 2, "AB"));
    /* Moved in the parent again, the handle is where a second child starts. */
    CHECK_EQ(DosSetFilePtr(hfDup, 1, FILE_BEGIN, &ul), NO_ERROR);
    runChild("read1", hf);
    CHECK_EQ(at(hf), 6);
    DosClose(hf);
    DosClose(hfDup);

    /* The same with a handle opened after the children ended, and a host program. */
    hf = create(NAME, "0123456789ABCDEF");
    CHECK_EQ(DosSetFilePtr(hf, 4, FILE_BEGIN, &ul), NO_ERROR);
    CHECK(readIs(hf, 1, "4"));
    runHost(hf, "567");
    CHECK_EQ(at(hf), 8);
    CHECK(readIs(hf, 2, "89"));
    DosClose(hf);
}

/* Readers take numbered words, in reads of one to seven words; writers append their own. */
#define WORDS 65536
#define WRITES 20000
static ULONG g_au[WORDS];
static unsigned char g_aabSeen[2][WORDS];
static HFILE g_hfShared;
static ULONG g_acBad[2];

static VOID APIENTRY reader(ULONG iThread)
{
    ULONG au[7], cb;
    for (unsigned k = iThread;; k++) {
        ULONG cWords = 1 + k % 7;
        if (DosRead(g_hfShared, au, cWords * 4, &cb) || !cb)
            return;
        for (ULONG j = 0; j < cb / 4; j++) {
            if (au[j] >= WORDS || au[j] != au[0] + j)
                g_acBad[iThread]++;
            else
                g_aabSeen[iThread][au[j]]++;
        }
    }
}

static VOID APIENTRY writer(ULONG iThread)
{
    for (ULONG i = 0; i < WRITES; i++) {
        ULONG u = iThread << 16 | i, cb;
        if (DosWrite(g_hfShared, &u, 4, &cb) || cb != 4)
            g_acBad[iThread]++;
    }
}

static void runPair(PFNTHREAD pfn)
{
    TID atid[2];
    g_acBad[0] = g_acBad[1] = 0;
    for (ULONG i = 0; i < 2; i++)
        CHECK_EQ(DosCreateThread(&atid[i], pfn, i, 0, 65536), NO_ERROR);
    for (ULONG i = 0; i < 2; i++)
        CHECK_EQ(test_join(atid[i]), NO_ERROR);
    CHECK_EQ(g_acBad[0] + g_acBad[1], 0);
}

static void threads(void)
{
    HFILE hf;
    ULONG ulAction, cb, ul;
    for (ULONG i = 0; i < WORDS; i++)
        g_au[i] = i;
    CHECK_EQ(DosOpen(NAME, &hf, &ulAction, 0, 0, REPLACE, OPEN_RW, 0), NO_ERROR);
    CHECK_EQ(DosWrite(hf, g_au, sizeof(g_au), &cb), NO_ERROR);
    CHECK_EQ(DosSetFilePtr(hf, 0, FILE_BEGIN, &ul), NO_ERROR);
    g_hfShared = hf;
    runPair(reader);
    ULONG cOff = 0;
    for (ULONG i = 0; i < WORDS; i++)
        cOff += g_aabSeen[0][i] + g_aabSeen[1][i] != 1;
    CHECK_EQ(cOff, 0);

    /* Every word written lands once, none over another. */
    CHECK_EQ(DosSetFileSize(hf, 0), NO_ERROR);
    CHECK_EQ(DosSetFilePtr(hf, 0, FILE_BEGIN, &ul), NO_ERROR);
    runPair(writer);
    CHECK_EQ(at(hf), 2 * WRITES * 4);
    CHECK_EQ(DosSetFilePtr(hf, 0, FILE_BEGIN, &ul), NO_ERROR);
    CHECK_EQ(DosRead(hf, g_au, 2 * WRITES * 4, &cb), NO_ERROR);
    CHECK_EQ(cb, 2 * WRITES * 4);
    ULONG aNext[2] = {0, 0};
    cOff = 0;
    for (ULONG i = 0; i < 2 * WRITES; i++) {
        ULONG iThread = g_au[i] >> 16;
        if (iThread > 1 || (g_au[i] & 0xffff) != aNext[iThread]++)
            cOff++;
    }
    CHECK_EQ(cOff, 0);
    DosClose(hf);
}

/* The end is asked of the host: a host program started before the file was opened grows it. */
static void ends(void)
{
    HFILE hfRead, hfWrite, hf;
    ULONG cb, ul;
    RESULTCODES res;
    PID pid;
    CHECK_EQ(DosCreatePipe(&hfRead, &hfWrite, 0), NO_ERROR);
    if (!CHECK_EQ(runShell("read x <&", hfRead, "; printf XYZ >>" NAME, EXEC_ASYNCRESULT, &res), NO_ERROR))
        return;
    hf = create(NAME, "0123456789");
    CHECK_EQ(DosSetFilePtr(hf, 2, FILE_BEGIN, &ul), NO_ERROR);
    CHECK_EQ(DosWrite(hfWrite, "\n", 1, &cb), NO_ERROR);
    CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, res.codeTerminate), NO_ERROR);
    CHECK_EQ(res.codeResult, 0);
    CHECK_EQ(at(hf), 2);
    CHECK_EQ(DosSetFilePtr(hf, -2, FILE_END, &ul), NO_ERROR);
    CHECK_EQ(ul, 11);
    CHECK(readIs(hf, 9, "YZ"));
    DosClose(hfRead);
    DosClose(hfWrite);

    /* Cut below the position: reads there find nothing, a write there fills the gap with zeros. */
    CHECK_EQ(DosSetFileSize(hf, 4), NO_ERROR);
    CHECK_EQ(at(hf), 13);
    CHECK(readIs(hf, 5, ""));
    CHECK_EQ(DosWrite(hf, "xy", 2, &cb), NO_ERROR);
    CHECK_EQ(at(hf), 15);
    CHECK_EQ(DosSetFilePtr(hf, 0, FILE_BEGIN, &ul), NO_ERROR);
    char ab[20];
    CHECK_EQ(DosRead(hf, ab, sizeof(ab), &cb), NO_ERROR);
    CHECK_EQ(cb, 15);
    CHECK_MEM(ab, "0123\0\0\0\0\0\0\0\0\0xy", 15);
    DosClose(hf);
}

/* A duplicate made a standard handle uses the kernel's position, which
   must be where the file's other handle left it. */
static void ontoStandard(void)
{
    HFILE hf = create(NAME, "abcdef"), hfSaved = 0xffffffff, hfStd = 2;
    ULONG ul = 0, cb = 0;
    char ab[8] = {0};
    CHECK_EQ(DosSetFilePtr(hf, 2, FILE_BEGIN, &ul), NO_ERROR);
    CHECK_EQ(DosDupHandle(2, &hfSaved), NO_ERROR);
    CHECK_EQ(DosDupHandle(hf, &hfStd), NO_ERROR);
    CHECK_EQ(DosWrite(2, "X", 1, &cb), NO_ERROR);
    CHECK_EQ(at(hf), 3);
    hfStd = 2;
    CHECK_EQ(DosDupHandle(hfSaved, &hfStd), NO_ERROR);
    DosClose(hfSaved);
    CHECK_EQ(DosSetFilePtr(hf, 0, FILE_BEGIN, &ul), NO_ERROR);
    CHECK_EQ(DosRead(hf, ab, 6, &cb), NO_ERROR);
    CHECK_MEM(ab, "abXdef", 6);
    DosClose(hf);
}

/* Transfers at an offset leave every handle's position alone, kept or the kernel's; a handle
   without a position refuses them before anything moves. */
static void atOffsets(void)
{
    static const struct {
        int fWrite;
        int iHandle;            /* 0 the file, 1 its duplicate, 2 the pipe, 3 write only, 4 none */
        LONGLONG ib;
        ULONG cb;
        APIRET rc;
        ULONG cbActual;
        const char *pch;        /* what is read, or the whole file after the write */
        ULONG cch;
    } s_aSteps[] = {
        {0, 0, 2, 3, NO_ERROR, 3, "cde", 3},
        {1, 1, 1, 2, NO_ERROR, 2, "aXYdefgh", 8},
        {0, 1, 6, 9, NO_ERROR, 2, "gh", 2},
        {0, 0, 8, 4, NO_ERROR, 0, "", 0},
        {1, 0, 10, 1, NO_ERROR, 1, "aXYdefgh\0\0X", 11},
        {0, 0, -1, 1, ERROR_NEGATIVE_SEEK, 0, 0, 0},
        {1, 1, -1, 1, ERROR_NEGATIVE_SEEK, 0, 0, 0},
        {0, 2, 0, 1, ERROR_SEEK_ON_DEVICE, 0, 0, 0},
        {1, 2, 0, 1, ERROR_SEEK_ON_DEVICE, 0, 0, 0},
        {0, 3, 0, 1, ERROR_ACCESS_DENIED, 0, 0, 0},
        {0, 4, 0, 1, ERROR_INVALID_HANDLE, 0, 0, 0},
        {1, 4, 0, 1, ERROR_INVALID_HANDLE, 0, 0, 0},
    };
    HFILE hf = create(NAME, "abcdefgh"), hfDup = 0, hfRead, hfWrite, hfWO, ahf[5];
    ULONG ulAction, cb, ul;
    char ab[16];
    CHECK_EQ(DosDupHandle(hf, &hfDup), NO_ERROR);
    CHECK_EQ(DosCreatePipe(&hfRead, &hfWrite, 64), NO_ERROR);
    CHECK_EQ(DosOpen(NAME, &hfWO, &ulAction, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                     OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0), NO_ERROR);
    ahf[0] = hf, ahf[1] = hfDup, ahf[3] = hfWO, ahf[4] = 9999;
    CHECK_EQ(DosSetFilePtr(hf, 5, FILE_BEGIN, &ul), NO_ERROR);
    for (unsigned i = 0; i < sizeof(s_aSteps) / sizeof(s_aSteps[0]); i++) {
        ahf[2] = s_aSteps[i].fWrite ? hfWrite : hfRead;
        HFILE h = ahf[s_aSteps[i].iHandle];
        cb = 99;
        if (s_aSteps[i].fWrite)
            CHECK_EQ(__os2_write_at(h, "XY", s_aSteps[i].cb, s_aSteps[i].ib, &cb), s_aSteps[i].rc);
        else
            CHECK_EQ(__os2_read_at(h, ab, s_aSteps[i].cb, s_aSteps[i].ib, &cb), s_aSteps[i].rc);
        CHECK_EQ(cb, s_aSteps[i].cbActual);
        CHECK_EQ(at(hf), 5);
        CHECK_EQ(at(hfDup), 5);
        if (s_aSteps[i].pch && s_aSteps[i].fWrite) {
            CHECK_EQ(__os2_read_at(hf, ab, sizeof(ab), 0, &cb), NO_ERROR);
            CHECK_EQ(cb, s_aSteps[i].cch);
        }
        if (s_aSteps[i].pch)
            CHECK_MEM(ab, s_aSteps[i].pch, s_aSteps[i].cch);
    }
    /* The pipe still holds nothing: the refused write put no byte into it. */
    CHECK_EQ(DosWrite(hfWrite, "p", 1, &cb), NO_ERROR);
    CHECK_EQ(DosRead(hfRead, ab, sizeof(ab), &cb), NO_ERROR);
    CHECK_EQ(cb, 1);
    /* The kernel's position, after a child started, stays too. */
    CHECK_EQ(DosRead(hf, ab, 1, &cb), NO_ERROR);
    CHECK_EQ(ab[0], 'f');
    {
        RESULTCODES res;
        PID pid;
        CHECK_EQ(spawn_self("nothing", 0, 0, &res, &pid), NO_ERROR);
    }
    CHECK_EQ(__os2_read_at(hf, ab, 2, 1, &cb), NO_ERROR);
    CHECK_MEM(ab, "XY", 2);
    CHECK_EQ(__os2_write_at(hfDup, "Q", 1, 0, &cb), NO_ERROR);
    CHECK_EQ(at(hf), 6);
    CHECK_EQ(DosRead(hf, ab, 1, &cb), NO_ERROR);
    CHECK_EQ(ab[0], 'g');
    DosClose(hfRead);
    DosClose(hfWrite);
    DosClose(hfWO);
    DosClose(hfDup);
    DosClose(hf);
}

int main(void)
{
    if (self_arg_is("nothing"))
        return 0;
    if (self_arg_is("read5") || self_arg_is("read1"))
        return childReads();
    duplicates();
    inherit();
    threads();
    ends();
    ontoStandard();
    atOffsets();
    DosDelete(NAME);
    return test_done();
}
