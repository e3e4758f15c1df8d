// Path resolution, the second stage: rewrite rules, the Unix root of a
// confined process, and (in the Unix mode) a walk of the path on disk that
// takes each component's stored case, follows symbolic links and checks
// directories.  The no-Unix mode only rewrites and turns slashes into
// backslashes.
#include "fs.h"
#include "symlink.h"
#include "stat_impl.h"

#include <errno.h>
#include <string.h>

using namespace fs;

namespace {

constexpr unsigned kcbPath = 260;
constexpr int kcMaxSymlinks = 8;

// Whether the last file whose Unix attributes were wanted had extended
// attributes: then the next one is looked up with its Unix attributes at
// once (files this library made have them), else its attributes' size
// comes first (the host's files have none).
constinit volatile bool g_fUnixWithLast = true;

bool isPrefixDir(const char *psz, const char *pszDir, unsigned cchDir)
{
    return isSep(psz[0]) && !strnicmp(psz + 1, pszDir, cchDir) && isSep(psz[cchDir + 1]);
}

// Whether the kernel knows the name as a device.
bool isKnownDevice(const char *pszPath)
{
    union {
        FSQBUFFER2 fsq;
        char       ach[321];
    } u;
    ULONG cb = sizeof(u);
    return DosQueryFSAttach(pszPath, 0, FSAIL_QUERYNAME, &u.fsq, &cb) == NO_ERROR;
}

}  // namespace

namespace fs {

void cleanPath(char *pszPath, unsigned fFlags, unsigned *pfFlagsAdjust)
{
    char *pszDst = pszPath;
    const char *pszSrc = pszPath;
    unsigned cLead = 0;
    while (isSep(pszSrc[cLead]))
        cLead++;
    if (cLead) {
        *pszDst++ = '/';
        if (cLead == 2)
            *pszDst++ = '/';
        pszSrc += cLead;
    }
    while (*pszSrc) {
        const char *pszEnd = componentEnd(pszSrc);
        unsigned cch = unsigned(pszEnd - pszSrc);
        if (!(cch == 1 && *pszSrc == '.')) {
            memmove(pszDst, pszSrc, cch);
            pszDst += cch;
            if (*pszEnd)
                *pszDst++ = '/';
        }
        pszSrc = pszEnd;
        while (isSep(*pszSrc))
            pszSrc++;
    }
    *pszDst = '\0';

    unsigned cch = unsigned(pszDst - pszPath);
    if ((fFlags & (__LIBC_RESOLVE_NOFOLLOW_LAST | __LIBC_RESOLVE_DIRECTORY)) && cch > 1 && pszPath[cch - 1] == '/'
        && pszPath[cch - 2] != ':' && pszPath[cch - 2] != '/') {
        pszPath[cch - 1] = '\0';
        if (pfFlagsAdjust) {
            // A trailing slash names the directory: a link there is followed.
            unsigned f = *pfFlagsAdjust;
            bool fNoFollow = f & __LIBC_RESOLVE_NOFOLLOW_LAST;
            f &= ~(__LIBC_RESOLVE_NOFOLLOW_LAST | __LIBC_RESOLVE_DIRECTORY_IF_SLASH);
            if (fNoFollow)
                f |= __LIBC_RESOLVE_FOLLOW_LAST | __LIBC_RESOLVE_DIRECTORY;
            *pfFlagsAdjust = f;
        }
    }
}

}  // namespace fs

namespace {

// One resolution in the Unix mode.
class UnixResolver {
public:
    UnixResolver(unsigned fFlags, char *pszNative, FileInfo *pInfo, UnixAnswer *pUnix)
        : m_fFlags(fFlags), m_psz(pszNative), m_pInfo(pInfo), m_pUnix(pUnix)
    {
    }
    ~UnixResolver() { __libc_back_fsInfoObjRelease(m_pFsInfo); }
    int run(const char *pszPath, int *pfInUnixTree);
    // The last component's information when the walk looked it up last.
    bool haveInfo() const { return m_fHaveInfo; }
    // Hands the volume record's reference over.
    __LIBC_PFILESYSTEMINFO takeFsInfo()
    {
        __LIBC_PFILESYSTEMINFO p = m_pFsInfo;
        m_pFsInfo = nullptr;
        return p;
    }

private:
    int start(char *pszPath, bool fMain);
    APIRET lookUp(const char *pszPath, FileInfo &fi, char *pszName, unsigned &cchName, bool fLast,
                  bool fNameWanted = true, char *pszFull = nullptr);
    APIRET lookUpWithUnix(const char *pszPath, FileInfo &fi, char *pszName, unsigned &cchName);
    APIRET findOne(const char *pszPath, FileInfo &fi, char *pszName, unsigned &cchName);
    bool prefetch(bool fLookUpLast, unsigned *poffComp, FileInfo &fi, char *pszName, unsigned &cchName);
    int walk();
    int followLink(unsigned offComp, unsigned offEnd, bool fLast, bool *pfRestart);
    unsigned removeLexically(unsigned offComp, unsigned offEnd, bool fDotDot);

