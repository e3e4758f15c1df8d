// Directory descriptors: a kind of its own holding an OS/2 directory
// search, read with getdents in whole 280-byte records.  The number is
// reserved by a handle on the null device; a fork child and a spawned
// child start the search over.
#include "dir.h"
#include "../fs/unixattr.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

namespace {

using namespace fh;

// Lets a directory be opened as a descriptor and read as dirent records. openSearch joins a path
// copy, a low-heap buffer and a started OS/2 search into one record, both for a fresh open and for
// an inherited directory. Reads through the operations table and through getdents meet in
// readEntries, which converts the entries waiting in the buffer and fetches more once they are
// used up. The read position lives in the record, so readers of one descriptor share it. Closing
// ends the search, while the buffer stays until the record is destroyed.
constexpr unsigned kcbSearchBuf = 0xf800;
constexpr unsigned kcbSearchBufSmall = 4096;
constexpr ULONG kfAllAttributes = 0x37;
constexpr unsigned kcbDirent = sizeof(struct dirent);
static_assert(sizeof(struct dirent) == 280 && __builtin_offsetof(struct dirent, d_size) == 272);

__LIBC_PFHDIR dirOf(__LIBC_PFILEHANDLE pFH)
{
    return reinterpret_cast<__LIBC_PFHDIR>(pFH);
}

ULONG searchLevel()
{
    return __libc_gfHaveLFS ? FIL_QUERYEASIZEL : FIL_QUERYEASIZE;
}

ULONG entriesWanted(ULONG fLevel, unsigned cbBuf)
{
    // An upper bound for the request, which the search replaces with the number really returned:
    // the 63488-byte buffer asks for 213 entries at the large level and 1587 at the other, the
    // 4096-byte one for 13 and 102.
    return cbBuf / (fLevel == FIL_QUERYEASIZEL ? 297 : 40);
}

// The name of a search entry at either level.
const UCHAR *entryName(const unsigned char *pbEntry, ULONG fLevel, ULONG *pfAttr)
{
    // The two levels lay out their entries differently, so fLevel must be the one the search was
    // started with. The result points at the length byte, and the name follows it.
    if (fLevel == FIL_QUERYEASIZEL) {
        auto p = reinterpret_cast<const FILEFINDBUF4L *>(pbEntry);
        *pfAttr = p->attrFile;
        return &p->cchName;
    }
    auto p = reinterpret_cast<const FILEFINDBUF4 *>(pbEntry);
    *pfAttr = p->attrFile;
    return &p->cchName;
}

// Starts the search of the directory into the buffer: the OS/2 code.  A
// directory with no entries at all (a drive's empty root) is an open
// search that has nothing to give.
APIRET startSearch(const char *pszNative, unsigned char *pbBuf, unsigned cbBuf, ULONG fLevel, HDIR *phDir,
                   ULONG *pcFiles)
{
    char szPattern[262];
    size_t cch = strlen(pszNative);
    // Room for the longest suffix, slash, star and nul: a path of 259 characters just fits, one of
    // 260 is refused. readEntries relies on this limit for its own path buffer.
    if (cch + 3 > sizeof(szPattern))
        return ERROR_FILENAME_EXCED_RANGE;
    memcpy(szPattern, pszNative, cch);
    if (cch && (pszNative[cch - 1] == '/' || pszNative[cch - 1] == '\\'))
        memcpy(szPattern + cch, "*", 2);
    else
        memcpy(szPattern + cch, "/*", 3);
    HDIR hDir = HDIR_CREATE;
    ULONG cFiles = entriesWanted(fLevel, cbBuf);
    APIRET rc = DosFindFirst(szPattern, &hDir, kfAllAttributes, pbBuf, cbBuf, &cFiles, fLevel);
    // Kept as success with no handle and no entries, so that opening an empty root works and the
    // first read reports the end.
    if (rc == ERROR_NO_MORE_FILES) {
        *phDir = HDIR(-1);
        *pcFiles = 0;
        return NO_ERROR;
    }
    if (rc)
        return rc;
    *phDir = hDir;
    *pcFiles = cFiles;
    return NO_ERROR;
}

// Opens a directory search as a descriptor at fh (-1: any number): the
// descriptor, or a negated errno.  The path is copied.
int openSearch(int fh, const char *pszNative, unsigned fFlags, __LIBC_PFHDIR *ppDir)
{
    unsigned cbBuf = kcbSearchBuf;
    auto pbBuf = static_cast<unsigned char *>(_lmalloc(cbBuf));
    if (!pbBuf) {
        cbBuf = kcbSearchBufSmall;
        pbBuf = static_cast<unsigned char *>(_lmalloc(cbBuf));
        if (!pbBuf)
            return -ENOMEM;
    }
    // The record needs a path of its own, as readEntries builds full names from it and a fork
    // child restarts the search with it.
    char *pszCopy = _hstrdup(pszNative);
    if (!pszCopy) {
        _std_free(pbBuf);
        return -ENOMEM;
    }
    ULONG fLevel = searchLevel();
    HDIR hDir;
    ULONG cFiles;
    // The search runs before a descriptor exists, so a path that cannot be searched never takes up
    // a number. It also fills the buffer with the first batch.
    if (APIRET rc = startSearch(pszCopy, pbBuf, cbBuf, fLevel, &hDir, &cFiles)) {
        _std_free(pszCopy);
        _std_free(pbBuf);
        return -int(__libc_native2errno(rc));
    }
    __LIBC_PFILEHANDLE pFH;
    int fhNew;
    if (__libc_FHAllocate(fh, fFlags, sizeof(__LIBC_FHDIR), &gDirOps, &pFH, &fhNew) != 0) {
        // Read first, because the cleanup calls below may change errno. __libc_FHAllocate drops
        // the record without calling dirDestroy, so the search, path and buffer are still this
        // function's to free.
        int iErr = *_errno();
        if (hDir != HDIR(-1))
            DosFindClose(hDir);
        _std_free(pszCopy);
        _std_free(pbBuf);
        return -iErr;
    }
    __LIBC_PFHDIR pDir = dirOf(pFH);
    // From here the record owns the path, which destroyRecord frees, and the buffer, which
    // dirDestroy frees.
    pDir->Core.pszNativePath = pszCopy;
    pDir->hDir = hDir;
    // Later reads and a fork child must use this same level, or the entries in the buffer would be
    // misread.
    pDir->fType = fLevel;
    pDir->uBuf = pbBuf;
    pDir->cbBuf = cbBuf;
    pDir->uCur = pbBuf;
    pDir->cFiles = cFiles;
    pDir->uCurEntry = 0;
    *ppDir = pDir;
    return fhNew;
}

// Whole dirent records into the buffer while 280 bytes remain: the bytes
// written, or a negated errno when nothing could be.
int readEntries(__LIBC_PFHDIR pDir, unsigned char *pbOut, __SIZE_TYPE__ cbOut)
{
    __SIZE_TYPE__ cbDone = 0;
    // Only whole records are given out: a 600-byte buffer takes two, 560 bytes, and the last 40
    // stay untouched. The subtraction cannot wrap, since cbDone grows by 280 only when that much
    // was left.
    while (cbOut - cbDone >= kcbDirent) {
        if (!pDir->cFiles) {
            if (pDir->hDir == HDIR(-1))
                break;
            ULONG cFiles = entriesWanted(pDir->fType, pDir->cbBuf);
            APIRET rc = DosFindNext(pDir->hDir, pDir->uBuf, pDir->cbBuf, &cFiles);
            if (rc) {
                // An error after some entries does not discard them: the bytes so far are
                // returned. The end of the search is no error and gives 0 when nothing was read.
                if (!cbDone && rc != ERROR_NO_MORE_FILES)
                    return -int(__libc_native2errno(rc));
                break;
            }
            if (!cFiles)
                break;
            pDir->uCur = pDir->uBuf;
            pDir->cFiles = cFiles;
        }
        ULONG fAttr;
        const UCHAR *pcchName = entryName(pDir->uCur, pDir->fType, &fAttr);
        auto pEnt = reinterpret_cast<struct dirent *>(pbOut + cbDone);
        // The zeroing also supplies the nul after the name, which the copy into szPath below takes
        // along.
        memset(pEnt, 0, kcbDirent);
        pEnt->d_reclen = kcbDirent;
        pEnt->d_namlen = *pcchName;
        memcpy(pEnt->d_name, pcchName + 1, *pcchName);
        pEnt->d_type = (fAttr & FILE_DIRECTORY) ? DT_DIR : DT_REG;
        // Large enough for 259 characters of directory, a slash, and a name of 255 with its nul:
        // 516 of 518 bytes.
        char szPath[262 + 256];
        size_t cchDir = strlen(pDir->Core.pszNativePath);
        memcpy(szPath, pDir->Core.pszNativePath, cchDir);
        if (!cchDir || (szPath[cchDir - 1] != '/' && szPath[cchDir - 1] != '\\'))
            szPath[cchDir++] = '/';
        memcpy(szPath + cchDir, pEnt->d_name, size_t(*pcchName) + 1);
        // Stays 0 if no inode is worked out; the entry is returned all the same. d_fileno keeps
        // the low 32 bits.
        unsigned long long Inode = 0;
        __libc_back_fsPathCalcInodeAndDev(szPath, &Inode);
        pEnt->d_fileno = unsigned(Inode);
        cbDone += kcbDirent;

        ULONG offNext = *reinterpret_cast<const ULONG *>(pDir->uCur);
        pDir->cFiles--;
        // An offset of 0 marks the last entry of the batch. Clearing the count makes the next
        // round fetch a new batch, which also sets uCur back to the start of the buffer.
        if (!offNext)
            pDir->cFiles = 0;
        pDir->uCur += offNext;
    }
    return int(cbDone);
}

int dirClose(__LIBC_PFILEHANDLE pFH, int)
{
    __LIBC_PFHDIR pDir = dirOf(pFH);
    // The exchange lets one caller alone see the handle, so the search is closed once even if
    // close is entered twice. The buffer is left alone, as a read that still holds the record may
    // be using it.
    HDIR hDir = __atomic_exchange_n(&pDir->hDir, HDIR(-1), __ATOMIC_ACQ_REL);
    if (hDir != HDIR(-1))
        DosFindClose(hDir);
    return 0;
}

void dirDestroy(__LIBC_PFILEHANDLE pFH)
{
    // Runs from destroyRecord, which frees the path itself; freeing it here as well would free it
    // twice.
    __LIBC_PFHDIR pDir = dirOf(pFH);
    if (pDir->uBuf)
        _std_free(pDir->uBuf);
    pDir->uBuf = nullptr;
}

int dirRead(__LIBC_PFILEHANDLE pFH, int, void *pvBuf, __SIZE_TYPE__ cbRead, __SIZE_TYPE__ *pcbRead)
{
    *pcbRead = 0;
    // Too small for a single entry is an error, because a count of 0 would be taken for the end of
    // the directory.
    if (cbRead < kcbDirent)
        return -EOVERFLOW;
    int cb = readEntries(dirOf(pFH), static_cast<unsigned char *>(pvBuf), cbRead);
    if (cb < 0)
        return cb;
    *pcbRead = size_t(cb);
    return 0;
}

int dirWrite(__LIBC_PFILEHANDLE, int, const void *, __SIZE_TYPE__, __SIZE_TYPE__ *)
{
    return -EOPNOTSUPP;
}

int dirDuplicate(__LIBC_PFILEHANDLE, int, int *)
{
    // dupTo passes this on, so dup and dup2 fail for a directory descriptor.
    return -EOPNOTSUPP;
}

int dirFileControl(__LIBC_PFILEHANDLE, int, int, int, int *prc)
{
    *prc = -1;
    return -EOPNOTSUPP;
}

int dirIOControl(__LIBC_PFILEHANDLE, int, unsigned long, int, int *prc)
{
    *prc = -1;
    return -EOPNOTSUPP;
}

int dirSelect(int, struct fd_set *, struct fd_set *, struct fd_set *, struct timeval *, int *prc)
{
    *prc = -1;
    return -EOPNOTSUPP;
}

// The search does not survive fork(): the child's descriptor starts over.
int dirForkChild(__LIBC_PFILEHANDLE pFH, int, struct __libc_ForkHandle *, int enmOperation)
{
    if (enmOperation != 64)             // __LIBC_FORK_OP_FORK_CHILD
        return 0;
    __LIBC_PFHDIR pDir = dirOf(pFH);
    // The inherited handle value belongs to the parent's search. It is dropped before anything can
    // fail, so that a later close or read in the child does not use it.
    pDir->hDir = HDIR(-1);
    pDir->cFiles = 0;
    pDir->uCur = pDir->uBuf;
    if (strlen(pDir->Core.pszNativePath) > 260)
        return -ENOMEM;
    memset(pDir->uBuf, 0, pDir->cbBuf);
    HDIR hDir;
    ULONG cFiles;
    if (APIRET rc = startSearch(pDir->Core.pszNativePath, pDir->uBuf, pDir->cbBuf, pDir->fType, &hDir, &cFiles))
        return int(rc);
    pDir->hDir = hDir;
    pDir->cFiles = cFiles;
    return 0;
}

}  // namespace

