/* The panic routine: its message format, LIBC_PANIC options, identification, registers, dump, report and end. */
#include <os2.h>
#include <stdlib.h>
#include "harness.h"
#include "capture.h"

/* Each case runs in a child copy of the program, because the panic routine is meant to end the
   process that calls it. Without an argument, main is the parent. It calls run with a case name
   and a LIBC_PANIC value, then compares the child's text on handle 2, its termination code and its
   exit record with what is expected. With an argument, child makes the one panic call the name
   selects. Output, pid and result codes sit in globals that the next run overwrites, so a case
   must finish its checks first. */
void zv_panic(unsigned fFlags, void *pvCtx, const char *pszFormat, ...) __asm__("__libc_Back_panic");

/* Drops the "LIBC PANIC!!" line: the message comes straight after the opening line break, as the
   "block" case expects. */
#define PANICF_PLAIN        1
/* Leaves the exit record to others. Without this flag the tests expect the panic to record 127;
   with it, an earlier record stays, or the kill records -3. */
#define PANICF_KEEP_EXIT    2
/* pvCtx is then an array of four pointers with the context in the third, not a CONTEXTRECORD
   itself. */
#define PANICF_XCPT_BLOCK   4

/* The exit records of the shared process manager. */
typedef struct NOTIFY {
    void *pNext;
    unsigned cb;
    int pid, pgrp, iExitCode, enmReason;
} NOTIFY;
int  __libc_spmQueryChildNotification(int pid, NOTIFY *pNotify);
void __libc_spmTerm(int enmReason, int iExitCode);
#define WHY_KILL            4
/* A signal's number is added to this: signal 6 gives reason 38, which "keep-other" pairs with exit
   code 134. */
#define WHY_SIGNAL_BASE     32

/* What the "fmt" case must print. Hex numbers are padded to 1, 2, 4 or 8 digits, so 0x100 becomes
   0x0100 and 0x10000 becomes 0x00010000. Bad string pointers are shown as values instead of being
   read. The unknown %q uses up its argument 0x77, so the arguments after it still line up. The
   newline comes out as CR LF. */
static const char g_szFmtOut[] =
    "d=0xa u=0x14 x=0xf p=0abc s=str n=<null> b=<bogus string ptr 0x1234> e=<bogus string ptr 0xe0000000>"
    " q=<Unknown format %q arg 0x77>% w=0xff,0x0100,0xffff,0x00010000\r\nend";

/* 200 letters and a NUL. Parent and child each fill their own copy, the child to print it and the
   parent to compare. */
static char g_szLong[201];

static void fill_long(void)
{
    unsigned i;
    for (i = 0; i < 200; i++)
        g_szLong[i] = (char)('a' + i % 26);
    g_szLong[200] = '\0';
}

/* A code address inside the executable for the contexts. */
static void code_marker(void)
{
}

static void fill_context(CONTEXTRECORD *pCtx)
{
    /* Clears the fields that are not set below, so no stack garbage gets into the context. */
    static const CONTEXTRECORD s_zero;
    *pCtx = s_zero;
    pCtx->ContextFlags = CONTEXT_FULL;
    /* The registers get values that differ from each other, so one printed under the wrong name
       makes the comparison in main fail. */
    pCtx->ctx_SegCs = 0x1234;
    /* Must be a real code address, because the report names the module it lies in and main looks
       up the same address. */
    pCtx->ctx_RegEip = (ULONG)code_marker;
    pCtx->ctx_SegSs = 0x2345;
    pCtx->ctx_RegEsp = 0x11223344;
    pCtx->ctx_RegEbp = 0x55667788;
    pCtx->ctx_SegDs = 0xa;
    pCtx->ctx_SegEs = 0xb;
    pCtx->ctx_SegFs = 0xc;
    pCtx->ctx_SegGs = 0xd;
    pCtx->ctx_EFlags = 0x246;
    pCtx->ctx_RegEax = 1;
    pCtx->ctx_RegEbx = 2;
    pCtx->ctx_RegEcx = 3;
    pCtx->ctx_RegEdx = 4;
    pCtx->ctx_RegEdi = 5;
    pCtx->ctx_RegEsi = 6;
}