    unsigned m_fFlags;
    char    *m_psz;                     // the native path being built (260 bytes)
    unsigned m_cchFloor = 0;            // ".." stops here: behind the root
    bool     m_fUnixEAs = false;
    int      m_fInUnixTree = __libc_gfInUnixTree;
    int      m_cSymlinksLeft = kcMaxSymlinks;
    char     m_szRestart[kcbPath];      // an absolute link's text and the rest behind it
    __LIBC_PFILESYSTEMINFO m_pFsInfo = nullptr;
    FileInfo *m_pInfo;
    bool     m_fHaveInfo = false;
    UnixAnswer *m_pUnix;
    bool     m_fAnswered = false;       // the last look-up brought the Unix attributes into *m_pUnix
};

int UnixResolver::run(const char *pszPath, int *pfInUnixTree)
{
    char szPath[kcbPath];
    memcpy(szPath, pszPath, strlen(pszPath) + 1);
    bool fMain = true;
    int rc;
    for (;;) {
        rc = start(szPath, fMain);
        if (rc != 1)
            break;
        fMain = false;
        rc = walk();
        if (rc != 1)
            break;
        memcpy(szPath, m_szRestart, strlen(m_szRestart) + 1);     // restart with a link's text
        m_fHaveInfo = false;
    }
    *pfInUnixTree = rc == 0 ? m_fInUnixTree : 0;
    if (rc == 0 && (!m_psz[0] || (m_psz[1] == ':' && !m_psz[2]))) {
        unsigned cch = strlen(m_psz);
        m_psz[cch] = '/';
        m_psz[cch + 1] = '\0';
    }
    return rc;
}

// The root of the path: relative forms completed, rules, pipes and
// devices, the Unix root, servers and drives.  1 when the walk follows,
// 0 when the result is complete, or a negated errno.
int UnixResolver::start(char *pszPath, bool fMain)
{
    m_psz[0] = '\0';
    if (isSep(pszPath[0]))
        m_fInUnixTree = __libc_gfInUnixTree;
    else if (pszPath[0] && pszPath[1] == ':' && isSep(pszPath[2]))
        m_fInUnixTree = 0;
    else {
        // Relative: from a drive-relative link text, or when the current
        // directory could not be read before.
        bool fDrive = pszPath[0] && pszPath[1] == ':';
        char szCur[kcbPath];
        int rc = __libc_back_fsDirCurrentGet(szCur, sizeof(szCur), fDrive ? pszPath[0] : '\0', 0);
        if (rc == 0 && !fDrive && szCur[0] == '/') {
            // Inside the Unix root: the current directory is shown relative to it.
            char szFull[kcbPath * 2];
            unsigned cchRoot = strlen(__libc_gszUnixRoot);
            memcpy(szFull, __libc_gszUnixRoot, cchRoot);
            strcpy(szFull + cchRoot - (__libc_gszUnixRoot[cchRoot - 1] == '/'), szCur);
            if (strlen(szFull) >= kcbPath)
                return -ENAMETOOLONG;
            strcpy(szCur, szFull);
        }
        if (rc == -EINVAL && fDrive)
            return -ENOENT;
        if (rc)
            return rc;
        const char *pszRest = fDrive ? pszPath + 2 : pszPath;
        unsigned cchCur = strlen(szCur);
        bool fSlash = cchCur && szCur[cchCur - 1] != '/';
        if (cchCur + fSlash + strlen(pszRest) + 1 > kcbPath)
            return -ENAMETOOLONG;
        char szJoined[kcbPath];
        memcpy(szJoined, szCur, cchCur);
        if (fSlash)
            szJoined[cchCur++] = '/';
        strcpy(szJoined + cchCur, pszRest);
        strcpy(pszPath, szJoined);
        if (fDrive)
            m_fInUnixTree = 0;
    }

    // The drive letter.
    if (pszPath[0] && pszPath[1] == ':') {
        if (!isLetter(pszPath[0]))
            return -ENOENT;
        pszPath[0] = upper(pszPath[0]);
    }

    // The rewrite rules.
    int cb = __libc_PathRewrite(pszPath, m_psz, kcbPath);
    if (cb < 0)
        return -EINVAL;
    if (cb == 0) {
        if (strlen(pszPath) > kcbPath - 2)
            return -ENAMETOOLONG;
        strcpy(m_psz, pszPath);
    }

    // Pipes, and devices the kernel knows, are taken as they are.
    if (isPrefixDir(m_psz, "pipe", 4) || (isPrefixDir(m_psz, "dev", 3) && isKnownDevice(m_psz))) {
        cleanPath(m_psz, m_fFlags, nullptr);
        return strlen(m_psz) > kcbPath - 1 ? -ENAMETOOLONG : 0;
    }

    cleanPath(m_psz, m_fFlags, fMain ? &m_fFlags : nullptr);

    if (m_psz[0] == '/' && m_psz[1] != '/') {
        // Absolute without a drive: below the Unix root when confined,
        // else on the current drive.
        char szRoot[kcbPath];
        unsigned cchRoot;
        if (__libc_gcchUnixRoot) {
            cchRoot = strlen(__libc_gszUnixRoot);
            memcpy(szRoot, __libc_gszUnixRoot, cchRoot + 1);
            if (szRoot[cchRoot - 1] == '/')
                szRoot[--cchRoot] = '\0';
            m_fInUnixTree = 1;
        } else {
            char chDrive;
            int rc = __libc_Back_fsDriveDefaultGet(&chDrive);
            if (rc)
                return rc;
            szRoot[0] = chDrive;
            szRoot[1] = ':';
            szRoot[2] = '\0';
            cchRoot = 2;
        }
        unsigned cchRest = strlen(m_psz);
        if (cchRoot + cchRest > kcbPath - 1)
            return -ENAMETOOLONG;
        memmove(m_psz + cchRoot, m_psz, cchRest + 1);
        memcpy(m_psz, szRoot, cchRoot);
        m_cchFloor = cchRoot + 1;
        if (cchRest == 1 && cchRoot > 2) {
            m_psz[cchRoot] = '\0';         // "/" alone: the root itself
            m_cchFloor = cchRoot;
        }
    } else if (m_psz[0] == '/' && m_psz[1] == '/') {
        // A server path: "//SERVER/SHARE" upper-cased; no Unix attributes.
        const char *pszServerEnd = componentEnd(m_psz + 2);
        if (!*pszServerEnd)
            return -ENOENT;
        const char *pszShareEnd = componentEnd(pszServerEnd + 1);
        for (char *psz = m_psz; psz < pszShareEnd; psz = nextChar(psz))
            *psz = upper(*psz);
        if (!*pszShareEnd)
            return 0;
        m_fInUnixTree = 0;
        m_fUnixEAs = false;
        m_cchFloor = unsigned(pszShareEnd - m_psz) + 1;
        return 1;
    } else if (m_psz[0] && m_psz[1] == ':') {
        m_psz[0] = upper(m_psz[0]);
        m_cchFloor = isSep(m_psz[2]) ? 3 : 2;
        if (m_fInUnixTree && __libc_gcchUnixRoot && !strnicmp(m_psz, __libc_gszUnixRoot, __libc_gcchUnixRoot)
            && (m_psz[__libc_gcchUnixRoot] == '/' || !m_psz[__libc_gcchUnixRoot]))
            m_cchFloor = __libc_gcchUnixRoot + (__libc_gszUnixRoot[__libc_gcchUnixRoot - 1] != '/');
    } else
        return -ENOENT;

    m_pFsInfo = __libc_back_fsInfoObjByPathCached(m_psz, m_pFsInfo);
    m_fUnixEAs = m_pFsInfo && m_pFsInfo->fUnixEAs;
    if (m_cchFloor > strlen(m_psz))
        m_cchFloor = strlen(m_psz);
    return 1;
}

// Removes "." or ".." (and the component before it, down to the root) at
// offComp, lexically; where the walk continues.
unsigned UnixResolver::removeLexically(unsigned offComp, unsigned offEnd, bool fDotDot)
{
    unsigned offFrom = offComp;
    if (fDotDot && offComp > m_cchFloor) {
        // The start of the component in front: behind the separator before it.
        unsigned offPrev = m_cchFloor;
        for (const char *psz = m_psz + m_cchFloor; psz < m_psz + offComp - 1; psz = nextChar(psz))
            if (*psz == '/')
                offPrev = unsigned(psz - m_psz) + 1;
        offFrom = offPrev;
    }
    const char *pszRest = m_psz + offEnd + (m_psz[offEnd] ? 1 : 0);
    memmove(m_psz + offFrom, pszRest, strlen(pszRest) + 1);
    unsigned cch = strlen(m_psz);
    if (!m_psz[offFrom] && cch > 1 && m_psz[cch - 1] == '/' && m_psz[cch - 2] != ':' && m_psz[cch - 2] != '/')
        m_psz[--cch] = '\0';
    return offFrom < cch ? offFrom : cch;
}

// The last component looked up with its Unix attributes, in one search:
// its stored name, its information (no attributes' size) and the answer
// into *m_pUnix.
APIRET UnixResolver::lookUpWithUnix(const char *pszPath, FileInfo &fi, char *pszName, unsigned &cchName)
{
    constexpr ULONG kcbFixedL = __builtin_offsetof(FILEFINDBUF3L, cchName);
    constexpr ULONG kcbFixed = __builtin_offsetof(FILEFINDBUF3, cchName);
    unsigned char ab[sizeof(EAOP2) + kcbFixedL + kcbUnixAnswer + 2 + CCHMAXPATHCOMP];
    EAOP2 eaop = {reinterpret_cast<PGEA2LIST>(const_cast<unsigned char *>(__libc_gFsUnixAttribsGEA2List.ab)),
                  nullptr, 0};
    memcpy(ab, &eaop, sizeof(eaop));
    HDIR hdir = HDIR_CREATE;
    ULONG cFound = 1;
    APIRET rc = DosFindFirst(pszPath, &hdir, FILE_ARCHIVED | FILE_DIRECTORY | FILE_SYSTEM | FILE_HIDDEN
                             | FILE_READONLY, ab, sizeof(ab), &cFound,
                             __libc_gfHaveLFS ? FIL_QUERYEASFROMLISTL : FIL_QUERYEASFROMLIST);
    if (rc != NO_ERROR)
        return rc;
    DosFindClose(hdir);
    const unsigned char *pbEntry = ab + sizeof(EAOP2);
    const unsigned char *pbList = pbEntry + (__libc_gfHaveLFS ? kcbFixedL : kcbFixed);
    ULONG cbList;
    memcpy(&cbList, pbList, 4);
    if (cFound != 1 || cbList < 4 || cbList > kcbUnixAnswer || pbList + cbList + 1 + pbList[cbList] >= ab + sizeof(ab))
        return ERROR_INVALID_DATA;
    if (__libc_gfHaveLFS)
        takeInfo(fi, *reinterpret_cast<const FILEFINDBUF3L *>(pbEntry), 0);
    else
        takeInfo(fi, *reinterpret_cast<const FILEFINDBUF3 *>(pbEntry), 0);
    cchName = pbList[cbList];
    memcpy(pszName, pbList + cbList + 1, cchName);
    memcpy(m_pUnix->ab, pbList, cbList);
    m_pUnix->cbList = cbList;
    return NO_ERROR;
}

// Looks one component up (the path ends with it): its stored name and its
// information, with the attributes' size where the volume keeps them; the
// last one with its Unix attributes instead when they are wanted.  Without
// fNameWanted the name may be left out (cchName 0): then the information
// comes from a query of the path, which needs no search to be made and
// closed, and brings the path's full name into pszFull (kcbPath bytes)
// when that is given; pszFull stays as it is otherwise.
APIRET UnixResolver::lookUp(const char *pszPath, FileInfo &fi, char *pszName, unsigned &cchName, bool fLast,
                            bool fNameWanted, char *pszFull)
{
    m_fAnswered = false;
    bool fUnixWanted = fLast && m_pUnix && m_fUnixEAs;
    if (fUnixWanted && g_fUnixWithLast) {
        APIRET rc = lookUpWithUnix(pszPath, fi, pszName, cchName);
        if (rc == NO_ERROR || rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND || rc == ERROR_NO_MORE_FILES) {
            m_fAnswered = rc == NO_ERROR;
            if (m_fAnswered && !unixAttribsAny(m_pUnix->ab, m_pUnix->cbList))
                g_fUnixWithLast = false;
            return rc;
        }
        // (a drive that refuses that level is asked the usual way)
    }
    APIRET rc;
    if (fNameWanted)
        rc = findOne(pszPath, fi, pszName, cchName);
    else {
        rc = pszFull ? queryInfoAndName(pszPath, m_fUnixEAs, fi, pszFull, kcbPath)
                     : queryInfo(HFILE(-1), pszPath, m_fUnixEAs, fi);
        cchName = 0;
    }
    if (rc != NO_ERROR)
        return rc;
    if (!m_fUnixEAs)
        fi.cbList = 0;                      // (a query's standard level says 16)
    if (fUnixWanted && fi.cbList > 15)
        g_fUnixWithLast = true;
    return NO_ERROR;
}

// One search for the component: its stored name and its information, with
// the attributes' size where the volume keeps them.
APIRET UnixResolver::findOne(const char *pszPath, FileInfo &fi, char *pszName, unsigned &cchName)
{
    union {
        FILEFINDBUF3  fb3;
        FILEFINDBUF4  fb4;
        FILEFINDBUF3L fb3l;
        FILEFINDBUF4L fb4l;
        char          ach[321];
    } u;
    ULONG ulLevel = m_fUnixEAs ? (__libc_gfHaveLFS ? FIL_QUERYEASIZEL : FIL_QUERYEASIZE)
                               : (__libc_gfHaveLFS ? FIL_STANDARDL : FIL_STANDARD);
    HDIR hdir = HDIR_CREATE;
    ULONG cFound = 1;
    APIRET rc = DosFindFirst(pszPath, &hdir, FILE_ARCHIVED | FILE_DIRECTORY | FILE_SYSTEM | FILE_HIDDEN
                             | FILE_READONLY, &u, sizeof(u), &cFound, ulLevel);
    if (rc != NO_ERROR)
        return rc;
    DosFindClose(hdir);
    if (cFound != 1)
        return ERROR_FILE_NOT_FOUND;
    const char *pchName;
    switch (ulLevel) {
    case FIL_STANDARD:
        takeInfo(fi, u.fb3, 0), cchName = u.fb3.cchName, pchName = u.fb3.achName;
        break;
    case FIL_QUERYEASIZE:
        takeInfo(fi, u.fb4, u.fb4.cbList), cchName = u.fb4.cchName, pchName = u.fb4.achName;
        break;
    case FIL_STANDARDL:
        takeInfo(fi, u.fb3l, 0), cchName = u.fb3l.cchName, pchName = u.fb3l.achName;
        break;
    default:
        takeInfo(fi, u.fb4l, u.fb4l.cbList), cchName = u.fb4l.cchName, pchName = u.fb4l.achName;
        break;
    }
    memcpy(pszName, pchName, cchName);
    return NO_ERROR;
}

// The inner components at once: when the path's components are plain
// names, one search for the deepest one to be looked up (it succeeds only
// when every directory in front of it exists) and one query of the stored
// names replace a search per component.  On success the walk continues at
// *poffComp with that component's information in fi; otherwise it walks
// every component itself.
bool UnixResolver::prefetch(bool fLookUpLast, unsigned *poffComp, FileInfo &fi, char *pszName, unsigned &cchName)
{
    unsigned offTarget = 0, offTargetEnd = 0, cComps = 0, offPrev = 0, offPrevEnd = 0;
    for (unsigned off = m_cchFloor; m_psz[off];) {
        unsigned offEnd = unsigned(componentEnd(m_psz + off) - m_psz);
        const char *pszComp = m_psz + off;
        unsigned cch = offEnd - off;
        if (!cch || (pszComp[0] == '.' && (cch == 1 || (cch == 2 && pszComp[1] == '.'))))
            return false;
        // (a last component not looked up may be a search's pattern)
        bool fLooked = fLookUpLast || (m_psz[offEnd] && m_psz[offEnd + 1]);
        for (unsigned i = 0; i < cch && fLooked; i++)
            if (pszComp[i] == '*' || pszComp[i] == '?')
                return false;
        offPrev = offTarget, offPrevEnd = offTargetEnd;
        offTarget = off, offTargetEnd = offEnd;
        cComps++;
        off = m_psz[offEnd] ? offEnd + 1 : offEnd;
    }
    char szDevice[9];
    if (!fLookUpLast) {
        offTarget = offPrev, offTargetEnd = offPrevEnd;
        cComps--;
    } else if (isDeviceName(m_psz + offTarget, offTargetEnd - offTarget, szDevice))
        return false;                       // (the walk finds the device)
    if (cComps < 2)
        return false;

    char chSaved = m_psz[offTargetEnd];
    m_psz[offTargetEnd] = '\0';
    char szFull[kcbPath];
    szFull[0] = '\0';
    // (the target's stored name comes with the stored names, which a query
    // of the target brings along)
    bool fOk = lookUp(m_psz, fi, pszName, cchName, fLookUpLast, false, szFull) == NO_ERROR
               && (!cchName || cchName == offTargetEnd - offTarget)
               && (szFull[0] || DosQueryPathInfo(m_psz, FIL_QUERYFULLNAME, szFull, sizeof(szFull)) == NO_ERROR)
               && strlen(szFull) == offTargetEnd;
    if (fOk)
        for (unsigned i = m_cchFloor; i < offTargetEnd; i++)
            if (isSep(szFull[i]) != isSep(m_psz[i]))
                fOk = false;
    if (fOk && !cchName) {
        cchName = offTargetEnd - offTarget;
        memcpy(pszName, szFull + offTarget, cchName);
    }
    if (fOk)
        for (unsigned i = m_cchFloor; i < offTarget; i++)
            m_psz[i] = isSep(szFull[i]) ? '/' : szFull[i];
    m_psz[offTargetEnd] = chSaved;
    if (fOk)
        *poffComp = offTarget;
    return fOk;
}

// 1 to restart with m_szRestart, 0 when done, or a negated errno.
int UnixResolver::walk()
{
    bool fLookUpLast = m_fFlags & (__LIBC_RESOLVE_FOLLOW_LAST | __LIBC_RESOLVE_NOFOLLOW_LAST);
    unsigned offComp = m_cchFloor;
    FileInfo fi;
    char achName[CCHMAXPATHCOMP];
    unsigned cchName = 0;
    bool fPrefetched = prefetch(fLookUpLast, &offComp, fi, achName, cchName);
    while (m_psz[offComp]) {
        unsigned offEnd = unsigned(componentEnd(m_psz + offComp) - m_psz);
        bool fLast = !m_psz[offEnd] || !m_psz[offEnd + 1];
        if (fLast && !fLookUpLast)
            return 0;
        const char *pszComp = m_psz + offComp;
        unsigned cchComp = offEnd - offComp;
        if (pszComp[0] == '.' && (cchComp == 1 || (cchComp == 2 && pszComp[1] == '.'))) {
            offComp = removeLexically(offComp, offEnd, cchComp == 2);
            continue;
        }
        for (unsigned i = 0; i < cchComp; i++)
            if (pszComp[i] == '*' || pszComp[i] == '?')
                return -ENOENT;

        // A device's name is the device in any directory that exists.
        char szDevice[9];
        if (fLast && !fPrefetched && isDeviceName(pszComp, cchComp, szDevice)) {
            if ((m_fFlags & (__LIBC_RESOLVE_DIRECTORY | __LIBC_RESOLVE_DIRECTORY_IF_SLASH)) == __LIBC_RESOLVE_DIRECTORY)
                return -ENOTDIR;
            strcpy(m_psz, "/dev/");
            strcpy(m_psz + 5, szDevice);
            m_fInUnixTree = 0;
            return 0;
        }

        // Look the component up: its stored name, whether it is a directory
        // and the size of its attributes.
        if (!fPrefetched) {
            char chSaved = m_psz[offEnd];
            m_psz[offEnd] = '\0';
            APIRET rc = lookUp(m_psz, fi, achName, cchName, fLast);
            m_psz[offEnd] = chSaved;
            if (rc != NO_ERROR) {
                if (fLast && (m_fFlags & __LIBC_RESOLVE_MAY_CREATE))
                    return 0;
                if (rc == ERROR_FILE_NOT_FOUND && !fLast)
                    return -ENOENT;
                return -int(__libc_native2errno(rc));
            }
        }
        fPrefetched = false;
        if (cchName == cchComp)
            memcpy(m_psz + offComp, achName, cchName);
        bool fDir = fi.attrFile & FILE_DIRECTORY;
        // (a file with EAs may be a link; with its Unix attributes at hand,
        // only one whose answer holds a text)
        bool fMayLink = m_fUnixEAs && (fLast && m_fAnswered ? unixAttribsLink(m_pUnix->ab, m_pUnix->cbList)
                                                            : fi.cbList > 5);

        if (fMayLink && !fDir && (!fLast || (m_fFlags & __LIBC_RESOLVE_FOLLOW_LAST))) {
            bool fRestart = false;
            int rcLink = followLink(offComp, offEnd, fLast, &fRestart);
            if (rcLink < 0)
                return rcLink;
            if (fRestart)
                return 1;
            if (rcLink == 1)
                continue;                   // walk the spliced text from here
        }

        if (!fLast) {
            if (!fDir)
                return -ENOTDIR;
            offComp = offEnd + 1;
            continue;
        }
        if ((m_fFlags & (__LIBC_RESOLVE_DIRECTORY | __LIBC_RESOLVE_DIRECTORY_IF_SLASH)) == __LIBC_RESOLVE_DIRECTORY
            && !fDir) {
            m_psz[offEnd] = '\0';
            if (!(fMayLink && fsIsSymlink(m_psz)))
                return -ENOTDIR;
        }
        m_psz[offEnd] = '\0';               // a trailing separator goes
        if (m_pInfo) {
            *m_pInfo = fi;
            if (!m_fUnixEAs)
                m_pInfo->cbList = 0;
            m_fHaveInfo = true;
        }
        if (m_pUnix && !m_fAnswered)
            m_pUnix->cbList = 0;
        return 0;
    }
    return 0;
}

// A symbolic link at the component: 1 when its text was spliced in place,
// 0 when the component is no link, or a negated errno (*pfRestart when
// the walk starts again from an absolute text).
int UnixResolver::followLink(unsigned offComp, unsigned offEnd, bool fLast, bool *pfRestart)
{
    char szText[kcbPath + 64];
    char chSaved = m_psz[offEnd];
    m_psz[offEnd] = '\0';
    int cch = symlinkTextGet(m_psz, szText, sizeof(szText) - 1, kcbSymlinkListResolve, true);
    m_psz[offEnd] = chSaved;
    if (cch == -ENOENT && fLast && (m_fFlags & __LIBC_RESOLVE_MAY_CREATE))
        return 0;
    if (cch <= 0)
        return cch;
    if (m_cSymlinksLeft-- <= 0)
        return -ELOOP;
    szText[cch] = '\0';
    cleanPath(szText, m_fFlags, nullptr);
    cch = int(strlen(szText));

    const char *pszRest = !fLast ? m_psz + offEnd + 1 : "";
    unsigned cchRest = strlen(pszRest);
    bool fAbsolute = isSep(szText[0]) || (szText[0] && szText[1] == ':');
    bool fSlash = cchRest && cch && szText[cch - 1] != '/';
    if (fAbsolute) {
        if (unsigned(cch) + cchRest > kcbPath - 3)
            return -ENAMETOOLONG;
        memcpy(m_szRestart, szText, unsigned(cch));
        if (fSlash)
            m_szRestart[cch++] = '/';
        memcpy(m_szRestart + cch, pszRest, cchRest + 1);
        *pfRestart = true;
        return 1;
    }
    if (offComp + unsigned(cch) + cchRest > kcbPath - 3)
        return -ENAMETOOLONG;
    char szRest[kcbPath];
    memcpy(szRest, pszRest, cchRest + 1);
    memcpy(m_psz + offComp, szText, unsigned(cch));
    unsigned off = offComp + unsigned(cch);
    if (fSlash)
        m_psz[off++] = '/';
    memcpy(m_psz + off, szRest, cchRest + 1);
    return 1;
}

// The no-Unix mode: rules, then backslashes; nothing is looked up.
int fsResolveOS2(const char *pszPath, char *pszNative, int *pfInUnixTree)
{
    *pfInUnixTree = 0;
    int cb = __libc_PathRewrite(pszPath, pszNative, kcbPath);
    if (cb < 0)
        return -EINVAL;
    if (cb == 0) {
        if (strlen(pszPath) > kcbPath - 1)
            return -ENAMETOOLONG;
        strcpy(pszNative, pszPath);
    }
    for (char *psz = pszNative; *psz; psz = nextChar(psz))
        if (*psz == '/')
            *psz = '\\';
    return 0;
}

}  // namespace

