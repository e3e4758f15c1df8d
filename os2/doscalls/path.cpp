// OS/2 names and host paths.
//
// A name is made absolute against its drive's current directory, "." and
// ".." are taken out, its components are checked against OS/2's rules
// (and FAT's), and then each is found on the host: first as given, which
// is what callers that know the stored case pass; else through the name
// caches, which match without regard to case.
#include "fs.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

namespace layer::fs {

namespace {

constexpr unsigned kMaxComps = kCchMaxPath / 2 + 1;

inline bool isSep(char ch)
{
    return ch == '/' || ch == '\\';
}

inline char upper(char ch)
{
    return ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch;
}

struct Comp {
    const char *pch;
    size_t      cch;
};

// A component's characters: 123 for those no name may hold, wildcards
// only where allowed.
APIRET checkComp(const Comp &c, bool fWildOk, bool *pfWild)
{
    if (c.cch > kCchMaxComp)
        return ERROR_FILENAME_EXCED_RANGE;
    bool fDots = true;
    for (size_t i = 0; i < c.cch; i++) {
        unsigned char ch = (unsigned char)c.pch[i];
        if (ch < 0x20 || ch == '<' || ch == '>' || ch == '|' || ch == '"' || ch == ':')
            return ERROR_INVALID_NAME;
        if (ch == '*' || ch == '?') {
            if (!fWildOk)
                return ERROR_INVALID_NAME;
            *pfWild = true;
        }
        fDots &= ch == '.';
    }
    return fDots ? ERROR_INVALID_NAME : NO_ERROR;
}

// Appends to a bounded buffer; false when it does not fit.
bool append(char *psz, size_t &cch, size_t cb, const char *pch, size_t cchAdd)
{
    if (cch + cchAdd + 1 > cb)
        return false;
    memcpy(psz + cch, pch, cchAdd);
    cch += cchAdd;
    psz[cch] = '\0';
    return true;
}

// "\\SERVER\SHARE..." names the root of the remote drive attached from
// there; *ppszRest is what follows the share.
bool serverDrive(const char *psz, unsigned *piDrive, const char **ppszRest)
{
    const char *pszSrv = psz + 2;
    size_t cchSrv = strcspn(pszSrv, "/\\");
    const char *pszShr = pszSrv + cchSrv + (pszSrv[cchSrv] ? 1 : 0);
    size_t cchShr = strcspn(pszShr, "/\\");
    if (!cchSrv || !cchShr)
        return false;
    for (unsigned i = 0; i < 26; i++) {
        Drive drv;
        if (!driveGet(i, drv) || !drv.pszAttach[0])
            continue;
        const char *pa = drv.pszAttach;
        if (!isSep(pa[0]) || !isSep(pa[1]))
            continue;
        pa += 2;
        size_t cchA = strcspn(pa, "/\\");
        if (cchA != cchSrv || strncasecmp(pa, pszSrv, cchSrv) != 0 || !isSep(pa[cchA]))
            continue;
        const char *pb = pa + cchA + 1;
        size_t cchB = strcspn(pb, "/\\");
        if (cchB != cchShr || strncasecmp(pb, pszShr, cchShr) != 0 || pb[cchB])
            continue;
        *piDrive = i;
        *ppszRest = pszShr + cchShr;
        return true;
    }
    return false;
}

}  // namespace

int hostStat(const char *pszHost, struct statx &stx)
{
    if (statx(AT_FDCWD, *pszHost ? pszHost : "/", 0, STATX_BASIC_STATS | STATX_BTIME, &stx) == 0)
        return 0;
    return errno;
}

int hostStatFd(int fd, struct statx &stx)
{
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &stx) == 0)
        return 0;
    return errno;
}

APIRET hostError(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY:    return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:       return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:       return ERROR_DISK_FULL;
    case EROFS:        return ERROR_WRITE_PROTECT;
    case EXDEV:        return ERROR_NOT_SAME_DEVICE;
    case ENOMEM:       return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:        return ERROR_INVALID_HANDLE;
    case EBUSY:
    case ETXTBSY:      return ERROR_SHARING_VIOLATION;
    default:           return ERROR_GEN_FAILURE;
    }
}

bool hasWild(const char *psz)
{
    return strpbrk(psz, "*?") != nullptr;
}

