// Shared memory objects of the system: one address system-wide.
//
// Every object is backed by a file of the system's directory, named after
// its serial: the object's pages, then one state byte per page (the PAG_*
// commit, guard and access bits), so the commit state is the same for every
// process that maps the object.  A process that has access maps the data
// MAP_SHARED at the object's address with its own access; pages committed
// by another process are therefore usable at once.
#pragma once
#include "layer.h"

namespace layer {

constexpr unsigned kMaxShmObjects = 1024;
constexpr unsigned kMaxShmUsers   = 8192;
constexpr unsigned kShmNameMax    = 260;   // with the terminating NUL

struct ShmObject {
    uint32_t uSerial;           // 0 when the entry is free
    uint32_t uBase;
    uint32_t cb;                // whole pages
    uint32_t fFlags;            // access, PAG_GUARD, OBJ_GETTABLE, OBJ_GIVEABLE
    char     szName[kShmNameMax];   // "\SHAREMEM\..." as given, "" when unnamed
};

// One process's accesses to one object.
struct ShmUser {
    uint32_t uSerial;           // the object, 0 when the entry is free
    uint32_t pid;               // OS/2 pid
    int32_t  linuxPid;          // tells a reused pid apart; 0: given to a process still starting
    uint32_t cRefs;             // allocations, gets and gives not yet freed
    uint32_t fAccess;           // access bits the process asked for
};

struct ShmTable {
    uint32_t  uSerialNext;
    uint32_t  uGiveSeq;         // changes whenever an object is given away
    uint32_t  cbLowUsed;        // bytes of objects in each shared arena
    uint32_t  cbHighUsed;
    Slots<ShmObject, kMaxShmObjects> aObj;
    Slots<ShmUser, kMaxShmUsers>     aUser;
};

// For the fault handler: what an access violation at an address means to
// the memory area.
enum class MemFault {
    kNone,      // not the memory area's business: a real access violation
    kGuard,     // a guard page: its guard attribute is gone, raise the
                // guard-page exception and retry the access
    kRetry,     // shared memory given to this process is mapped now: retry
};
MemFault memFault(uintptr_t uAddr);

}  // namespace layer
