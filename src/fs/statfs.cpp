// Volume statistics: the statfs family, statvfs, and the predecessor
// runtime's _filesys and _getvol.
#include "fs.h"
#include "fh.h"
#include "thread.h"
#include "stat_impl.h"

#include <errno.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace fs;

// Asks the kernel about a drive letter and turns the answers into statfs records. The path and
// handle calls reduce their argument to "X:" and pass it to fsStatInternal, and the list calls run
// the same routine over C: to Z:. The statvfs calls take a finished statfs record and convert it,
// so a -1 for unknown space there decides whether they fail. Back functions return negated errno
// values and the _std_ wrappers pass them through frontEnd. The last two functions query the
// kernel on their own, without fsStatInternal.
static_assert(sizeof(struct statfs) == 256 && __builtin_offsetof(struct statfs, f_mntfromname) == 166);

namespace {

// The kernel's attach answer for a drive or device name.
union AttachBuffer {
    // The kernel packs three strings one after another from szName on, and the length fields leave
    // out each NUL. With the name "C:" cbName is 2, so the file system name starts at szName + 3.
    // The accessors may be used only after a successful query.
    FSQBUFFER2 fsq;
    char       ach[791];

    const char *fsdName() const { return reinterpret_cast<const char *>(fsq.szName) + fsq.cbName + 1; }
    const char *attachData() const { return fsdName() + fsq.cbFSDName + 1; }
};

// The statistics of drive "X:" into the record; without one, only whether
// the drive is attached.
int fsStatInternal(const char *pszDrive, struct statfs *pStat)
{
    unsigned fOld;
    // Keeps the system's error popups away while drives are probed, for instance one without a
    // medium. Each return below has to pop the saved state first.
    __libc_OS2ErrorPush(&fOld, FERR_DISABLEHARDERR | FERR_DISABLEEXCEPTION);
    AttachBuffer u;
    ULONG cb = sizeof(u);
    APIRET rc = DosQueryFSAttach(pszDrive, 0, FSAIL_QUERYNAME, &u.fsq, &cb);
    if (rc != NO_ERROR || !pStat) {
        __libc_OS2ErrorPop(fOld);
        return rc != NO_ERROR ? -ENOENT : 0;
    }
    memset(pStat, 0, sizeof(*pStat));
    _strncpy(pStat->f_fstypename, u.fsdName(), 16);

    bool fLabelPlaceholder = false;
    // Attach data names the source of the mount, such as a remote share. Without it the name
    // becomes "vol_" plus the drive letter, until a volume label is found below.
    if (u.fsq.cbFSAData && u.attachData()[0]) {
        _strncpy(pStat->f_mntfromname, u.attachData(), 80);
        const char *psz = pStat->f_mntfromname;
        // Exactly two leading backslashes mark a network name, which is shown with forward
        // slashes: \\srv\share becomes //srv/share.
        if (psz[0] == '\\' && psz[1] == '\\' && psz[2] != '\\')
            for (char *pch = pStat->f_mntfromname; *pch; pch++)
                if (*pch == '\\')
                    *pch = '/';
    } else {
        memcpy(pStat->f_mntfromname, "vol_", 4);
        pStat->f_mntfromname[4] = pszDrive[0];
        fLabelPlaceholder = true;
    }
    pStat->f_mntonname[0] = pszDrive[0];
    pStat->f_mntonname[1] = ':';
    pStat->f_mntonname[2] = '/';
    pStat->f_flags = 0x400000;
    pStat->f_type = u.fsq.iType == FSAT_LOCALDRV ? 0x1000 : 0;

    // The kernel numbers drives from 1, so "C:" gives 3.
    ULONG ulDisk = ULONG(upper(pszDrive[0]) - 'A' + 1);
    FSALLOCATE fsa;
    // A unit of 8 sectors of 512 bytes gives a block size of 4096. If the query fails, the space
    // fields become -1 and the call still succeeds; toStatvfs later turns that into an error.
    if (DosQueryFSInfo(ulDisk, FSIL_ALLOC, &fsa, sizeof(fsa)) == NO_ERROR) {
        pStat->f_bsize = pStat->f_iosize = long(fsa.cbSector * fsa.cSectorUnit);
        pStat->f_blocks = long(fsa.cUnit);
        pStat->f_bfree = pStat->f_bavail = long(fsa.cUnitAvail);
    } else
        pStat->f_bsize = pStat->f_iosize = pStat->f_blocks = pStat->f_bfree = pStat->f_bavail = -1;
    FSINFO fsi;
    if (DosQueryFSInfo(ulDisk, FSIL_VOLSER, &fsi, sizeof(fsi)) == NO_ERROR) {
        // The serial number is split into two halves: 0x1234ABCD gives val[0] = -21555 (0xABCD as
        // a short) and val[1] = 0x1234.
        pStat->f_fsid.val[0] = short(fsi.ulVSN & 0xffff);
        pStat->f_fsid.val[1] = short(fsi.ulVSN >> 16);
        // A label replaces the placeholder only, not a name taken from attach data. The limit
        // counts the NUL too: 11 characters give 12, and 80 is the ceiling.
        if (fLabelPlaceholder && fsi.vol.cch)
            _strncpy(pStat->f_mntfromname, fsi.vol.szVolLabel, fsi.vol.cch + 1u < 80 ? fsi.vol.cch + 1u : 80);
    } else
        pStat->f_fsid.val[0] = pStat->f_fsid.val[1] = -1;
    pStat->f_owner = 0;
    pStat->f_files = pStat->f_ffree = pStat->f_syncreads = pStat->f_syncwrites = -1;
    pStat->f_asyncreads = pStat->f_asyncwrites = -1;
    __libc_OS2ErrorPop(fOld);
    return 0;
}

// statvfs from statfs: counts the volume does not know are 0; space it
// cannot tell is an overflow.
int toStatvfs(const struct statfs &sfs, long lNameMax, struct statvfs *pVfs)
{
    // Checked before the record is touched, so a failure leaves the caller's statvfs unchanged.
    if (sfs.f_bavail < 0 || sfs.f_bfree < 0 || sfs.f_blocks < 0 || sfs.f_bsize < 0 || sfs.f_iosize < 0)
        return -EOVERFLOW;
    memset(pVfs, 0, sizeof(*pVfs));
    pVfs->f_bavail = (unsigned long)sfs.f_bavail;
    pVfs->f_bfree = (unsigned long)sfs.f_bfree;
    pVfs->f_blocks = (unsigned long)sfs.f_blocks;
    pVfs->f_ffree = sfs.f_ffree < 0 ? 0 : (unsigned long)sfs.f_ffree;
    pVfs->f_files = sfs.f_files < 0 ? 0 : (unsigned long)sfs.f_files;
    pVfs->f_favail = pVfs->f_ffree;
    // The names cross over here: statvfs counts its blocks in f_frsize units, which is statfs's
    // f_bsize, while f_bsize there is the preferred transfer size.
    pVfs->f_bsize = (unsigned long)sfs.f_iosize;
    pVfs->f_frsize = (unsigned long)sfs.f_bsize;
    pVfs->f_fsid = 0;
    pVfs->f_flag = ((sfs.f_flags & MNT_RDONLY) ? ST_RDONLY : 0) | ((sfs.f_flags & MNT_NOSUID) ? ST_NOSUID : 0);
    pVfs->f_namemax = (unsigned long)lNameMax;
    return 0;
}

}  // namespace

