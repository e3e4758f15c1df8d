// wait, wait3, wait4, waitpid and waitid over the collected statuses, and
// the old-style __wait and __waitpid, which ask OS/2 directly.
#include "wait_impl.h"
#include <errno.h>

namespace {

// Takes a negative errno, such as -ECHILD, stores it as a positive errno and returns the -1 its
// callers pass on.
int fail(int rc)
{
    *_errno() = -rc;
    return -1;
}

// The old-style status of an OS/2 end: a trapped or killed child never
// looks like one that exited.
int oldStatus(const RESULTCODES &res)
{
    switch (res.codeTerminate) {
    case TC_EXIT:
        // Exit code 3 gives 0x300: the code is in the second byte and the low byte, which holds a
        // signal for other ends, is 0.
        return int(res.codeResult << 8);
    case TC_HARDERROR:
    case TC_KILLPROCESS:
        return SIGTERM;
    default:
        return SIGSEGV;
    }
}

}  // namespace

extern "C" {

// Maps the pid to a type and an id: 7 is process 7, 0 the caller's own group, -1 any child and -7
// group 7.
pid_t _std_wait4(pid_t pid, int *piStatus, int fOptions, struct rusage *pRusage)
{
    // Refused here because EINVAL from the wait below is turned into ECHILD, and bad options must
    // still give EINVAL.
    if (unsigned(fOptions) >= 32)
        return fail(-EINVAL);
    int enmIdType;
    unsigned long long Id;
    if (pid > 0) {
        enmIdType = P_PID;
        Id = unsigned(pid);
    } else if (pid == 0) {
        enmIdType = P_PGID;
        Id = 0;
    } else if (pid == -1) {
        enmIdType = P_ALL;
        Id = 0;
    } else {
        enmIdType = P_PGID;
        Id = unsigned(-pid);
    }
    siginfo_t SigInfo;
    // WEXITED is added to whatever the caller asked for, so ends are reported even with options 0.
    int rc = __libc_Back_processWait(enmIdType, Id, &SigInfo, unsigned(fOptions) | WEXITED, pRusage);
    // What can still be invalid is an id out of range, such as 0x7fffffff, which no child can
    // have: hence ECHILD.
    if (rc < 0)
        return fail(rc == -EINVAL ? -ECHILD : rc);
    // A zero si_pid means WNOHANG found nothing ready: the status and the result are both 0.
    if (piStatus)
        *piStatus = SigInfo.si_pid ? wt::statusWord(unsigned(SigInfo.si_code), unsigned(SigInfo.si_status)) : 0;
    return SigInfo.si_pid;
}

pid_t _std_wait(int *piStatus)
{
    return _std_wait4(-1, piStatus, 0, nullptr);
}

pid_t _std_wait3(int *piStatus, int fOptions, struct rusage *pRusage)
{
    return _std_wait4(-1, piStatus, fOptions, pRusage);
}

pid_t _std_waitpid(pid_t pid, int *piStatus, int fOptions)
{
    pid_t rc = _std_wait4(pid, piStatus, fOptions, nullptr);
    return rc < 0 ? -1 : rc;
}

int _std_waitid(idtype_t enmIdType, id_t id, siginfo_t *pInfo, int fOptions)
{
    // Nothing is added to the options here: the caller must name at least one kind of report. The
    // unsigned casts also refuse negative values.
    if (!(fOptions & (WSTOPPED | WCONTINUED | WEXITED)) || unsigned(fOptions) >= 32 || unsigned(enmIdType) > P_PGID)
        return fail(-EINVAL);
    siginfo_t SigInfo;
    // Collected into a local record, as the wait refuses a null pointer while pInfo may be null;
    // on failure the caller's record stays untouched.
    int rc = __libc_Back_processWait(enmIdType, id, &SigInfo, unsigned(fOptions), nullptr);
    if (rc < 0)
        return fail(rc);
    if (pInfo)
        *pInfo = SigInfo;
    return 0;
}

pid_t __wait(int *piStatus)
{
    RESULTCODES res;
    PID pid = 0;
    if (APIRET rc = DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, 0))
        return fail(-int(__libc_native2errno(rc)));
    if (piStatus)
        *piStatus = oldStatus(res);
    return pid_t(pid);
}

pid_t __waitpid(pid_t pid, int *piStatus, int fOptions)
{
    RESULTCODES res;
    PID pidDone = 0;
    // Only -1 is translated, to 0 for any child; of the options only WNOHANG counts.
    APIRET rc = DosWaitChild(DCWA_PROCESS, (fOptions & WNOHANG) ? DCWW_NOWAIT : DCWW_WAIT, &res, &pidDone,
                             pid == -1 ? 0 : PID(pid));
    // A child still running is an answer of 0 when polling, with no errno set and *piStatus left
    // alone.
    if (rc == ERROR_CHILD_NOT_COMPLETE && (fOptions & WNOHANG))
        return 0;
    if (rc)
        return fail(-int(__libc_native2errno(rc)));
    if (piStatus)
        *piStatus = oldStatus(res);
    return pid_t(pidDone);
}

}  // extern "C"
