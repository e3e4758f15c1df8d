// The layer's file system: what its files share.
//
// Drives map to host directories, each with a file-system kind that
// decides its names (FAT: 8.3, stored in upper case), whether it keeps
// extended attributes and whether new file space reads as zeros.  Names
// are found without regard to case and keep the case they were created
// in.  OS/2's attributes and extended attributes live in the host file's
// user extended attributes:
//   user.os2.NAME    the EA NAME (upper case): its flag byte, then its value
//   user.os2.attr    the hidden, system and archived bits (one byte)
//   user.os2.ctime   a creation date and time that was set (FDATE, FTIME)
// Read-only is the owner's write permission of the host file, and the
// layer refuses writing opens and deletions itself (the host's root
// would not).  The layer never makes host symbolic links; those it finds
// are followed.
#pragma once

#include "system.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace layer::fs {

constexpr size_t kCchMaxPath = CCHMAXPATH;      // with the NUL
constexpr size_t kCchMaxComp = 255;
constexpr size_t kCbHost = 1024;                // host paths: drive root plus an OS/2 path
constexpr ULONG  kfAttrKept = FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;
constexpr ULONG  kfAttrAll = FILE_READONLY | kfAttrKept | FILE_DIRECTORY;

// ---------------------------------------------------------------------------
// Drives (drive.cpp).
// ---------------------------------------------------------------------------
enum class Kind : uint8_t { kJfs, kHpfs, kFat, kRamfs, kLan, kOther };

struct Drive {
    unsigned    iDrive;             // 0 = A:
    Kind        kind;
    bool        fEAs;               // keeps extended attributes
    bool        fZeroFill;          // new file space reads as zeros
    bool        fShortNames;        // 8.3 names in upper case
    bool        fAllTimes;          // keeps creation and access times (not FAT)
    bool        fRemote;            // attached from a server
    const char *pszKind;            // the file-system name it reports
    const char *pszLabel;
    const char *pszAttach;          // "" for a local drive
    ULONG       ulSerial;
    const char *pszRoot;            // host directory (may end in '/')
    size_t      cchRoot;            // its length without trailing '/' (0: the host's root)
};

// The drive's facts; false when the letter names no drive.
bool driveGet(unsigned iDrive, Drive &drv);
// Bit n set: drive n (A: = bit 0) exists.
ULONG driveMap();
// The drive whose root holds the host path (the deepest root), with the
// part below the root; false when no drive holds it.
bool driveOfHost(const char *pszHost, unsigned *piDrive, const char **ppszRest);

// ---------------------------------------------------------------------------
// Current drive and directories (file_cwd.cpp).  Every process has them in
// the shared state; DosExecPgm children start with their parent's.
// ---------------------------------------------------------------------------
unsigned curDrive();
// The drive's current directory relative to its root, "" for the root.
void curDirGet(unsigned iDrive, char *pszDir, size_t cbDir);
// Is the host directory some process's current directory, or does it hold
// one (or a drive's root)?  Neither may be removed or moved.
bool curDirInUse(const char *pszHostDir);
// Copies the caller's current drive and directories to a child it starts
// (with the system lock held).
void curDirInheritLocked(ULONG pidChild);

// ---------------------------------------------------------------------------
// Names (path.cpp): an OS/2 path resolved against the drives, the current
// directories and what exists.
// ---------------------------------------------------------------------------
enum : unsigned {
    kResolveWild = 1,               // the last component may hold '*' and '?'
    kResolveNoLookup = 2,           // only the name: nothing is looked up
    kResolveUnchecked = 4,          // a kept answer may come before the host's reports are taken in
};

// What a watched directory's report says of the files in it (path_notify.cpp).
struct Stamp {
    uint32_t uEpoch;
    int      wd;                    // -1: not watched
    uint32_t uGen;
    uint8_t  iName;                 // the bucket of the name in its directory
    uint16_t uNameGen;
};

