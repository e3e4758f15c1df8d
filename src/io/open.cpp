// Opening files: open, sopen and creat over _vsopen and the back end.
#include "dir.h"
#include "../fs/unixattr.h"
#include "../fs/stat_impl.h"

#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <unistd.h>

namespace {

// The caller's flags that reach the back end and the record.
constexpr unsigned kfPassed = 0x91f8f;
// The bits _vsopen compares to find a write-only text append. EXCL is among them so that an
// exclusive creation does not match: a file that is new has no Ctrl-Z to look for.
constexpr unsigned kfWriteOnlyAppendText = __LIBC_FH_TEXT | __LIBC_FH_EXCL | __LIBC_FH_APPEND | __LIBC_FH_ACCMODE;
constexpr unsigned char kchCtrlZ = 0x1a;

// The OS/2 open action for the flags, and the errno that code 110 (the
// file exists, or is missing) stands for.
ULONG openAction(unsigned fFlags, int *piErr110)
{
    *piErr110 = ENOENT;
    if (!(fFlags & __LIBC_FH_CREAT))
        return fFlags & __LIBC_FH_TRUNC ? OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW
                                        : OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
    // Tested before TRUNC, so exclusive creation wins when both are given.
    if (fFlags & __LIBC_FH_EXCL) {
        *piErr110 = EEXIST;
        return OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS;
    }
    return fFlags & __LIBC_FH_TRUNC ? OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS
                                    : OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
}

APIRET dosOpen(const char *pszNative, HFILE *phf, ULONG *pulAction, long long cbInitial, ULONG fAttr,
               ULONG fAction, ULONG fMode, PEAOP2 pEaOp)
{
    // The 64-bit call takes the size whole. The other narrows it to ULONG, which loses nothing
    // because the caller has refused sizes above 0x7fffffff by then.
    if (__libc_gfHaveLFS)
        return SafeDosOpenL(pszNative, phf, pulAction, cbInitial, fAttr, fAction, fMode, pEaOp);
    return SafeDosOpen(pszNative, phf, pulAction, ULONG(cbInitial), fAttr, fAction, fMode, pEaOp);
}

// A text-mode file open for writing loses a final Ctrl-Z, so that what is
// written follows the text.  A write-only descriptor cannot read it.
void cutFinalCtrlZ(int fh)
{
    // On an empty file this seek fails and nothing is read. In a 10-byte file it reads byte 9, and
    // a Ctrl-Z there shrinks the file to 9 bytes.
    if (__libc_Back_ioSeek(fh, -1, SEEK_END) >= 0) {
        ULONG cb = 0;
        unsigned char ch = 0;
        if (DosRead(HFILE(fh), &ch, 1, &cb) == NO_ERROR && cb == 1 && ch == kchCtrlZ) {
            long long cbFile = __libc_Back_ioSeek(fh, 0, SEEK_END);
            if (cbFile > 0)
                __libc_Back_ioFileSizeSet(fh, cbFile - 1, 0);
        }
    }
    // Leaves the position at the start whether or not anything was cut; _vsopen moves it to the
    // end afterwards for appending.
    __libc_Back_ioSeek(fh, 0, SEEK_SET);
}

}  // namespace

using namespace fh;

