/* Declarations of the log's exported functions and helpers that read log files back. */
#ifndef ZARVO_LOG_TEST_H
#define ZARVO_LOG_TEST_H

#include <os2.h>
#include <stdarg.h>

/* Lets a test call the log and inspect its output as text. log_redirect and log_restore bracket
   console output so that it lands in a file, and log_read_file loads a file into a NUL-terminated
   buffer. From that buffer log_line copies one line at a time, for log_match or a plain string
   comparison, and log_find runs the same walk to locate a line by its beginning. No position is
   kept between calls, so each lookup starts again at the top of the text. */
typedef struct { unsigned fEnabled; const char *pszGroupName; } LOGGROUP;
typedef struct { unsigned uBase, cGroups; LOGGROUP *paGroups; } LOGGROUPS;
typedef struct { unsigned long hmtx, hFile; LOGGROUPS *pGroups; unsigned fFlags; const char *pszOrigin; } LOGINST;

#define LOGINST_NO_HEADER   0x01
#define LOGINST_NO_LEGEND   0x02
/* The flags lie above the low 16 bits, so they can be or'ed with a group number: 1 | LOGF_ALWAYS
   is 0x20001 and still names group 1. */
#define LOGF_FLUSH          0x10000
#define LOGF_ALWAYS         0x20000
/* Takes the place of a value from __libc_LogEnter; the entry is then expected without its "(n ms)"
   part. */
#define LOG_NO_TS           (~0U)

int  __libc_LogSNPrintf(void *pvInstance, char *pszBuffer, unsigned cchBuffer, const char *pszFormat, ...);
int  __libc_LogVSNPrintf(void *pvInstance, char *pszBuffer, unsigned cchBuffer, const char *pszFormat, va_list);
int  __libc_StrictMemoryR(const void *pv, unsigned cb);
int  __libc_StrictMemoryRW(void *pv, unsigned cb);
int  __libc_StrictStringR(const char *psz, unsigned cchMax);
void *__libc_LogInitEx(const char *pszOrigin, unsigned fFlags, LOGGROUPS *pGroups, const char *pszEnvVar,
                       const char *pszFilenameFormat, ...);
void *__libc_LogInit(unsigned fFlags, LOGGROUPS *pGroups, const char *pszFilenameFormat, ...);
int  __libc_LogGroupInit(LOGGROUPS *pGroups, const char *pszEnvVar);
int  __libc_LogIsOutputToConsole(void *pvInstance);
const char *__libc_LogGetOrigin(void *pvInstance);
const char *__libc_LogGetDefaultLogDir(void);
unsigned __libc_LogEnter(void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction, const char *pszFormat, ...);
void __libc_LogLeave(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction,
                     const char *pszFormat, ...);
void __libc_LogErrorLeave(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction,
                          const char *pszFile, unsigned uLine, const char *pszFormat, ...);
void __libc_LogMsg(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction,
                   const char *pszFormat, ...);
void __libc_LogError(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction,
                     const char *pszFile, unsigned uLine, const char *pszFormat, ...);
void __libc_LogDumpHex(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction,
                       const void *pvData, unsigned cbData, const char *pszFormat, ...);
void __libc_LogRaw(void *pvInstance, unsigned fGroupAndFlags, const char *pszString, unsigned cchMax);
void __libc_LogAssert(void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction, const char *pszFile,
                      unsigned uLine, const char *pszExpression, const char *pszFormat, ...);

/* Points the standard handle hStd at a new file pszName; *phSaved keeps
   the old one for log_restore.  0 on success. */
static int log_redirect(HFILE hStd, const char *pszName, HFILE *phSaved)
{
    /* DosDupHandle reads the target variable: ~0 asks for a new handle, any other value names the
       handle to replace. Hence hTarget starts as hStd and *phSaved as ~0. */
    HFILE hf, hTarget = hStd;
    ULONG ulAction;
    *phSaved = ~0UL;
    if (DosOpen(pszName, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, 0) != NO_ERROR)
        return -1;
    /* The old handle has to be duplicated first, because the next call closes what hStd refers to. */
    APIRET rc = DosDupHandle(hStd, phSaved);
    if (rc == NO_ERROR)
        rc = DosDupHandle(hf, &hTarget);
    /* hStd now keeps the file open by itself, so log_restore closes the file when it replaces
       hStd. */
    DosClose(hf);
    return rc == NO_ERROR ? 0 : -1;
}

static void log_restore(HFILE hStd, HFILE hSaved)
{
    /* Replacing hStd closes the redirected file; hStd is a local copy here and only tells the call
       which handle to replace. */
    DosDupHandle(hSaved, &hStd);
    DosClose(hSaved);
}

/* Reads a whole file; returns its length or -1. */
static int log_read_file(const char *pszName, char *pchBuf, unsigned cbBuf)
{
    HFILE hf;
    ULONG ulAction, cbRead;
    if (DosOpen(pszName, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0))
        return -1;
    unsigned cb = 0;
    /* One byte stays reserved for the NUL, so cbBuf must be at least 1 and a longer file is cut at
       cbBuf - 1 bytes. A read of zero bytes marks the end. */
    while (cb + 1 < cbBuf && !DosRead(hf, pchBuf + cb, cbBuf - 1 - cb, &cbRead) && cbRead)
        cb += cbRead;
    pchBuf[cb] = '\0';
    DosClose(hf);
    return (int)cb;
}

/* Line number iLine (from 0) of the text, without its LF; NULL past the end. */
static const char *log_line(const char *pszText, int iLine, char *pszOut, unsigned cbOut)
{
    const char *psz = pszText;
    while (iLine-- > 0) {
        while (*psz && *psz != '\n')
            psz++;
        if (!*psz)
            return 0;
        psz++;
    }
    if (!*psz)
        return 0;
    unsigned cch = 0;
    /* Too long a line is cut to cbOut - 1 characters. A CR before the LF is kept, so console lines
       come back ending in '\r'. */
    while (psz[cch] && psz[cch] != '\n' && cch + 1 < cbOut) {
        pszOut[cch] = psz[cch];
        cch++;
    }
    pszOut[cch] = '\0';
    return pszOut;
}

/* The line matches the pattern: '#' stands for one hexadecimal digit, '*' for one or more decimal digits. */
static int log_match(const char *pszLine, const char *pszPattern)
{
    /* The '*' branch stops on the last digit and leaves the step past it to the loop: for "* ms"
       against "125 ms" it moves from '1' to '5', then both sides go on at the space. A line that
       ends early fails in whichever branch meets its NUL, so nothing behind it is read. */
    for (; *pszPattern; pszPattern++, pszLine++) {
        if (*pszPattern == '*') {
            if (*pszLine < '0' || *pszLine > '9')
                return 0;
            while (pszLine[1] >= '0' && pszLine[1] <= '9')
                pszLine++;
        } else if (*pszPattern == '#') {
            char ch = *pszLine;
            if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')))
                return 0;
        } else if (*pszPattern != *pszLine)
            return 0;
    }
    /* The pattern must cover the whole line; text left over is a mismatch. */
    return *pszLine == '\0';
}

/* Index of the first line that starts with pszStart, or -1. */
static int log_find(const char *pszText, const char *pszStart)
{
    char sz[1024];
    for (int i = 0; log_line(pszText, i, sz, sizeof(sz)); i++) {
        const char *p = pszStart, *q = sz;
        while (*p && *p == *q)
            p++, q++;
        if (!*p)
            return i;
    }
    return -1;
}

#endif