struct Name {
    Drive    drv;
    char     szOs2[kCchMaxPath];    // "X:\DIR\NAME": the stored case of what exists
    size_t   offName;               // where the last component starts in szOs2
    char     szHost[kCbHost];       // the host path
    size_t   offHostName;           // where the last component starts in szHost
    bool     fRoot;                 // the drive's root
    bool     fWild;                 // the last component is a pattern
    bool     fExists;               // the object exists; stx describes it
    bool     fDirKnown;             // stxDir describes its directory
    struct statx stx;
    struct statx stxDir;
    Stamp    stamp;                 // stx is kept current under it (wd -1: stx was not watched)
    bool     fUnchecked;            // (kResolveUnchecked) a kept answer: notifyCurrent(stamp) decides
};

// NO_ERROR also when only the last component is missing (fExists false,
// the name as given, in upper case on FAT); ERROR_PATH_NOT_FOUND when a
// directory on the way is missing or no directory, ERROR_INVALID_DRIVE,
// ERROR_INVALID_NAME, ERROR_FILENAME_EXCED_RANGE, ERROR_INVALID_PARAMETER.
APIRET resolve(PCSZ pszName, Name &n, unsigned fFlags = 0);
// The host path's directory part (up to the last '/'), as a new string in
// the buffer; "/" for an object in the host's root.
void hostDir(const Name &n, char *pszDir, size_t cbDir);
// The error for a missing object whose directory exists.
inline APIRET notFound(const Name &) { return ERROR_FILE_NOT_FOUND; }

// statx of a host path or descriptor, following host links: 0 or errno.
int hostStat(const char *pszHost, struct statx &stx);
int hostStatFd(int fd, struct statx &stx);
inline bool isDir(const struct statx &stx) { return S_ISDIR(stx.stx_mode); }
// FNV-1a of a string: the caches' hash.
inline uint32_t hashOf(const char *pch, size_t cch)
{
    uint32_t u = 2166136261u;
    for (size_t i = 0; i < cch; i++)
        u = (u ^ uint8_t(pch[i])) * 16777619u;
    return u;
}
inline uint64_t devOf(const struct statx &stx) { return uint64_t(stx.stx_dev_major) << 32 | stx.stx_dev_minor; }
inline int64_t nsOf(const struct statx_timestamp &ts) { return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec; }
// Host UTC in nanoseconds.
int64_t hostNowNs();
// What was read of a file or directory this soon after its last change is
// read again next time: a change in the same clock tick would not move
// the host's time.
constexpr int64_t kRacyNs = 20000000;
// Host errors of name operations as OS/2 codes.
APIRET hostError(int err);

// OS/2 wildcard matching ('*', '?'; "*.*" matches names without a dot),
// without regard to case.
bool wildMatch(const char *pszPattern, const char *pszName);
bool hasWild(const char *psz);
// FAT names: 8.3, no characters FAT refuses.
APIRET checkShortName(const char *pch, size_t cch);

// ---------------------------------------------------------------------------
// The name caches (path_cache.cpp), private to the process.  Each answer
// is checked against the host before it is used: a cached path by its
// existence, a directory's names by the directory's modification time.
// ---------------------------------------------------------------------------
// Takes in the host's reports: before anything kept is trusted.
void notifyDrain();
void notifyDrainLocked();           // (with g_mtxNames held)
// Watches the directory of the host path (offName: where its last
// component starts), its contents, and those above it down to the drive's
// root, and gives their stamp of now, to be taken before the host is
// asked.
Stamp notifyStamp(const char *pszHost, size_t offName, size_t cchRoot);
// Has nothing changed since the stamp was taken?  (With g_mtxNames held.)
bool notifyCurrentLocked(const Stamp &stamp);
// The same after the host's reports are taken in: a status kept under the
// stamp is still the file's that its path names now.
bool notifyCurrent(const Stamp &stamp);
// Guards the name caches and the watches.
extern pthread_mutex_t g_mtxNames;

