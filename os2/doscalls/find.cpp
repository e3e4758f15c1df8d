// Directory searches: DosFindFirst, DosFindNext, DosFindClose.
//
// A pattern's directory is read once, at the first call: its names that
// match, "." and ".." first (not in a drive's root), the others sorted
// without regard to case.  Each entry's status is taken as it is handed
// out, so one removed in between is left out.  A name without wildcards
// is found as any other name, in its stored case, without reading the
// directory (ERROR_FILE_NOT_FOUND when it does not exist; nothing that
// matches is ERROR_NO_MORE_FILES otherwise).  An entry comes with hidden, system or directory set only
// when the search allows it (the low byte of the attributes), and only
// with every attribute the high byte demands.  Searches belong to their
// process and ignore share modes.
#include "fs_meta.h"
#include "strict.h"
#include "../common/mutex_guard.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

using namespace layer;
using namespace layer::fs;

namespace {

struct Search {
    ULONG    ulLevel;
    ULONG    flAttr;
    Drive    drv;
    char     szHostDir[kCbHost];    // with its trailing '/'
    size_t   cchHostDir;
    char    *pachNames;             // the names to hand out, each with its NUL
    uint32_t *paiNames;             // their places in the directory's kept names (kNotKept: none)
    DirRef   ref;                   // those names
    unsigned cNames, iNext;
    unsigned offNext;
    bool     fStx;                  // stx describes the first name (found by name)
    struct statx stx;
    char     szKeyDir[kCchMaxPath]; // the directory's key in the name cache
    size_t   cchKeyDir;
};

constexpr unsigned kMaxSearches = 4096;
constexpr uint32_t kNotKept = ~uint32_t(0);
pthread_mutex_t g_mtx = PTHREAD_MUTEX_INITIALIZER;
Search *g_apSearch[kMaxSearches];          // index = handle; 1 is HDIR_SYSTEM

// One record kept back for the next search (searches by name come one
// after the other); g_mtx guards it.
Search *g_pSpare;

// With g_mtx held.
void searchFree(Search *ps)
{
    if (!ps)
        return;
    free(ps->pachNames);
    free(ps->paiNames);
    if (!g_pSpare)
        g_pSpare = ps;
    else
        free(ps);
}

Search *searchAlloc()
{
    {
        MutexGuard guard(&g_mtx);
        if (Search *ps = g_pSpare) {
            g_pSpare = nullptr;
            return ps;
        }
    }
    return static_cast<Search *>(malloc(sizeof(Search)));
}

inline char upper(char ch)
{
    return ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch;
}

bool isDotName(const char *psz)
{
    return psz[0] == '.' && (!psz[1] || (psz[1] == '.' && !psz[2]));
}

// The directory's names that match the pattern, in the order they are
// handed out; false when memory runs out.  The names come from the name
// cache while the directory is unchanged, so that searching a directory
// again reads nothing and reports no access that would age what is kept
// of its files.
bool readNames(Search &s, const char *pszPattern, bool fRoot, const struct statx &stxDir)
{
    struct Names {
        const Search &s;
        const char   *pszPattern;
        char         *pach = nullptr;
        uint32_t     *pai = nullptr;
        size_t        cbNames = 0, cbAlloc = 0;
        unsigned      cNames = 0, cAlloc = 0;
        bool          fOk = true;

        bool add(const char *psz, uint32_t iName)
        {
            size_t cch = strlen(psz) + 1;
            if (cbNames + cch > cbAlloc) {
                size_t cbNew = cbAlloc ? cbAlloc * 2 : 4096;
                while (cbNew < cbNames + cch)
                    cbNew *= 2;
                char *pchNew = static_cast<char *>(realloc(pach, cbNew));
                if (!pchNew)
                    return fOk = false;
                pach = pchNew;
                cbAlloc = cbNew;
            }
            if (cNames == cAlloc) {
                unsigned cNew = cAlloc ? cAlloc * 2 : 256;
                uint32_t *paiNew = static_cast<uint32_t *>(realloc(pai, cNew * sizeof(uint32_t)));
                if (!paiNew)
                    return fOk = false;
                pai = paiNew;
                cAlloc = cNew;
            }
            memcpy(pach + cbNames, psz, cch);
            cbNames += cch;
            pai[cNames++] = iName;
            return true;
        }
        static bool take(void *pv, const char *psz, unsigned iName)
        {
            Names &n = *static_cast<Names *>(pv);
            if (n.s.drv.fShortNames && checkShortName(psz, strlen(psz)) != NO_ERROR)
                return true;                // no name a FAT drive can hold
            return !wildMatch(n.pszPattern, psz) || n.add(psz, iName);
        }
    } names{s, pszPattern};
    if (!fRoot && wildMatch(pszPattern, "."))
        names.add(".", kNotKept);
    if (names.fOk && !fRoot && wildMatch(pszPattern, ".."))
        names.add("..", kNotKept);
    // (a directory gone meanwhile has nothing that matches)
    if (names.fOk)
        dirNamesEach(s.szHostDir, stxDir, Names::take, &names, &s.ref);
    if (!names.fOk) {
        free(names.pach);
        free(names.pai);
        return false;
    }
    s.pachNames = names.pach;
    s.paiNames = names.pai;
    s.cNames = names.cNames;
    return true;
}

// An entry of a level: its record's fixed part (up to the name's length,
// or the FEA2 list at the EA levels) from the Info.
struct Layout {
    size_t cbFixed;
    bool   fEaList;
    void (*pfnFixed)(const Info &info, uint8_t *pb);
};

template <typename T>
void fixedPart(const Info &info, uint8_t *pb)
{
    T rec;
    copyInfo(rec, info);
    rec.oNextEntryOffset = 0;
    memcpy(pb, &rec, offsetof(T, cchName));
}

bool layoutOf(ULONG ulLevel, Layout &l)
{
    switch (ulLevel) {
    case FIL_STANDARD:          l = {offsetof(FILEFINDBUF3, cchName), false, fixedPart<FILEFINDBUF3>}; return true;
    case FIL_QUERYEASIZE:       l = {offsetof(FILEFINDBUF4, cchName), false, fixedPart<FILEFINDBUF4>}; return true;
    case FIL_QUERYEASFROMLIST:  l = {offsetof(FILEFINDBUF3, cchName), true, fixedPart<FILEFINDBUF3>}; return true;
    case FIL_STANDARDL:         l = {offsetof(FILEFINDBUF3L, cchName), false, fixedPart<FILEFINDBUF3L>}; return true;
    case FIL_QUERYEASIZEL:      l = {offsetof(FILEFINDBUF4L, cchName), false, fixedPart<FILEFINDBUF4L>}; return true;
    case FIL_QUERYEASFROMLISTL: l = {offsetof(FILEFINDBUF3L, cchName), true, fixedPart<FILEFINDBUF3L>}; return true;
    default:                    return false;
    }
}

// Writes one entry at pb (room cbRoom): its size, 0 when it does not fit.
size_t putEntry(const Search &s, const Layout &l, const char *pszName, const Info &info, const Meta &meta,
                const char *pszHost, const GEA2LIST *pReq, uint8_t *pb, size_t cbRoom, APIRET *prc)
{
    size_t cchName = strlen(pszName);
    if (cbRoom < l.cbFixed)
        return 0;
    l.pfnFixed(info, pb);
    size_t off = l.cbFixed;
    if (l.fEaList) {
        if (cbRoom - off < 4)
            return 0;
        FEA2LIST *pList = reinterpret_cast<FEA2LIST *>(pb + off);
        ULONG cbList = ULONG(cbRoom - off);
        memcpy(&pList->cbList, &cbList, 4);
        APIRET rc = eaAnswerLocked(Target{-1, pszHost}, s.drv.fEAs ? &meta : nullptr, pReq, pList);
        if (rc == ERROR_BUFFER_OVERFLOW)
            return 0;
        if (rc) {
            *prc = rc;
            return 0;
        }
        memcpy(&cbList, &pList->cbList, 4);
        off += cbList;
    }
    if (cbRoom - off < 1 + cchName + 1)
        return 0;
    pb[off] = uint8_t(cchName);
    for (size_t i = 0; i <= cchName; i++)
        pb[off + 1 + i] = uint8_t(s.drv.fShortNames ? upper(pszName[i]) : pszName[i]);
    off += 1 + cchName + 1;
    return (off + 3) & ~size_t(3);
}

// Hands out entries into the caller's buffer: ERROR_NO_MORE_FILES when
// none is left, ERROR_BUFFER_OVERFLOW when not even one fits.
APIRET fill(Search &s, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames, bool fDrain)
{
    Layout l;
    layoutOf(s.ulLevel, l);
    uint8_t *pb = static_cast<uint8_t *>(pfindbuf);
    size_t offStart = 0;
    const GEA2LIST *pReq = nullptr;
    if (l.fEaList) {
        if (cbBuf < sizeof(EAOP2))
            return ERROR_BUFFER_OVERFLOW;
        const EAOP2 *pOp = static_cast<const EAOP2 *>(pfindbuf);
        pReq = pOp->fpGEA2List;
        ULONG oError;
        if (!pReq)
            return ERROR_INVALID_PARAMETER;
        if (APIRET rc = eaCheckRequest(pReq, &oError))
            return rc;
        offStart = sizeof(EAOP2);
    }
    if (fDrain)
        notifyDrain();                      // (a first call has, with the name)
    ULONG cWanted = *pcFileNames, cDone = 0;
    size_t off = offStart, offPrev = 0;
    APIRET rc = NO_ERROR;
    while (cDone < cWanted && s.iNext < s.cNames && off < cbBuf) {
        const char *pszName = s.pachNames + s.offNext;
        size_t cchName = strlen(pszName);
        char szHost[kCbHost];
        if (s.cchHostDir + cchName + 1 > sizeof(szHost)) {
            s.iNext++;
            s.offNext += unsigned(cchName + 1);
            continue;
        }
        memcpy(szHost, s.szHostDir, s.cchHostDir);
        memcpy(szHost + s.cchHostDir, pszName, cchName + 1);
        struct statx stx;
        bool fTake = false, fKept = false;
        size_t cb = 0;
        // The entry from the file's record, unless the search's attributes
        // leave it out (false).
        auto put = [&](const Meta &meta) {
            Info info;
            infoOf(meta, stx, s.drv, info);
            ULONG fMay = s.flAttr & 0xff, fMust = (s.flAttr >> 8) & 0xff;
            ULONG fHidden = info.attrFile & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY);
            if ((fHidden & ~fMay) || (info.attrFile & fMust) != fMust)
                return false;
            cb = putEntry(s, l, pszName, info, meta, szHost, pReq, pb + off, cbBuf - off, &rc);
            return true;
        };
        const uint32_t iKept = s.fStx || !s.paiNames ? kNotKept : s.paiNames[s.iNext];
        if (iKept != kNotKept) {
            // What a search of the unchanged directory kept of the file.
            MutexGuard guard(&g_mtxNames);
            const Meta *pMeta;
            if (dirStatusGetLocked(s.ref, iKept, stx, &pMeta)) {
                fKept = true;
                fTake = put(*pMeta);
            }
        }
        if (!fKept) {
            Stamp stamp;
            stamp.wd = -1;
            if (s.fStx)
                fTake = (stx = s.stx, true);
            else if (isDotName(pszName) || s.cchKeyDir + 1 + cchName >= sizeof(s.szKeyDir))
                fTake = hostStat(szHost, stx) == 0;
            else {
                char szKey[kCchMaxPath];
                memcpy(szKey, s.szKeyDir, s.cchKeyDir);
                szKey[s.cchKeyDir] = '\\';
                for (size_t i = 0; i < cchName; i++)
                    szKey[s.cchKeyDir + 1 + i] = upper(pszName[i]);
                fTake = statByKey(szKey, s.cchKeyDir + 1 + cchName, szHost, s.cchHostDir, s.drv.cchRoot, stx,
                                  &stamp)
                        == 0;
            }
            Meta *pCopy = nullptr;
            if (fTake) {
                // (one look at the file's record for its information and its EAs)
                MetaLock lock;
                const Meta *pMeta = metaGetLocked(Target{-1, szHost}, stx);
                fTake = pMeta && put(*pMeta);
                // (a record read too soon after the file's change is read
                // again next time: its copy would never answer)
                if (pMeta && iKept != kNotKept && stamp.wd >= 0 && metaCurrent(*pMeta, stx))
                    pCopy = metaCopyLocked(*pMeta);
            }
            if (pCopy)
                dirStatusPut(s.ref, iKept, stx, stamp, pCopy);
        }
        s.fStx = false;
        if (fTake) {
            if (!cb) {
                if (!rc && !cDone)
                    rc = ERROR_BUFFER_OVERFLOW;
                break;
            }
            if (cDone) {
                ULONG oNext = ULONG(off - offPrev);
                memcpy(pb + offPrev, &oNext, 4);
            }
            offPrev = off;
            off += cb;
            cDone++;
        }
        s.iNext++;
        s.offNext += unsigned(cchName + 1);
    }
    *pcFileNames = cDone;
    if (rc)
        return rc;
    return cDone ? NO_ERROR : ERROR_NO_MORE_FILES;
}

}  // namespace