/* Start routine of the second thread in the "thread2" case; the panic must then report tid 0x0002. */
static void panic_thread(ULONG ul)
{
    zv_panic(0, 0, "from thread two\n");
}

/* Selects the panic call by the process argument. A name without a branch of its own, such as
   "boom" or "quiet", falls through to the last call and panics with "boom". */
static int child(void)
{
    CONTEXTRECORD ctx;
    fill_long();
    if (self_arg_is("fmt"))
        zv_panic(0, 0, "d=%d u=%u x=%x p=%p s=%s n=%s b=%s e=%s q=%q%% w=%x,%x,%x,%x\nend", 10, 20u, 0xf,
                 (void *)0xabc, "str", (char *)0, (char *)0x1234, (char *)0xe0000000u, 0x77, 0xff, 0x100, 0xffff,
                 0x10000);
    else if (self_arg_is("long"))
        zv_panic(0, 0, "%s", g_szLong);
    else if (self_arg_is("plain"))
        zv_panic(PANICF_PLAIN, 0, "%s", g_szLong);
    else if (self_arg_is("ctx")) {
        /* The context is passed directly here, without PANICF_XCPT_BLOCK. */
        fill_context(&ctx);
        zv_panic(0, &ctx, "trap\n");
    } else if (self_arg_is("block")) {
        EXCEPTIONREPORTRECORD rec = {XCPT_ACCESS_VIOLATION, 0, 0, (PVOID)code_marker, 0};
        void *apv[4];
        fill_context(&ctx);
        /* Differs from the 1 set by fill_context, so the output shows that the registers came
           through the pointer block. */
        ctx.ctx_RegEax = 0xdeadbeef;
        /* Same order as the arguments of an OS/2 exception handler: report record, registration
           record, context, dispatcher context. The two that are not needed are null. */
        apv[0] = &rec;
        apv[1] = 0;
        apv[2] = &ctx;
        apv[3] = 0;
        zv_panic(PANICF_PLAIN | PANICF_KEEP_EXIT | PANICF_XCPT_BLOCK, apv, "Killed by %s\n", "SIGSEGV");
    } else if (self_arg_is("thread2")) {
        TID tid;
        DosCreateThread(&tid, panic_thread, 0, STACK_COMMITTED, 65536);
        /* Thread 1 must not return, or the process could end by itself before the other thread
           panics. */
        for (;;)
            DosSleep(1000);
    } else if (self_arg_is("keep")) {
        zv_panic(PANICF_KEEP_EXIT, 0, "abort\n");
    } else if (self_arg_is("keep-other")) {
        /* Leaves an exit record before the panic, which PANICF_KEEP_EXIT must then not replace. */
        __libc_spmTerm(WHY_SIGNAL_BASE + 6, 134);
        zv_panic(PANICF_KEEP_EXIT, 0, "abort\n");
    } else if (self_arg_is("dump-off")) {
        /* Turns process dumps off first, so that the DUMP option meets a refusal and the panic has
           to say so. */
        DosDumpProcess(DDP_DISABLEPROCDUMP, 0, 0);
        zv_panic(0, 0, "x\n");
    } else
        zv_panic(0, 0, "boom\n");
    return 42;  /* the panic came back */
}

/* Writes the low 16 bits as four lower-case digits and a NUL, so psz needs five bytes. The shifts
   are 12, 8, 4 and 0: 0x1a2b gives "1a2b". */
static void hex4(char *psz, ULONG ul)
{
    int i;
    for (i = 0; i < 4; i++)
        psz[i] = "0123456789abcdef"[(ul >> (12 - 4 * i)) & 15];
    psz[4] = '\0';
}

/* Walks to the NUL and copies from there. It checks no size, and the target must already be a
   string, which is why callers first set its first byte to 0. */
static void append(char *psz, const char *pszAdd)
{
    while (*psz)
        psz++;
    /* The assignment is the loop condition, so the closing NUL is copied before the loop stops. */
    while ((*psz++ = *pszAdd++))
        ;
}

