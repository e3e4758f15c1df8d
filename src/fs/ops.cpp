// Creating and removing directories, renaming and removing files, and
// flushing the file buffers.
#include "unixattr.h"
#include "stat_impl.h"

#include <errno.h>
#include <string.h>

using namespace fs;

namespace {

// Gives the back ends' form of a result: 0 for NO_ERROR, else the negated errno.
int mapped(APIRET rc)
{
    return rc ? -int(__libc_native2errno(rc)) : 0;
}

// fs3 may be used when this returns true. The raw code goes out through prc for callers that must
// report why the query failed.
bool queryStandard(const char *pszNative, FILESTATUS3 &fs3, APIRET *prc = nullptr)
{
    APIRET rc = DosQueryPathInfo(pszNative, FIL_STANDARD, &fs3, sizeof(fs3));
    if (prc)
        *prc = rc;
    return rc == NO_ERROR;
}

// fs3 comes by value, so the caller's copy keeps the original attributes and can be used to
// restore them. The directory bit is masked out because it cannot be set through DosSetPathInfo.
APIRET setAttributes(const char *pszNative, FILESTATUS3 fs3, ULONG attrFile)
{
    fs3.attrFile = attrFile & ~ULONG(FILE_DIRECTORY);
    return DosSetPathInfo(pszNative, FIL_STANDARD, &fs3, sizeof(fs3), 0);
}

// Whether a directory holds anything besides "." and "..".
bool dirHasEntries(const char *pszDir)
{
    char szPattern[264];
    unsigned cch = strlen(pszDir);
    if (cch + 3 > sizeof(szPattern))
        return true;
    memcpy(szPattern, pszDir, cch);
    strcpy(szPattern + cch, "/*");
    union {
        FILEFINDBUF3 fb3;
        char         ach[1024];
    } u;
    HDIR hdir = HDIR_CREATE;
    // On input c is the most entries wanted, on output the number found, which is why it is set
    // again before each DosFindNext.
    ULONG c = 4;
    bool fEntries = false;
    APIRET rc = DosFindFirst(szPattern, &hdir, FILE_ARCHIVED | FILE_DIRECTORY | FILE_SYSTEM | FILE_HIDDEN
                             | FILE_READONLY, &u, sizeof(u), &c, FIL_STANDARD);
    while (rc == NO_ERROR && !fEntries) {
        const char *pb = u.ach;
        for (ULONG i = 0; i < c; i++) {
            const FILEFINDBUF3 *p = reinterpret_cast<const FILEFINDBUF3 *>(pb);
            if (strcmp(p->achName, ".") && strcmp(p->achName, ".."))
                fEntries = true;
            // Entries vary in length, and each holds the distance to the next one.
            pb += p->oNextEntryOffset;
        }
        c = 4;
        if (!fEntries)
            rc = DosFindNext(hdir, &u, sizeof(u), &c);
    }
    if (rc == NO_ERROR || rc == ERROR_NO_MORE_FILES)
        DosFindClose(hdir);
    return fEntries;
}

// Moves an existing target out of the way, in its own directory, under a
// name of 8 characters that suits any volume.  NO_ERROR with the name.
APIRET moveAside(const char *pszTarget, char *pszAside, unsigned cbAside)
{
    static unsigned s_uCounter;
    const char *pszName = lastComponent(pszTarget);
    unsigned cchDir = unsigned(pszName - pszTarget);
    // The 9 bytes are the 8 characters of the name and its NUL.
    if (cchDir + 9 > cbAside)
        return ERROR_FILENAME_EXCED_RANGE;
    memcpy(pszAside, pszTarget, cchDir);
    APIRET rc = ERROR_ACCESS_DENIED;
    // DosMove also reports ERROR_ACCESS_DENIED when the new name is taken, so up to 16 names are
    // tried. Any other result ends the loop at once.
    for (unsigned iTry = 0; iTry < 16 && rc == ERROR_ACCESS_DENIED; iTry++) {
        // The product is formed before the XOR. Its factor is odd, so successive counter values
        // give different low 28 bits, the part used in the name. Process 1 with counter 1 gives
        // 0x1000 ^ 0x9E3779B1 = 0x9E3769B1, written lowest digit first as "~1B9673E".
        unsigned u = (_sys_pid << 12) ^ __atomic_add_fetch(&s_uCounter, 1, __ATOMIC_RELAXED) * 2654435761u;
        char *psz = pszAside + cchDir;
        *psz++ = '~';
        for (int i = 0; i < 7; i++, u >>= 4)
            *psz++ = "0123456789ABCDEF"[u & 15];
        *psz = '\0';
        rc = DosMove(pszTarget, pszAside);
    }
    return rc;
}

// Removes what was moved aside: a read-only file loses the attribute
// first, and gets it back when it cannot be removed.
void removeAside(const char *pszAside, bool fDir)
{
    // Results are ignored here, since the rename itself has already succeeded by this time.
    if (fDir) {
        DosDeleteDir(pszAside);
        return;
    }
    FILESTATUS3 fs3;
    bool fReadOnly = queryStandard(pszAside, fs3) && (fs3.attrFile & FILE_READONLY);
    if (fReadOnly)
        setAttributes(pszAside, fs3, fs3.attrFile & ~ULONG(FILE_READONLY));
    if (DosDelete(pszAside) != NO_ERROR && fReadOnly)
        setAttributes(pszAside, fs3, fs3.attrFile);
}

// Replaces an existing target: it is moved aside first, so a move that
// fails puts it back instead of losing it.
int replaceTarget(const char *pszOld, const char *pszNew, bool fNewDir)
{
    // This must come before the move: DosDeleteDir refuses a directory with entries, which would
    // then be left under its temporary name.
    if (fNewDir && dirHasEntries(pszNew))
        return -ENOTEMPTY;
    char szAside[264];
    APIRET rc = moveAside(pszNew, szAside, sizeof(szAside));
    // A sharing violation means the target is in use: EBUSY for a directory, ETXTBSY for a file.
    if (rc != NO_ERROR)
        return rc == ERROR_SHARING_VIOLATION ? -(fNewDir ? EBUSY : ETXTBSY) : mapped(rc);
    rc = DosMove(pszOld, pszNew);
    if (rc != NO_ERROR) {
        // The old target gets its name back before the error is reported.
        DosMove(szAside, pszNew);
        if (rc == ERROR_CIRCULARITY_REQUESTED || rc == ERROR_DIRECTORY_IN_CDS)
            return -EINVAL;
        return mapped(rc);
    }
    removeAside(szAside, fNewDir);
    return 0;
}

// How files are removed: without DELDIR in the environment the deleted
// file is not kept for recovery.
int g_fUseDelete = -1;

APIRET deleteFile(const char *pszNative)
{
    // Looked up once and kept: -1 is not yet known, 1 means DELDIR is set and DosDelete is used, 0
    // selects the forced delete. Later changes to the environment have no effect.
    if (g_fUseDelete < 0) {
        PCSZ pszValue = nullptr;
        g_fUseDelete = DosScanEnv("DELDIR", &pszValue) == NO_ERROR;
    }
    return g_fUseDelete ? DosDelete(pszNative) : SafeDosForceDelete(pszNative);
}

}  // namespace