extern "C" {

APIRET APIENTRY DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                             PULONG pcFileNames, ULONG ulInfoLevel)
{
    if (strictHigh(pszFileSpec, phdir, pfindbuf, pcFileNames))
        return ERROR_INVALID_ADDRESS;
    Layout l;
    if (!layoutOf(ulInfoLevel, l))
        return ERROR_INVALID_LEVEL;
    if (!phdir || !pfindbuf || !pcFileNames || !*pcFileNames || (flAttribute & ~0x3737UL))
        return ERROR_INVALID_PARAMETER;
    HDIR hDir = *phdir;
    if (hDir != HDIR_CREATE && (hDir >= kMaxSearches || (hDir != HDIR_SYSTEM && !g_apSearch[hDir])))
        return ERROR_INVALID_HANDLE;

    Name n;
    if (APIRET rc = resolve(pszFileSpec, n, kResolveWild))
        return rc;
    // (not zeroed whole: most of it is the directory's room)
    Search *ps = searchAlloc();
    if (!ps)
        return ERROR_NOT_ENOUGH_MEMORY;
    ps->szHostDir[0] = '\0';
    ps->cchHostDir = 0;
    ps->pachNames = nullptr;
    ps->paiNames = nullptr;
    ps->ref = DirRef{0, 0};
    ps->cNames = ps->iNext = ps->offNext = 0;
    ps->fStx = false;
    ps->cchKeyDir = n.offName - 1;
    for (size_t i = 0; i < ps->cchKeyDir; i++)
        ps->szKeyDir[i] = upper(n.szOs2[i]);
    ps->ulLevel = ulInfoLevel;
    ps->flAttr = flAttribute;
    ps->drv = n.drv;
    APIRET rc = NO_ERROR;
    if (n.fRoot)
        rc = ERROR_NO_MORE_FILES;
    else if (!n.fWild && !n.fExists)
        rc = ERROR_FILE_NOT_FOUND;
    else {
        hostDir(n, ps->szHostDir, sizeof(ps->szHostDir) - 1);
        ps->cchHostDir = strlen(ps->szHostDir);
        if (ps->szHostDir[ps->cchHostDir - 1] != '/')
            ps->szHostDir[ps->cchHostDir++] = '/';
        ps->szHostDir[ps->cchHostDir] = '\0';
        const char *pszLast = n.szHost + n.offHostName;
        if (!n.fWild) {
            ps->pachNames = strdup(pszLast);
            ps->cNames = 1;
            ps->fStx = true;
            ps->stx = n.stx;
            if (!ps->pachNames)
                rc = ERROR_NOT_ENOUGH_MEMORY;
        } else if (!readNames(*ps, pszLast, n.offName == 3, n.stxDir))  // (a pattern's directory is known)
            rc = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (!rc)
        rc = fill(*ps, pfindbuf, cbBuf, pcFileNames, false);
    else
        *pcFileNames = 0;

    MutexGuard guard(&g_mtx);
    if (hDir == HDIR_CREATE) {
        if (!rc) {
            for (hDir = 2; hDir < kMaxSearches && g_apSearch[hDir]; hDir++) {
            }
            if (hDir == kMaxSearches)
                rc = ERROR_NO_MORE_SEARCH_HANDLES;
        }
    } else {
        searchFree(g_apSearch[hDir]);
        g_apSearch[hDir] = nullptr;
    }
    if (rc) {
        searchFree(ps);
        return rc;
    }
    g_apSearch[hDir] = ps;
    *phdir = hDir;
    return NO_ERROR;
}

APIRET APIENTRY DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames)
{
    if (strictHigh(pfindbuf, pcFileNames))
        return ERROR_INVALID_ADDRESS;
    if (!pfindbuf || !pcFileNames || !*pcFileNames)
        return ERROR_INVALID_PARAMETER;
    MutexGuard guard(&g_mtx);
    if (hDir >= kMaxSearches || !g_apSearch[hDir])
        return ERROR_INVALID_HANDLE;
    return fill(*g_apSearch[hDir], pfindbuf, cbBuf, pcFileNames, true);
}

APIRET APIENTRY DosFindClose(HDIR hDir)
{
    MutexGuard guard(&g_mtx);
    if (hDir >= kMaxSearches || !g_apSearch[hDir])
        return ERROR_INVALID_HANDLE;
    searchFree(g_apSearch[hDir]);
    g_apSearch[hDir] = nullptr;
    return NO_ERROR;
}

}  // extern "C"
