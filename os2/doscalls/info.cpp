// Information segments, information blocks and system information.
#include "proc.h"
#include "mem_impl.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <linux/futex.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

// The selectors of the information segments, exported as absolute values.
__asm__(".globl DosGlobalSeg\n\t.set DosGlobalSeg, 0x1ffe0000 >> 13 | 7\n\t"
        ".globl DosLocalSeg\n\t.set DosLocalSeg, 0x1fff0000 >> 13 | 7");
static_assert(layer::kGisAddr == 0x1ffe0000 && layer::kLisAddr == 0x1fff0000);

namespace layer {

namespace {

constexpr unsigned kTickMs = 1;

// The civil date of a day count since 1970-01-01 (proleptic Gregorian).
// The clock ticks every millisecond: it computes the date itself rather
// than through the host's calendar, which takes a lock and reads the
// host's time zone on first use.
void civilFromDays(int64_t cDays, int *piYear, unsigned *puMonth, unsigned *puDay)
{
    cDays += 719468;
    int64_t iEra = (cDays >= 0 ? cDays : cDays - 146096) / 146097;
    unsigned uDoe = unsigned(cDays - iEra * 146097);
    unsigned uYoe = (uDoe - uDoe / 1460 + uDoe / 36524 - uDoe / 146096) / 365;
    unsigned uDoy = uDoe - (365 * uYoe + uYoe / 4 - uYoe / 100);
    unsigned uMp = (5 * uDoy + 2) / 153;
    *puDay = uDoy - (153 * uMp + 2) / 5 + 1;
    *puMonth = uMp < 10 ? uMp + 3 : uMp - 9;
    *piYear = int(int64_t(uYoe) + iEra * 400 + (*puMonth <= 2));
}

// The clock's task (below) shares the process's memory but has none of the
// host library's per-thread state: its own calls go to the kernel directly,
// so that no failure writes a thread's errno.  (The clock readings it shares
// with the threads keep no such state.)  At most four arguments.
long kernelCall(long lNr, long l1 = 0, long l2 = 0, long l3 = 0, long l4 = 0)
{
    long lRet;
    __asm__ volatile("int $0x80" : "=a"(lRet) : "0"(lNr), "b"(l1), "c"(l2), "d"(l3), "S"(l4) : "memory");
    return lRet;
}

// A time of the monotonic clock, as the kernel's 64-bit time calls take it.
// A kernel without them has the 32-bit ones (whose seconds of uptime last
// for decades): the clock must not spin on a refusal.
struct KernelTime {
    int64_t tv_sec, tv_nsec;
};

void monotonicNow(KernelTime &t)
{
    if (kernelCall(SYS_clock_gettime64, CLOCK_MONOTONIC, long(&t)) != -ENOSYS)
        return;
    int32_t at[2] = {0, 0};
    kernelCall(SYS_clock_gettime, CLOCK_MONOTONIC, long(at));
    t = KernelTime{at[0], at[1]};
}

void sleepUntil(const KernelTime &t)
{
    if (kernelCall(SYS_clock_nanosleep_time64, CLOCK_MONOTONIC, TIMER_ABSTIME, long(&t), 0) != -ENOSYS)
        return;
    int32_t at[2] = {int32_t(t.tv_sec), int32_t(t.tv_nsec)};
    kernelCall(SYS_clock_nanosleep, CLOCK_MONOTONIC, TIMER_ABSTIME, long(at), 0);
}

// Writers of the clock fields take turns, each reading the clock while it
// holds the lock: a writer held up between its reading and its stores would
// otherwise put back the time from before a DosSetDateTime.  The lock is a
// bare wait word (0 free, 1 held, 2 held with waiters) that the clock's
// task can take; a waiter sleeps, so the clock's high priority never spins
// against a holder it keeps off the processor.
class GisLock {
public:
    GisLock()
    {
        uint32_t u = 0;
        if (__atomic_compare_exchange_n(&s_uWord, &u, 1u, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
            return;
        while (__atomic_exchange_n(&s_uWord, 2u, __ATOMIC_ACQUIRE) != 0)
            kernelCall(SYS_futex, long(&s_uWord), FUTEX_WAIT_PRIVATE, 2);
    }
    ~GisLock()
    {
        if (__atomic_exchange_n(&s_uWord, 0u, __ATOMIC_RELEASE) == 2)
            kernelCall(SYS_futex, long(&s_uWord), FUTEX_WAKE_PRIVATE, 1);
    }
    GisLock(const GisLock &) = delete;
    GisLock &operator=(const GisLock &) = delete;

private:
    static inline uint32_t s_uWord;
};

void gisFill(GINFOSEG *pGis)
{
    int64_t ns = localNs();
    int64_t t = ns >= 0 ? ns / 1000000000ll : (ns - 999999999ll) / 1000000000ll;
    int64_t cDays = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    unsigned uSecOfDay = unsigned(t - cDays * 86400);
    int iYear;
    unsigned uMonth, uDay;
    civilFromDays(cDays, &iYear, &uMonth, &uDay);
    pGis->msecs = monoMs();
    pGis->time = uint32_t(t);
    pGis->hour = uint8_t(uSecOfDay / 3600);
    pGis->minutes = uint8_t(uSecOfDay / 60 % 60);
    pGis->seconds = uint8_t(uSecOfDay % 60);
    pGis->hundredths = uint8_t((ns / 10000000ll) % 100);
    pGis->day = uint8_t(uDay);
    pGis->month = uint8_t(uMonth);
    pGis->year = uint16_t(iYear);
    pGis->weekday = uint8_t((cDays % 7 + 11) % 7);   // 1970-01-01 was a Thursday
    pGis->timezone = uint16_t(int16_t(-(sys() ? sys()->nsClockOffset : 0) / 60000000000ll));
}

// The writers of the clock take turns; a writer holds every signal off.
void gisFillLocked(GINFOSEG *pGis)
{
    GisLock lock;
    gisFill(pGis);
}

}  // namespace

// Signals are held off meanwhile, so that no thread suspended or poked while
// it holds the lock stops the clock for the others.
void gisUpdate(GINFOSEG *pGis)
{
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    gisFillLocked(pGis);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// The ticker below may be held up for tens of milliseconds on a loaded
// host, real-time priority or not: a thread that has just slept or read the
// clock through the layer must not then find the segment's time older.
void gisCatchUp()
{
    GINFOSEG *pGis = gis();
    if (int32_t(monoMs() - pGis->msecs) > 0)
        gisUpdate(pGis);
}

namespace {

// Set when the process starts: a child made ahead (launch_stem.cpp) makes
// its clock while it waits, and an idle process must not tick.
uint32_t g_fClockGo;
pid_t g_pidClockOwner;

// The clock of the information segments: a host task that shares the
// process's memory but is no thread of it, so that the program's host file
// calls keep the kernel's fast path of a descriptor table used by one
// thread (no reference counted on each call, no position lock).  It drops
// its copy of the table at once (no file stays open through it), takes no
// signal, stands in a process group of its own (a signal to the program's
// group, a stop of its job included, is none of its business), and ends
// with the thread that made it, the process's first, whose end is the
// process's end.
int clockTask(void *)
{
    if (kernelCall(SYS_close_range, 0, long(~0u), 0) != 0) {
        struct {
            unsigned long ulCur, ulMax;
        } lim = {1024, 1024};
        kernelCall(SYS_ugetrlimit, RLIMIT_NOFILE, long(&lim));
        for (unsigned long fd = 0; fd < lim.ulCur; fd++)
            kernelCall(SYS_close, long(fd));
    }
    kernelCall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL);
    if (kernelCall(SYS_getppid) != g_pidClockOwner)
        kernelCall(SYS_exit, 0);            // the process ended before the line above
    kernelCall(SYS_setpgid, 0, 0);
    kernelCall(SYS_prctl, PR_SET_NAME, long("os2layer-tick"));
    // The clock runs ahead of every OS/2 thread, time-critical ones
    // included, where the host allows it: a busy thread of the program must
    // not stop the time it reads.
    struct sched_param sp;
    memset(&sp, 0, sizeof(sp));
    sp.sched_priority = kClockHostPriority;
    kernelCall(SYS_sched_setscheduler, 0, SCHED_RR, long(&sp));
    while (!__atomic_load_n(&g_fClockGo, __ATOMIC_ACQUIRE))
        kernelCall(SYS_futex, long(&g_fClockGo), FUTEX_WAIT_PRIVATE, 0);
    GINFOSEG *pGis = gis();
    // A slower tick stands in for a ticker held up by the host's load.
    long msTick = long(kTickMs);
    if (uint32_t u = knobs().uGisTickMs)
        msTick = u < 1000 ? long(u) : 999;
    KernelTime ts;
    monotonicNow(ts);
    for (;;) {
        ts.tv_nsec += msTick * 1000000;
        if (ts.tv_nsec >= 1000000000) {
            ts.tv_nsec -= 1000000000;
            ts.tv_sec++;
        }
        sleepUntil(ts);
        gisFillLocked(pGis);                // made with every signal blocked
    }
}

// The clock's task, made with every signal blocked and a stack of its own.
bool clockStart()
{
    constexpr size_t kcbStack = 64 * 1024;
    void *pvStack = mmap(nullptr, kcbStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (pvStack == MAP_FAILED)
        return false;
    g_pidClockOwner = getpid();
    sigset_t setAll, setOld;
    sigfillset(&setAll);
    pthread_sigmask(SIG_SETMASK, &setAll, &setOld);
    // Exit signal none: the task's end is news to nobody.
    int pid = clone(clockTask, static_cast<char *>(pvStack) + kcbStack, CLONE_VM, nullptr);
    pthread_sigmask(SIG_SETMASK, &setOld, nullptr);
    return pid > 0;
}

// Memory that stays in RAM whatever the load: what the kernel cannot page
// out or reclaim (locked and unevictable pages, its own unreclaimable
// tables and stacks).
uint64_t residentBytes()
{
    static const char *const s_apszFields[] = {"Unevictable:", "SUnreclaim:", "KernelStack:", "PageTables:"};
    FILE *pf = fopen("/proc/meminfo", "re");
    if (!pf)
        return 0;
    uint64_t cKb = 0;
    char szLine[128];
    while (fgets(szLine, sizeof(szLine), pf))
        for (const char *pszField : s_apszFields)
            if (!strncmp(szLine, pszField, strlen(pszField)))
                cKb += strtoull(szLine + strlen(pszField), nullptr, 10);
    fclose(pf);
    return cKb * 1024;
}

// The process of the system in the foreground of the controlling terminal:
// of those in the terminal's foreground process group, the one whose parent
// is not in it (the one the shell started).  0 without a terminal, or when
// no process of the system is in the foreground.
ULONG foregroundPid()
{
    int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    pid_t pgrp = tcgetpgrp(fd);
    close(fd);
    if (pgrp <= 0)
        return 0;
    SysLock lock;
    auto inGroup = [pgrp](const ProcEntry *pEntry) {
        return pEntry && pEntry->enmState == kProcAlive && hostAlive(*pEntry) && getpgid(pEntry->linuxPid) == pgrp;
    };
    ULONG pidTop = 0;
    for (const ProcEntry &e : sys()->procs.a)
        if (inGroup(&e) && !inGroup(procFind(e.ppid)) && (!pidTop || e.pid < pidTop))
            pidTop = e.pid;
    return pidTop;
}

}  // namespace

GINFOSEG *gis()
{
    return reinterpret_cast<GINFOSEG *>(kGisAddr);
}

LINFOSEG *lis()
{
    return reinterpret_cast<LINFOSEG *>(kLisAddr);
}

void infoSegMap()
{
    static const uintptr_t s_auSegs[] = {kGisAddr, kLisAddr};
    for (uintptr_t u : s_auSegs) {
        void *pv = mmap(reinterpret_cast<void *>(u), kPage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (pv != reinterpret_cast<void *>(u))
            fatal("cannot map an information segment at %#lx", (unsigned long)u);
    }
    if (!clockStart())
        fatal("cannot start the clock of the information segments");
}

void infoSegInit()
{
    GINFOSEG *pGis = gis();
    pGis->cusecTimerInterval = kTickMs * 10;
    pGis->uchMajorVersion = uint8_t(knobs().uOsMajor);
    pGis->uchMinorVersion = uint8_t(knobs().uOsMinor);
    pGis->chRevisionLetter = 0;
    pGis->sgCurrent = 1;
    pGis->sgMax = 16;
    pGis->cHugeShift = 3;
    pGis->fProtectModeOnly = 1;
    pGis->fDynamicSched = 1;
    pGis->csecMaxWait = 3;
    pGis->cmsecMinSlice = 32;
    pGis->cmsecMaxSlice = 248;
    pGis->bootdrive = USHORT(knobs().uBootDrive);
    gisUpdate(pGis);
    LINFOSEG *pLis = lis();
    pLis->tidCurrent = 1;
    pLis->typeProcess = 2;
    pLis->prtyCurrent = 0x200;

    __atomic_store_n(&g_fClockGo, 1u, __ATOMIC_RELEASE);
    syscall(SYS_futex, &g_fClockGo, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosGetInfoBlocks(PTIB *pptib, PPIB *pppib)
{
    if (pptib)
        *pptib = haveSelf() ? &self()->tib : nullptr;
    if (pppib)
        *pppib = &g_proc.pib;
    return NO_ERROR;
}

APIRET APIENTRY DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf)
{
    if (iStart == 0 || iStart > iLast || iLast > QSV_MAX)
        return ERROR_INVALID_PARAMETER;
    if (cbBuf < (iLast - iStart + 1) * sizeof(ULONG))
        return ERROR_BUFFER_OVERFLOW;
    const Knobs &k = knobs();
    // The memory sizes cost a call to the host each: asked for only when wanted.
    auto bytes = [](int iName) {
        long cPages = sysconf(iName);
        return uint64_t(cPages > 0 ? cPages : 0) * kPage;
    };
    auto cap = [](uint64_t u) { return ULONG(u > 0xffffffffull ? 0xffffffffull : u); };
    bool fHigh = k.uVaLimitMB > 512 && (k.uOsMajor > 20 || (k.uOsMajor == 20 && k.uOsMinor > 39));
    PULONG pul = static_cast<PULONG>(pBuf);
    for (ULONG i = iStart; i <= iLast; i++) {
        ULONG ul = 0;
        switch (i) {
        case QSV_MAX_PATH_LENGTH:       ul = 260; break;
        case QSV_MAX_TEXT_SESSIONS:     ul = 16; break;
        case QSV_MAX_PM_SESSIONS:       ul = 16; break;
        case QSV_MAX_VDM_SESSIONS:      ul = 0; break;
        case QSV_BOOT_DRIVE:            ul = knobs().uBootDrive; break;
        case QSV_DYN_PRI_VARIATION:     ul = 1; break;
        case QSV_MAX_WAIT:              ul = 3; break;
        case QSV_MIN_SLICE:             ul = 32; break;
        case QSV_MAX_SLICE:             ul = 248; break;
        case QSV_PAGE_SIZE:             ul = kPage; break;
        case QSV_VERSION_MAJOR:         ul = k.uOsMajor; break;
        case QSV_VERSION_MINOR:         ul = k.uOsMinor; break;
        case QSV_VERSION_REVISION:      ul = 0; break;
        case QSV_MS_COUNT:              ul = monoMs(); break;
        case QSV_TIME_LOW:              ul = ULONG(uint64_t(localNs() / 1000000000ll)); break;
        case QSV_TIME_HIGH:             ul = ULONG(uint64_t(localNs() / 1000000000ll) >> 32); break;
        case QSV_TOTPHYSMEM:            ul = cap(bytes(_SC_PHYS_PAGES)); break;
        case QSV_TOTRESMEM:             ul = cap(residentBytes()); break;
        case QSV_TOTAVAILMEM:           ul = cap(bytes(_SC_AVPHYS_PAGES)); break;
        case QSV_MAXPRMEM:              ul = ULONG(mem::largestFreePrivate(mem::kLowPrivate)); break;
        case QSV_MAXSHMEM:              ul = ULONG(mem::largestFreeShared(mem::kLowShared)); break;
        case QSV_TIMER_INTERVAL:        ul = 10; break;
        case QSV_MAX_COMP_LENGTH:       ul = 255; break;
        case QSV_FOREGROUND_FS_SESSION: ul = 1; break;
        case QSV_FOREGROUND_PROCESS:    ul = foregroundPid(); break;
        case QSV_NUMPROCESSORS:         ul = ULONG(sysconf(_SC_NPROCESSORS_ONLN)); break;
        case QSV_MAXHPRMEM:             ul = fHigh ? ULONG(mem::largestFreePrivate(mem::kHighPrivate)) : 0; break;
        case QSV_MAXHSHMEM:             ul = fHigh ? ULONG(mem::largestFreeShared(mem::kHighShared)) : 0; break;
        case QSV_MAXPROCESSES:          ul = kMaxProcs; break;
        case QSV_VIRTUALADDRESSLIMIT:   ul = k.uVaLimitMB; break;
        }
        *pul++ = ul;
    }
    return NO_ERROR;
}

}  // extern "C"