namespace fs {

int resolveWithInfo(const char *pszPath, unsigned fFlags, char *pszNativePath, int *pfInUnixTree, FileInfo *pInfo,
                    VolumeHold *pHold, UnixAnswer *pUnix)
{
    if (pUnix)
        pUnix->cbList = 0;
    int fInUnixTree = 0;
    if (pfInUnixTree)
        *pfInUnixTree = 0;
    pszNativePath[0] = '\0';
    if (!pszPath)
        return -EINVAL;
    if (!*pszPath)
        return -ENOENT;
    char szAbs[kcbPath];
    int iErrSaved = errno;
    if (__libc_abspath(szAbs, pszPath, sizeof(szAbs), 0) != 0) {
        int rc = -errno;
        errno = iErrSaved;
        return rc;
    }
    int rc;
    bool fInfo = false;
    if (__libc_gfNoUnix)
        rc = fsResolveOS2(szAbs, pszNativePath, &fInUnixTree);
    else {
        UnixResolver r(fFlags, pszNativePath, pInfo, pInfo ? pUnix : nullptr);
        rc = r.run(szAbs, &fInUnixTree);
        fInfo = rc == 0 && r.haveInfo();
        if (pHold && !pHold->p)
            pHold->p = r.takeFsInfo();
    }
    if (pInfo && !fInfo)
        pInfo->attrFile = kInfoNone;
    if (pUnix && !fInfo)
        pUnix->cbList = 0;
    if (pfInUnixTree)
        *pfInUnixTree = fInUnixTree;
    return rc;
}

}  // namespace fs

