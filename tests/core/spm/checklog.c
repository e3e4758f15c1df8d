/* What the manager writes to the log in group BACK_SPM: the dump of the consistency check and the report of a fault while the mutex is held. */
#include <os2.h>
#include <string.h>
#include "harness.h"
#include "spawn_self.h"
#include "spm_test.h"
#include "log/log_test.h"

static const char g_achEnv[] = "LIBC_LOGGING=BACK_SPM\0LIBC_LOGGING_OUTPUT=stderr\0";

static char g_achText[65536];

/* The child's standard error, where its log goes, into a file. */
static int redirect(const char *pszFile)
{
    HFILE hf, hfStderr = 2;
    ULONG ulAction;
    if (DosOpen(pszFile, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0))
        return 0;
    return DosDupHandle(hf, &hfStderr) == NO_ERROR;
}

static int child(const char *pszMode)
{
    SPMREGREC RegRec;
    void *pv;
    char *pHdr = blk_header();
    if (!strcmp(pszMode, "dump")) {
        unsigned uSaved = RD(pHdr, H_FREETAIL);
        if (!redirect("core_spm_checklog_dump.txt"))
            return 90;
        WR(pHdr, H_FREETAIL, pHdr + 256);
        __libc_SpmCheck(0, 1);
        WR(pHdr, H_FREETAIL, uSaved);
        __libc_SpmCheck(0, 1);
        return 0;
    }
    if (!redirect("core_spm_checklog_fault.txt"))
        return 90;
    if (__libc_spmLock(&RegRec, &pv))
        return 91;
    *(volatile int *)0 = 1;
    return 92;
}

/* The lines appear in this order, each containing its text. */
static void check_lines(const char *pszFile, const char *const *papsz, unsigned c)
{
    const char *psz;
    unsigned i;
    char *pchIn, *pchOut;
    CHECK(log_read_file(pszFile, g_achText, sizeof(g_achText)) > 0);
    /* Lines end in CR LF in the file. */
    for (pchIn = pchOut = g_achText; *pchIn; pchIn++)
        if (*pchIn != '\r')
            *pchOut++ = *pchIn;
    *pchOut = '\0';
    psz = g_achText;
    for (i = 0; i < c; i++) {
        const char *pszFound = strstr(psz, papsz[i]);
        if (!CHECK(pszFound != 0)) {
            test_write("    missing in the log: ");
            test_write(papsz[i]);
            test_write("\n");
            continue;
        }
        psz = pszFound + strlen(papsz[i]);
    }
}

static ULONG run(const char *pszMode)
{
    RESULTCODES res;
    PID pid;
    NOTIFY n;
    if (spawn_self(pszMode, g_achEnv, 1, &res, &pid))
        return 0xdead;
    DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, pid);
    __libc_spmQueryChildNotification((int)pid, &n);
    return res.codeResult;
}

int main(void)
{
    static const char *const s_apszDump[] = {
        "\nSPM Dump\n========\n",
        "uVersion               0x10003\ncb                     0x200000\n",
        "cbProcess              256\n",
        "apHeads[4]             ",
        "pTcpip                 ",
        "enmState=2 cReferences=1 ",
        "2 processes of type 2\n",     /* the parent and the child */
        "0 processes of type 3\n",
        "Invalid tail pointer!  pFree=",
        "Free: cbTotal=",
        "Memory: cbTotal=",
        "spmCheck returns cErrors=1\n",
        "spmCheck returns cErrors=0\n",
    };
    static const char *const s_apszFault[] = {
        "SPM Exception! Access violation. Write access. Address=0 (info[1]).\n",
        "SPM Exception! cs:eip=",
        "SPM Exception! eax=",
        "SPM Exception! edi=",
        "efl=",
        "SPM Exception! ds=",
        "SPM Exception! Owner of the mutex!\n",
        "spmCheck returns cErrors=0\n",
    };
    const char *pszArg = self_arg();
    if (*pszArg)
        return child(pszArg);
    CHECK_EQ(run("dump"), 0);
    check_lines("core_spm_checklog_dump.txt", s_apszDump, sizeof(s_apszDump) / sizeof(s_apszDump[0]));
    run("fault");
    check_lines("core_spm_checklog_fault.txt", s_apszFault, sizeof(s_apszFault) / sizeof(s_apszFault[0]));
    /* The mutex the faulting child held is usable again. */
    CHECK_EQ(__libc_SpmCheck(0, 0), 0);
    return test_done();
}
