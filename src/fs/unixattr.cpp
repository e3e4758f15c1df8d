// Reading and writing the Unix attributes of a file.
#include "unixattr.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

using namespace fs;

namespace {

// Fetches Unix attributes stored as extended attributes, decodes them into a struct stat or a
// mode, and writes attribute lists back. For reading, withAnswer owns the buffer, queryList fills
// it by handle, path or directory search, and forEachEa walks the entries and hands each one to a
// callback. Since the answer does not always start at the front of the buffer, its start and the
// room behind it travel together. Decoding overwrites only the fields for which a usable attribute
// exists, so the caller has to fill in the struct stat first. Writing is separate and retries
// through a handle of its own when the file is in use.
bool isValidModeType(uint32_t fMode)
{
    switch (fMode & S_IFMT) {
    case S_IFIFO: case S_IFCHR: case S_IFDIR: case S_IFBLK:
    case S_IFREG: case S_IFLNK: case S_IFSOCK: case S_IFWHT:
        return true;
    default:
        return false;
    }
}

bool isShareError(APIRET rc)
{
    // These codes send a path query on to the directory search; other errors are returned
    // directly.
    return rc == ERROR_SHARING_VIOLATION || rc == ERROR_ACCESS_DENIED || rc == ERROR_INVALID_ACCESS;
}

// Queries the attributes of the request list by handle, else by path, else
// (the file open elsewhere) through a directory search.  0 with *ppbList
// pointing at the answer in pbBuf (cbList bytes of room), or an OS/2 code.
APIRET queryList(HFILE hFile, const char *pszPath, const void *pvRequest, unsigned char *pbBuf, unsigned cbList,
                 const unsigned char **ppbList)
{
    // pbBuf needs 272 bytes beyond cbList, since the search below also stores the request
    // structure, the fixed entry fields and the file name there. withAnswer allocates that much.
    EAOP2 eaop;
    eaop.fpGEA2List = reinterpret_cast<PGEA2LIST>(const_cast<void *>(pvRequest));
    eaop.fpFEA2List = reinterpret_cast<PFEA2LIST>(pbBuf);
    eaop.oError = 0;
    ULONG cb = cbList;
    *ppbList = pbBuf;
    APIRET rc = ERROR_INVALID_HANDLE;
    // A handle of -1 means that there is none. The preset error code then leads straight to the
    // query by path.
    if (hFile != HFILE(-1)) {
        memcpy(pbBuf, &cb, 4);
        rc = DosQueryFileInfo(hFile, FIL_QUERYEASFROMLIST, &eaop, sizeof(eaop));
    }
    if (rc != NO_ERROR && pszPath) {
        // The length field is both input and output, so it is set again in case the query by
        // handle has changed it.
        memcpy(pbBuf, &cb, 4);
        rc = DosQueryPathInfo(pszPath, FIL_QUERYEASFROMLIST, &eaop, sizeof(eaop));
        if (isShareError(rc)) {
            EAOP2 eaopFind = {eaop.fpGEA2List, nullptr, 0};
            // The search reads its request from the start of the result buffer. The answer follows
            // this structure and the fixed fields of the found entry, which is why the list
            // pointer moves by 40 afterwards.
            memcpy(pbBuf, &eaopFind, sizeof(eaopFind));
            HDIR hdir = HDIR_CREATE;
            ULONG cFound = 1;
            rc = DosFindFirst(pszPath, &hdir, 0, pbBuf, cbList + 12 + 260, &cFound, FIL_QUERYEASFROMLIST);
            if (rc == NO_ERROR)
                DosFindClose(hdir);
            *ppbList = pbBuf + 40;
        }
    }
    return rc;
}

// One entry of a returned list: its name, value type and data.
struct EaValue {
    // The pointers refer to the answer buffer, so an entry must not be kept after the callback
    // returns.
    const char          *pszName;
    // Counts the whole value including its type and length words, while cbData counts the data
    // behind them. Zero means that the file does not have the attribute.
    unsigned             cbValue;
    USHORT               usType;
    USHORT               cbData;
    const unsigned char *pbData;
};

// Walks the entries of an answer (pfn per entry), in the order asked for.
template <typename Fn>
void forEachEa(const unsigned char *pbList, unsigned cbRoom, Fn &&fn)
{
    ULONG cbList;
    memcpy(&cbList, pbList, 4);
    // A length larger than the buffer is cut down, so the checks below compare against bytes that
    // can be read.
    if (cbList > cbRoom)
        cbList = cbRoom;
    unsigned off = 4;
    for (;;) {
        // The fixed part of an entry takes 8 bytes, which have to be inside the list before its
        // lengths are read.
        if (off + 8 > cbList)
            return;
        const FEA2 *pFea = reinterpret_cast<const FEA2 *>(pbList + off);
        const unsigned char *pbValue = reinterpret_cast<const unsigned char *>(pFea->szName) + pFea->cbName + 1;
        // An entry whose value runs past the end stops the walk; the entries before it have
        // already been delivered.
        if (pbValue + pFea->cbValue > pbList + cbList)
            return;
        EaValue v = {pFea->szName, pFea->cbValue, 0, 0, nullptr};
        // A shorter value has no room for the type and length words. It is still delivered, with
        // pbData null, so callbacks have to test that before reading data.
        if (pFea->cbValue >= 4) {
            memcpy(&v.usType, pbValue, 2);
            memcpy(&v.cbData, pbValue + 2, 2);
            v.pbData = pbValue + 4;
            // Data that claims more than the value holds is reported as empty. With cbValue 8 at
            // most 4 data bytes fit, and a claim of 5 becomes 0, which fails the callbacks' size
            // tests.
            if (v.cbData > pFea->cbValue - 4u)
                v.cbData = 0;
        }
        fn(v);
        ULONG oNext;
        memcpy(&oNext, &pFea->oNextEntryOffset, 4);
        // Zero marks the last entry. Other offsets too small to step over an entry end the walk as
        // well, so it always moves forward.
        if (oNext <= 9)
            return;
        off += oNext;
    }
}

// Queries the request list's attributes into a buffer of cbList bytes and
// hands fn the answer: fn(pbList, cbRoom, cbList); a failure is the negated
// errno.
template <unsigned kcbList, typename Fn>
int withAnswer(HFILE hFile, const char *pszPath, const void *pvRequest, Fn &&fn)
{
    // The buffer is gone when this returns, so fn has to copy out what it wants to keep.
    unsigned char abBuf[kcbList + 12 + 260];
    const unsigned char *pbList;
    APIRET rc = queryList(hFile, pszPath, pvRequest, abBuf, kcbList, &pbList);
    if (rc != NO_ERROR)
        return -int(__libc_native2errno(rc));
    ULONG cbList;
    memcpy(&cbList, pbList, 4);
    // The room is what remains behind the start of the answer. For a kcbList of 352 the buffer has
    // 624 bytes: 624 for a direct answer, 584 after a directory search.
    return fn(pbList, unsigned(abBuf + sizeof(abBuf) - pbList), cbList);
}

// The Unix attributes by name.
enum class UnixEa { kNone, kSymlink, kUid, kGid, kMode, kIno, kRDev, kGen, kFlags };

// The attribute an answer's entry holds: the one its first letter can
// stand for, when the name is that one.
UnixEa unixEaOf(const char *pszName)
{
    const char *pszCandidate;
    UnixEa kind;
    switch (pszName[0]) {
    case 'S': pszCandidate = __libc_gszSymlinkEA, kind = UnixEa::kSymlink; break;
    case 'U': pszCandidate = __libc_gszUidEA, kind = UnixEa::kUid; break;
    case 'G':
        // Two names begin with G, so the second letter chooses the candidate.
        if (pszName[1] == 'I')
            pszCandidate = __libc_gszGidEA, kind = UnixEa::kGid;
        else
            pszCandidate = __libc_gszGenEA, kind = UnixEa::kGen;
        break;
    case 'M': pszCandidate = __libc_gszModeEA, kind = UnixEa::kMode; break;
    case 'I': pszCandidate = __libc_gszInoEA, kind = UnixEa::kIno; break;
    case 'R': pszCandidate = __libc_gszRDevEA, kind = UnixEa::kRDev; break;
    case 'F': pszCandidate = __libc_gszFlagsEA, kind = UnixEa::kFlags; break;
    default:  return UnixEa::kNone;
    }
    // The letters only pick a candidate; the full comparison keeps out other attributes that start
    // alike.
    return strcmp(pszName, pszCandidate) ? UnixEa::kNone : kind;
}

uint32_t u32Of(const EaValue &v)
{
    uint32_t u;
    // Copied bytewise because values in a list need not be aligned. The caller must have checked
    // that there are 4 bytes.
    memcpy(&u, v.pbData, 4);
    return u;
}

}  // namespace