// The stored host path (relative to the drive's root, "/a/b") of an OS/2
// path given as its drive and folded components ("C:\A\B"); with pstx
// also the status kept with it, when it is current (*pfCurrent, with the
// stamp it was kept under in *pStamp).
// *pfWasDir: the status kept, current or not, is a directory's.
bool pathCacheGet(const char *pszKey, size_t cchKey, char *pszStored, size_t cbStored, struct statx *pstx = nullptr,
                  bool *pfCurrent = nullptr, bool *pfWasDir = nullptr, Stamp *pStamp = nullptr);
// Keeps the stored names, and the status seen under the stamp when given.
void pathCachePut(const char *pszKey, size_t cchKey, const char *pszStored, const struct statx *pstx = nullptr,
                  const Stamp *pStamp = nullptr);
void pathCacheDrop(const char *pszKey, size_t cchKey);
// The last name given to resolve that named an existing file, with what it
// resolved to: a caller resolves the same name several times in a row (its
// lookup, its stored names, the open), and while no report ages the stamp
// of the file's status the caches would give the same answer again.  The
// name is an absolute one as given (cchName bytes) on drive iDrive; the get
// takes in the host's reports first (*pfDrained) unless fDrain is false.
bool lastNameGet(const char *pszName, size_t cchName, unsigned iDrive, Name &n, bool fDrain, bool *pfDrained);
void lastNamePut(const char *pszName, size_t cchName, unsigned iDrive, const Name &n);
// The host's status of a path now, with the stamp under which it may be
// kept (offName: where its last component starts; a directory's: none):
// 0 or errno.  fDir: the path is expected to be a directory's, which
// needs no watch (a wrong guess costs one more look at the host).
int statWatched(const char *pszHost, size_t offName, size_t cchRoot, struct statx &stx, Stamp &stamp,
                bool fDir = false);
// The host's status of a path found by its key, from the cache when
// nothing changed since it was seen: 0 or errno (*pStamp: the stamp the
// status may be kept under, wd -1 when none).
int statByKey(const char *pszKey, size_t cchKey, const char *pszHost, size_t offName, size_t cchRoot,
              struct statx &stx, Stamp *pStamp = nullptr);

// Looks the name up in the directory without regard to case: 1 with the
// name as the directory holds it, 0 when it holds none, -1 when its names
// are not known and fRead is false (else they are read).
int dirLookup(const char *pszHostDir, const struct statx &stxDir, const char *pchName, size_t cchName,
              char *pszStored, size_t cbStored, bool fRead);
// Hands each name of the directory (without "." and "..") to pfnName, in
// the order of a case-insensitive comparison (names equal so: the smaller
// first), until it returns false; from what is kept while the directory
// did not change.  false when the names could not be had or pfnName
// stopped.  (pfnName must not call into the name caches.)  iName: the
// name's place, by which *pRef's statuses are kept while the names stay.
struct DirRef {
    unsigned iSlot;
    uint32_t uGen;                  // 0: none
};
bool dirNamesEach(const char *pszHostDir, const struct statx &stxDir,
                  bool (*pfnName)(void *pv, const char *psz, unsigned iName), void *pv, DirRef *pRef);
// The status of the directory's file at place iName kept with its names
// while nothing changed since (as statByKey would give it), with the copy
// of the file's record kept with it (valid while g_mtxNames is held, which
// the get needs); and keeping them, with the stamp statByKey gave (none
// without a watch).  The put takes the copy (metaCopyLocked) over: one of
// a record that is current for that status, so it answers while kept.
struct Meta;
bool dirStatusGetLocked(const DirRef &ref, unsigned iName, struct statx &stx, const Meta **ppMeta);
void dirStatusPut(const DirRef &ref, unsigned iName, const struct statx &stx, const Stamp &stamp, Meta *pMeta);
// This process added or removed a name in a directory; pstxBefore: the
// directory as it was just before, when known.
void dirChanged(const char *pszHostDir, const struct statx *pstxBefore, const char *pszAdded,
                const char *pszRemoved);

