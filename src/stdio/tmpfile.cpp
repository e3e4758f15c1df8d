// Temporary names and files: the process's counter and its lock, tmpnam,
// tempnam, tmpfile, and the removal of open temporary files at exit.
#include "stdio_impl.h"
#include "sets.h"
#include "thread.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace stdio;

constexpr int kFirstIdx = 10000000;
constexpr int kLastIdx = 99999999;
constexpr int kcchPath = 260;
constexpr unsigned kcchPrefixMax = 5;

constinit _fmutex g_mtxTmpIdx = _FMUTEX_INITIALIZER_EX(0, "LIBC tmpidx");

// The absolute name of each open temporary stream's file, so that closing
// it removes that file wherever the current directory has gone meanwhile.
struct TempName {
    TempName *pNext;
    FILE     *pStream;
    char      szPath[1];
};
constinit TempName *g_pTempNames = nullptr;     // under g_mtxTmpIdx

class TmpIdxLock {
public:
    TmpIdxLock() { _tmpidx_lock(); }
    ~TmpIdxLock() { _tmpidx_unlock(); }
    TmpIdxLock(const TmpIdxLock &) = delete;
    TmpIdxLock &operator=(const TmpIdxLock &) = delete;
};

// A number that a program stored outside the names' range starts again at
// the range's start, so that every name fits its buffers.
void clampIndex()
{
    if (_tmpidx < kFirstIdx || _tmpidx > kLastIdx)
        _tmpidx = kLastIdx;
}

// Names from the directory part pszName[0..cchDir) on, "NNNNNNNN.tmp"
// with up to five characters of pszPrefix over the first digits, until one
// names nothing: the number, or -1 with errno (EINVAL when every number
// is in use).  The caller holds the counter's lock.
int nextFreeName(char *pszName, size_t cchDir, const char *pszPrefix)
{
    clampIndex();
    int iStart = _tmpidx;
    for (;;) {
        _tmpidx = _tmpidx >= kLastIdx ? kFirstIdx : _tmpidx + 1;
        if (_tmpidx == iStart) {
            setErrno(EINVAL);
            return -1;
        }
        char *pch = pszName + cchDir;
        _std_ltoa(_tmpidx, pch, 10);
        strcat(pch, ".tmp");
        if (pszPrefix)
            memcpy(pch, pszPrefix, strnlen(pszPrefix, kcchPrefixMax));
        setErrno(0);
        if (access(pszName, F_OK) == 0)
            continue;
        return *_errno() == ENOENT ? _tmpidx : -1;
    }
}

// The directory with a separator behind it when it needs one: its length.
size_t directoryPart(char *pszBuf, const char *pszDir)
{
    size_t cch = strlen(pszDir);
    memcpy(pszBuf, pszDir, cch + 1);
    if (cch && !_trslash(pszBuf, cch, 0))
        pszBuf[cch++] = '/';
    pszBuf[cch] = '\0';
    return cch;
}

// The full path of a name when it is a directory.
bool fullDirectory(const char *pszName, char *pszFull)
{
    struct stat st;
    return pszName && _fullpath(pszFull, pszName, kcchPath) == 0 && lstat(pszFull, &st) == 0 && S_ISDIR(st.st_mode);
}

TempName *newName(const char *pszPath)
{
    size_t cch = strlen(pszPath);
    TempName *p = static_cast<TempName *>(malloc(sizeof(TempName) + cch));
    if (p)
        memcpy(p->szPath, pszPath, cch + 1);
    return p;
}

void rememberName(TempName *p, FILE *pStream)
{
    p->pStream = pStream;
    TmpIdxLock lock;
    p->pNext = g_pTempNames;
    g_pTempNames = p;
}

}  // namespace

