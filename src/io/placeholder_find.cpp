// Stands in until the directory area lands: the thread's search of
// __findfirst and __findnext, without the symbolic-link flag and the inode
// of the Unix attributes.
#include "libc.h"
#include "backfs.h"
#include "find.h"
#include "thread.h"

#include <errno.h>
#include <string.h>

namespace {

// The search state in the back end's area of the thread record.
struct FindData {
    HDIR  hDir;         // -1: no search
    ULONG ulLevel;
    ULONG cFiles;       // entries left in the buffer
    char *pchNext;
    char  achBuffer[2048];
    char  szNativePath[260];
};
static_assert(sizeof(FindData) <= sizeof(((__LIBC_THREAD *)nullptr)->b));

FindData *findData()
{
    __LIBC_PTHREAD pThrd = __libc_threadCurrent();
    return pThrd ? reinterpret_cast<FindData *>(pThrd->b.achRaw) : nullptr;
}

void endSearch(FindData *p)
{
    if (p->hDir && p->hDir != HDIR(-1))
        DosFindClose(p->hDir);
    p->hDir = HDIR(-1);
    p->cFiles = 0;
}

// The entry at pchNext, of the record of the search's level.
template <typename Entry>
void take(FindData *p, struct _find *pFind)
{
    const Entry *pEntry = reinterpret_cast<const Entry *>(p->pchNext);
    pFind->cbFile = (unsigned long long)pEntry->cbFile;
    memcpy(&pFind->time, &pEntry->ftimeLastWrite, sizeof(pFind->time));
    memcpy(&pFind->date, &pEntry->fdateLastWrite, sizeof(pFind->date));
    pFind->attr = (unsigned char)pEntry->attrFile;
    memcpy(pFind->szName, pEntry->achName, pEntry->cchName);
    pFind->szName[pEntry->cchName] = '\0';
    pFind->ino = 0;
    p->pchNext += pEntry->oNextEntryOffset;
    p->cFiles--;
}

void convert(FindData *p, struct _find *pFind)
{
    if (p->ulLevel == FIL_QUERYEASIZEL)
        take<FILEFINDBUF4L>(p, pFind);
    else
        take<FILEFINDBUF4>(p, pFind);
}

int fail(FindData *p, APIRET rc)
{
    endSearch(p);
    _sys_set_errno(rc);
    return -1;
}

}  // namespace

extern "C" {

int __findfirst(const char *pszPath, int fAttr, struct _find *pFind)
{
    FindData *p = findData();
    if (!p) {
        errno = ENOMEM;
        return -1;
    }
    int rc = __libc_back_fsResolve(pszPath, 0, p->szNativePath, nullptr);
    if (rc) {
        errno = -rc;
        return -1;
    }
    endSearch(p);
    p->ulLevel = __libc_gfHaveLFS ? FIL_QUERYEASIZEL : FIL_QUERYEASIZE;
    p->cFiles = __libc_gfHaveLFS ? 6 : 51;
    memset(p->achBuffer, 0, sizeof(p->achBuffer));
    p->hDir = HDIR_CREATE;
    APIRET rcOs2 = DosFindFirst(p->szNativePath, &p->hDir, ULONG(fAttr) & 0x37, p->achBuffer, sizeof(p->achBuffer),
                                &p->cFiles, p->ulLevel);
    if (rcOs2) {
        p->hDir = HDIR(-1);
        return fail(p, rcOs2);
    }
    p->pchNext = p->achBuffer;
    convert(p, pFind);
    return 0;
}

int __findnext(struct _find *pFind)
{
    FindData *p = findData();
    if (!p || p->hDir == HDIR(-1) || !p->hDir) {
        errno = EINVAL;
        return -1;
    }
    if (!p->cFiles) {
        p->cFiles = p->ulLevel == FIL_QUERYEASIZEL ? 6 : 51;
        if (APIRET rc = DosFindNext(p->hDir, p->achBuffer, sizeof(p->achBuffer), &p->cFiles))
            return fail(p, rc);
        p->pchNext = p->achBuffer;
    }
    convert(p, pFind);
    return 0;
}

}  // extern "C"
