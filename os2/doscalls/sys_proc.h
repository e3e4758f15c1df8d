// The system's process table: OS/2 pids (16-bit) and their host processes.
#pragma once
#include "layer.h"

namespace layer {

enum ProcState : uint32_t { kProcFree = 0, kProcAlive, kProcEnded };

struct ProcEntry {
    uint32_t pid;               // OS/2 pid, 0 when the entry is free
    uint32_t ppid;              // OS/2 parent, 0 when started from Linux
    int32_t  linuxPid;
    uint64_t ullLinuxStart;     // host start time, tells a reused host pid apart
    uint32_t enmState;          // ProcState
    uint32_t ulTermCode;        // TC_* once ended
    uint32_t ulResult;          // exit code once ended
    uint32_t fResultKept;       // started with EXEC_ASYNCRESULT: kept for DosWaitChild
    char     szName[260];
};

constexpr unsigned kMaxProcs = 1024;

struct ProcTable {
    uint32_t  pidNext;          // next pid to hand out
    ProcEntry a[kMaxProcs];
};

}  // namespace layer
