// Directory streams: opendir reads the whole directory at once through the
// thread's directory search into a list, which the other calls walk.
#include "desc.h"

#include <dirent.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

using namespace fh;

constexpr size_t kcchMaxName = 260;
constexpr int kfSearchAttrs = 0x16;     // hidden, system and directories too

// The file numbers of entries without a stored inode number.
constinit volatile unsigned g_uReadDirIno = 31415926;

unsigned nextIno()
{
    unsigned u = __atomic_fetch_add(&g_uReadDirIno, 1, __ATOMIC_RELAXED);
    if (u == 0)
        u = __atomic_fetch_add(&g_uReadDirIno, 1, __ATOMIC_RELAXED);
    return u;
}

void freeList(struct _dircontents *p)
{
    while (p) {
        struct _dircontents *pNext = p->_d_next;
        _std_free(p);
        p = pNext;
    }
}

}  // namespace

extern "C" {

DIR *_std_opendir(const char *pszName)
{
    KeepErrno errnoKept;
    if (!pszName) {
        *_errno() = EFAULT;
        return nullptr;
    }
    size_t cch = strlen(pszName);
    if (cch > kcchMaxName) {
        *_errno() = ENAMETOOLONG;
        return nullptr;
    }
    // The name, then "." or the pattern's "*.*" in its place.
    char szPath[kcchMaxName + 6];
    memcpy(szPath, pszName, cch + 1);
    bool fAddedDot = cch && _trslash(szPath, cch, 0);
    if (fAddedDot)
        memcpy(szPath + cch, ".", 2);
    struct stat st;
    if (stat(szPath, &st) != 0)
        return nullptr;
    if (!S_ISDIR(st.st_mode)) {
        *_errno() = ENOTDIR;
        return nullptr;
    }
    DIR *pDir = static_cast<DIR *>(_std_malloc(sizeof(DIR)));
    if (!pDir) {
        *_errno() = ENOMEM;
        return nullptr;
    }
    memset(pDir, 0, sizeof(*pDir));
    size_t cchBase = cch;
    if (!fAddedDot)
        szPath[cchBase++] = '\\';
    memcpy(szPath + cchBase, "*.*", 4);

    struct _find find;
    if (__findfirst(szPath, kfSearchAttrs, &find) != 0) {
        *_errno() = ENOMEM;
        return pDir;
    }
    struct _dircontents **ppTail = &pDir->dd_contents;
    do {
        _fnlwr2(find.szName, pszName);
        size_t cchEntry = strlen(find.szName);
        auto pNode = static_cast<struct _dircontents *>(_hmalloc(sizeof(struct _dircontents) + cchEntry + 1));
        if (!pNode) {
            freeList(pDir->dd_contents);
            _std_free(pDir);
            *_errno() = ENOMEM;
            return nullptr;
        }
        pNode->_d_next = nullptr;
        pNode->_d_entry = reinterpret_cast<char *>(pNode + 1);
        memcpy(pNode->_d_entry, find.szName, cchEntry + 1);
        pNode->_d_size = find.cbFile;
        pNode->_d_time = find.time;
        pNode->_d_date = find.date;
        pNode->_d_attr = find.attr;
        pNode->_d_ino = find.ino;
        *ppTail = pNode;
        ppTail = &pNode->_d_next;
    } while (__findnext(&find) == 0);
    pDir->dd_cp = pDir->dd_contents;
    errnoKept.restore();
    return pDir;
}

int _std_readdir_r(DIR *pDir, struct dirent *pEntry, struct dirent **ppResult)
{
    struct _dircontents *pNode = pDir->dd_cp;
    if (!pNode) {
        *ppResult = nullptr;
        return 0;
    }
    size_t cch = strlen(pNode->_d_entry);
    if (cch > MAXNAMLEN)
        cch = MAXNAMLEN;
    memcpy(pEntry->d_name, pNode->_d_entry, cch);
    pEntry->d_name[cch] = '\0';
    pEntry->d_namlen = (unsigned char)cch;
    pEntry->d_reclen = (unsigned short)cch;
    pEntry->d_fileno = pNode->_d_ino ? unsigned(pNode->_d_ino) : nextIno();
    pEntry->d_type = (pNode->_d_attr & FILE_DIRECTORY) ? DT_DIR : (pNode->_d_attr & 0x80) ? DT_LNK : DT_REG;
    pEntry->d_size = pNode->_d_size;
    pEntry->d_time = pNode->_d_time;
    pEntry->d_date = pNode->_d_date;
    pEntry->d_attr = pNode->_d_attr;
    pDir->dd_cp = pNode->_d_next;
    pDir->dd_loc++;
    *ppResult = pEntry;
    return 0;
}

struct dirent *_std_readdir(DIR *pDir)
{
    struct dirent *pResult;
    _std_readdir_r(pDir, &pDir->dd_dirent, &pResult);
    return pResult;
}

void _std_seekdir(DIR *pDir, long lPos)
{
    if (lPos < 0) {
        *_errno() = EINVAL;
        return;
    }
    struct _dircontents *pNode = pDir->dd_contents;
    long i = 0;
    for (; i < lPos && pNode; i++)
        pNode = pNode->_d_next;
    pDir->dd_loc = i;
    pDir->dd_cp = pNode;
}

void _std_rewinddir(DIR *pDir)
{
    _std_seekdir(pDir, 0);
}

long _std_telldir(DIR *pDir)
{
    return pDir->dd_loc;
}

int _std_closedir(DIR *pDir)
{
    freeList(pDir->dd_contents);
    _std_free(pDir);
    return 0;
}

int _std_scandir(const char *pszDir, struct dirent ***ppapList, int (*pfnSelect)(const struct dirent *),
                 int (*pfnCompare)(const struct dirent **, const struct dirent **))
{
    if (!ppapList)
        return setErrno(EFAULT);
    DIR *pDir = _std_opendir(pszDir);
    if (!pDir)
        return -1;
    KeepErrno errnoKept;
    *_errno() = 0;
    struct dirent **papList = nullptr;
    size_t cEntries = 0, cSlots = 0;
    while (struct dirent *pEntry = _std_readdir(pDir)) {
        if (pfnSelect) {
            int fTake = pfnSelect(pEntry);
            *_errno() = 0;
            if (!fTake)
                continue;
        }
        if (cEntries == cSlots) {
            size_t cNew = cSlots ? cSlots * 2 : 20;
            auto papNew = static_cast<struct dirent **>(_std_realloc(papList, cNew * sizeof(papList[0])));
            if (!papNew) {
                *_errno() = ENOMEM;
                break;
            }
            papList = papNew;
            cSlots = cNew;
        }
        auto pCopy = static_cast<struct dirent *>(_std_malloc(sizeof(struct dirent)));
        if (!pCopy) {
            *_errno() = ENOMEM;
            break;
        }
        memcpy(pCopy, pEntry, sizeof(*pCopy));
        papList[cEntries++] = pCopy;
    }
    _std_closedir(pDir);
    if (int iErr = *_errno()) {
        for (size_t i = 0; i < cEntries; i++)
            _std_free(papList[i]);
        _std_free(papList);
        return setErrno(iErr);
    }
    if (pfnCompare && cEntries)
        _std_qsort(papList, cEntries, sizeof(papList[0]), reinterpret_cast<int (*)(const void *, const void *)>(pfnCompare));
    *ppapList = papList;
    errnoKept.restore();
    return int(cEntries);
}

int _std_alphasort(const struct dirent **ppA, const struct dirent **ppB)
{
    return strcoll((*ppA)->d_name, (*ppB)->d_name);
}

}  // extern "C"