// ---------------------------------------------------------------------------
// Attributes, times and extended attributes (file_meta.cpp, file_eas.cpp).
// ---------------------------------------------------------------------------
// A file given by handle (fd >= 0) or by host path.
struct Target {
    int         fd;
    const char *pszHost;
};

// Everything OS/2 knows of a file: the record of the standard levels with
// the EA size.
struct Info {
    FDATE    fdateCreation, fdateLastAccess, fdateLastWrite;
    FTIME    ftimeCreation, ftimeLastAccess, ftimeLastWrite;
    uint64_t cbFile;
    uint64_t cbFileAlloc;
    ULONG    attrFile;
    ULONG    cbList;                // size of the whole FEA2 list, 4 without EAs
};

APIRET infoGet(const Target &t, const struct statx &stx, const Drive &drv, Info &info);
// The levels' records from the Info (cb: room, at least the record's size).
size_t infoRecordSize(ULONG ulLevel);
void infoToRecord(const Info &info, ULONG ulLevel, void *pv);

// Copies the dates and times and the attributes between the levels'
// records (and the Info); the sizes, 32 bits clamped, and the EA size
// where both have them.
template <typename To, typename From>
void copyInfo(To &to, const From &from)
{
    to.fdateCreation = from.fdateCreation;
    to.ftimeCreation = from.ftimeCreation;
    to.fdateLastAccess = from.fdateLastAccess;
    to.ftimeLastAccess = from.ftimeLastAccess;
    to.fdateLastWrite = from.fdateLastWrite;
    to.ftimeLastWrite = from.ftimeLastWrite;
    to.attrFile = from.attrFile;
    if constexpr (requires { to.cbFile; }) {
        uint64_t cbFile = uint64_t(from.cbFile), cbAlloc = uint64_t(from.cbFileAlloc);
        if constexpr (sizeof(to.cbFile) == 4) {
            cbFile = cbFile > 0xffffffffull ? 0xffffffffull : cbFile;
            cbAlloc = cbAlloc > 0xffffffffull ? 0xffffffffull : cbAlloc;
        }
        to.cbFile = decltype(to.cbFile)(cbFile);
        to.cbFileAlloc = decltype(to.cbFileAlloc)(cbAlloc);
    }
    if constexpr (requires { to.cbList; from.cbList; })
        to.cbList = from.cbList;
}

// Attributes and times of level 1: dates of 0 leave theirs unchanged.
APIRET infoSet(const Target &t, const struct statx &stx, const Drive &drv, const FILESTATUS3 &fs);
// OS/2 attributes given to a new file.
APIRET attrSetNew(const Target &t, ULONG attr);

// A file's access and last-write times in seconds since 1970 (kTimeOmit:
// unchanged): 0 or -1 with errno.
constexpr int64_t kTimeOmit = INT64_MIN;
int hostSetTimes(const Target &t, int64_t sAccess, int64_t sWrite, uint32_t nsWrite);

// Local date and time from the system's one clock.
void timeToOs2(int64_t sUtc, FDATE &date, FTIME &time);
int64_t timeFromOs2(FDATE date, FTIME time);
inline bool timeIsZero(FDATE d, FTIME t)
{
    return !d.day && !d.month && !d.year && !t.twosecs && !t.minutes && !t.hours;
}

// Checks an FEA2 list (names, lengths, offsets within cbList): NO_ERROR,
// ERROR_EA_LIST_INCONSISTENT or ERROR_INVALID_EA_NAME with *poError the
// offset of the bad entry.
APIRET eaCheckList(const FEA2LIST *pList, ULONG *poError);
// Writes the list's EAs (cbValue 0 removes one); the drive must keep EAs.
APIRET eaSetList(const Target &t, const struct statx &stx, const FEA2LIST *pList, ULONG *poError);
// One FEA2 per GEA2 of the request, in its order, into pOut (its cbList:
// the room); EAs the file lacks, and every EA on a drive without them,
// come back empty.  ERROR_BUFFER_OVERFLOW when the answer does not fit.
APIRET eaQueryList(const Target &t, const struct statx &stx, const Drive &drv, const GEA2LIST *pReq,
                   FEA2LIST *pOut, ULONG *poError);