/* Text of the latest child, cut by capture_child to 16383 characters and a NUL. */
static char g_achOut[16384];
/* Pid of the latest child; its exit record, dump name and report names are all found through it. */
static PID g_pidChild;
static RESULTCODES g_res;

static const char *g_pszLogs;    /* LOGFILES of the children; NULL: this process's */

/* Runs the child case pszCase with LIBC_PANIC=pszOptions (NULL: unset). */
static int run(const char *pszCase, const char *pszOptions)
{
    char achEnv[1200] = "";
    unsigned cch = 0;
    /* The block replaces the whole environment of the child, so LOGFILES has to be passed on
       explicitly. */
    const char *pszLogs = g_pszLogs ? g_pszLogs : getenv("LOGFILES");
    /* The closing 0 ends the loop below; apszValues has to keep the same order. */
    const char *apszVars[3] = {"LIBC_PANIC=", "LOGFILES=", 0};
    const char *apszValues[2] = {pszOptions, pszLogs};
    unsigned i, j;
    for (i = 0; apszVars[i]; i++) {
        /* A null value leaves the variable out altogether, which is not the same as setting it to
           an empty string. */
        if (!apszValues[i])
            continue;
        for (j = 0; apszVars[i][j]; j++)
            achEnv[cch++] = apszVars[i][j];
        /* Stopping three bytes short leaves room for this value's NUL and the two written after
           the loop: a last value that reaches index 1197 puts them at 1197, 1198 and 1199. */
        for (j = 0; apszValues[i][j] && cch < sizeof(achEnv) - 3; j++)
            achEnv[cch++] = apszValues[i][j];
        achEnv[cch++] = '\0';
    }
    /* An empty string ends an environment block. The second NUL is for the case where no variable
       was added, since even an empty block then has two. */
    achEnv[cch++] = '\0';
    achEnv[cch] = '\0';
    /* Preset so that a child that fails to start cannot pass with the result codes of the one
       before. */
    g_res.codeTerminate = g_res.codeResult = 0xffff;
    /* On failure callers skip their checks, since there is no output to judge; CHECK_EQ has
       already noted the error. */
    if (!CHECK_EQ(capture_child(pszCase, achEnv, "diag_panic.err", g_achOut, sizeof(g_achOut), &g_res, &g_pidChild),
                  NO_ERROR))
        return 0;
    return 1;
}

/* Prints nothing for a passing case. For a failing one it adds the case, the options and the
   captured text, which the plain CHECK lines do not identify. */
static void report_case(int fOk, const char *pszCase, const char *pszOptions)
{
    if (fOk)
        return;
    test_write("    case ");
    test_write(pszCase);
    test_write(" with LIBC_PANIC=");
    test_write(pszOptions ? pszOptions : "(unset)");
    test_write("\n    stderr: [");
    test_write(g_achOut);
    test_write("]\n");
}

/* The process killed itself. */
static int killed(void)
{
    /* A panic that returned would let child return 42 and end as a normal exit, which fails here. */
    return CHECK_EQ(g_res.codeTerminate, TC_KILLPROCESS);
}

/* The exit record the last child left for its parent. */
static int exit_record(int enmReason, int iExitCode)
{
    /* -1000 is no reason or exit code that a case expects, so a record the query leaves unfilled
       fails the checks below. */
    NOTIFY n = {0, 0, 0, 0, -1000, -1000};
    int fOk = CHECK_EQ(__libc_spmQueryChildNotification((int)g_pidChild, &n), 0);
    /* With &= the remaining checks still run after a failure, so one run shows all the mismatches. */
    fOk &= CHECK_EQ(n.enmReason, enmReason);
    fOk &= CHECK_EQ(n.iExitCode, iExitCode);
    return fOk;
}

/* Parent and child share this entry point, and the argument test has to come before any case is
   run, or each child would start children of its own. */
