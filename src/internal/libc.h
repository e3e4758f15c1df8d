// The runtime library's internal interfaces between its areas.
//
// Every file of the library includes this header.  It declares what one
// area of the library calls in another, by the names the areas define;
// each area keeps its own records in a private header beside its files.
#pragma once

#include <os2.h>
#include <sys/os2tls.h>

extern "C" {

// ---- The information blocks and per-process state (library entry) ------
extern PGINFOSEG __libc_GpFIBGIS;
extern PLINFOSEG __libc_GpFIBLIS;
extern PPIB      __libc_GpFIBPIB;
extern unsigned  _sys_gcbVirtualAddressLimit;
extern unsigned  _sys_pid, _sys_ppid;
extern unsigned  __libc_gfNoUnix;
extern unsigned  _sys_clock0_ms;
// Address of the one OS/2 thread-local word holding the calling thread's
// record; read and written only through __os2_tlm_get/__os2_tlm_set.
extern unsigned long *__libc_gpTLS;
int  __init_dll(int fFlags, unsigned long hmod);
int  __libc_back_fibInit(int fForced);

// ---- Threads and errno ---------------------------------------------------
struct __libc_thread;
struct __libc_thread *__libc_threadCurrentSlow(void);
int *_errno(void);
unsigned __libc_native2errno(unsigned long rc);
void _sys_set_errno(unsigned long rc);

// ---- Environment -----------------------------------------------------------
extern char **_std_environ;
extern char **_org_environ;
char *_std_getenv(const char *pszName);
int  _getenv_longlong(const char *pszName, long long *pll);
int  _getenv_long(const char *pszName, long *pl);
int  _getenv_int(const char *pszName, int *pi);
int  _sys_init_environ(const char *pchEnv);

// ---- Exit ------------------------------------------------------------------
[[noreturn]] void _std_exit(int iStatus);
[[noreturn]] void _exit(int iStatus);
[[noreturn]] void __exit(int iStatus);
[[noreturn]] void _std_abort(void);
int  _CRT_init(void);
void _CRT_term(void);

// ---- Memory (the heap; placeholders until the allocator lands) -----------
void *_hmalloc(unsigned cb);
void *_hcalloc(unsigned c, unsigned cb);
void *_lmalloc(unsigned cb);
void *_std_malloc(unsigned cb);
void *_std_calloc(unsigned c, unsigned cb);
void *_std_realloc(void *pv, unsigned cb);
void  _std_free(void *pv);
void  __libc_HeapVote(int fHighMem);
void  __libc_HeapEndVoting(void);

// ---- Tracked OS/2 resources ----------------------------------------------
#define DOSEX_FLAG_AT_ADDRESS   0x01000000
#define DOSEX_FLAG_TRACK        0x02000000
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

// ---- Panic (placeholder until diagnostics land) ----------------------------
#define __LIBC_PANIC_NO_SPM_TERM    0x00000001
[[noreturn]] void __libc_Back_panic(unsigned fFlags, void *pvCtx, const char *pszFormat, ...);

// ---- Number conversion (placeholders until the services land) -------------
long long _std_strtoll(const char *psz, char **ppszEnd, int iBase);
char *_std_ltoa(long lValue, char *pszBuf, int iBase);
extern int _tzset_flag;

// ---- Message tables (placeholders until the error and signal areas land) --
// Error messages indexed by errno value, and signal descriptions indexed by
// signal number; read by strerror, strerror_r and strsignal.
extern const char *const _std_sys_errlist[];
extern const int _std_sys_nerr;
extern const char *const sys_siglist[];
extern const int sys_nsig;

}  // extern "C"
