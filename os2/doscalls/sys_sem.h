// Event and mutex semaphores: the state every semaphore has, and the table
// of shared (named or DC_SEM_SHARED) semaphores of the system.
#pragma once
#include "layer.h"

namespace layer {

enum SemKind : uint32_t { kSemFree = 0, kSemEvent, kSemMutex };

// The state of one semaphore, private or shared.  uSeq is the futex word
// waiters sleep on: a post of an event and every change of a mutex's owner
// bump it, so a waiter that saw it change knows something happened even if
// the event was reset again before it ran.
struct SemCore {
    uint32_t          enmKind;      // SemKind
    volatile uint32_t uSeq;
    uint32_t          cPosts;       // event: posts since the last reset (0 = reset)
    uint32_t          pidOwner;     // mutex: owner, 0 when not owned
    uint32_t          tidOwner;
    uint32_t          cRequests;    // mutex: the owner's request count
    uint32_t          fOwnerDied;   // mutex: the owner ended holding it
    uint32_t          fPostOne;     // event (DCE_POSTONE): each post releases one waiter
    uint32_t          cSleepers;    // threads of every process waiting on uSeq now
};

// One process using a shared semaphore.
struct SemUser {
    uint32_t pid;                   // 0 = unused record
    uint32_t cOpens;                // creates and opens not yet closed
    uint32_t cWaiters;              // threads of pid waiting on it now
};

constexpr unsigned kMaxSharedSems = 1024;
constexpr unsigned kMaxSemUsers   = 64;
constexpr unsigned kSemNameMax    = 256;    // bytes with the terminator

struct SharedSem {
    SemCore  core;
    uint32_t uGen;                  // changes when the entry is freed: old handles die
    char     szName[kSemNameMax];   // "" for an unnamed one
    SemUser  aUsers[kMaxSemUsers];
};

struct SemTable {
    Slots<SharedSem, kMaxSharedSems> a;
};

}  // namespace layer