extern "C" {

int __libc_back_fsResolve(const char *pszPath, unsigned fFlags, char *pszNativePath, int *pfInUnixTree)
{
    return fs::resolveWithInfo(pszPath, fFlags, pszNativePath, pfInUnixTree, nullptr);
}

int __libc_Back_fsPathResolve(const char *pszPath, char *pszBuf, unsigned cbBuf, unsigned fFlags)
{
    FsMutexGuard guard;
    if (guard.rc)
        return guard.rc;
    unsigned fResolve = (fFlags & 0x01) ? 0x99 : 0x91;
    int fInUnixTree = 0;
    // The part of a result that lies inside the Unix root, as the process sees it.
    auto shown = [&](const char *pszNative) -> const char * {
        if (!fInUnixTree || (fFlags & 0x10) || !__libc_gcchUnixRoot)
            return pszNative;
        unsigned cchRoot = __libc_gcchUnixRoot;
        if (__libc_gszUnixRoot[cchRoot - 1] == '/')
            cchRoot--;
        if (strlen(pszNative) < cchRoot)
            return pszNative;
        return pszNative[cchRoot] ? pszNative + cchRoot : "/";
    };
    if (fFlags & 0x8000) {
        if (!pszBuf || cbBuf < kcbPath)
            return -EINVAL;
        int rc = __libc_back_fsResolve(pszPath, fResolve, pszBuf, &fInUnixTree);
        if (rc == 0) {
            const char *psz = shown(pszBuf);
            memmove(pszBuf, psz, strlen(psz) + 1);
        }
        return rc;
    }
    char szNative[kcbPath];
    int rc = __libc_back_fsResolve(pszPath, fResolve, szNative, &fInUnixTree);
    if (rc)
        return rc;
    const char *psz = shown(szNative);
    unsigned cb = strlen(psz) + 1;
    if (!pszBuf || cb > cbBuf)
        return -ERANGE;
    memcpy(pszBuf, psz, cb);
    return 0;
}

}  // extern "C"
