// The predecessor runtime's directory search: one search per thread, kept
// in the thread's record, entry by entry.
#include "find.h"
#include "thread.h"
#include "../fs/unixattr.h"

#include <io.h>
#include <string.h>
#include <sys/stat.h>

namespace {

using namespace fh;

// The thread's search, in the back end's area of its record.
struct FindData {
    HDIR hdir;                      // (HDIR)-1: none open
    ULONG fType;                    // search level
    ULONG cFiles;                   // entries left in the buffer
    const unsigned char *pchNext;
    unsigned char achBuffer[2048];
    char szNativePath[260];         // the pattern as resolved
};
// The thread record's view of it (b.Find) shares the handle and the count.
static_assert(sizeof(FindData) == 2324 && __builtin_offsetof(FindData, hdir) == 0
              && __builtin_offsetof(FindData, cFiles) == 8);

FindData *findData()
{
    return reinterpret_cast<FindData *>(__libc_threadCurrent()->b.achRaw);
}

ULONG entriesWanted(ULONG fLevel)
{
    return fLevel == FIL_QUERYEASIZEL ? 6 : 51;
}

void endSearch(FindData *pFD)
{
    if (pFD->hdir != HDIR(-1))
        DosFindClose(pFD->hdir);
    pFD->hdir = HDIR(-1);
    pFD->cFiles = 0;
}

// The fields in front of the name's length (or the EA list), which every
// level has in the same places.
template <typename Entry>
void takeFixed(const Entry *p, struct _find *pFind)
{
    pFind->cbFile = (unsigned long long)p->cbFile;
    memcpy(&pFind->time, &p->ftimeLastWrite, sizeof(pFind->time));
    memcpy(&pFind->date, &p->fdateLastWrite, sizeof(pFind->date));
    pFind->attr = (unsigned char)p->attrFile;
}

template <typename Entry>
ULONG takeEntry(const Entry *p, struct _find *pFind)
{
    takeFixed(p, pFind);
    memcpy(pFind->szName, p->achName, p->cchName);
    pFind->szName[p->cchName] = '\0';
    pFind->ino = 0;
    return p->cbList;
}

// The next entry into the result: 0, or -1 with ENOENT at the end.
int convert(FindData *pFD, struct _find *pFind)
{
    if (!pFD->cFiles) {
        endSearch(pFD);
        return setErrno(ENOENT);
    }
    if (findTake(pFD->pchNext, pFD->fType, pFind) > 15) {
        // The Unix attributes: a symbolic link and the stored inode number.
        char szPath[260 + 257];
        size_t cchDir = findDirLength(pFD->szNativePath);
        memcpy(szPath, pFD->szNativePath, cchDir);
        strcpy(szPath + cchDir, pFind->szName);
        struct stat st;
        memset(&st, 0, sizeof(st));
        if (__libc_back_fsUnixAttribsGet(HFILE(-1), szPath, &st) == 0)
            findTakeUnix(st, pFind);
    }
    ULONG offNext = *reinterpret_cast<const ULONG *>(pFD->pchNext);
    pFD->cFiles--;
    if (!offNext)
        pFD->cFiles = 0;
    pFD->pchNext += offNext;
    return 0;
}

}  // namespace

namespace fh {

ULONG findLevel()
{
    return __libc_gfHaveLFS ? FIL_QUERYEASIZEL : FIL_QUERYEASIZE;
}

ULONG findTake(const unsigned char *pbEntry, ULONG fLevel, struct _find *pFind)
{
    if (fLevel == FIL_QUERYEASIZEL)
        return takeEntry(reinterpret_cast<const FILEFINDBUF4L *>(pbEntry), pFind);
    return takeEntry(reinterpret_cast<const FILEFINDBUF4 *>(pbEntry), pFind);
}

void findTakeFixed(const unsigned char *pbEntry, ULONG fLevel, struct _find *pFind)
{
    if (fLevel == FIL_QUERYEASIZEL)
        takeFixed(reinterpret_cast<const FILEFINDBUF3L *>(pbEntry), pFind);
    else
        takeFixed(reinterpret_cast<const FILEFINDBUF3 *>(pbEntry), pFind);
    pFind->szName[0] = '\0';
    pFind->ino = 0;
}

void findTakeUnix(const struct stat &st, struct _find *pFind)
{
    if (S_ISLNK(st.st_mode))
        pFind->attr |= 0x80;
    pFind->ino = st.st_ino;
}

size_t findDirLength(const char *pszNative)
{
    const char *pszSep = nullptr;
    for (const char *psz = pszNative; *psz; psz++)
        if (*psz == '/' || *psz == '\\' || *psz == ':')
            pszSep = psz;
    return pszSep ? size_t(pszSep - pszNative) + 1 : 0;
}

}  // namespace fh

extern "C" {

int __findfirst(const char *pszPattern, int fAttr, struct _find *pFind)
{
    if (!pFind)
        return setErrno(EFAULT);
    FindData *pFD = findData();
    char szNative[260];
    if (int rc = __libc_back_fsResolve(pszPattern, 0, szNative, nullptr))
        return setErrno(-rc);
    endSearch(pFD);
    memcpy(pFD->szNativePath, szNative, sizeof(szNative));
    pFD->fType = findLevel();
    memset(pFD->achBuffer, 0, sizeof(pFD->achBuffer));
    HDIR hdir = HDIR_CREATE;
    ULONG cFiles = entriesWanted(pFD->fType);
    APIRET rc = DosFindFirst(pFD->szNativePath, &hdir, ULONG(fAttr) & 0x37, pFD->achBuffer, sizeof(pFD->achBuffer),
                             &cFiles, pFD->fType);
    if (rc) {
        pFD->hdir = HDIR(-1);
        pFD->cFiles = 0;
        return setErrno(int(__libc_native2errno(rc)));
    }
    pFD->hdir = hdir;
    pFD->cFiles = cFiles;
    pFD->pchNext = pFD->achBuffer;
    return convert(pFD, pFind);
}

int __findnext(struct _find *pFind)
{
    if (!pFind)
        return setErrno(EFAULT);
    FindData *pFD = findData();
    if (pFD->hdir == HDIR(-1))
        return setErrno(EINVAL);
    if (!pFD->cFiles) {
        ULONG cFiles = entriesWanted(pFD->fType);
        APIRET rc = DosFindNext(pFD->hdir, pFD->achBuffer, sizeof(pFD->achBuffer), &cFiles);
        if (rc) {
            endSearch(pFD);
            return setErrno(int(__libc_native2errno(rc)));
        }
        pFD->cFiles = cFiles;
        pFD->pchNext = pFD->achBuffer;
    }
    return convert(pFD, pFind);
}

}  // extern "C"