namespace {

// '*' any run of characters, '?' any one character, or none at the end;
// both strings are bounded by their lengths.
bool globMatch(const char *p, const char *pEnd, const char *n, const char *nEnd)
{
    // One star to go back to is enough: the pattern has no classes.
    const char *pStar = nullptr, *nStar = nullptr;
    for (;;) {
        if (p < pEnd && *p == '*') {
            while (p < pEnd && *p == '*')
                p++;
            pStar = p;
            nStar = n;
            continue;
        }
        if (n == nEnd) {
            while (p < pEnd && (*p == '?' || *p == '*'))
                p++;
            if (p == pEnd)
                return true;
        } else if (p < pEnd && (*p == '?' || upper(*p) == upper(*n))) {
            p++;
            n++;
            continue;
        }
        if (!pStar || nStar == nEnd)
            return false;
        p = pStar;
        n = ++nStar;
    }
}

}  // namespace

bool wildMatch(const char *pszPattern, const char *pszName)
{
    // A pattern with a dot matches the name's part before its last dot and
    // the part behind it apart (a name without one has an empty second
    // part): "*.*" matches every name, "*." those without a dot.
    const char *pEnd = pszPattern + strlen(pszPattern), *nEnd = pszName + strlen(pszName);
    const char *pDot = strrchr(pszPattern, '.');
    if (!pDot)
        return globMatch(pszPattern, pEnd, pszName, nEnd);
    const char *nDot = strrchr(pszName, '.');
    if (!nDot)
        return globMatch(pszPattern, pDot, pszName, nEnd) && globMatch(pDot + 1, pEnd, nEnd, nEnd);
    return globMatch(pszPattern, pDot, pszName, nDot) && globMatch(pDot + 1, pEnd, nDot + 1, nEnd);
}

APIRET checkShortName(const char *pch, size_t cch)
{
    size_t cchBase = 0, cchExt = 0;
    bool fDot = false;
    for (size_t i = 0; i < cch; i++) {
        char ch = pch[i];
        if (ch == '.') {
            if (fDot || i == 0)
                return ERROR_FILENAME_EXCED_RANGE;
            fDot = true;
            continue;
        }
        if (strchr("+,;=[] ", ch))
            return ERROR_INVALID_NAME;
        (fDot ? cchExt : cchBase)++;
    }
    return cchBase > 8 || cchExt > 3 ? ERROR_FILENAME_EXCED_RANGE : NO_ERROR;
}

void hostDir(const Name &n, char *pszDir, size_t cbDir)
{
    size_t cch = n.offHostName ? n.offHostName - 1 : 0;
    if (cch >= cbDir)
        cch = cbDir - 1;
    memcpy(pszDir, n.szHost, cch);
    pszDir[cch] = '\0';
    if (!cch && cbDir > 1)
        strcpy(pszDir, "/");
}

