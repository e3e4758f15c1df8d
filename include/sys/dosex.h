/*
 * OS/2 resources that a fork child gets again: memory objects, semaphores
 * and modules made through these wrappers are recorded per process, and a
 * child made by fork() re-creates them at the same addresses and handles.
 * The wrappers take and return what their OS/2 counterparts do.
 */
#ifndef _SYS_DOSEX_H_
#define _SYS_DOSEX_H_

#include <os2.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Extra flags of the memory wrappers; neither reaches OS/2. */
#define DOSEX_FLAG_AT_ADDRESS   0x01000000  /* allocate at the address in *ppv */
#define DOSEX_FLAG_TRACK        0x02000000  /* record it for fork children */

APIRET DosAllocMemEx(PPVOID ppv, ULONG cb, ULONG flFlags);
APIRET DosFreeMemEx(PVOID pv);
APIRET DosAllocSharedMemEx(PPVOID ppv, PCSZ pszName, ULONG cb, ULONG flFlags);
APIRET DosGetNamedSharedMemEx(PPVOID ppv, PCSZ pszName, ULONG flFlags);
APIRET DosGetSharedMemEx(PVOID pv, ULONG flFlags);
APIRET DosCreateEventSemEx(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL32 fState);
APIRET DosOpenEventSemEx(PCSZ pszName, PHEV phev);
APIRET DosCloseEventSemEx(HEV hev);
APIRET DosCreateMutexSemEx(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL32 fState);
APIRET DosOpenMutexSemEx(PCSZ pszName, PHMTX phmtx);
APIRET DosCloseMutexSemEx(HMTX hmtx);
APIRET DosLoadModuleEx(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod);
APIRET DosFreeModuleEx(HMODULE hmod);

/* The records. */
#define DOSEX_TYPE_FREE             0
#define DOSEX_TYPE_MEM_ALLOC        1
#define DOSEX_TYPE_MEM_OPEN         2
#define DOSEX_TYPE_MUTEX_CREATE     3
#define DOSEX_TYPE_MUTEX_OPEN       4
#define DOSEX_TYPE_EVENT_CREATE     5
#define DOSEX_TYPE_EVENT_OPEN       6
#define DOSEX_TYPE_LOAD_MODULE      7
#define DOSEX_TYPE_MAX              8

typedef struct _DOSEXENTRY {
    struct _DOSEXENTRY *pNext;          /* next entry of the same list */
    union {
        ULONG uKey;                     /* address or handle: the search key */
        struct { PVOID pv; ULONG cb; ULONG flFlags; } MemAlloc;
        struct { PVOID pv; ULONG flFlags; } MemOpen;
        struct { HMTX hmtx; ULONG flFlags; USHORT fInitialState; USHORT cCurState; } MutexCreate;
        struct { HMTX hmtx; } MutexOpen;
        struct { HEV hev; ULONG flFlags; USHORT fInitialState; USHORT cCurState; } EventCreate;
        struct { HEV hev; } EventOpen;
        struct { HMODULE hmte; ULONG cLoads; } LoadModule;
    } u;
} DOSEXENTRY, *PDOSEXENTRY;

/* A cleared entry appended to the list of that type, or NULL. */
PDOSEXENTRY __libc_dosexAlloc(int enmType);
/* Releases the resource recorded under uKey and its entry: the OS/2
   result, or -1 when no entry of that type has the key. */
int __libc_dosexFree(int enmType, ULONG uKey);
/* The entry of that type with the key, returned with the pools locked
   (give them back with __libc_dosexRelease), or NULL. */
PDOSEXENTRY __libc_dosexFind(int enmType, ULONG uKey);
void __libc_dosexRelease(PDOSEXENTRY pEntry);
/* Bytes of the pools themselves, and of the tracked memory objects (each
   rounded up to 4 KB). */
void __libc_dosexGetMemStats(__SIZE_TYPE__ *pcbPools, __SIZE_TYPE__ *pcbMemAlloc);

#ifdef __cplusplus
}
#endif

#endif /* _SYS_DOSEX_H_ */
