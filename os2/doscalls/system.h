// The system's shared state: one file per system, mapped at the same address
// in every process of that system.  Each area of the layer keeps its own
// table here; the header's robust mutex guards them all.
#pragma once

#include "layer.h"
#include "sys_proc.h"
#include "sys_sem.h"
#include "sys_mem.h"
#include "sys_mod.h"
#include "sys_npipe.h"
#include "sys_fs.h"

namespace layer {

struct SystemState {
    char            achMagic[16];
    uint32_t        cbState;
    pthread_mutex_t mtx;                // robust and process-shared
    Knobs           knobs;
    volatile int64_t nsClockOffset;     // local time minus UTC, DosSetDateTime moves it
    char            szDir[512];         // the system's directory on the host
    ProcTable       procs;
    SemTable        sems;
    ShmTable        shm;
    ModTable        mods;
    PipeTable       pipes;
    FsTable         fs;
};
static_assert(sizeof(SystemState) <= kSystemStateSize, "system state too large");

SystemState *sys();

// Holds the system lock for its scope.  A holder that died leaves the state
// as it was; the next holder takes it over.
class SysLock {
public:
    SysLock();
    ~SysLock();
    SysLock(const SysLock &) = delete;
    SysLock &operator=(const SysLock &) = delete;
};

// Attaches the process to its system (creating the state on first use).
void systemAttach(const char *pszDir);
// Is the OS/2 process pid alive?  (Entry present and its host process lives.)
bool procAlive(ULONG pid);

}  // namespace layer