APIRET eaCheckRequest(const GEA2LIST *pReq, ULONG *poError);
// EA number iEntry (from 1) of the file; *pfEnd when it has fewer.
struct EaEntry {
    char     szName[256];
    uint8_t  fEA;
    uint16_t cbValue;
};
APIRET eaEnum(const Target &t, const struct statx &stx, ULONG iEntry, EaEntry *pEntry, bool *pfEnd);
// Copies the kept attributes and a creation time that was set from one
// file to another, and its EAs when fEAs.
APIRET eaCopyAll(const Target &from, const Target &to, bool fEAs);

// The cached facts of a file changed through this process.
void metaForget(const struct statx &stx);

// Runs fn on a file whose host permissions refuse the change, as its owner
// may: the owner's write permission is lent for the moment.
template <typename F>
int asOwner(const Target &t, F fn)
{
    int rc = fn();
    if (rc == 0 || errno != EACCES)
        return rc;
    struct statx stx;
    if ((t.fd >= 0 ? hostStatFd(t.fd, stx) : hostStat(t.pszHost, stx)) != 0 || (stx.stx_mode & S_IWUSR))
        return rc;
    mode_t mode = stx.stx_mode & 07777;
    if ((t.fd >= 0 ? fchmod(t.fd, mode | S_IWUSR) : chmod(t.pszHost, mode | S_IWUSR)) != 0)
        return rc;
    rc = fn();
    int err = errno;
    if (t.fd >= 0)
        fchmod(t.fd, mode);
    else
        chmod(t.pszHost, mode);
    errno = err;
    return rc;
}

// ---------------------------------------------------------------------------
// Open files (file_share.cpp): the system-wide table behind share modes.
// ---------------------------------------------------------------------------
// Enters a new open of (dev, ino) with access and share bits, unless it
// conflicts with an open of any process: ERROR_SHARING_VIOLATION.  The
// entry is made for hFile, which is not open yet (openFailed takes it back).
APIRET shareOpen(const struct statx &stx, ULONG fsMode, HFILE hFile, unsigned iDrive);
void shareOpenFailed(HFILE hFile);
void shareClose(HFILE hFile);
void shareDup(HFILE hFrom, HFILE hTo);
// Is the file open in any process (deleting and moving it are refused)?
bool shareIsOpen(const struct statx &stx);
// Is it open with write denied (by-path EA access is refused)?
bool shareDeniesWrite(const struct statx &stx);
// The mode and drive an inherited handle was opened with; false when unknown.
bool shareHandleMode(HFILE hFile, ULONG *pfsMode, unsigned *piDrive);
// The child inherits every open handle without the no-inherit flag (with
// the system lock held); it ends, or never started.
void shareInheritLocked(ULONG pidChild);
void shareProcEndedLocked(ULONG pid);

// DosDelete and DosForceDelete (file_move.cpp).
APIRET fileDelete(PCSZ pszFile);

// ---------------------------------------------------------------------------
// Handles (file_open.cpp).
// ---------------------------------------------------------------------------
// The drive a handle's file lies on; false for handles the layer does not
// know as files.
bool handleDrive(HFILE hFile, Drive &drv);
bool handleValid(HFILE hFile);
// Did DosOpen open the handle (or the one it duplicates) on a regular
// file, not closed since?
bool handleIsFile(HFILE hFile);
// The handle's access bits (OPEN_ACCESS_*).
ULONG handleAccess(HFILE hFile);
// Sets the size of a host file open for writing (filesize.cpp); space it
// grows by is filled so that it shows unless the drive zeroes it.
APIRET hostSetSize(int fd, int64_t cbOld, int64_t cbSize, bool fZeroed);

}  // namespace layer::fs