int main(void)
{
    /* Cases whose whole output is known. */
    static const struct {
        const char *pszCase;
        const char *pszOptions;
        const char *pszPrefix;      /* the banner */
        const char *pszMessage;     /* then exactly this, or the long message when NULL */
    } aExact[] = {
        {"fmt", "NOEXCEPTQ TERSE", "\r\n", g_szFmtOut},
        {"fmt", "noexceptq,TeRsE", "\r\n", g_szFmtOut},         /* any mix of case */
        {"fmt", "xNoExCePtQ;;terseNOBREAKPOINT", "\r\n", g_szFmtOut}, /* other characters are skipped */
        {"fmt", "QUIET,NOQUIET,NOEXCEPTQ,TERSE", "\r\n", g_szFmtOut}, /* the later keyword wins */
        {"long", "NOEXCEPTQ,TERSE", "\r\n", 0},                 /* no cut on standard error */
        {"quiet", "quiet,nobreakpoint,noexceptq", "", ""},
        {"quiet", "NOEXCEPTQ,QuIeT", "", ""},
    };
    /* szHex takes the four digits of hex4 and a NUL; szExpect is rebuilt for each comparison. */
    char szExpect[1024], szHex[8], szExe[260];
    PTIB ptib;
    PPIB ppib;
    unsigned i;
    if (*self_arg())
        return child();
    fill_long();
    /* Gives this process's pid, which the child must print as its ppid, and the module handle for
       the executable's path. */
    DosGetInfoBlocks(&ptib, &ppib);
    DosQueryModuleName(ppib->pib_hmte, sizeof(szExe), szExe);

    for (i = 0; i < sizeof(aExact) / sizeof(aExact[0]); i++) {
        int fOk;
        if (!run(aExact[i].pszCase, aExact[i].pszOptions))
            continue;
        szExpect[0] = '\0';
        append(szExpect, aExact[i].pszPrefix);
        append(szExpect, aExact[i].pszMessage ? aExact[i].pszMessage : g_szLong);
        /* Compares the whole output, so any extra line, such as an identification or a report
           notice, fails the case. */
        fOk = CHECK_STR(g_achOut, szExpect);
        fOk &= killed();
        fOk &= exit_record(WHY_KILL, 127);      /* the panic's own record, quiet or not */
        report_case(fOk, aExact[i].pszCase, aExact[i].pszOptions);
    }

    /* The fork child's abort keeps the exit record: the one its caller left, else the kill's own. */
    {
        /* In "keep" nothing was recorded beforehand, so the kill's own -3 shows up in place of the
           panic's usual 127. */
        static const struct {
            const char *pszCase;
            int         enmReason;
            int         iExitCode;
        } aKeep[] = {
            {"keep-other", WHY_SIGNAL_BASE + 6, 134},
            {"keep", WHY_KILL, -3},
        };
        for (i = 0; i < sizeof(aKeep) / sizeof(aKeep[0]); i++) {
            int fOk;
            if (!run(aKeep[i].pszCase, "NOEXCEPTQ,TERSE"))
                continue;
            fOk = CHECK_STR(g_achOut, "\r\nabort\r\n");
            fOk &= killed();
            fOk &= exit_record(aKeep[i].enmReason, aKeep[i].iExitCode);
            report_case(fOk, aKeep[i].pszCase, "NOEXCEPTQ,TERSE");
        }
    }

    /* Verbose: the banner, the message, then who panicked. */
    if (run("boom", "NOEXCEPTQ")) {
        int fOk;
        szExpect[0] = '\0';
        /* The expected text stops after "slot=0x" because the slot number cannot be known in
           advance. */
        append(szExpect, "\r\nLIBC PANIC!!\r\nboom\r\npid=0x");
        hex4(szHex, g_pidChild);
        append(szExpect, szHex);
        append(szExpect, " ppid=0x");
        hex4(szHex, ppib->pib_ulpid);
        append(szExpect, szHex);
        append(szExpect, " tid=0x0001 slot=0x");
        fOk = CHECK(str_has(g_achOut, szExpect));
        szExpect[0] = '\0';
        append(szExpect, "\r\n");
        /* The full path must stand on a line of its own, hence the line breaks on both sides. */
        append(szExpect, szExe);
        append(szExpect, "\r\n");
        fOk &= CHECK(str_has(g_achOut, szExpect));
        /* Priority and thread status differ from run to run, so only their labels are matched,
           while mc must be zero. */
        fOk &= CHECK(str_has(g_achOut, " pri=0x") && str_has(g_achOut, " mc=0x0000 ps=0x"));
        fOk &= killed();
        report_case(fOk, "boom", "NOEXCEPTQ");
    }

    /* A context: where it points, then its registers. */
    {
        HMODULE hmod;
        ULONG iObj, off;
        char szMod[64];
        static const struct {
            const char *pszCase;
            const char *pszBanner;
            const char *pszEax;
        } aCtx[] = {
            {"ctx", "\r\nLIBC PANIC!!\r\ntrap\r\npid=0x", "00000001"},
            /* the terminating-signal form: the block's third pointer, a plain banner */
            {"block", "\r\nKilled by SIGSEGV\r\npid=0x", "deadbeef"},
        };
        char szEip[9];
        unsigned k;
        /* The same lookup on the same address gives the module name to expect; parent and child
           run the same executable. */
        CHECK_EQ(DosQueryModFromEIP(&hmod, &iObj, sizeof(szMod), szMod, &off, (ULONG)code_marker), NO_ERROR);
        /* Eight digits from the top down, with shifts 28, 24 and so on to 0: 0x00012340 gives
           "00012340". */
        for (k = 0; k < 8; k++)
            szEip[k] = "0123456789abcdef"[((ULONG)code_marker >> (28 - 4 * k)) & 15];
        szEip[8] = '\0';
        for (i = 0; i < sizeof(aCtx) / sizeof(aCtx[0]); i++) {
            int fOk;
            if (!run(aCtx[i].pszCase, "NOEXCEPTQ"))
                continue;
            fOk = CHECK(str_has(g_achOut, aCtx[i].pszBanner));
            /* the module, its object and the offset, before the registers */
            szExpect[0] = '\0';
            /* Matches the module name at the start of a line and the space after it. The object
               and offset that follow are not compared. */
            append(szExpect, "\r\n");
            append(szExpect, szMod);
            append(szExpect, " ");
            fOk &= CHECK(str_has(g_achOut, szExpect));
            szExpect[0] = '\0';
            /* Segment registers print as four digits and the others as eight; these values are the
               ones from fill_context. */
            append(szExpect, "\r\ncs:eip=1234:");
            append(szExpect, szEip);
            append(szExpect, "      ss:esp=2345:11223344      ebp=55667788\r\n"
                             " ds=000a      es=000b      fs=000c      gs=000d     efl=00000246\r\neax=");
            /* The only register that differs between the two cases. */
            append(szExpect, aCtx[i].pszEax);
            append(szExpect, " ebx=00000002 ecx=00000003 edx=00000004 edi=00000005 esi=00000006\r\n");
            fOk &= CHECK(str_has(g_achOut, szExpect));
            fOk &= killed();
            report_case(fOk, aCtx[i].pszCase, "NOEXCEPTQ");
        }
    }

    /* From another thread: that thread is named, and the process still ends. */
    if (run("thread2", "NOEXCEPTQ")) {
        int fOk = CHECK(str_has(g_achOut, "\r\nLIBC PANIC!!\r\nfrom thread two\r\n"));
        /* The space after the number makes sure the tid has no further digits. */
        fOk &= CHECK(str_has(g_achOut, " tid=0x0002 "));
        /* For a panic outside thread 1 two endings are accepted: the kill, or a normal exit with
           code 127. */
        fOk &= CHECK(g_res.codeTerminate == TC_KILLPROCESS
                     || (g_res.codeTerminate == TC_EXIT && g_res.codeResult == 127));
        report_case(fOk, "thread2", "NOEXCEPTQ");
    }

    /* A breakpoint before the kill traps (nothing is left to handle it); a later NOBREAKPOINT wins. */
    {
        /* Option words take effect in order, so the second entry switches the breakpoint on and
           off again. */
        static const struct {
            const char *pszOptions;
            ULONG       ulTerminate;
        } aBreak[] = {
            {"NOEXCEPTQ,TERSE,BREAKPOINT", TC_TRAP},
            {"NOEXCEPTQ,TERSE,breakpoint,NoBreakPoint", TC_KILLPROCESS},
        };
        for (i = 0; i < sizeof(aBreak) / sizeof(aBreak[0]); i++) {
            int fOk;
            if (!run("boom", aBreak[i].pszOptions))
                continue;
            /* Only the first 8 bytes are compared (2 + 4 + 2), so text that follows a trap does no
               harm. */
            fOk = CHECK_MEM(g_achOut, "\r\nboom\r\n", 8);
            fOk &= CHECK_EQ(g_res.codeTerminate, aBreak[i].ulTerminate);
            report_case(fOk, "boom", aBreak[i].pszOptions);
        }
    }

    /* A process dump: a file a person can read, or the word that dumping is off. */
    if (run("boom", "NOEXCEPTQ,TERSE,DUMP")) {
        /* The dump is named after the pid in upper-case hex: pid 0x01af gives PD01AF.DMP in the
           current directory. */
        char szDump[16] = "PD", achDump[8192];
        HFILE hf;
        ULONG ulAction, cb = 0;
        int fOk = CHECK_STR(g_achOut, "\r\nboom\r\nProcess has been dumped\r\n");
        hex4(szHex, g_pidChild);
        for (i = 0; i < 4; i++)
            szDump[2 + i] = szHex[i] >= 'a' ? (char)(szHex[i] - 'a' + 'A') : szHex[i];
        /* append needs a string to add to, so the name is closed after "PD" and four digits. */
        szDump[6] = '\0';
        append(szDump, ".DMP");
        if (CHECK_EQ(DosOpen(szDump, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                             OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0),
                     NO_ERROR)) {
            /* Reads at most the first 8191 bytes, so each heading looked for below has to appear
               within them. */
            DosRead(hf, achDump, sizeof(achDump) - 1, &cb);
            achDump[cb] = '\0';
            DosClose(hf);
            fOk &= CHECK(str_has(achDump, "Process dump\n"));
            fOk &= CHECK(str_has(achDump, "cs:eip="));
            fOk &= CHECK(str_has(achDump, "Threads"));
            fOk &= CHECK(str_has(achDump, "Modules"));
            fOk &= CHECK(str_has(achDump, "zarvo6.dll"));
            fOk &= CHECK(str_has(achDump, "Memory map"));
            /* Removed so that a later child with the same pid cannot pass on an old dump. */
            DosDelete(szDump);
        }
        report_case(fOk, "boom", "NOEXCEPTQ,TERSE,DUMP");
    }
    if (run("dump-off", "NOEXCEPTQ,TERSE,DUMP")) {
        int fOk = CHECK_STR(g_achOut,
                            "\r\nx\r\nProcess dumping was disabled, use DUMPPROC / PROCDUMP to enable it.\r\n");
        report_case(fOk, "dump-off", "NOEXCEPTQ,TERSE,DUMP");
    }

    /* The report module writes its report; it lands in the log directory under its own name. */
    if (run("plain", "TERSE")) {
        char szReport[300], achReport[4096], szWant[120];
        const char *pch = g_achOut;
        unsigned cch = 0;
        HFILE hf;
        ULONG ulAction, cb = 0;
        int fOk;
        szExpect[0] = '\0';
        append(szExpect, "Moved ");
        hex4(szHex, g_pidChild);
        /* The .TRP name has the pid in upper case, so a to f are converted. */
        for (i = 0; i < 4; i++)
            szHex[i] = szHex[i] >= 'a' ? (char)(szHex[i] - 'a' + 'A') : szHex[i];
        append(szExpect, szHex);
        append(szExpect, "_01.TRP to ");
        fOk = CHECK(str_has(g_achOut, szExpect));
        /* the name: time, pid, tid and the executable's base name */
        hex4(szHex, g_pidChild);
        szWant[0] = '\0';
        append(szWant, "-");
        append(szWant, szHex);
        append(szWant, "_01-diag_panic-exceptq.txt\r\n");
        fOk &= CHECK(str_has(g_achOut, szWant));
        fOk &= CHECK(str_has(g_achOut, "\\app\\"));
        /* Finds the first " to " in the output; the path of the moved report follows it up to the
           carriage return. */
        while (*pch && !(pch[0] == ' ' && pch[1] == 't' && pch[2] == 'o' && pch[3] == ' '))
            pch++;
        if (*pch)
            pch += 4;
        /* If " to " was not found, pch is at the end, szReport stays empty and the open below
           reports the failure. */
        while (*pch && *pch != '\r' && cch < sizeof(szReport) - 1)
            szReport[cch++] = *pch++;
        szReport[cch] = '\0';
        if (CHECK_EQ(DosOpen(szReport, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                             OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0),
                     NO_ERROR)) {
            DosRead(hf, achReport, sizeof(achReport) - 1, &cb);
            achReport[cb] = '\0';
            DosClose(hf);
            /* the module got the message's copy, cut at 79 characters, and the report request */
            szWant[0] = '\0';
            append(szWant, "Exception report: LIBC: ");
            cch = 0;
            while (szWant[cch])
                cch++;
            /* The 79 characters include "LIBC: ", which takes 6, so 73 letters of the long message
               remain. */
            for (i = 0; i < 79 - 6; i++)
                szWant[cch + i] = g_szLong[i];
            /* i is 73 after the loop. The newline goes right behind the last letter, which proves
               that the copy was cut there. */
            szWant[cch + i++] = '\n';
            szWant[cch + i] = '\0';
            fOk &= CHECK(str_has(achReport, szWant));
            fOk &= CHECK(str_has(achReport, "Options: D\n"));
            fOk &= CHECK(str_has(achReport, "0x71785158"));
            DosDelete(szReport);
        }
        report_case(fOk, "plain", "TERSE");
    }
    /* A log directory so long that the report's path would pass 260 characters: the report stays, unsaid. */
    {
        static char s_szDir[300], s_szApp[310];
        char szTrp[16];
        ULONG ulDisk, ulMap, cbCur = 200;
        /* A full path of 230 characters: the current directory, then letters. */
        DosQueryCurrentDisk(&ulDisk, &ulMap);
        /* Drives count from 1, so drive 1 gives '@' + 1, which is 'A'. */
        s_szDir[0] = (char)('@' + ulDisk);
        s_szDir[1] = ':';
        s_szDir[2] = '\\';
        /* The call returns the directory without drive and leading backslash, so it is stored
           behind the three characters already set. */
        DosQueryCurrentDir(0, (PBYTE)s_szDir + 3, &cbCur);
        for (i = 3; s_szDir[i]; i++) {
        }
        /* In the root directory the path is still just "A:\" with i at 3, and a second backslash
           would be wrong. */
        if (i > 3)
            s_szDir[i++] = '\\';
        /* With "\app" the directory has 234 characters. A backslash and the 31 from "-" and the
           pid to ".txt" make 266, over 260 even before the time is added. */
        for (; i < 230; i++)
            s_szDir[i] = (char)('a' + i % 26);
        s_szDir[i] = '\0';
        s_szApp[0] = '\0';
        append(s_szApp, s_szDir);
        append(s_szApp, "\\app");
        /* made once; they stay in the test directory for the next run */
        DosCreateDir(s_szDir, 0);
        DosCreateDir(s_szApp, 0);
        /* run now passes this directory as LOGFILES in place of the parent's own value. */
        g_pszLogs = s_szDir;
        if (run("boom", "TERSE")) {
            /* No "Moved" line may appear, because the report was not moved. */
            int fOk = CHECK_STR(g_achOut, "\r\nboom\r\n");
            hex4(szHex, g_pidChild);
            for (i = 0; i < 4; i++)
                szTrp[i] = szHex[i] >= 'a' ? (char)(szHex[i] - 'a' + 'A') : szHex[i];
            szTrp[4] = '\0';
            append(szTrp, "_01.TRP");
            /* A successful delete proves that the report stayed in the current directory, and also
               cleans it up. */
            fOk &= CHECK_EQ(DosDelete(szTrp), NO_ERROR);
            report_case(fOk, "boom", "TERSE with a long LOGFILES");
        }
        /* Sends any later run back to the LOGFILES value of this process. */
        g_pszLogs = 0;
    }
    return test_done();
}