extern "C" {

// The entries go by position and must follow the order of the structure. The address of this table
// is also what __libc_Back_ioDirGetEntries knows a directory by.
constinit const __LIBC_FILEHANDLEOPERATIONS gDirOps = {
    enmFH_Directory, dirClose,  dirRead, dirWrite, dirDuplicate, dirFileControl, dirIOControl, dirSelect,
    nullptr,         dirForkChild, dirDestroy,
};

int __libc_Back_dirOpenNative(char *pszNativePath, unsigned fInUnixTree, unsigned fFlags, const struct stat *pStat)
{
    if (!S_ISDIR(pStat->st_mode))
        return -ENOTDIR;
    if ((fFlags & __LIBC_FH_ACCMODE) != __LIBC_FH_RDONLY)
        return -EISDIR;
    // O_CREAT alone passes, since the directory is there already; only together with O_EXCL is its
    // existence an error.
    if ((fFlags & (__LIBC_FH_CREAT | __LIBC_FH_EXCL)) == (__LIBC_FH_CREAT | __LIBC_FH_EXCL))
        return -EEXIST;
    if (fFlags & (__LIBC_FH_TRUNC | __LIBC_FH_APPEND))
        return -EPERM;
    if (fFlags & __LIBC_FH_SIZE)
        return -EINVAL;
    __LIBC_PFHDIR pDir;
    int fh = openSearch(-1, pszNativePath,
                        (fFlags & 0x00ffffff & ~__LIBC_FH_TEXT) | __LIBC_FH_TYPE_DIRECTORY | __LIBC_FH_BINARY, &pDir);
    if (fh < 0)
        return fh;
    // Replaces the pseudo inode and zero device that placeLocked gave the record. destroyRecord
    // releases the pFsInfo reference.
    pDir->Core.Inode = pStat->st_ino;
    pDir->Core.Dev = pStat->st_dev;
    pDir->Core.pFsInfo = __libc_back_fsInfoObjByDev(pStat->st_dev);
    pDir->fInUnixTree = fInUnixTree;
    return fh;
}

int __libc_back_dirInherit(int fh, const char *pszNativePath, unsigned fInUnixTree, unsigned fFlags,
                           unsigned long long Inode, unsigned Dev, unsigned)
{
    __LIBC_PFHDIR pDir;
    // Takes the exact number the parent used and begins the search anew. Unlike the open, success
    // is reported as 0 and not as the descriptor.
    int rc = openSearch(fh, pszNativePath, fFlags, &pDir);
    if (rc < 0)
        return rc;
    pDir->Core.Inode = Inode;
    pDir->Core.Dev = Dev;
    pDir->Core.pFsInfo = __libc_back_fsInfoObjByDev(Dev);
    pDir->fInUnixTree = fInUnixTree;
    return 0;
}

int __libc_back_dirInUnixTree(const __LIBC_FILEHANDLE *pFH)
{
    // The type must be checked before the cast, as records of other kinds do not have the
    // directory's fields.
    return (pFH->fFlags & __LIBC_FH_TYPEMASK) == __LIBC_FH_TYPE_DIRECTORY
               ? int(reinterpret_cast<const __LIBC_FHDIR *>(pFH)->fInUnixTree)
               : 0;
}

int __libc_Back_ioDirGetEntries(int fh, void *pvBuf, unsigned cbBuf, long long *poff)
{
    if (!pvBuf)
        return -EFAULT;
    if (cbBuf < kcbDirent)
        return -EINVAL;
    Use use(fh);
    if (use.rc)
        return use.rc;
    // Records of other kinds, and plain files with no operations at all, must not reach the cast
    // below.
    if (!use->pOps || use->pOps != &gDirOps)
        return -ENOTDIR;
    __LIBC_PFHDIR pDir = dirOf(use.pFH);
    if (poff)
        *poff = pDir->uCurEntry;
    return readEntries(pDir, static_cast<unsigned char *>(pvBuf), cbBuf);
}

int _std_getdents(int fh, char *pchBuf, int cbBuf)
{
    // Without this check the conversion to unsigned would turn -1 into a size of 4294967295.
    if (cbBuf < 0)
        return setErrno(EINVAL);
    return frontEnd(__libc_Back_ioDirGetEntries(fh, pchBuf, unsigned(cbBuf), nullptr));
}

int _std_getdirentries(int fh, char *pchBuf, int cbBuf, long *plBase)
{
    if (cbBuf < 0)
        return setErrno(EINVAL);
    long long off = 0;
    int rc = __libc_Back_ioDirGetEntries(fh, pchBuf, unsigned(cbBuf), &off);
    // The caller's base is written only on success and only if it was asked for.
    if (rc >= 0 && plBase)
        *plBase = long(off);
    return frontEnd(rc);
}

int __libc_Back_fsDirCurrentSetFH(int fh, int fChangeDrive);

int _std_fchdir(int fh)
{
    return frontEnd(__libc_Back_fsDirCurrentSetFH(fh, 1));
}

}  // extern "C"