APIRET resolve(PCSZ pszName, Name &n, unsigned fFlags)
{
    n.fUnchecked = false;
    if (!pszName)
        return ERROR_INVALID_PARAMETER;
    size_t cchIn = strnlen(pszName, kCchMaxPath);
    if (!cchIn)
        return ERROR_PATH_NOT_FOUND;
    if (cchIn >= kCchMaxPath)
        return ERROR_FILENAME_EXCED_RANGE;

    // The drive, and where the path below its root starts.
    const char *psz = pszName;
    unsigned iDrive;
    bool fAbsolute;
    if (psz[0] && psz[1] == ':') {
        char ch = upper(psz[0]);
        if (ch < 'A' || ch > 'Z')
            return ERROR_INVALID_DRIVE;
        iDrive = unsigned(ch - 'A');
        psz += 2;
        fAbsolute = isSep(*psz);
    } else if (isSep(psz[0]) && isSep(psz[1])) {
        if (!serverDrive(psz, &iDrive, &psz))
            return ERROR_PATH_NOT_FOUND;
        fAbsolute = true;
    } else {
        iDrive = curDrive();
        fAbsolute = isSep(*psz);
    }
    // (a relative name depends on the current directory besides)
    const bool fKeep = fAbsolute && !(fFlags & kResolveNoLookup);
    bool fDrained = false;
    if (fKeep && lastNameGet(pszName, cchIn, iDrive, n, !(fFlags & kResolveUnchecked), &fDrained)) {
        n.fUnchecked = !fDrained;
        return NO_ERROR;
    }
    if (!driveGet(iDrive, n.drv))
        return ERROR_INVALID_DRIVE;
    const Drive &drv = n.drv;

    // The components below the root, "." and ".." taken out.
    char achWork[kCchMaxPath + kCchCurDir + 2];
    size_t cchWork = 0;
    if (!fAbsolute) {
        curDirGet(iDrive, achWork, kCchCurDir);
        cchWork = strlen(achWork);
        if (cchWork)
            achWork[cchWork++] = '\\';
    }
    size_t cchRest = strlen(psz);
    memcpy(achWork + cchWork, psz, cchRest + 1);
    cchWork += cchRest;

    Comp aComp[kMaxComps];
    unsigned cComp = 0;
    n.fWild = false;
    const char *p = achWork;
    while (isSep(*p))
        p++;
    while (*p) {
        const char *pEnd = p;
        while (*pEnd && !isSep(*pEnd))
            pEnd++;
        Comp c = {p, size_t(pEnd - p)};
        size_t cch = c.cch;
        p = pEnd;
        while (isSep(*p))
            p++;
        if (cch == 1 && c.pch[0] == '.')
            continue;
        if (cch == 2 && c.pch[0] == '.' && c.pch[1] == '.') {
            if (cComp)
                cComp--;
            continue;
        }
        bool fLast = !*p;
        bool fWild = false;
        if (APIRET rc = checkComp(c, fLast && (fFlags & kResolveWild), &fWild))
            return rc;
        if (drv.fShortNames && !fWild) {
            if (c.cch > 1 && c.pch[c.cch - 1] == '.')
                c.cch--;                    // "NAME." is NAME on FAT
            if (APIRET rc = checkShortName(c.pch, c.cch))
                return rc;
        }
        if (cComp == kMaxComps)
            return ERROR_FILENAME_EXCED_RANGE;
        n.fWild = fWild;
        aComp[cComp++] = c;
    }
    size_t cchOs2 = 3;
    for (unsigned i = 0; i < cComp; i++)
        cchOs2 += aComp[i].cch + (i ? 1 : 0);
    if (cchOs2 >= kCchMaxPath)
        return ERROR_FILENAME_EXCED_RANGE;

    // The name as given (FAT: upper case), and its host path.
    n.szOs2[0] = char('A' + iDrive);
    n.szOs2[1] = ':';
    n.szOs2[2] = '\\';
    size_t off = 3;
    for (unsigned i = 0; i < cComp; i++) {
        if (i)
            n.szOs2[off++] = '\\';
        for (size_t j = 0; j < aComp[i].cch; j++)
            n.szOs2[off++] = drv.fShortNames ? upper(aComp[i].pch[j]) : aComp[i].pch[j];
    }
    n.szOs2[off] = '\0';
    n.offName = cComp ? off - aComp[cComp - 1].cch : 3;
    n.fRoot = cComp == 0;

    size_t cchHost = 0;
    n.szHost[0] = '\0';
    if (!append(n.szHost, cchHost, sizeof(n.szHost), drv.pszRoot, drv.cchRoot))
        return ERROR_FILENAME_EXCED_RANGE;
    size_t cchRoot = cchHost;
    const char *pchOs2 = n.szOs2 + 3;
    for (unsigned i = 0; i < cComp; i++) {
        size_t cch = aComp[i].cch;
        if (!append(n.szHost, cchHost, sizeof(n.szHost), "/", 1)
            || !append(n.szHost, cchHost, sizeof(n.szHost), pchOs2, cch))
            return ERROR_FILENAME_EXCED_RANGE;
        pchOs2 += cch + 1;
    }
    n.offHostName = cComp ? cchHost - aComp[cComp - 1].cch : cchHost;

    // What exists.  The pattern of a search stays as given.
    unsigned cLook = n.fWild ? cComp - 1 : cComp;
    n.fExists = false;
    n.fDirKnown = false;
    n.stamp.wd = -1;
    if (fFlags & kResolveNoLookup)
        return NO_ERROR;
    if (n.fRoot) {
        int err = hostStat(n.szHost, n.stx);
        if (err)
            return err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : hostError(err);
        n.fExists = true;
        return NO_ERROR;
    }

    // The caches' keys are the drive and the folded components, their
    // values the host's names below the root.
    char szKey[kCchMaxPath];
    size_t acchKey[kMaxComps + 1];
    szKey[0] = n.szOs2[0];
    szKey[1] = ':';
    size_t cchKey = 2;
    acchKey[0] = cchKey;
    for (unsigned i = 0; i < cLook; i++) {
        szKey[cchKey++] = '\\';
        for (size_t j = 0; j < aComp[i].cch; j++)
            szKey[cchKey++] = upper(aComp[i].pch[j]);
        acchKey[i + 1] = cchKey;
    }
    szKey[cchKey] = '\0';

    // A name met before costs one look at the host, in any case; a new one
    // is tried as given.
    char szCur[kCbHost];
    size_t cchCur = cchRoot;
    memcpy(szCur, drv.pszRoot, cchRoot);
    szCur[cchCur] = '\0';
    unsigned cKnown = 0;
    struct statx stxCur;
    Stamp &stampFile = n.stamp;             // the file's, when its status is kept current
    if (!fDrained)
        notifyDrain();
    if (cLook == cComp) {
        char szStored[kCbHost];
        bool fCurrent, fWasDir;
        if (pathCacheGet(szKey, cchKey, szStored, sizeof(szStored), &stxCur, &fCurrent, &fWasDir, &stampFile)) {
            size_t cchTry = cchRoot;
            if (!append(szCur, cchTry, sizeof(szCur), szStored, strlen(szStored)))
                fCurrent = false;
            else if (!fCurrent) {
                // Seen before, changed since (or never watched): asked again.
                size_t offName = cchTry;
                while (offName > cchRoot && szCur[offName - 1] != '/')
                    offName--;
                fCurrent = statWatched(szCur, offName, cchRoot, stxCur, stampFile, fWasDir) == 0;
                if (fCurrent)
                    pathCachePut(szKey, cchKey, szStored, &stxCur, &stampFile);
            }
            if (fCurrent) {
                cKnown = cLook;
                cchCur = cchTry;
            } else {
                stampFile.wd = -1;
                szCur[cchRoot] = '\0';
                pathCacheDrop(szKey, cchKey);
            }
        }
        if (!cKnown) {
            int err = statWatched(n.szHost, n.offHostName, cchRoot, n.stx, stampFile);
            if (err == 0) {
                n.fExists = true;
                pathCachePut(szKey, cchKey, n.szHost + cchRoot, &n.stx, &stampFile);
                if (fKeep)
                    lastNamePut(pszName, cchIn, iDrive, n);
                return NO_ERROR;
            }
            stampFile.wd = -1;
            if (err != ENOENT && err != ENOTDIR)
                return hostError(err);
        }
    }

    // Else from the deepest directory on the way that is known, down.
    for (unsigned k = cKnown ? 0 : cLook; k >= 1; k--) {
        char szStored[kCbHost];
        if (!pathCacheGet(szKey, acchKey[k], szStored, sizeof(szStored)))
            continue;
        size_t cchTry = cchRoot;
        if (append(szCur, cchTry, sizeof(szCur), szStored, strlen(szStored)) && hostStat(szCur, stxCur) == 0
            && (k == cComp || isDir(stxCur))) {
            cKnown = k;
            cchCur = cchTry;
            break;
        }
        szCur[cchRoot] = '\0';
        pathCacheDrop(szKey, acchKey[k]);
    }
    if (!cKnown) {
        int err = hostStat(szCur, stxCur);
        if (err || !isDir(stxCur))
            return ERROR_PATH_NOT_FOUND;
    }

    bool fMissing = false;
    for (unsigned i = cKnown; i < cLook; i++) {
        const Comp &c = aComp[i];
        bool fLast = i + 1 == cComp;        // (a pattern's directory must exist)
        char szDir[kCbHost];
        memcpy(szDir, szCur, cchCur + 1);
        if (!cchCur)
            strcpy(szDir, "/");
        struct statx stxDir = stxCur;
        size_t cchBefore = cchCur;
        append(szCur, cchCur, sizeof(szCur), "/", 1);
        size_t cchAt = cchCur;
        char szStored[kCchMaxComp + 1];
        bool fFound = false;
        int iLook = dirLookup(szDir, stxDir, c.pch, c.cch, szStored, sizeof(szStored), false);
        if (iLook < 0) {
            // Not known: as given first, then the directory's names.
            if (!append(szCur, cchCur, sizeof(szCur), c.pch, c.cch))
                return ERROR_FILENAME_EXCED_RANGE;
            if (hostStat(szCur, stxCur) == 0)
                fFound = true;
            else {
                cchCur = cchAt;
                szCur[cchCur] = '\0';
                iLook = dirLookup(szDir, stxDir, c.pch, c.cch, szStored, sizeof(szStored), true);
            }
        }
        if (!fFound && iLook > 0) {
            if (!append(szCur, cchCur, sizeof(szCur), szStored, strlen(szStored)))
                return ERROR_FILENAME_EXCED_RANGE;
            fFound = hostStat(szCur, stxCur) == 0;
        }
        if (fLast) {
            n.fDirKnown = true;
            n.stxDir = stxDir;
        }
        if (!fFound) {
            if (!fLast)
                return ERROR_PATH_NOT_FOUND;
            cchCur = cchBefore;
            szCur[cchCur] = '\0';
            fMissing = true;
            break;
        }
        if (!fLast && !isDir(stxCur))
            return ERROR_PATH_NOT_FOUND;
        pathCachePut(szKey, acchKey[i + 1], szCur + cchRoot, &stxCur);
    }

    if (n.fWild) {
        n.fDirKnown = true;                         // the directory a pattern searches
        n.stxDir = stxCur;
    }

    // The stored names into both forms of the name.
    const char *pchStored = szCur + cchRoot;
    size_t offOs2 = 3;
    for (unsigned i = 0; i < cLook && *pchStored; i++) {
        pchStored++;                                // its '/'
        size_t cch = 0;
        while (pchStored[cch] && pchStored[cch] != '/')
            cch++;
        for (size_t j = 0; j < cch; j++)
            n.szOs2[offOs2 + j] = drv.fShortNames ? upper(pchStored[j]) : pchStored[j];
        if (cch != aComp[i].cch)
            return ERROR_PATH_NOT_FOUND;            // cannot be: the names match folded
        offOs2 += cch + 1;
        pchStored += cch;
    }
    if (fMissing || n.fWild) {
        // The last component as given behind the stored directory.
        const char *pszTail = n.szHost + n.offHostName;
        if (!append(szCur, cchCur, sizeof(szCur), "/", 1)
            || !append(szCur, cchCur, sizeof(szCur), pszTail, strlen(pszTail)))
            return ERROR_FILENAME_EXCED_RANGE;
    }
    memcpy(n.szHost, szCur, cchCur + 1);
    n.offHostName = cComp ? cchCur - aComp[cComp - 1].cch : cchCur;
    n.fExists = !fMissing && !n.fWild;
    if (n.fExists) {
        n.stx = stxCur;
        if (fKeep && cKnown == cComp)
            lastNamePut(pszName, cchIn, iDrive, n);
    }
    return NO_ERROR;
}

}  // namespace layer::fs

namespace layer {

bool hostPath(const char *pszOs2, char *pszHost, size_t cbHost)
{
    fs::Name n;
    if (fs::resolve(pszOs2, n) != NO_ERROR || strlen(n.szHost) + 2 > cbHost)
        return false;
    strcpy(pszHost, n.szHost[0] ? n.szHost : "/");
    return true;
}

bool os2Path(const char *pszHost, char *pszOs2, size_t cbOs2)
{
    unsigned iDrive;
    const char *pszRest;
    fs::Drive drv;
    if (!fs::driveOfHost(pszHost, &iDrive, &pszRest) || !fs::driveGet(iDrive, drv))
        return false;
    size_t cchRest = strlen(pszRest);
    if (3 + cchRest + 1 > cbOs2)
        return false;
    pszOs2[0] = char('A' + iDrive);
    pszOs2[1] = ':';
    size_t off = 2;
    if (*pszRest != '/')
        pszOs2[off++] = '\\';
    for (; *pszRest; pszRest++) {
        char ch = *pszRest == '/' ? '\\' : *pszRest;
        pszOs2[off++] = drv.fShortNames && ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch;
    }
    pszOs2[off] = '\0';
    return true;
}

}  // namespace layer
