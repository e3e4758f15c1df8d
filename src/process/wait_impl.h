// Waiting for children: what the files of the wait machinery share.
//
// The wait thread collects every child's end with DosWaitChild, corrects
// it with the exit record the child left in the shared process manager,
// queues it in a FIFO and raises SIGCHLD; job-control reports of children
// enter the same FIFO.  gmtxWait guards the FIFO, the free lists and the
// list of known children.
#pragma once

#include "signals.h"
#include <sys/fmutex.h>
#include <sys/wait.h>

extern "C" {

// One collected status; fields the source does not supply are 0.
typedef struct WaitInfo {
    struct WaitInfo *pNext;
    struct WaitInfo *pPrev;
    int              pid;
    int              pgrp;
    unsigned         uCode;         // the si_code of the report (CLD_*)
    unsigned         uStatus;       // exit code or signal
    unsigned         uTimestamp;
    unsigned         uid;
} WAITINFO, *PWAITINFO;

// A known child: started and not yet collected.
typedef struct WaitChild {
    struct WaitChild *pNext;
    int               pid;
} WAITCHILD, *PWAITCHILD;

void __libc_back_processWaitNotifyExec(int pid);
int  __libc_back_processWaitNotifyAlreadyStarted(void);
void __libc_back_processWaitNotifyTerm(void);
// A child whose end nobody is to see (a failed fork's); Remember undoes it
// once the caller collected the child itself.
void __libc_back_processWaitForget(int pid);
void __libc_back_processWaitRemember(int pid);
int  __libc_Back_processWait(int enmIdType, unsigned long long Id, siginfo_t *pSigInfo, unsigned fOptions,
                             struct rusage *pRusage);

}  // extern "C"

namespace wt {

extern _fmutex gmtxWait;
extern PWAITINFO volatile gpWaitHead;
extern PWAITINFO volatile gpWaitTail;
extern PWAITINFO gpWaitFree;
extern unsigned gcWaitFree;
extern PWAITCHILD gpChildrenHead;
extern PWAITCHILD gpChildrenFree;
extern volatile unsigned gcChildren, gcBirths, gcDeaths;
extern volatile unsigned gfNoWaitStatus;
extern volatile HEV ghevWait;
extern volatile HEV ghevBirth;
extern volatile TID gtidThread;
extern volatile unsigned gfTerminate;

constexpr unsigned kcbRusage = 72;          // the size of struct rusage

// The thread that collects the children's ends.
void waitThread(void *pvIgnored);

// A record for a status (gmtxWait held, released and taken again around a
// heap allocation); NULL when none can be had.
PWAITINFO allocLocked(bool fHeap);
void linkTailLocked(PWAITINFO p);
// A child the wait thread collected: off the list of known children.
void childEndedLocked(int pid);
// A forgotten child's end (gmtxWait held): true, and it is forgotten no more.
bool forgottenLocked(int pid);

// The status word of a report.
int statusWord(unsigned uCode, unsigned uStatus);
// The code and status of an OS/2 end (termination code and result).
void fromTermCode(const RESULTCODES &res, unsigned *puCode, unsigned *puStatus);

// Is the process ending (its exit lists run or are about to)?
inline bool processEnding()
{
    return (__libc_GpFIBPIB && (__libc_GpFIBPIB->pib_flstatus & 0x47)) || __libc_processExiting();
}

}  // namespace wt