extern "C" {

int __libc_Back_fsStat(const char *pszPath, struct statfs *pStat)
{
    if (!pStat)
        return -EFAULT;
    char szNative[260];
    int rc = __libc_back_fsResolve(pszPath, kfResolveFollow, szNative, nullptr);
    if (rc)
        return rc;
    // Cuts a resolved path such as C:/usr/bin down to "C:", the form fsStatInternal needs for its
    // drive arithmetic.
    if (szNative[0] && szNative[1] == ':')
        szNative[2] = '\0';
    return fsStatInternal(szNative, pStat);
}

int __libc_Back_fsStatFH(int fh, struct statfs *pStat)
{
    if (!pStat)
        return -EFAULT;
    fh::Use use(fh);
    if (use.rc)
        return use.rc;
    __LIBC_PFILEHANDLE pFH = use.pFH;
    int rc;
    char szDrive[260];
    // A handle with file system information already knows its mount point, so the path lookup is
    // needed only for the others. Three bytes are enough, as the third is overwritten by the NUL
    // below.
    if (pFH->pFsInfo)
        memcpy(szDrive, pFH->pFsInfo->szMountpoint, 3);
    else if ((rc = __libc_Back_ioFHToPath(fh, szDrive, sizeof(szDrive))) != 0)
        return rc;
    if (szDrive[0] && szDrive[1] == ':')
        szDrive[2] = '\0';
    return fsStatInternal(szDrive, pStat);
}

// With a null array this counts the attached drives; otherwise it fills at most cStats records and
// returns how many it filled.
int __libc_Back_fsStats(struct statfs *paStats, unsigned cStats)
{
    unsigned c = 0;
    for (char ch = 'C'; ch <= 'Z'; ch++) {
        if (paStats && c >= cStats)
            break;
        char szDrive[3] = {ch, ':', '\0'};
        // The index moves on only after success. An unattached drive leaves no gap, and its slot
        // goes to the next letter.
        if (fsStatInternal(szDrive, paStats ? &paStats[c] : nullptr) == 0)
            c++;
    }
    return int(c);
}

int _std_statfs(const char *pszPath, struct statfs *pStat)
{
    return frontEnd(__libc_Back_fsStat(pszPath, pStat));
}

int _std_fstatfs(int fh, struct statfs *pStat)
{
    return frontEnd(__libc_Back_fsStatFH(fh, pStat));
}

int _std_getfsstat(struct statfs *paStats, long cbStats, int)
{
    // Only whole records count: 600 bytes hold 2 of 256. A size of zero or less gives room for
    // none, while a null array asks for the count.
    return __libc_Back_fsStats(paStats, paStats && cbStats > 0 ? unsigned(cbStats) / sizeof(struct statfs) : 0);
}

int getmntinfo(struct statfs **ppaStats, int)
{
    // The array belongs to this function and is reused, so a later call overwrites or moves what
    // an earlier caller was given.
    static struct statfs *s_paStats;
    static unsigned s_cAlloc, s_cLast;
    if (!ppaStats)
        return 0;
    if (!s_cLast)
        s_cLast = unsigned(__libc_Back_fsStats(nullptr, 0));
    for (;;) {
        // Keeps one record more than the last count. The old block and its size stay valid when
        // the allocation fails.
        if (s_cAlloc < s_cLast + 1) {
            auto *pa = static_cast<struct statfs *>(_std_realloc(s_paStats, (s_cLast + 1) * sizeof(struct statfs)));
            if (!pa)
                return 0;
            s_paStats = pa;
            s_cAlloc = s_cLast + 1;
        }
        unsigned c = unsigned(__libc_Back_fsStats(s_paStats, s_cAlloc));
        s_cLast = c;
        // A spare record left over proves that the list is complete. With 5 drives expected there
        // are 6 records; if 6 are found, there might be more, so the array grows to 7 and the scan
        // runs again.
        if (c < s_cAlloc) {
            *ppaStats = s_paStats;
            return int(c);
        }
    }
}

int _std_statvfs(const char *pszPath, struct statvfs *pVfs)
{
    struct statfs sfs;
    if (!pVfs)
        return frontEnd(-EFAULT);
    // The wrapper has already reported the error, so -1 is passed on as it is.
    if (_std_statfs(pszPath, &sfs) != 0)
        return -1;
    long lNameMax = _std_pathconf(pszPath, _PC_NAME_MAX);
    return frontEnd(toStatvfs(sfs, lNameMax < 0 ? 0 : lNameMax, pVfs));
}

int _std_fstatvfs(int fh, struct statvfs *pVfs)
{
    struct statfs sfs;
    if (!pVfs)
        return frontEnd(-EFAULT);
    if (_std_fstatfs(fh, &sfs) != 0)
        return -1;
    long lNameMax = _std_fpathconf(fh, _PC_NAME_MAX);
    return frontEnd(toStatvfs(sfs, lNameMax < 0 ? 0 : lNameMax, pVfs));
}

int _filesys(const char *pszDrive, char *pszBuf, size_t cbBuf)
{
    if (!pszDrive || !pszBuf)
        return frontEnd(-EINVAL);
    AttachBuffer u;
    ULONG cb = sizeof(u);
    APIRET rc = DosQueryFSAttach(pszDrive, 0, FSAIL_QUERYNAME, &u.fsq, &cb);
    if (rc != NO_ERROR) {
        // This is a raw OS/2 code and not an errno value, so it does not go through frontEnd.
        _sys_set_errno(rc);
        return -1;
    }
    if (u.fsq.iType != FSAT_LOCALDRV && u.fsq.iType != FSAT_REMOTEDRV)
        return frontEnd(-EINVAL);
    size_t cch = strlen(u.fsdName());
    // The NUL needs room as well: "HPFS" fits a buffer of 5 but not one of 4.
    if (cch >= cbBuf)
        return frontEnd(-E2BIG);
    memcpy(pszBuf, u.fsdName(), cch + 1);
    return 0;
}

char *_getvol(char chDrive)
{
    // A zero character stands for the current drive.
    if (!chDrive) {
        int i = _getdrive();
        if (i < 0)
            return nullptr;
        chDrive = char(i);
    }
    chDrive = upper(chDrive);
    if (chDrive < 'A' || chDrive > 'Z')
        return nullptr;
    FSINFO fsi;
    if (DosQueryFSInfo(ULONG(chDrive - 'A' + 1), FSIL_VOLSER, &fsi, sizeof(fsi)) != NO_ERROR)
        return nullptr;
    __LIBC_PTHREAD pThrd = __libc_threadCurrent();
    if (!pThrd)
        return nullptr;
    // The label goes into a buffer of the calling thread, cut to leave room for the NUL, and lasts
    // until that thread's next call.
    unsigned cch = fsi.vol.cch < sizeof(pThrd->szVolLabelBuf) ? fsi.vol.cch : sizeof(pThrd->szVolLabelBuf) - 1;
    memcpy(pThrd->szVolLabelBuf, fsi.vol.szVolLabel, cch);
    pThrd->szVolLabelBuf[cch] = '\0';
    return pThrd->szVolLabelBuf;
}

}  // extern "C"
