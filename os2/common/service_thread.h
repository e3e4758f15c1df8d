// A thread of the layer's own (a clock, the timers, the maker of children
// started ahead): born with every signal blocked, so that no signal meant
// for the program is ever taken on it, not even before its first step, and
// detached, since it lives as long as the process.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <stddef.h>

inline bool startServiceThread(void *(*pfnStart)(void *), size_t cbStack)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (cbStack)
        pthread_attr_setstacksize(&attr, cbStack);
    sigset_t setAll, setOld;
    sigfillset(&setAll);
    pthread_sigmask(SIG_SETMASK, &setAll, &setOld);
    pthread_t h;
    bool fOk = pthread_create(&h, &attr, pfnStart, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &setOld, nullptr);
    pthread_attr_destroy(&attr);
    return fOk;
}