extern "C" {

// Returns the new handle or a negative errno, and *ppFH stays null unless the open succeeds. The
// path is resolved and examined first, so that directories, links and special files are dealt with
// before DosOpen sees them; then the handle is classified and registered with its inode and device
// numbers.
int __libc_Back_ioFileOpen(const char *pszFile, unsigned fFlags, int fShare, long long cbInitial, unsigned fMode,
                           __LIBC_PFILEHANDLE *ppFH)
{
    if (ppFH)
        *ppFH = nullptr;
    if ((fFlags & __LIBC_FH_ACCMODE) == 3)
        return -EINVAL;
    ULONG fOpenMode = (fShare & 0x70) ? ULONG(fShare & 0x70) : OPEN_SHARE_DENYNONE;
    if (!(fFlags & __LIBC_FH_SIZE))
        cbInitial = 0;
    // The access values 0, 1 and 2 are the same in the C flags and in the OS/2 open mode, so they
    // pass through unchanged.
    fOpenMode |= fFlags & __LIBC_FH_ACCMODE;
    if (fFlags & __LIBC_FH_NOINHERIT)
        fOpenMode |= OPEN_FLAGS_NOINHERIT;
    if (fFlags & __LIBC_FH_SYNC)
        fOpenMode |= OPEN_FLAGS_WRITE_THROUGH;
    if (fFlags & __LIBC_FH_DIRECT)
        fOpenMode |= OPEN_FLAGS_NO_CACHE;
    if (!(fFlags & __LIBC_FH_CREAT))
        fFlags &= ~__LIBC_FH_EXCL;
    int iErr110;
    ULONG fAction = openAction(fFlags, &iErr110);

    // An exclusive creation never goes through a final symbolic link: a
    // dangling one would make the open create the file it names.
    bool fExclusive = (fFlags & (__LIBC_FH_CREAT | __LIBC_FH_EXCL)) == (__LIBC_FH_CREAT | __LIBC_FH_EXCL);
    bool fNoFollow = (fFlags & __LIBC_FH_NOFOLLOW) || fExclusive;
    char szNative[260];
    int fInUnixTree = 0;
    fs::FileInfo info;                  // what the walk found of the file, for the stat
    fs::UnixAnswer answer;
    fs::VolumeHold hold;
    int rc = fs::resolveWithInfo(pszFile, fNoFollow ? 0x9a : 0x99, szNative, &fInUnixTree, &info, &hold, &answer);
    if (rc)
        return rc;

    struct stat st;
    bool fPathNumbers = false;          // st holds the path's inode and device numbers
    // A failed stat is not an error here: the file may be about to be created, and otherwise the
    // open itself reports what is wrong.
    if (!__libc_gfNoUnix) {
        if (fs::nativeFileStat(szNative, &st, &info, &answer, &fPathNumbers) == 0) {
            // Replacing a file sets its attributes anew, but without CREAT _vsopen has no
            // permission argument and passes 0. The existing file's mode stands in, as 0 would
            // make the file read-only.
            if (fMode == 0 && (fFlags & (__LIBC_FH_TRUNC | __LIBC_FH_CREAT)) == __LIBC_FH_TRUNC)
                fMode = st.st_mode;
            switch (st.st_mode & S_IFMT) {
            case S_IFREG:
                break;
            case S_IFDIR:
                rc = __libc_Back_dirOpenNative(szNative, unsigned(fInUnixTree), fFlags, &st);
                if (rc >= 0 && ppFH)
                    *ppFH = __libc_FH(rc);
                return rc;
            case S_IFCHR:
            case S_IFBLK:
                // A node with a device number is refused; one whose number is 0 goes on to the
                // native open.
                if (st.st_rdev != 0)
                    return -EOPNOTSUPP;
                break;
            case S_IFIFO:
            case S_IFSOCK:
                return -EOPNOTSUPP;
            // A link is seen here only if the walk did not follow it. For an exclusive creation
            // the name is simply taken.
            case S_IFLNK:
                return fExclusive ? -EEXIST : -EMLINK;
            default:
                __libc_Back_panic(0, nullptr, "Invalid file type returned in st_mode=%x for '%s'\n", st.st_mode,
                                  szNative);
            }
        }
    }

    // The umask removes permission bits only, not the set-id and sticky bits: 0666 under a umask
    // of 022 becomes 0644, with S_IFREG added.
    unsigned fCreateMode = ((fMode & ~(__libc_gfsUMask & 0777)) & 07777) | S_IFREG;
    __LIBC_FSUNIXATTRIBSCREATEFEA2LIST eas;
    EAOP2 eaop = {nullptr, nullptr, 0};
    PEAOP2 pEaOp = nullptr;
    unsigned DevEAs = 0;
    if ((fAction & (OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS))
        && __libc_back_fsInfoSupportUnixEAs(szNative)) {
        // The template is shared, so a private copy is filled in for this file. It must outlive
        // the open, because the inode number is read from it afterwards.
        memcpy(&eas, &__libc_gFsUnixAttribsCreateFEA2List, sizeof(eas));
        DevEAs = __libc_back_fsUnixAttribsInit(&eas, szNative, fCreateMode);
        eaop.fpFEA2List = reinterpret_cast<PFEA2LIST>(&eas);
        pEaOp = &eaop;
    }
    ULONG fAttr = (fCreateMode & S_IWUSR) ? FILE_NORMAL : FILE_READONLY;
    if (!__libc_gfHaveLFS && cbInitial > 0x7fffffff)
        return -EOVERFLOW;

    HFILE hf = 0;
    ULONG ulAction = 0;
    APIRET rcOS2;
    // At most four rounds: running out of handles leads to another try only while fewer than three
    // retries were made and __libc_FHMoreHandles returns 0.
    for (unsigned cRetries = 0;; cRetries++) {
        rcOS2 = dosOpen(szNative, &hf, &ulAction, cbInitial, fAttr, fAction, fOpenMode, pEaOp);
        if (rcOS2 == ERROR_EAS_NOT_SUPPORTED && pEaOp) {
            // Stays null from here on, which also tells the code below that no attributes, and so
            // no inode number, were stored with the file.
            pEaOp = nullptr;
            rcOS2 = dosOpen(szNative, &hf, &ulAction, cbInitial, fAttr, fAction, fOpenMode, nullptr);
        }
        if (rcOS2 != ERROR_TOO_MANY_OPEN_FILES || cRetries >= 3 || __libc_FHMoreHandles() != 0)
            break;
    }
    // ERROR_OPEN_FAILED is the code 110 whose meaning depends on the action, so openAction's
    // choice replaces the general translation.
    if (rcOS2 != NO_ERROR)
        return rcOS2 == ERROR_OPEN_FAILED ? -iErr110 : -int(__libc_native2errno(rcOS2));

    unsigned Dev = 0;
    unsigned fKind = classifyHandle(int(hf), &Dev);
    unsigned long long Inode = 0;
    // A file just created or replaced has the numbers written with its attributes, so this comes
    // before the stat's numbers, which describe what was there earlier. Failing both, they are
    // computed from the path. Handles of other kinds keep the device number classifyHandle gave
    // and take only the inode from the path.
    if (fKind == __LIBC_FH_TYPE_FILE && pEaOp && (ulAction == FILE_CREATED || ulAction == FILE_TRUNCATED)) {
        Dev = DevEAs;
        Inode = eas.Ino.u64;
    } else if (fKind == __LIBC_FH_TYPE_FILE && fPathNumbers) {
        Dev = unsigned(st.st_dev);
        Inode = st.st_ino;
    } else if (fKind == __LIBC_FH_TYPE_FILE)
        Dev = __libc_back_fsPathCalcInodeAndDev(szNative, &Inode);
    else if (fKind)
        __libc_back_fsPathCalcInodeAndDev(szNative, &Inode);
    __LIBC_PFILEHANDLE pFH = nullptr;
    if (!fKind || __libc_FHAllocate(int(hf), fFlags | fKind, sizeof(__LIBC_FILEHANDLE), nullptr, &pFH, nullptr)) {
        // No record owns the handle yet, so it is closed here or it would leak.
        DosClose(hf);
        return -EBADF;
    }
    pFH->Inode = Inode;
    pFH->Dev = Dev;
    pFH->pFsInfo = __libc_back_fsInfoObjByDev(Dev);
    pFH->pszNativePath = _hstrdup(szNative);
    if (ppFH)
        *ppFH = pFH;
    return int(hf);
}

int _vsopen(const char *pszFile, int fFlags, int fShare, va_list args)
{
    unsigned f = unsigned(fFlags);
    if ((f & __LIBC_FH_ACCMODE) == 3)
        return setErrno(EINVAL);
    unsigned fMode = (f & __LIBC_FH_BINARY) || (!(f & __LIBC_FH_TEXT) && _fmode_bin) ? __LIBC_FH_BINARY
                                                                                   : __LIBC_FH_TEXT;
    f = (f & kfPassed) | fMode;
    if (!(f & __LIBC_FH_CREAT))
        f &= ~__LIBC_FH_EXCL;
    // A text file opened to append is read first for its final Ctrl-Z.
    bool fReadFirst = (f & kfWriteOnlyAppendText) == (__LIBC_FH_TEXT | __LIBC_FH_APPEND | __LIBC_FH_WRONLY);
    // The optional arguments come in a fixed order, permission and then size, and each is read
    // only if its flag is set. With SIZE alone, the size is therefore the first one taken.
    unsigned fPerm = 0;
    long long cbInitial = 0;
    if (f & __LIBC_FH_CREAT)
        fPerm = va_arg(args, unsigned);
    if (f & __LIBC_FH_SIZE)
        cbInitial = va_arg(args, long long);
    KeepErrno errnoKept;

    __LIBC_PFILEHANDLE pFH;
    int fh = -1;
    if (fReadFirst) {
        fh = __libc_Back_ioFileOpen(pszFile, (f & ~__LIBC_FH_ACCMODE) | __LIBC_FH_RDWR, fShare, cbInitial, fPerm, &pFH);
        // The file may be writable but not readable; then it is opened write-only as asked, and
        // its end is not examined. Other errors are returned below.
        if (fh == -EACCES)
            fReadFirst = false;
    }
    if (!fReadFirst)
        fh = __libc_Back_ioFileOpen(pszFile, f, fShare, cbInitial, fPerm, &pFH);
    if (fh < 0)
        return setErrno(-fh);

    // On a descriptor without read access the read in cutFinalCtrlZ fails, and the file keeps its
    // length.
    if (kind(pFH) == __LIBC_FH_TYPE_FILE && (pFH->fFlags & __LIBC_FH_TEXT)
        && (pFH->fFlags & __LIBC_FH_ACCMODE) != __LIBC_FH_RDONLY)
        cutFinalCtrlZ(fh);
    if (fReadFirst) {
        // Gives the caller the write-only access it asked for. The flags are copied before the
        // close, which ends the record's use, and the type bits are dropped because the second
        // open classifies the handle again. Closing first keeps the old handle's sharing mode from
        // refusing the new open.
        unsigned fAgain = (pFH->fFlags & ~(__LIBC_FH_ACCMODE | __LIBC_FH_EXCL | __LIBC_FH_TYPEMASK
                                           | __LIBC_FH_CLOEXEC))
                          | __LIBC_FH_WRONLY;
        __libc_FHClose(fh);
        fh = __libc_Back_ioFileOpen(pszFile, fAgain, fShare, cbInitial, fPerm, &pFH);
        if (fh < 0)
            return setErrno(-fh);
    }
    // Needed even after the Ctrl-Z check, which rewinds to 0, and after a reopen, which starts at
    // 0.
    if (kind(pFH) == __LIBC_FH_TYPE_FILE && (pFH->fFlags & __LIBC_FH_APPEND))
        __libc_Back_ioSeek(fh, 0, SEEK_END);
    errnoKept.restore();
    return fh;
}

int _std_open(const char *pszFile, int fFlags, ...)
{
    va_list args;
    va_start(args, fFlags);
    int fh = _vsopen(pszFile, fFlags, OPEN_SHARE_DENYNONE, args);
    va_end(args);
    return fh;
}

int _std_sopen(const char *pszFile, int fFlags, int fShare, ...)
{
    va_list args;
    va_start(args, fShare);
    int fh = _vsopen(pszFile, fFlags, fShare, args);
    va_end(args);
    return fh;
}

int _std_creat(const char *pszFile, mode_t fMode)
{
    // O_CREAT is what makes _vsopen read fMode from the variable arguments. With O_TRUNC it
    // selects create-if-new together with replace-if-exists.
    return _std_open(pszFile, O_WRONLY | O_CREAT | O_TRUNC, fMode);
}

}  // extern "C"
