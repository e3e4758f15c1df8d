// The system's process table: OS/2 pids (16-bit) and their host processes.
#pragma once
#include "layer.h"

namespace layer {

// An entry lives from the moment a parent reserves the pid (or a process
// started from Linux enters itself) until its end has been reported to a
// waiting parent, or, when nobody waits for it, until it ended and no entry
// names it as parent any more.
enum ProcState : uint32_t {
    kProcFree = 0,
    kProcStarting,      // reserved by DosExecPgm, the child has not entered itself yet
    kProcAlive,
    kProcEnded,         // ended (recorded by itself, or found dead)
};

constexpr unsigned kFlags = 3;
enum FlagState : uint32_t {
    kFlagIdle = 0,
    kFlagRaised,        // waits for a safe point of thread 1
    kFlagHandling,      // handed to the handler, not yet acknowledged
};

constexpr unsigned kMaxProcMods = 128;

struct ProcEntry {
    uint32_t pid;               // OS/2 pid, 0 when the entry is free
    uint32_t ppid;              // OS/2 parent, 0 when started from Linux
    int32_t  linuxPid;          // while starting: the parent's host process
    uint64_t ullLinuxStart;     // host start time, tells a reused host pid apart
    uint32_t enmState;          // ProcState
    uint32_t ulTermCode;        // TC_* once ended
    uint32_t ulResult;          // exit code once ended
    uint32_t fResultKept;       // the parent collects the end with DosWaitChild
    uint32_t fRecorded;         // the process recorded its end itself
    uint32_t fSync;             // EXEC_SYNC: collected by DosExecPgm, not DosWaitChild
    uint32_t au32Threads[kMaxThreads / 32];   // live OS/2 thread ids
    uint32_t ulPrtyStart;       // priority given by DosSetPriority while starting, 0 = none
    uint32_t uPrtySent;         // last priority change sent to the process (kSigPriority)
    volatile uint32_t uPrtyDone;    // futex word: the last change it carried out
    char     szName[260];
    uint32_t uFocusSeq;         // when it took the console signal focus, 0 = it has none
    int32_t  sidHost;           // its host session (whose terminal signals it)
    // Process flags A, B, C (flag.cpp): how the process takes each (SIGA_*;
    // bit n of fFlagChosen: it chose for flag n), where the last one raised
    // stands (FlagState) and its argument.
    uint32_t fFlagChosen;
    uint32_t aulFlagAction[kFlags];
    volatile uint32_t aulFlagState[kFlags];
    uint32_t ausFlagArg[kFlags];
    uint32_t fForeign;          // a program of another runtime (a host program)
    // The modules it has loaded now (the executable first): a module
    // handle names its file in every process while some process has it.
    uint32_t cMods;
    uint16_t ahmodLoaded[kMaxProcMods];
};

constexpr unsigned kMaxProcs = 1024;

struct ProcTable {
    uint32_t          pidNext;  // next pid to hand out
    volatile uint32_t uEndSeq;  // futex word: changes whenever a process ends
    Slots<ProcEntry, kMaxProcs> a;
    uint32_t          uFocusNext;   // hands out ProcEntry::uFocusSeq
};

}  // namespace layer