bool fs::unixAttribsAny(const unsigned char *pbList, unsigned cbRoom)
{
    bool fAny = false;
    // The kernel also returns an entry for an attribute the file does not have, with an empty
    // value, so the presence of an entry alone proves nothing.
    forEachEa(pbList, cbRoom, [&](const EaValue &v) { fAny = fAny || v.cbValue; });
    return fAny;
}

bool fs::unixAttribsLink(const unsigned char *pbList, unsigned cbRoom)
{
    bool fLink = false;
    forEachEa(pbList, cbRoom, [&](const EaValue &v) {
        fLink = fLink || (v.cbValue && unixEaOf(v.pszName) == UnixEa::kSymlink);
    });
    return fLink;
}

extern "C" {

int __libc_back_fsUnixAttribsTake(const unsigned char *pbList, unsigned cbRoom, const char *pszNativePath,
                                  struct stat *pStat)
{
    ULONG cbList;
    memcpy(&cbList, pbList, 4);
    // Returns before the inode and device defaults below, so a list this short leaves the record
    // as it was.
    if (cbList <= 15)
        return 0;
    forEachEa(pbList, cbRoom, [&](const EaValue &v) {
        if (!v.cbValue)
            return;
        UnixEa kind = unixEaOf(v.pszName);
        // Handled ahead of the binary test, because the link text is an ASCII value. Only the type
        // bits change: 0100644 becomes 0120644.
        if (kind == UnixEa::kSymlink) {
            pStat->st_mode = (pStat->st_mode & ~S_IFMT) | S_IFLNK;
            return;
        }
        if (v.usType != EAT_BINARY || !v.pbData)
            return;
        if (v.cbData == 4) {
            uint32_t u = u32Of(v);
            switch (kind) {
            case UnixEa::kUid:   pStat->st_uid = u; break;
            case UnixEa::kGid:   pStat->st_gid = u; break;
            case UnixEa::kMode:
                // A stored mode replaces the whole field, so one without a known file type is
                // ignored and the caller's mode stays.
                if (isValidModeType(u))
                    pStat->st_mode = u;
                break;
            case UnixEa::kRDev:  pStat->st_rdev = u; break;
            case UnixEa::kGen:   pStat->st_gen = u; break;
            case UnixEa::kFlags: pStat->st_flags = u; break;
            default:             break;
            }
        } else if (v.cbData == 8 && kind == UnixEa::kIno)
            memcpy(&pStat->st_ino, v.pbData, 8);
    });
    // An inode still zero here came neither from the caller nor from an attribute, so it is
    // calculated from the path. The device from that calculation is used only if none is set yet.
    if (pszNativePath && !pStat->st_ino) {
        unsigned long long ullIno;
        unsigned Dev = __libc_back_fsPathCalcInodeAndDev(pszNativePath, &ullIno);
        pStat->st_ino = ullIno;
        if (!pStat->st_dev)
            pStat->st_dev = Dev;
    } else if (pszNativePath && !pStat->st_dev)
        pStat->st_dev = pathDev(pszNativePath);      // (the path's hash is not needed)
    return 0;
}

int __libc_back_fsUnixAttribsGet(HFILE hFile, const char *pszNativePath, struct stat *pStat)
{
    // The path serves twice: as the fallback when the query by handle fails, and for the inode and
    // device defaults.
    return withAnswer<kcbUnixAnswer>(hFile, pszNativePath, __libc_gFsUnixAttribsGEA2List.ab,
                           [&](const unsigned char *pbList, unsigned cbRoom, ULONG) {
        return __libc_back_fsUnixAttribsTake(pbList, cbRoom, pszNativePath, pStat);
    });
}

int __libc_back_fsUnixAttribsGetMode(HFILE hFile, const char *pszNativePath, unsigned *pfMode)
{
    *pfMode = 0;
    return withAnswer<352>(hFile, pszNativePath, gGEA2ListMode.ab,
                           [&](const unsigned char *pbList, unsigned cbRoom, ULONG cbList) {
        // The error stands until a well-formed mode is found, so a missing, mistyped or invalid
        // attribute gives -EOPNOTSUPP. A failed query returns its own error before this point.
        int iResult = -EOPNOTSUPP;
        if (cbList > 9)
            forEachEa(pbList, cbRoom, [&](const EaValue &v) {
                if (!strcmp(v.pszName, __libc_gszModeEA) && v.usType == EAT_BINARY && v.cbData == 4 && v.pbData
                    && isValidModeType(u32Of(v))) {
                    *pfMode = u32Of(v);
                    iResult = 0;
                }
            });
        return iResult;
    });
}

APIRET __libc_back_fsNativeSetEAs(HFILE hFile, const char *pszNativePath, PFEA2LIST pFEA2List, PEAOP2 pEaOp2)
{
    // The kernel may change the list: keep what to write again.
    ULONG cbList = pFEA2List->cbList;
    void *pvCopy = __builtin_alloca(cbList);
    memcpy(pvCopy, pFEA2List, cbList);
    pEaOp2->fpGEA2List = nullptr;
    pEaOp2->fpFEA2List = pFEA2List;
    pEaOp2->oError = 0;
    // For the set calls this level means writing the list that the structure points to, despite
    // its name.
    APIRET rc = hFile != HFILE(-1) ? DosSetFileInfo(hFile, FIL_QUERYEASIZE, pEaOp2, sizeof(*pEaOp2))
                                   : DosSetPathInfo(pszNativePath, FIL_QUERYEASIZE, pEaOp2, sizeof(*pEaOp2), 0);
    // A caller's handle that was refused gets this second try too, provided there is a path to
    // open.
    if ((rc == ERROR_SHARING_VIOLATION || rc == ERROR_ACCESS_DENIED) && pszNativePath && *pszNativePath) {
        // Through a handle of our own, which the sharing of others allows.
        HFILE hf = 0;
        ULONG ulAction = 0;
        ULONG fMode = OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT;
        APIRET rcOpen = __libc_gfHaveLFS
                            ? DosOpenL(pszNativePath, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS
                                       | OPEN_ACTION_FAIL_IF_NEW, fMode, nullptr)
                            : DosOpen(pszNativePath, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS
                                      | OPEN_ACTION_FAIL_IF_NEW, fMode, nullptr);
        // If the open fails, the code of the first attempt is returned.
        if (rcOpen == NO_ERROR) {
            // The first attempt may have altered both the list and the structure, so both are
            // restored before the second write.
            memcpy(pFEA2List, pvCopy, cbList);
            pEaOp2->fpFEA2List = pFEA2List;
            pEaOp2->oError = 0;
            rc = DosSetFileInfo(hf, FIL_QUERYEASIZE, pEaOp2, sizeof(*pEaOp2));
            DosClose(hf);
        }
    }
    return rc;
}

}  // extern "C"
