// What the process files of the layer share (the process table, starting,
// waiting for and killing processes).
#pragma once
#include "system.h"

namespace layer {

// The host's view of a process: false when it no longer exists, is a
// zombie, or its host pid now belongs to another process.
bool hostAlive(const ProcEntry &e);
uint64_t hostStartTime(pid_t pid);

// With the system lock held ------------------------------------------------
// Is the OS/2 process pid alive (starting or running, its host process too)?
bool procAliveLocked(ULONG pid);
// Marks entries of processes that died without recording their end as
// ended, and frees ended entries nobody will ask about any more.
void procSweepLocked();
// A free entry with a fresh pid, zeroed but for the pid; NULL when the
// table is full or no pid is free.
ProcEntry *procAllocLocked();
// Is pid pidAncestor itself or one of its descendants?
bool procDescendsLocked(ULONG pid, ULONG pidAncestor);
// Is pid the caller itself or one of its descendants?
bool procIsOwnDescendantLocked(ULONG pid);
// Does an alive entry descend from pid?
bool procHasLiveDescendantLocked(ULONG pid);
void procFreeLocked(ProcEntry *pEntry);
// Wakes everyone waiting for a process to end.
void procNotifyEnd();

// Waits for a child started with a kept result: DosWaitChild (fSync
// false), or DosExecPgm with EXEC_SYNC for its own child (fSync true; an
// interrupted wait leaves that child to DosWaitChild).  pid 0 = any child.
APIRET procWaitChild(bool fSync, bool fTree, bool fNoWait, ULONG pid, PRESULTCODES pRes, PPID ppidOut);

// Reaps the host processes of children collected before they were gone
// (async-signal-safe: the SIGCHLD handler calls it).
void procReapCollected();

// Host signal handlers of the process area (SIGCHLD, the kill signal).
void killInit();

}  // namespace layer
