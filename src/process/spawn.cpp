// __spawnve: starting a program as a child with DosExecPgm, with the
// embryo record and the inheritance package, the interpreters of "#!"
// scripts and batch files, and exec emulated by waiting for the child.
#include "spawn_impl.h"
#include "backfs.h"
#include "fh.h"
#include "wait_impl.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

extern "C" {
constinit int __libc_Back_gfProcessHandleHashBangScripts = 1;
constinit int __libc_Back_gfProcessHandlePCBatchScripts = 1;
}

namespace spawn {

namespace {

constexpr unsigned kcchPath = 260;
constexpr char kszStub[] = "OS/2 executable module built for Zarvo v";
static_assert(sizeof(kszStub) - 1 == 40);

int fail(int iErr)
{
    *_errno() = iErr;
    return -1;
}

// How the program takes its arguments; 0 or a negated errno.
int methodOf(const char *pszNative, unsigned fMode, Method *penmMethod, bool *pfOurs)
{
    *pfOurs = false;
    const char *pszBase = _getname(pszNative);
    if (!stricmp(pszBase, "cmd.exe") || !stricmp(pszBase, "4os2.exe")) {
        *penmMethod = args_cmd;
        return 0;
    }
    *penmMethod = args_standard;
    HFILE hf;
    ULONG ulAction;
    APIRET rc = SafeDosOpen(pszNative, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                            OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT | OPEN_FLAGS_SEQUENTIAL,
                            nullptr);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND)
        return -int(__libc_native2errno(rc));
    if (rc != NO_ERROR)
        return 0;
    unsigned char ab[512];
    ULONG cb = 0;
    rc = DosRead(hf, ab, sizeof(ab), &cb);
    DosClose(hf);
    if (rc == NO_ERROR && cb >= 128 && ab[0] == 'M' && ab[1] == 'Z' && !memcmp(ab + 64, kszStub, 40)
        && isdigit(ab[104])) {
        *pfOurs = true;
        if (!(fMode & P_PLAINARGS))
            *penmMethod = args_unix;
    }
    return 0;
}

// The program's native path: with ".exe" when it has no extension and
// that exists, else as given.  0 or a negated errno.
int resolveProgram(const char *pszName, char *pszNative)
{
    char szPath[kcchPath + 4];
    size_t cch = strlen(pszName);
    if (cch >= kcchPath)
        return -ENAMETOOLONG;
    memcpy(szPath, pszName, cch + 1);
    _defext(szPath, "exe");
    bool fAdded = strlen(szPath) != cch;
    int rc = __libc_back_fsResolve(szPath, __LIBC_RESOLVE_FOLLOW_LAST, pszNative, nullptr);
    if (rc && fAdded)
        rc = __libc_back_fsResolve(pszName, __LIBC_RESOLVE_FOLLOW_LAST, pszNative, nullptr);
    return rc;
}

// An interpreter for a program OS/2 does not run.
struct Interp {
    char szName[kcchPath];      // as it was named
    char szArg[512];            // its argument, "" for none
    bool fBatch;
};

bool extIs(const char *pszPath, const char *pszExt)
{
    const char *psz = _getext(pszPath);
    return psz && !stricmp(psz, pszExt);
}

bool batchInterp(const char *pszNative, Interp &in)
{
    if (!__libc_Back_gfProcessHandlePCBatchScripts)
        return false;
    bool fBtm = extIs(pszNative, ".btm");
    if (!fBtm && !extIs(pszNative, ".cmd") && !extIs(pszNative, ".bat"))
        return false;
    const char *psz = _std_getenv("COMSPEC");
    if (!psz)
        psz = _std_getenv("OS2_SHELL");
    if (!psz)
        psz = fBtm ? "4os2.exe" : "cmd.exe";
    if (strlen(psz) >= sizeof(in.szName))
        return false;
    strcpy(in.szName, psz);
    strcpy(in.szArg, "/C");
    in.fBatch = true;
    return true;
}

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// "#!", blanks, the interpreter, and one argument string (the rest of the
// line) in the first line of the file.
bool hashBangInterp(const char *pszNative, Interp &in)
{
    if (!__libc_Back_gfProcessHandleHashBangScripts)
        return false;
    HFILE hf;
    ULONG ulAction;
    if (SafeDosOpen(pszNative, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT | OPEN_FLAGS_SEQUENTIAL, nullptr))
        return false;
    char ach[512];
    ULONG cb = 0;
    APIRET rc = DosRead(hf, ach, 511, &cb);
    DosClose(hf);
    if (rc)
        return false;
    ach[cb] = '\0';
    char *pszEnd = strpbrk(ach, "\r\n");
    if (!pszEnd)
        return false;
    while (pszEnd > ach && isBlank(pszEnd[-1]))
        pszEnd--;
    *pszEnd = '\0';
    const char *psz = ach;
    if (*psz++ != '#')
        return false;
    while (isBlank(*psz))
        psz++;
    if (*psz++ != '!')
        return false;
    while (isBlank(*psz))
        psz++;
    size_t cch = strcspn(psz, " \t");
    if (!cch || cch >= sizeof(in.szName))
        return false;
    memcpy(in.szName, psz, cch);
    in.szName[cch] = '\0';
    psz += cch;
    while (isBlank(*psz))
        psz++;
    strcpy(in.szArg, psz);
    in.fBatch = false;
    return true;
}

// Where the interpreter is: resolved as named, else searched under its
// full name and, with a directory part, under its base name.
bool findInterp(const Interp &in, char *pszNative)
{
    if (__libc_back_fsResolve(in.szName, __LIBC_RESOLVE_FOLLOW_LAST, pszNative, nullptr) == 0)
        return true;
    char szFound[kcchPath];
    const char *pszBase = _getname(in.szName);
    if (_path2(in.szName, ".exe", szFound, sizeof(szFound)) != 0
        && (pszBase == in.szName || _path2(pszBase, ".exe", szFound, sizeof(szFound)) != 0))
        return false;
    return __libc_back_fsResolve(szFound, __LIBC_RESOLVE_FOLLOW_LAST, pszNative, nullptr) == 0;
}

// The command line of the interpreter running the program: the
// interpreter, its argument, the program, and the program's arguments.
// A batch file's arguments are quoted for the command interpreter (or
// refused with EINVAL); a script's keep the quoting they had.  0 or a
// negated errno.
int interpCmdLine(CmdLine &cl, const Interp &in, const char *pszProgram, const char *pszGiven, const CmdLine &clOld,
                  const struct _new_proc *pNP)
{
    CmdLine clNew;
    if (!clNew.add(in.szName, unsigned(strlen(in.szName)) + 1))
        return -ENOMEM;
    if (in.fBatch) {
        char szProgram[kcchPath];
        strcpy(szProgram, pszProgram);
        for (char *psz = szProgram; *psz; psz++)
            if (*psz == '/')
                *psz = '\\';
        if (!clNew.addStr(in.szArg) || !clNew.add(' '))
            return -ENOMEM;
        if (int rc = addForInterpreter(clNew, szProgram))
            return rc;
        const char *pchArg = reinterpret_cast<const char *>(pNP->arg_off);
        pchArg += strlen(pchArg + 1) + 2;
        for (unsigned i = 1; i < pNP->arg_count; i++) {
            if (!clNew.add(' '))
                return -ENOMEM;
            if (int rc = addForInterpreter(clNew, pchArg + 1))
                return rc;
            pchArg += strlen(pchArg + 1) + 2;
        }
    } else {
        // As the host's kernel runs a "#!" script: the argument string is
        // one argument, and the script goes by the name it was given, which
        // an interpreter of another runtime can open too (the resolved name
        // is one of this system).
        if ((in.szArg[0] && (!addStandard(clNew, in.szArg, false) || !clNew.add(' ')))
            || !addStandard(clNew, pszGiven, false) || !clNew.add(' '))
            return -ENOMEM;
        const char *pszOldArgs = clOld.data() + strlen(clOld.data()) + 1;
        if (!clNew.addStr(pszOldArgs))
            return -ENOMEM;
    }
    if (!clNew.add("\0", 2))
        return -ENOMEM;
    cl.release();
    return cl.add(clNew.data(), clNew.size()) ? 0 : -ENOMEM;
}

// The exec emulation's caller is the new program as far as others know:
// what they send to it goes to the child.
volatile int g_pidExec;

void forwardSignal(int iSignalNo)
{
    if (g_pidExec > 0)
        _std_kill(g_pidExec, iSignalNo);
}

// Caught signals, and those whose default ends the process, are passed on
// to the child; ignored ones stay ignored, job control stays as it is.
void forwardSignals(int pid)
{
    g_pidExec = pid;
    struct sigaction saForward;
    memset(&saForward, 0, sizeof(saForward));
    saForward.sa_handler = forwardSignal;
    for (int iSignalNo = 1; iSignalNo < 64; iSignalNo++) {
        switch (iSignalNo) {
        case SIGKILL: case SIGSTOP: case SIGCHLD: case SIGCONT: case SIGTSTP: case SIGTTIN: case SIGTTOU:
            continue;
        }
        struct sigaction saOld;
        if (_std_sigaction(iSignalNo, nullptr, &saOld) != 0 || saOld.sa_handler == SIG_IGN)
            continue;
        unsigned fAction = gafSignalProperties[iSignalNo] & SPP_MASK;
        if (saOld.sa_handler != SIG_DFL || fAction == SPP_TERM || fAction == SPP_ABORT || fAction == SPP_TERM2
            || fAction == SPP_ABORT2)
            _std_sigaction(iSignalNo, &saForward, nullptr);
    }
}

// The end of an exec: the caller ends as its child did.
[[noreturn]] void execWait(int pid)
{
    siginfo_t SigInfo;
    int rc;
    do
        rc = __libc_Back_processWait(P_PID, unsigned(pid), &SigInfo, WEXITED, nullptr);
    while (rc == -EINTR
           || (rc == 0 && (SigInfo.si_code == CLD_STOPPED || SigInfo.si_code == CLD_CONTINUED)));
    int enmReason, iCode;
    if (rc != 0) {
        enmReason = __LIBC_EXIT_REASON_EXIT;
        iCode = 123;
    } else {
        int s = SigInfo.si_status;
        bool fSignal = s >= 1 && s <= 63;
        switch (SigInfo.si_code) {
        case CLD_KILLED:
            enmReason = __LIBC_EXIT_REASON_SIGNAL_BASE + s;
            iCode = 127;
            break;
        case CLD_DUMPED:
            enmReason = fSignal && s != SIGSEGV ? __LIBC_EXIT_REASON_SIGNAL_BASE + s : __LIBC_EXIT_REASON_XCPT;
            iCode = 127;
            break;
        case CLD_TRAPPED:
            enmReason = fSignal ? __LIBC_EXIT_REASON_SIGNAL_BASE + s : __LIBC_EXIT_REASON_TRAP;
            iCode = 127;
            break;
        default:
            enmReason = __LIBC_EXIT_REASON_EXIT;
            iCode = s;
            break;
        }
    }
    __libc_spmTerm(enmReason, iCode);
    for (;;)
        DosExit(EXIT_PROCESS, ULONG(iCode) > 255 ? 255 : ULONG(iCode));
}

// P_WAIT's result: the exit code, or 128 plus the signal of a child ended
// by one (never 0, which would say it succeeded).
int waitResult(int pid)
{
    int iStatus;
    pid_t rc;
    do
        rc = _std_wait4(pid, &iStatus, 0, nullptr);
    while (rc < 0 && *_errno() == EINTR);
    if (rc < 0)
        return -1;
    if (WIFEXITED(iStatus))
        return WEXITSTATUS(iStatus);
    return 128 + WTERMSIG(iStatus);
}

class ExecLock {
public:
    ExecLock() { _fmutex_request(&__libc_gmtxExec, _FMR_IGNINT); }
    ~ExecLock() { release(); }
    ExecLock(const ExecLock &) = delete;
    ExecLock &operator=(const ExecLock &) = delete;
    void release()
    {
        if (m_fHeld)
            _fmutex_release(&__libc_gmtxExec);
        m_fHeld = false;
    }

private:
    bool m_fHeld = true;
};

}  // namespace

