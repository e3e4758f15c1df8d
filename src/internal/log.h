// The library's diagnostic log: instances, groups, the writing functions
// and strict assertions.  Other areas include this header to log.
//
// Every writer takes fGroupAndFlags: the group number in the low 16 bits
// and the __LIBC_LOGF_* flags above.  pvInstance NULL means the default
// log of the process, opened on first use (LIBC_LOGGING selects its groups,
// LIBC_LOGGING_OUTPUT its place).
#pragma once

#include <stdarg.h>

extern "C" {

// ---- Records ---------------------------------------------------------------
typedef struct __libc_log_group {
    unsigned    fEnabled;
    const char *pszGroupName;
} __LIBC_LOGGROUP, *__LIBC_PLOGGROUP;

typedef struct __libc_log_groups {
    unsigned          uBase;          // below 0x10000; not otherwise used
    unsigned          cGroups;
    __LIBC_PLOGGROUP  paGroups;
} __LIBC_LOGGROUPS, *__LIBC_PLOGGROUPS;

typedef struct __libc_logInstance {
    unsigned long       hmtx;         // serialises the writers
    unsigned long       hFile;        // the file, or 1 / 2 for the console
    __LIBC_PLOGGROUPS   pGroups;
    unsigned            fFlags;
    const char         *pszOrigin;
} __LIBC_LOGINST, *__LIBC_PLOGINST;

// Instance flags.
#define __LIBC_LOGINST_NO_HEADER      0x00000001
#define __LIBC_LOGINST_NO_LEGEND      0x00000002
#define __LIBC_LOGINST_OUTPUT_MASK    0x0f000000
#define __LIBC_LOGINST_TO_STDOUT      0x01000000
#define __LIBC_LOGINST_TO_STDERR      0x02000000

// Flags of fGroupAndFlags.
#define __LIBC_LOGF_GROUP_MASK        0x0000ffff
#define __LIBC_LOGF_FLUSH             0x00010000
#define __LIBC_LOGF_ALWAYS            0x00020000

// Groups of the default log.
#define __LIBC_LOG_GRP_NOGROUP        0
#define __LIBC_LOG_GRP_PROCESS        1
#define __LIBC_LOG_GRP_HEAP           2
#define __LIBC_LOG_GRP_STREAM         3
#define __LIBC_LOG_GRP_IO             4
#define __LIBC_LOG_GRP_STRING         5
#define __LIBC_LOG_GRP_LOCALE         6
#define __LIBC_LOG_GRP_REGEX          7
#define __LIBC_LOG_GRP_MATH           8
#define __LIBC_LOG_GRP_TIME           9
#define __LIBC_LOG_GRP_BSD_DB         10
#define __LIBC_LOG_GRP_GLIBC_POSIX    11
#define __LIBC_LOG_GRP_THREAD         12
#define __LIBC_LOG_GRP_MUTEX          13
#define __LIBC_LOG_GRP_SIGNAL         14
#define __LIBC_LOG_GRP_ENV            15
#define __LIBC_LOG_GRP_MMAN           16
#define __LIBC_LOG_GRP_FUTURE         17
#define __LIBC_LOG_GRP_BACK_THREAD    18
#define __LIBC_LOG_GRP_BACK_PROCESS   19
#define __LIBC_LOG_GRP_BACK_SIGNAL    20
#define __LIBC_LOG_GRP_BACK_MMAN      21
#define __LIBC_LOG_GRP_BACK_LDR       22
#define __LIBC_LOG_GRP_BACK_FS        23
#define __LIBC_LOG_GRP_BACK_SPM       24
#define __LIBC_LOG_GRP_FORK           25
#define __LIBC_LOG_GRP_BACK_IO        26
#define __LIBC_LOG_GRP_INITTERM       27
#define __LIBC_LOG_GRP_BACKEND        28
#define __LIBC_LOG_GRP_MISC           29
#define __LIBC_LOG_GRP_BSD_GEN        30
#define __LIBC_LOG_GRP_GLIBC_MISC     31
#define __LIBC_LOG_GRP_SOCKET         32
#define __LIBC_LOG_GRP_TCPIP          33
#define __LIBC_LOG_GRP_ICONV          34
#define __LIBC_LOG_GRP_DLFCN          35
#define __LIBC_LOG_GRP_PTHREAD        36
#define __LIBC_LOG_GRP_DOSEX          37
#define __LIBC_LOG_GRP_COUNT          38

// ---- Instances ---------------------------------------------------------------
void       *__libc_LogInitEx(const char *pszOrigin, unsigned fFlags, __LIBC_PLOGGROUPS pGroups,
                             const char *pszEnvVar, const char *pszFilenameFormat, ...);
void       *__libc_LogInit(unsigned fFlags, __LIBC_PLOGGROUPS pGroups, const char *pszFilenameFormat, ...);
int         __libc_LogGroupInit(__LIBC_PLOGGROUPS pGroups, const char *pszEnvVar);
int         __libc_LogIsOutputToConsole(void *pvInstance);
const char *__libc_LogGetOrigin(void *pvInstance);
const char *__libc_LogGetDefaultLogDir(void);

// ---- Writers -------------------------------------------------------------------
unsigned __libc_LogEnter(void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction,
                         const char *pszFormat, ...);
void __libc_LogLeave(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags,
                     const char *pszFunction, const char *pszFormat, ...);
void __libc_LogErrorLeave(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags,
                          const char *pszFunction, const char *pszFile, unsigned uLine,
                          const char *pszFormat, ...);
void __libc_LogMsg(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags,
                   const char *pszFunction, const char *pszFormat, ...);
void __libc_LogError(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags,
                     const char *pszFunction, const char *pszFile, unsigned uLine,
                     const char *pszFormat, ...);
void __libc_LogDumpHex(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags,
                       const char *pszFunction, const void *pvData, unsigned cbData,
                       const char *pszFormat, ...);
void __libc_LogRaw(void *pvInstance, unsigned fGroupAndFlags, const char *pszString, unsigned cchMax);
void __libc_LogAssert(void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction,
                      const char *pszFile, unsigned uLine, const char *pszExpression,
                      const char *pszFormat, ...);

// ---- The formatter and memory probes --------------------------------------------
int __libc_LogSNPrintf(void *pvInstance, char *pszBuffer, unsigned cchBuffer, const char *pszFormat, ...);
int __libc_LogVSNPrintf(void *pvInstance, char *pszBuffer, unsigned cchBuffer, const char *pszFormat,
                        va_list args);
int __libc_StrictMemoryR(const void *pv, unsigned cb);
int __libc_StrictMemoryRW(void *pv, unsigned cb);
int __libc_StrictStringR(const char *psz, unsigned cchMax);

}  // extern "C"

// uEnterTS of a message that belongs to no entered function.
#define __LIBC_LOG_NO_TS              (~0U)

// Strict assertion: logs and raises a breakpoint (unless LIBC_STRICT_DISABLED
// is set) when expr is false.  The message arguments are a format and its
// arguments, as for __libc_LogMsg.
#define __LIBC_LOG_ASSERT(pvInstance, fGroupAndFlags, expr, ...)                          \
    do {                                                                                   \
        if (!(expr))                                                                       \
            __libc_LogAssert((pvInstance), (fGroupAndFlags), __func__, __FILE__, __LINE__, \
                             #expr, __VA_ARGS__);                                          \
    } while (0)
