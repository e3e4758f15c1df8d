// The runtime library's internal interfaces between its areas.
//
// Every file of the library includes this header.  It declares what one
// area of the library calls in another, by the names the areas define;
// each area keeps its own records in a private header beside its files.
#pragma once

#include <os2.h>
#include <sys/os2tls.h>
#include <sys/dosex.h>
#include <sys/safe.h>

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

// ---- Memory (the heap allocator, src/malloc) --------------------------------
// The malloc family on the calling thread's regular heap; _h* from the high
// heap (above 512 MB when the system has such memory), _l* from the low
// heap (below 512 MB), _t* tiled (below 512 MB, within one 64 KB unit).
// Any block goes back with _std_free whatever its heap.
void *_hmalloc(__SIZE_TYPE__ cb);
void *_hcalloc(__SIZE_TYPE__ c, __SIZE_TYPE__ cb);
void *_hrealloc(void *pv, __SIZE_TYPE__ cb);
char *_hstrdup(const char *psz);
void *_lmalloc(__SIZE_TYPE__ cb);
void *_lcalloc(__SIZE_TYPE__ c, __SIZE_TYPE__ cb);
void *_lrealloc(void *pv, __SIZE_TYPE__ cb);
void *_tmalloc(__SIZE_TYPE__ cb);
void *_tcalloc(__SIZE_TYPE__ c, __SIZE_TYPE__ cb);
void *_trealloc(void *pv, __SIZE_TYPE__ cb);
void  _tfree(void *pv);
void *_std_malloc(__SIZE_TYPE__ cb);
void *_std_calloc(__SIZE_TYPE__ c, __SIZE_TYPE__ cb);
void *_std_realloc(void *pv, __SIZE_TYPE__ cb);
void  _std_free(void *pv);
__SIZE_TYPE__ _msize(const void *pv);
// The modules' heap vote (start-up): fHighMem 0 keeps malloc below 512 MB.
void  __libc_HeapVote(int fHighMem);
void  __libc_HeapEndVoting(void);
// -1 while voting is open, 1 when malloc may use high memory, 0 otherwise.
int   __libc_HeapGetResult(void);
// The process break (its heap objects are read by ulimit).
struct heap_obj {
    char *base;                 // reserved range [base, end)
    char *end;
    char *brk;                  // committed up to here (page-rounded)
};
extern struct heap_obj *_sys_top_heap_obj;
void *_std_sbrk(int incr);
int   _std_brk(void *addr);
long  __ulimit(int cmd);
long  _std_ulimit(int cmd, ...);

// ---- Tracked OS/2 resources: <sys/dosex.h> --------------------------------

// ---- Panic ---------------------------------------------------------------------
// The message is not a panic report: a bare line break for a banner, and
// "LIBC: " before the copy handed to the exception-report module.
#define __LIBC_PANICF_PLAIN         0x00000001
// The caller recorded the process's end itself: leave the record alone.
#define __LIBC_PANICF_KEEP_EXIT     0x00000002
// pvCtx is an exception handler's four arguments (report record,
// registration record, context record, dispatcher context), not a context.
#define __LIBC_PANICF_XCPT_BLOCK    0x00000004
// The earlier name of __LIBC_PANICF_KEEP_EXIT.
#define __LIBC_PANIC_NO_SPM_TERM    __LIBC_PANICF_KEEP_EXIT
[[noreturn]] void __libc_Back_panic(unsigned fFlags, void *pvCtx, const char *pszFormat, ...);
[[noreturn]] void __libc_Back_panicV(unsigned fFlags, void *pvCtx, const char *pszFormat, __builtin_va_list args);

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

// ---- Time zone and calendar conversion (the time area) ---------------------
// OS/2 clock readings and file dates are local seconds since 1970; these
// convert them.  Call _std_tzset first when _tzset_flag is 0.
struct tm;
void _std_tzset(void);
int  _gmt2loc(long *pt);                    // GMT -> local in place
int  _loc2gmt(long *pt, int fDst);          // local -> GMT in place; fDst -1: decide
long _mktime(struct tm *pTm);               // fields as they stand, no zone; -1 out of 32 bits
struct tm *_std_gmtime_r(const long *pt, struct tm *pTm);
extern const short _year_day[];
extern const unsigned short _month_day_leap[];
extern const unsigned short _month_day_non_leap[];

// ---- Diagnostics (the messages area) ---------------------------------------
// perror: the message for errno on stderr; errno is kept.
void _std_perror(const char *pszPrefix);

// ---- Low-level time and clocks ----------------------------------------------
// The records of __ftime and __settime, as the time services lay them out.
struct __libc_timeb {
    int      time;          // local seconds since 1970
    unsigned millitm;
    int      timezone;      // always 0
    int      dstflag;       // always 0
};
struct __libc_timeval {
    long tv_sec;
    long tv_usec;
};
int  __ftime(struct __libc_timeb *ptb);
int  __settime(const struct __libc_timeval *ptv);
long _std_clock(void);
unsigned long long __libc_Back_timeHighResNano(void);
int  _sleep2(unsigned long ulMs);
// Packed OS/2 file time and date, read as local time.
long _sys_p2t(FTIME ftime, FDATE fdate);
void __libc_back_timeUnix2FileTime(long t, PFTIME pFTime, PFDATE pFDate);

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

// ---- Integer text conversion, sorting and searching ------------------------
long _std_strtol(const char *psz, char **ppszEnd, int iBase);
unsigned long _std_strtoul(const char *psz, char **ppszEnd, int iBase);
unsigned long long _std_strtoull(const char *psz, char **ppszEnd, int iBase);
char *_std_lltoa(long long llValue, char *pszBuf, int iRadix);
char *_std_ultoa(unsigned long ulValue, char *pszBuf, int iRadix);
char *_std_ulltoa(unsigned long long ullValue, char *pszBuf, int iRadix);
int _std_atoi(const char *psz);
extern const char *__digits;
void _std_qsort(void *pvBase, __SIZE_TYPE__ cElems, __SIZE_TYPE__ cbElem, int (*pfnCmp)(const void *, const void *));
void *_std_bsearch(const void *pvKey, const void *pvBase, __SIZE_TYPE__ cElems, __SIZE_TYPE__ cbElem,
                   int (*pfnCmp)(const void *, const void *));
void *_std_tsearch(const void *pvKey, void **ppvRoot, int (*pfnCmp)(const void *, const void *));
void *_std_tfind(const void *pvKey, void *const *ppvRoot, int (*pfnCmp)(const void *, const void *));
void *_std_tdelete(const void *pvKey, void **ppvRoot, int (*pfnCmp)(const void *, const void *));

// ---- Locale records and character classification ---------------------------
// The records themselves are declared in <HalvornLIBC/locale.h>.
// Collation order of two bytes (bracket ranges of glob); not reentrant.
int __collate_range_cmp(int c1, int c2);

// ---- High-memory-safe OS/2 calls (src/fs): <sys/safe.h> ---------------------

// ---- The hash access method (src/db) -----------------------------------------
// The default hash, h * 33 + c over the key's bytes; hsearch uses it too.
extern __UINT32_TYPE__ (*const __default_hash)(const void *pvKey, __SIZE_TYPE__ cbKey);

}  // extern "C"