int spawnve(struct _new_proc *pNP, const Extras *pExtras)
{
    const unsigned fMode = unsigned(pNP->mode);
    const unsigned iMode = fMode & 0xff;
    if (iMode > P_OVERLAY)
        return fail(EINVAL);
    char szNative[kcchPath];
    if (int rc = resolveProgram(reinterpret_cast<const char *>(pNP->fname_off), szNative))
        return fail(-rc);
    Method enmMethod;
    bool fOurs;
    if (int rc = methodOf(szNative, fMode, &enmMethod, &fOurs))
        return fail(-rc);

    // The command line: argv[0], then the arguments.
    const char *pchArgs = reinterpret_cast<const char *>(pNP->arg_off);
    const char *pszArg0 = pNP->arg_count ? pchArgs + 1 : "";
    const char *pchRest = pNP->arg_count ? pchArgs + strlen(pchArgs + 1) + 2 : pchArgs;
    unsigned cRest = pNP->arg_count ? pNP->arg_count - 1u : 0;
    CmdLine cl;
    bool fBuilt = cl.add(pszArg0, unsigned(strlen(pszArg0)) + 1)
                  && (enmMethod == args_unix ? addArgsUnix(cl, pchRest, cRest)
                                             : addArgsQuoted(cl, pchRest, cRest, enmMethod, fMode & P_QUOTEWILD));
    if (!fBuilt)
        return fail(ENOMEM);

    // An exec must learn of its child's end: SIGCHLD must not be ignored
    // from the moment the child can end.
    struct sigaction saChldOld;
    bool fChldSet = false;
    if (iMode == P_OVERLAY) {
        struct sigaction sa;
        memset(&sa, 0, sizeof(sa));
        sa.sa_handler = SIG_DFL;
        fChldSet = _std_sigaction(SIGCHLD, &sa, &saChldOld) == 0;
    }
    auto restoreChld = [&]() {
        if (fChldSet)
            _std_sigaction(SIGCHLD, &saChldOld, nullptr);
    };

    ExecLock lockExec;
    __LIBC_PSPMPROCESS pSelf = __libc_spmSelf();
    __LIBC_PSPMPROCESS pEmbryo = pSelf ? __libc_spmCreateEmbryo(pSelf->pid) : nullptr;
    __LIBC_PSPMINHERIT pInherit = pEmbryo ? package(pExtras) : nullptr;
    if (!pInherit) {
        if (pEmbryo)
            __libc_spmRelease(pEmbryo);
        lockExec.release();
        restoreChld();
        return fail(ENOMEM);
    }
    if (pExtras && pExtras->fResetIds) {
        pEmbryo->euid = pEmbryo->svuid = pEmbryo->uid;
        pEmbryo->egid = pEmbryo->svgid = pEmbryo->gid;
    }
    __atomic_exchange_n(&pEmbryo->pInherit, pInherit, __ATOMIC_SEQ_CST);

    char szFail[40];
    RESULTCODES res;
    const char *pchEnv = reinterpret_cast<const char *>(pNP->env_off);
    APIRET rc = DosExecPgm(szFail, sizeof(szFail), EXEC_ASYNCRESULT, cl.data(), pchEnv, &res, szNative);
    int rcInterp = 0;
    char szGiven[kcchPath];
    strcpy(szGiven, reinterpret_cast<const char *>(pNP->fname_off));
    for (unsigned cTries = 0; cTries < 2 && (rc == ERROR_INVALID_EXE_SIGNATURE || rc == ERROR_BAD_EXE_FORMAT);
         cTries++) {
        Interp in;
        char szInterp[kcchPath];
        if (!batchInterp(szNative, in) && !hashBangInterp(szNative, in))
            break;
        if (!findInterp(in, szInterp))
            break;
        CmdLine clOld;
        if (!clOld.add(cl.data(), cl.size()) || (rcInterp = interpCmdLine(cl, in, szNative, szGiven, clOld, pNP)) != 0)
            break;
        strcpy(szNative, szInterp);
        strcpy(szGiven, in.szName);
        Method enmIgnored;
        if (methodOf(szNative, fMode, &enmIgnored, &fOurs))
            fOurs = false;
        rc = DosExecPgm(szFail, sizeof(szFail), EXEC_ASYNCRESULT, cl.data(), pchEnv, &res, szNative);
    }
    if (rc != NO_ERROR || rcInterp) {
        __LIBC_PSPMINHERIT pLeft = __atomic_exchange_n(&pEmbryo->pInherit, (__LIBC_PSPMINHERIT) nullptr,
                                                      __ATOMIC_SEQ_CST);
        if (pLeft)
            __libc_spmFree(pLeft);
        packageDone();
        __libc_spmRelease(pEmbryo);
        lockExec.release();
        restoreChld();
        return fail(rcInterp ? -rcInterp : int(__libc_native2errno(rc)));
    }

    const int pid = int(res.codeTerminate);
    int pidExpected = -1;
    __atomic_compare_exchange_n(&pEmbryo->pid, &pidExpected, pid, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    bool fNotified = false;
    if (__libc_back_processWaitNotifyAlreadyStarted()) {
        __libc_back_processWaitNotifyExec(pid);
        fNotified = true;
    }
    // Only a program of this runtime takes its package; another's is
    // given back at once.
    if (fOurs)
        __libc_spmWaitForChildToBecomeAlive(pEmbryo);
    else if (__LIBC_PSPMINHERIT pLeft = __atomic_exchange_n(&pEmbryo->pInherit, (__LIBC_PSPMINHERIT) nullptr,
                                                           __ATOMIC_SEQ_CST))
        __libc_spmFree(pLeft);
    packageDone();
    if (!fNotified)
        __libc_back_processWaitNotifyExec(pid);
    __libc_spmRelease(pEmbryo);
    lockExec.release();
    cl.release();

    if (iMode == P_NOWAIT)
        return pid;
    if (iMode == P_WAIT)
        return waitResult(pid);

    // Exec: the caller now stands for the child until it ends.
    static const int s_aiDefault[] = {SIGSTOP, SIGTSTP, SIGCONT};
    for (int iSignalNo : s_aiDefault)
        _std_bsd_signal(iSignalNo, SIG_DFL);
    forwardSignals(pid);
    _rmtmp();
    __libc_fhExecDone();
    execWait(pid);
}

}  // namespace spawn

extern "C" int __spawnve(struct _new_proc *pNP)
{
    return spawn::spawnve(pNP, nullptr);
}
