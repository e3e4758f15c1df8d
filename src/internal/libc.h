// The runtime library's internal interfaces between its areas.
//
// Every file of the library includes this header.  It declares what one
// area of the library calls in another, by the names the areas define;
// each area keeps its own records in a private header beside its files.
#pragma once

#include <os2.h>
#include <sys/os2tls.h>
#include <sys/dosex.h>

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

// ---- Tracked OS/2 resources: <sys/dosex.h> --------------------------------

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

// ---- Log formatter ---------------------------------------------------------
// The diagnostics' own formatter (no heap, no streams; usable in exception
// handlers): returns the characters stored without the NUL, cuts at
// cchBuffer - 1.  A fault while reading an argument gives
// "!!!Format Exception!!! " and the raw format.  pvInstance may be NULL;
// the log interface itself is in internal/log.h.
int __libc_LogSNPrintf(void *pvInstance, char *pszBuffer, unsigned cchBuffer, const char *pszFormat, ...);
int __libc_LogVSNPrintf(void *pvInstance, char *pszBuffer, unsigned cchBuffer, const char *pszFormat,
                        __builtin_va_list args);
// Memory probes: 1 when the range (string) can be read (and written), 0
// when touching it faults.
int __libc_StrictMemoryR(const void *pv, unsigned cb);
int __libc_StrictMemoryRW(void *pv, unsigned cb);
int __libc_StrictStringR(const char *psz, unsigned cchMax);

}  // extern "C"