extern "C" {

int __libc_Back_fsDirCreate(const char *pszPath, unsigned fMode)
{
    char szNative[260];
    int rc = __libc_back_fsResolve(pszPath, __LIBC_RESOLVE_DIRECTORY, szNative, nullptr);
    if (rc)
        return rc;
    __LIBC_FSUNIXATTRIBSCREATEFEA2LIST l;
    EAOP2 eaop = {nullptr, nullptr, 0};
    PEAOP2 pEaOp = nullptr;
    if (__libc_back_fsInfoSupportUnixEAs(szNative)) {
        // The template supplies the whole list; the call after it fills in the inode, owner, group
        // and mode. A mode of 0777 under a umask of 022 becomes 0755 with S_IFDIR.
        memcpy(&l, &__libc_gFsUnixAttribsCreateFEA2List, sizeof(l));
        __libc_back_fsUnixAttribsInit(&l, szNative, ((fMode & ~__libc_gfsUMask) & 07777) | S_IFDIR);
        eaop.fpFEA2List = reinterpret_cast<PFEA2LIST>(&l);
        pEaOp = &eaop;
    }
    APIRET rcOS2 = DosCreateDir(szNative, pEaOp);
    // The volume may refuse extended attributes despite the check above; the directory is then
    // made without them.
    if (rcOS2 == ERROR_EAS_NOT_SUPPORTED && pEaOp)
        rcOS2 = DosCreateDir(szNative, nullptr);
    // This code also comes back for a name that exists, so a query tells EEXIST from EACCES.
    if (rcOS2 == ERROR_ACCESS_DENIED) {
        FILESTATUS3 fs3;
        return queryStandard(szNative, fs3) ? -EEXIST : -EACCES;
    }
    return mapped(rcOS2);
}

int __libc_Back_fsDirRemove(const char *pszPath)
{
    char szNative[260];
    int rc = __libc_back_fsResolve(pszPath, __LIBC_RESOLVE_DIRECTORY, szNative, nullptr);
    if (rc)
        return rc;
    APIRET rcOS2 = DosDeleteDir(szNative);
    // Both codes have several causes, so the path is examined: a failed stat gives its own error,
    // a directory counts as not empty, and anything else is ENOTDIR.
    if (rcOS2 == ERROR_ACCESS_DENIED || rcOS2 == ERROR_PATH_NOT_FOUND) {
        struct stat st;
        if ((rc = __libc_back_fsNativeFileStat(szNative, &st)) != 0)
            return rc;
        return S_ISDIR(st.st_mode) ? -ENOTEMPTY : -ENOTDIR;
    }
    return mapped(rcOS2);
}

int __libc_Back_fsRename(const char *pszOldPath, const char *pszNewPath)
{
    if (!pszOldPath || !pszNewPath)
        return -EINVAL;
    if (!*pszOldPath || !*pszNewPath)
        return -ENOENT;
    char szOld[260], szNew[260];
    int rc = __libc_back_fsResolve(pszOldPath, kfResolveNoFollow, szOld, nullptr);
    if (rc)
        return rc;
    rc = __libc_back_fsResolve(pszNewPath, __LIBC_RESOLVE_DIRECTORY | __LIBC_RESOLVE_DIRECTORY_IF_SLASH, szNew,
                               nullptr);
    if (rc)
        return rc;

    APIRET rcOS2 = NO_ERROR;
    // A plain move is tried first, and the target is looked at when that is refused. There are at
    // most 10 moves here with 9 replacements between them, because the last attempt leaves the
    // loop below.
    for (int iAttempt = 0; iAttempt < 10; iAttempt++) {
        rcOS2 = DosMove(szOld, szNew);
        if (rcOS2 == NO_ERROR)
            return 0;
        if ((rcOS2 != ERROR_ACCESS_DENIED && rcOS2 != ERROR_SHARING_VIOLATION) || iAttempt == 9)
            break;
        // Both names resolved to the same path, and the move did not report the source as missing,
        // so there is nothing to do.
        if (!strcmp(szOld, szNew))
            return 0;
        FILESTATUS3 fsOld, fsNew;
        APIRET rcQuery;
        if (!queryStandard(szOld, fsOld, &rcQuery))
            return mapped(rcQuery);
        bool fOldDir = fsOld.attrFile & FILE_DIRECTORY;
        // Either something is in use or there is no target to blame for the refusal; the kind of
        // the source picks the error.
        if (rcOS2 == ERROR_SHARING_VIOLATION || !queryStandard(szNew, fsNew))
            return fOldDir ? -EBUSY : -ETXTBSY;
        bool fNewDir = fsNew.attrFile & FILE_DIRECTORY;
        if (fNewDir && !fOldDir)
            return -EISDIR;
        if (fOldDir && !fNewDir)
            return -ENOTDIR;
        rc = replaceTarget(szOld, szNew, fNewDir);
        // EACCES alone is worth another round, as the target may have changed between the query
        // and the move. Success and other errors are final.
        if (rc != -EACCES)
            return rc;
        rcOS2 = ERROR_ACCESS_DENIED;
    }
    // A directory cannot be moved into its own subtree.
    if (rcOS2 == ERROR_CIRCULARITY_REQUESTED || rcOS2 == ERROR_DIRECTORY_IN_CDS)
        return -EINVAL;
    return mapped(rcOS2);
}

int __libc_Back_fsUnlink(const char *pszPath)
{
    if (!pszPath)
        return -EINVAL;
    if (!*pszPath)
        return -ENOENT;
    char szNative[260];
    // The last component is not followed, so a symbolic link is removed itself and not what it
    // points to.
    int rc = __libc_back_fsResolve(pszPath, __LIBC_RESOLVE_NOFOLLOW_LAST, szNative, nullptr);
    if (rc)
        return rc;
    APIRET rcOS2 = deleteFile(szNative);
    // Up to two more deletes follow the first one. ERROR_PATH_NOT_FOUND leads to a further round
    // just after a retry, not after the first delete.
    for (int iRound = 0; iRound < 2 && (rcOS2 == ERROR_ACCESS_DENIED || (iRound && rcOS2 == ERROR_PATH_NOT_FOUND));
         iRound++) {
        FILESTATUS3 fs3;
        if (!queryStandard(szNative, fs3)) {
            rcOS2 = ERROR_ACCESS_DENIED;
            break;
        }
        if (fs3.attrFile & FILE_DIRECTORY)
            return -EISDIR;
        bool fCleared = false;
        if (fs3.attrFile & FILE_READONLY) {
            // A read-only file cannot be deleted, so the attribute is cleared first. fs3 still
            // holds the old attributes for the restore below.
            APIRET rcSet = setAttributes(szNative, fs3, fs3.attrFile & ~ULONG(FILE_READONLY));
            if (rcSet == ERROR_ACCESS_DENIED || rcSet == ERROR_SHARING_VIOLATION) {
                rcOS2 = ERROR_ACCESS_DENIED;
                break;
            }
            fCleared = rcSet == NO_ERROR;
        }
        rcOS2 = deleteFile(szNative);
        // A file that stays keeps its protection.
        if (rcOS2 != NO_ERROR && fCleared)
            setAttributes(szNative, fs3, fs3.attrFile);
    }
    // EACCES is fixed here, whatever the general mapping makes of this code.
    if (rcOS2 == ERROR_ACCESS_DENIED)
        return -EACCES;
    return mapped(rcOS2);
}

void __libc_Back_fsSync(void)
{
    // With 1 the buffers are written out while the file systems stay usable; 0 would shut them
    // down.
    DosShutdown(1);
}

}  // extern "C"
