// Priorities across processes: nice values kept in the shared process
// manager's record of every process (iNice), so that other processes of
// the runtime can read them, and set through OS/2 priorities.
#include "libc.h"
#include "spm.h"
#include <errno.h>
#include <sys/resource.h>

namespace {

// Nice value of each OS/2 level of the classes idle time (1), regular (2),
// time-critical (3) and fixed high (4).
constexpr signed char kaNiceOfLevel[4][32] = {
    {20, 19, 18, 18, 18, 17, 17, 16, 16, 16, 15, 15, 14, 14, 14, 13,
     13, 12, 12, 12, 11, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
    {0, 0, -1, -1, -1, -2, -2, -3, -3, -3, -4, -4, -4, -4, -4, -5,
     -5, -5, -5, -5, -6, -6, -6, -6, -6, -7, -7, -7, -7, -7, -8, -9},
    {-18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -18, -19,
     -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -19, -20},
    {-10, -11, -11, -11, -11, -12, -12, -12, -12, -12, -13, -13, -13, -13, -13, -14,
     -14, -14, -14, -14, -15, -15, -15, -15, -15, -16, -16, -16, -16, -16, -16, -17},
};

// The OS/2 priority (class * 256 + level) of each nice value from -20.
constexpr unsigned short kaPriorityOfNice[41] = {
    0x31f, 0x30f, 0x300, 0x41f, 0x419, 0x414, 0x40f, 0x40a, 0x405, 0x401, 0x400,
    0x21f, 0x21e, 0x219, 0x214, 0x20f, 0x20a, 0x207, 0x205, 0x202, 0x200,
    0x11f, 0x11e, 0x11d, 0x11c, 0x11b, 0x11a, 0x119, 0x118, 0x117, 0x116,
    0x114, 0x111, 0x10f, 0x10c, 0x10a, 0x107, 0x105, 0x102, 0x101, 0x100,
};

// Each nice value comes back from the priority it is stored as.
constexpr bool roundTrips()
{
    for (int i = 0; i < 41; i++) {
        unsigned uPri = kaPriorityOfNice[i];
        if (kaNiceOfLevel[(uPri >> 8) - 1][uPri & 0xff] != i - 20)
            return false;
    }
    return true;
}
static_assert(roundTrips(), "the two priority tables invert each other");

int clampNice(long long ll)
{
    return ll < PRIO_MIN ? PRIO_MIN : ll > PRIO_MAX ? PRIO_MAX : int(ll);
}

// The priority of the calling thread (its TIB2).
unsigned currentThreadPriority()
{
    PTIB ptib = nullptr;
    PPIB ppib = nullptr;
    DosGetInfoBlocks(&ptib, &ppib);
    return ptib && ptib->tib_ptib2 ? ptib->tib_ptib2->tib2_ulpri : 0x200;
}

// Checks which and who and turns who into the pid, group or uid it names.
int whoOf(int which, long long llWho, int *piWho)
{
    switch (which) {
    case PRIO_PROCESS:
    case PRIO_PGRP:
        if (llWho != (long long)(int)llWho)
            return -EINVAL;
        *piWho = int(llWho);
        return 0;
    case PRIO_USER:
        if ((unsigned long long)llWho >> 32)
            return -EINVAL;
        *piWho = int(llWho);
        return 0;
    default:
        return -EINVAL;
    }
}

// Calls fn for every process of the set: the one process (unknown to the
// manager: fnUnknown), every live member of the group, or every live
// process of the user.  0, or ESRCH when the set is empty.
template <typename Fn, typename FnUnknown>
int visit(int which, int iWho, Fn &fn, FnUnknown fnUnknown)
{
    auto fnCallback = [](__LIBC_PSPMPROCESS p, void *pv) -> int {
        if (__libc_spmCanSee(p) == 0)
            (*static_cast<Fn *>(pv))(p);
        return 0;
    };
    switch (which) {
    case PRIO_PROCESS: {
        if (iWho < 0)
            return -ESRCH;
        __LIBC_PSPMPROCESS p = __libc_spmQueryProcess(iWho);
        if (!p)
            return fnUnknown(iWho);
        bool fSeen = __libc_spmCanSee(p) == 0;
        if (fSeen)
            fn(p);
        __libc_spmRelease(p);
        return fSeen ? 0 : -ESRCH;
    }
    case PRIO_PGRP:
        return __libc_spmEnumProcessesByPGrp(iWho, fnCallback, &fn);
    default:
        if (!iWho)
            iWho = __libc_spmGetId(__LIBC_SPMID_EUID);
        return __libc_spmEnumProcessesByUser(unsigned(iWho), fnCallback, &fn);
    }
}

int fail(int iErrNo)
{
    *_errno() = iErrNo;
    return -1;
}

}  // namespace

extern "C" {

int __libc_back_priorityUnixFromOS2(unsigned uPriority)
{
    unsigned uClass = (uPriority >> 8) & 0xff, uLevel = uPriority & 0xff;
    if (uClass < PRTYC_IDLETIME || uClass > PRTYC_FOREGROUNDSERVER || uLevel > 31)
        return 0;
    return kaNiceOfLevel[uClass - 1][uLevel];
}

unsigned __libc_back_priorityOS2FromUnix(int iNice)
{
    return kaPriorityOfNice[clampNice(iNice) - PRIO_MIN];
}

int __libc_Back_processGetPriority(int which, long long llWho, int *piPrio)
{
    int iWho;
    int rc = whoOf(which, llWho, &iWho);
    if (rc)
        return rc;
    __LIBC_PSPMPROCESS pSelf = __libc_spmSelf();
    bool fSeen = false;
    int iLowest = PRIO_MAX;
    auto fnVisit = [&](__LIBC_PSPMPROCESS p) {
        int iNice = p->iNice;
        if (p == pSelf) {
            // The calling thread's priority may have been changed by OS/2
            // calls the manager did not see.
            int iNow = __libc_back_priorityUnixFromOS2(currentThreadPriority());
            if (iNow < iNice || (iNice == 0 && iNow != 0 && __os2_tid() == 1))
                p->iNice = iNice = iNow;
        }
        if (!fSeen || iNice < iLowest)
            iLowest = iNice;
        fSeen = true;
    };
    rc = visit(which, iWho, fnVisit, [](int) { return -ESRCH; });
    if (rc)
        return rc;
    if (!fSeen)
        return -ESRCH;
    *piPrio = iLowest;
    return 0;
}

int __libc_Back_processSetPriority(int which, long long llWho, int iPrio)
{
    int iWho;
    int rc = whoOf(which, llWho, &iWho);
    if (rc)
        return rc;
    int iNice = clampNice(iPrio);
    unsigned uPri = __libc_back_priorityOS2FromUnix(iNice);
    auto fnSet = [uPri](int pid) -> int {
        APIRET rcOS2 = DosSetPriority(PRTYS_PROCESS, uPri >> 8, LONG(uPri & 0xff), ULONG(pid));
        if (rcOS2 == NO_ERROR)
            return 0;
        return rcOS2 == ERROR_NOT_DESCENDANT ? -EPERM : -int(__libc_native2errno(rcOS2));
    };
    int rcFirst = 0;
    auto fnVisit = [&](__LIBC_PSPMPROCESS p) {
        int rcThis;
        if (iNice < p->iNice && __libc_spmIsSuperUser() != 0)
            rcThis = -EACCES;
        else if (__libc_spmCanModify(p) != 0)
            rcThis = -EPERM;
        else if ((rcThis = fnSet(p->pid)) == 0)
            p->iNice = iNice;
        if (rcThis && !rcFirst)
            rcFirst = rcThis;
    };
    // A process outside the manager shows no nice value to compare with:
    // only the superuser may put it above the regular priority every
    // process starts with.
    rc = visit(which, iWho, fnVisit, [&](int pid) -> int {
        if (iNice < 0 && __libc_spmIsSuperUser() != 0)
            return -EACCES;
        return fnSet(pid);
    });
    return rc ? rc : rcFirst;
}

int _std_getpriority(int which, id_t who)
{
    int iPrio = 0;
    long long llWho = which == PRIO_USER ? (long long)who : (long long)(int)who;
    int rc = __libc_Back_processGetPriority(which, llWho, &iPrio);
    return rc ? fail(-rc) : iPrio;
}

int _std_setpriority(int which, id_t who, int iPrio)
{
    long long llWho = which == PRIO_USER ? (long long)who : (long long)(int)who;
    int rc = __libc_Back_processSetPriority(which, llWho, iPrio);
    return rc ? fail(-rc) : 0;
}

int _std_nice(int iIncr)
{
    int iNice = 0;
    int rc = __libc_Back_processGetPriority(PRIO_PROCESS, 0, &iNice);
    if (rc)
        return fail(-rc);
    if (!iIncr)
        return iNice;
    iNice = clampNice((long long)iNice + iIncr);
    rc = __libc_Back_processSetPriority(PRIO_PROCESS, 0, iNice);
    return rc ? fail(-rc) : iNice;
}

}  // extern "C"
