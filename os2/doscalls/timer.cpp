// Timers that post a shared event semaphore: once (DosAsyncTimer) or
// periodically (DosStartTimer), until stopped.
//
// One host thread of the layer keeps every timer of the process; it is no
// OS/2 thread and takes no signal.
#include "system.h"
#include "../common/mutex_guard.h"
#include "../common/service_thread.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>

namespace layer {

namespace {

// Keeps a table of timers under one mutex and a thread that posts an entry's event semaphore when
// it falls due. Starting a timer fills a free slot and signals the condition variable, so that the
// thread works out its next deadline again; stopping one only frees the slot. The thread is
// created on the first start that passes the argument checks, and it loops without end. Due times
// are monotonic nanoseconds, so setting the date does not move them.
constexpr unsigned kMaxTimers = 64;

struct Timer {
    bool     fUsed;
    bool     fPeriodic;
    HEV      hev;
    uint64_t nsDue;
    uint64_t nsPeriod;
    uint32_t uGen;              // makes stale handles fail
};

pthread_mutex_t g_mtx = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_cond;
bool g_fThread;
Timer g_aTimers[kMaxTimers];

HTIMER handleOf(unsigned i)
{
    // The slot number is stored plus one, so no handle is 0: slot 0 in generation 1 gives
    // 0x00010001.
    return HTIMER(((g_aTimers[i].uGen & 0x7fff) << 16) | (i + 1));
}

Timer *timerOf(HTIMER h)
{
    // A zero low half wraps to a huge index, which the range check below rejects.
    unsigned i = unsigned(h & 0xffff) - 1;
    if (i >= kMaxTimers || !g_aTimers[i].fUsed || ((g_aTimers[i].uGen & 0x7fff) << 16) != (h & 0x7fff0000u))
        return nullptr;
    return &g_aTimers[i];
}

void *timerThread(void *)
{
    prctl(PR_SET_NAME, "os2layer-timer");   // no thread of the process's own (sysstate.cpp)
    pthread_mutex_lock(&g_mtx);
    for (;;) {
        uint64_t nsNow = monoNs(), nsNext = UINT64_MAX;
        for (Timer &t : g_aTimers) {
            if (!t.fUsed)
                continue;
            if (t.nsDue <= nsNow) {
                HEV hev = t.hev;
                if (t.fPeriodic) {
                    // Missed periods collapse into one post and the phase is kept: due at 100 ms
                    // with a period of 10, seen at 135, moves to 140.
                    while (t.nsDue <= nsNow)
                        t.nsDue += t.nsPeriod;
                } else {
                    t.fUsed = false;
                    t.uGen++;
                }
                // The post runs without the mutex, so other threads can start and stop timers
                // meanwhile. The entry must not be touched after this, hence the copied handle and
                // the fresh scan.
                pthread_mutex_unlock(&g_mtx);
                DosPostEventSem(hev);
                pthread_mutex_lock(&g_mtx);
                nsNow = monoNs();
                nsNext = 0;             // look again: the table may have changed
                break;
            }
            if (t.nsDue < nsNext)
                nsNext = t.nsDue;
        }
        if (nsNext == 0)
            continue;
        if (nsNext == UINT64_MAX)
            pthread_cond_wait(&g_cond, &g_mtx);
        else {
            struct timespec ts = {time_t(nsNext / 1000000000u), long(nsNext % 1000000000u)};
            pthread_cond_timedwait(&g_cond, &g_mtx, &ts);
        }
    }
    return nullptr;
}

APIRET startTimer(ULONG msec, ULONG hsem, PHTIMER phtimer, bool fPeriodic)
{
    // A zero period would keep the catch-up loop in timerThread from ever ending; a one-shot of 0
    // ms is simply due at once.
    if (!phtimer || (fPeriodic && !msec))
        return ERROR_INVALID_PARAMETER;
    // The event must be one every process can post: a shared one.
    ULONG cPosts;
    if (!(hsem & 0x80000000u) || DosQueryEventSem(hsem, &cPosts) != NO_ERROR)
        return ERROR_TS_SEMHANDLE;
    MutexGuard guard(&g_mtx);
    if (!g_fThread) {
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        // The timed wait takes an absolute time, which must be on the same clock as monoNs().
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&g_cond, &attr);
        pthread_condattr_destroy(&attr);
        if (!startServiceThread(timerThread, 0))
            return ERROR_TS_NOTIMER;
        g_fThread = true;
    }
    for (unsigned i = 0; i < kMaxTimers; i++) {
        Timer &t = g_aTimers[i];
        if (t.fUsed)
            continue;
        t.fUsed = true;
        t.fPeriodic = fPeriodic;
        t.hev = hsem;
        t.nsPeriod = uint64_t(msec) * 1000000u;
        t.nsDue = monoNs() + t.nsPeriod;
        *phtimer = handleOf(i);
        pthread_cond_signal(&g_cond);
        return NO_ERROR;
    }
    return ERROR_TS_NOTIMER;
}

}  // namespace

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosAsyncTimer(ULONG msec, ULONG hsem, PHTIMER phtimer)
{
    return startTimer(msec, hsem, phtimer, false);
}

APIRET APIENTRY DosStartTimer(ULONG msec, ULONG hsem, PHTIMER phtimer)
{
    return startTimer(msec, hsem, phtimer, true);
}

APIRET APIENTRY DosStopTimer(HTIMER htimer)
{
    MutexGuard guard(&g_mtx);
    Timer *pTimer = timerOf(htimer);
    if (!pTimer)
        return ERROR_TS_HANDLE;
    pTimer->fUsed = false;
    // No signal is needed: the thread wakes at the old deadline at the latest, finds the slot free
    // and computes the next one.
    pTimer->uGen++;
    return NO_ERROR;
}

}  // extern "C"
