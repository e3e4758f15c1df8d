// Resource limits, from the system's values and the calling thread's
// stack, and resource usage from the process's clock ticks.
#include "libc.h"
#include <errno.h>
#include <sys/resource.h>
#include <sys/times.h>

namespace {

int fail(int iErrNo)
{
    *_errno() = iErrNo;
    return -1;
}

// Asks for a single system value; a failed query gives ulDefault, so callers get a usable number
// and no error.
ULONG sysValue(ULONG ulIndex, ULONG ulDefault)
{
    ULONG ul = 0;
    return DosQuerySysInfo(ulIndex, ulIndex, &ul, sizeof(ul)) == NO_ERROR ? ul : ulDefault;
}

}  // namespace

extern "C" {

// The resource is judged before the pointer: an unsupported one gives ENOSYS or EINVAL even when
// pLimit is null, and EFAULT comes only for a resource that has a value.
int _std_getrlimit(int iResource, struct rlimit *pLimit)
{
    rlim_t ull;
    switch (iResource) {
    case RLIMIT_CPU:
    case RLIMIT_MEMLOCK:
    case RLIMIT_SBSIZE:
        return fail(ENOSYS);
    case RLIMIT_FSIZE:
        ull = 512ull << 32;
        break;
    case RLIMIT_DATA:
        // The private memory below and above 512 MB.
        ull = (rlim_t)sysValue(QSV_MAXPRMEM, 64u << 20) + sysValue(QSV_MAXHPRMEM, 0);
        break;
    case RLIMIT_STACK: {
        PTIB ptib = nullptr;
        PPIB ppib = nullptr;
        DosGetInfoBlocks(&ptib, &ppib);
        // The distance between the two ends of the calling thread's stack, so the answer differs
        // from thread to thread and is the whole size, not what is left.
        ull = (rlim_t)((char *)ptib->tib_pstacklimit - (char *)ptib->tib_pstack);
        break;
    }
    case RLIMIT_CORE:
        ull = 0;
        break;
    case RLIMIT_NPROC:
        ull = sysValue(QSV_MAXPROCESSES, 256);
        break;
    case RLIMIT_NOFILE: {
        // A change of zero leaves the handle limit as it is and only reports it in cMax.
        LONG lDelta = 0;
        ULONG cMax = 0;
        APIRET rc = DosSetRelMaxFH(&lDelta, &cMax);
        if (rc != NO_ERROR)
            return fail(int(__libc_native2errno(rc)));
        // Reports at least 10000: a current maximum of 20 gives 10000, one of 12000 stays 12000.
        ull = cMax < 10000 ? 10000 : cMax;
        break;
    }
    case RLIMIT_AS:
        // The system value is in megabytes. The cast comes before the shift because 4096 MB or
        // more would overflow 32 bits; the default of 512 gives 536870912 bytes.
        ull = (rlim_t)sysValue(QSV_VIRTUALADDRESSLIMIT, 512) << 20;
        break;
    default:
        return fail(EINVAL);
    }
    if (!pLimit)
        return fail(EFAULT);
    pLimit->rlim_cur = pLimit->rlim_max = ull;
    return 0;
}

int _std_setrlimit(int iResource, const struct rlimit *pLimit)
{
    return fail(ENOSYS);
}

int _std_getrusage(int iWho, struct rusage *pUsage)
{
    if (iWho != RUSAGE_SELF && iWho != RUSAGE_CHILDREN)
        return fail(EINVAL);
    if (!pUsage)
        return fail(EFAULT);
    __builtin_memset(pUsage, 0, sizeof(*pUsage));
    struct tms t;
    // Without process times the call still succeeds, with the zeroes set above.
    if (times(&t) == (clock_t)-1)
        return 0;
    clock_t cUser = iWho == RUSAGE_SELF ? t.tms_utime : t.tms_cutime;
    clock_t cSystem = iWho == RUSAGE_SELF ? t.tms_stime : t.tms_cstime;
    // Ticks are taken as hundredths of a second: 250 ticks give 2 seconds and 50 * 10000 = 500000
    // microseconds.
    pUsage->ru_utime.tv_sec = cUser / 100;
    pUsage->ru_utime.tv_usec = (cUser % 100) * 10000;
    pUsage->ru_stime.tv_sec = cSystem / 100;
    pUsage->ru_stime.tv_usec = (cSystem % 100) * 10000;
    return 0;
}

}  // extern "C"

static_assert(sizeof(struct rusage) == 72, "rusage is 72 bytes");
static_assert(sizeof(struct rlimit) == 16, "rlimit is two 64-bit counts");
