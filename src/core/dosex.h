// Tracked OS/2 resources: the pools and what their files share.
//
// About FS: the OS/2 calls of this area expect FS to hold the selector of
// the calling thread's information block.  On this system FS always holds
// it (every thread's FS is set up by the system layer and never changed),
// so no reload is needed around the calls.
#pragma once

#include "libc.h"
#include <sys/dosex.h>
#include "fork.h"

extern "C" {

// A pool: the start of a private memory object whose rest is cut into
// entries 16 bytes at a time.
typedef struct _DOSEXHDR {
    PDOSEXENTRY       apHeads[DOSEX_TYPE_MAX];  // index 0: free entries
    PDOSEXENTRY       apTails[DOSEX_TYPE_MAX];
    ULONG             cb;                       // size of the pool object
    void             *pvFreeSpace;              // where the next new entry is cut
    ULONG             cbFreeSpace;
    struct _DOSEXHDR *pNext;
    char              achReserved[8];
} DOSEXHDR, *PDOSEXHDR;
static_assert(sizeof(DOSEXHDR) == 88);
static_assert(sizeof(DOSEXENTRY) == 16);

// Bytes of tracked memory, each object rounded up to 4 KB (atomic updates).
extern unsigned __libc_gcbDosExMemAlloc;

// DUPLICATE flags of the fork handle that the pools use.
#define DOSEX_DUP_AS_IS         0x80000000u     // copy the range whatever its attributes
#define DOSEX_DUP_ATTRIBUTES    0x60000000u     // from the pools; apply the attributes in the child

}  // extern "C"

// ---- Inside the area ----------------------------------------------------------
namespace dosex {

extern PDOSEXHDR gpPoolsHead;
extern PDOSEXHDR gpPoolsTail;
extern unsigned  gcbPools;
extern HMTX      gmtxPools;
extern int       gfInited;
extern int       gfFork;             // a fork holds the pool mutex

int  dosexInit(void);
// The pool mutex: 0 when held (inside a must-complete section), else an
// OS/2 error.  Held recursively by one thread.
APIRET dosexLock(void);
void dosexUnlock(void);
// __libc_dosexAlloc with the pools still locked on success.
PDOSEXENTRY dosexAllocLocked(int enmType);
// With the pools locked: the entry of that type with the key, or NULL.
PDOSEXENTRY dosexLookup(int enmType, ULONG uKey);
// Places a memory object exactly at pv, or ERROR_NOT_ENOUGH_MEMORY.
APIRET allocAtAddress(void *pv, ULONG cb, ULONG flFlags);
// Loading and freeing modules with the x87 control word kept.
APIRET loadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod);
APIRET freeModule(HMODULE hmod);

constexpr ULONG round4K(ULONG cb)
{
    return (cb + 0xfff) & ~ULONG(0xfff);
}

}  // namespace dosex