extern "C" {

int _tmpidx = kFirstIdx;

void _init1_tmp(void)
{
    _fmutex_checked_create(&g_mtxTmpIdx, 0);
}

void _tmpidx_lock(void)
{
    _fmutex_checked_request(&g_mtxTmpIdx, _FMR_IGNINT);
}

void _tmpidx_unlock(void)
{
    _fmutex_checked_release(&g_mtxTmpIdx);
}

int _tmpidxnam(char *pszBuf)
{
    size_t cchDir = directoryPart(pszBuf, ".");
    KeepErrno keep;
    int iIdx;
    {
        TmpIdxLock lock;
        iIdx = nextFreeName(pszBuf, cchDir, nullptr);
    }
    if (iIdx != -1)
        keep.restore();
    return iIdx;
}

char *_std_tmpnam(char *pszBuf)
{
    if (!pszBuf)
        pszBuf = __libc_threadCurrent()->szTmpNamBuf;
    return _tmpidxnam(pszBuf) >= 0 ? pszBuf : nullptr;
}

char *_std_tempnam(const char *pszDir, const char *pszPrefix)
{
    KeepErrno keep;
    char szDir[kcchPath];
    if (!fullDirectory(getenv("TMP"), szDir) && !fullDirectory(pszDir, szDir))
        strcpy(szDir, ".");
    char *pszName = static_cast<char *>(malloc(strlen(szDir) + kcchPath + 1));
    if (!pszName) {
        setErrno(ENOMEM);
        return nullptr;
    }
    size_t cchDir = directoryPart(pszName, szDir);
    int iIdx;
    {
        TmpIdxLock lock;
        iIdx = nextFreeName(pszName, cchDir, pszPrefix ? pszPrefix : "zRV");
    }
    if (iIdx == -1) {
        free(pszName);
        return nullptr;
    }
    keep.restore();
    char szFull[kcchPath];
    int rc = _fullpath(szFull, pszName, sizeof(szFull));
    free(pszName);
    if (rc != 0) {
        setErrno(ENOENT);
        return nullptr;
    }
    char *psz = strdup(szFull);
    if (!psz) {
        setErrno(ENOMEM);
        return nullptr;
    }
    keep.restore();
    return psz;
}

FILE *_std_tmpfile(void)
{
    char szName[kcchPath];
    int iIdx, fh;
    for (;;) {
        iIdx = _tmpidxnam(szName);
        if (iIdx == -1)
            return nullptr;
        fh = open(szName, O_RDWR | O_CREAT | O_EXCL | O_BINARY, 0644);
        if (fh != -1)
            break;
        if (*_errno() != EEXIST)
            return nullptr;
    }
    char szAbs[kcchPath];
    TempName *pName = nullptr;
    if (_abspath(szAbs, szName, sizeof(szAbs)) == 0 && !(pName = newName(szAbs)))
        setErrno(ENOMEM);
    FILE *pStream = pName ? fdopen(fh, "w+b") : nullptr;
    if (pStream) {
        rememberName(pName, pStream);
        pStream->_tmpidx = iIdx;
        pStream->_flags |= _SF_TMPFILE;
        return pStream;
    }
    // Neither the descriptor nor the file outlives the failure.
    KeepErrno keep;
    free(pName);
    close(fh);
    remove(szName);
    keep.restore();
    return nullptr;
}

int __libc_StreamRemoveTemp(FILE *pStream, int fRemove)
{
    TempName *pFound = nullptr;
    {
        TmpIdxLock lock;
        for (TempName **pp = &g_pTempNames; *pp; pp = &(*pp)->pNext)
            if ((*pp)->pStream == pStream) {
                pFound = *pp;
                *pp = pFound->pNext;
                break;
            }
    }
    int rc = 0;
    if (fRemove) {
        if (pFound)
            rc = remove(pFound->szPath);
        else {
            // Its name was never learnt: the one the number makes here.
            char szName[kcchPath];
            _std_ltoa(pStream->_tmpidx, szName, 10);
            strcat(szName, ".tmp");
            rc = remove(szName);
        }
    }
    free(pFound);
    return rc == 0 ? 0 : -1;
}

int _rmtmp(void)
{
    int c = 0;
    forEachStream([&](FILE *p) {
        if ((p->_flags & (_SF_OPEN | _SF_TMPFILE)) == (_SF_OPEN | _SF_TMPFILE) && p->__uVersion == _FILE_VERSION
            && _fmutex_available(&p->__u.__fsem) && fclose(p) == 0)
            c++;
    });
    return c;
}

void _exit_streams(void)
{
    flushall();
    _rmtmp();
}

}  // extern "C"

__LIBC_CRTINIT1(_init1_tmp, 50);
__LIBC_CRTEXIT1(_exit_streams, 10);
