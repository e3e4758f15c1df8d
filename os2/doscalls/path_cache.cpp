// The name caches of a process.
//
// The path cache maps an OS/2 path in any case to the names the host
// holds; an answer counts only when that host path still exists, so a
// name another process removed or renamed is looked up again.
//
// The directory cache keeps the names of directories, sorted without
// regard to case, for the names not given in their stored case.  The names
// count while the directory's modification time is the one they were read
// at.  Names read within a moment of the directory's last change are used
// once and read again next time: a change in the same clock tick would not
// have moved the time.  This process's own changes are entered at once.
#include "fs_meta.h"
#include "../common/mutex_guard.h"

#include <dirent.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace layer::fs {

namespace {

}  // namespace

pthread_mutex_t g_mtxNames = PTHREAD_MUTEX_INITIALIZER;

namespace {

inline char upper(char ch)
{
    return ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch;
}

int foldCmp(const char *p1, size_t cch1, const char *p2, size_t cch2)
{
    size_t cch = cch1 < cch2 ? cch1 : cch2;
    for (size_t i = 0; i < cch; i++) {
        int d = (unsigned char)upper(p1[i]) - (unsigned char)upper(p2[i]);
        if (d)
            return d;
    }
    return cch1 < cch2 ? -1 : cch1 > cch2;
}

// ---------------------------------------------------------------------------
// Path cache: open addressing, emptied when it fills up.  Each entry is
// one block: the host's status of the path when it was last seen (with
// the watch's stamp of then), the key, the stored names.
// ---------------------------------------------------------------------------
constexpr unsigned kPathSlots = 1u << 16;
constexpr unsigned kPathMax = kPathSlots / 2;

struct PathEntry {
    Stamp        stamp;
    bool         fDir;              // a directory when last seen
    bool         fStx;
    struct statx stx;
    char        *pszStored;
    char         szKey[1];
};

struct PathSlot {
    uint32_t   uHash;
    PathEntry *pEntry;              // NULL: empty; kTomb: removed
};
PathEntry g_tomb;
PathEntry *const kTomb = &g_tomb;
PathSlot *g_paPaths;
unsigned g_cPaths, g_cPathTombs;

void pathClear()
{
    for (unsigned i = 0; i < kPathSlots; i++) {
        if (g_paPaths[i].pEntry && g_paPaths[i].pEntry != kTomb)
            free(g_paPaths[i].pEntry);
        g_paPaths[i].pEntry = nullptr;
    }
    g_cPaths = g_cPathTombs = 0;
}

// The slot holding the key, or NULL.  Paths kept under another drive table
// are forgotten.
PathSlot *pathFind(const char *pszKey, size_t cchKey, uint32_t uHash)
{
    if (!g_paPaths)
        return nullptr;
    static uint32_t s_uDriveGen;
    if (knobs().uDriveGen != s_uDriveGen) {
        pathClear();
        s_uDriveGen = knobs().uDriveGen;
    }
    for (unsigned i = uHash & (kPathSlots - 1);; i = (i + 1) & (kPathSlots - 1)) {
        PathSlot &s = g_paPaths[i];
        if (!s.pEntry)
            return nullptr;
        if (s.pEntry != kTomb && s.uHash == uHash && !memcmp(s.pEntry->szKey, pszKey, cchKey)
            && !s.pEntry->szKey[cchKey])
            return &s;
    }
}

void pathRemove(PathSlot *ps)
{
    free(ps->pEntry);
    ps->pEntry = kTomb;
    g_cPaths--;
    g_cPathTombs++;
}

// ---------------------------------------------------------------------------
// Directory cache: the names of the directories used last, in sets of
// four by device and inode (a directory walk meets hundreds).
// ---------------------------------------------------------------------------
constexpr unsigned kDirSets = 256, kDirWays = 4;

// A file's status kept beside its name in its directory's names, as a
// search of the directory keeps it: what the layer reads of a status,
// compact, and a copy of the file's record, so that a search going
// through a directory's files again reads them one after the other
// instead of a path-cache entry and a record set each.
// A record with the few EAs a file of this library has fits in the entry
// itself: the search reads one entry after the other.
constexpr size_t kcbKeptMeta = 192;

struct KeptStatus {
    Stamp    stamp;                 // wd -1: none kept
    Meta    *pMeta;                 // NULL: none; abMeta, or a block of its own when larger
    uint16_t uMode;
    uint32_t uMask;
    uint32_t uDevMajor, uDevMinor;
    uint64_t ino, cbSize, cBlocks;
    struct statx_timestamp atime, btime, ctime, mtime;
    alignas(Meta) uint8_t abMeta[kcbKeptMeta];
};

void keptMetaFree(KeptStatus &k)
{
    if (k.pMeta != reinterpret_cast<Meta *>(k.abMeta))
        metaCopyFree(k.pMeta);
    k.pMeta = nullptr;
}

struct DirNames {
    bool     fUsed;
    uint64_t dev, ino;
    int64_t  nsMtime;
    bool     fTrusted;
    uint64_t uLastUse;
    unsigned cNames, cAlloc;
    char   **papsz;                 // sorted folded; among equal ones the smallest first
    uint32_t uGen;                  // these names: new ones (read or changed) get a new number
    KeptStatus *paStatus;           // by name while the names stay; NULL: none kept yet
};
DirNames g_aDirs[kDirSets][kDirWays];
uint64_t g_uUse;
uint32_t g_uDirGen;

DirNames *dirSet(uint64_t dev, uint64_t ino)
{
    uint64_t u = (ino ^ (dev << 40)) * 0x9e3779b97f4a7c15ull;
    return g_aDirs[unsigned(u >> 56) & (kDirSets - 1)];
}

void dirStatusFree(DirNames &d)
{
    for (unsigned i = 0; d.paStatus && i < d.cNames; i++)
        keptMetaFree(d.paStatus[i]);
    free(d.paStatus);
    d.paStatus = nullptr;
}

void dirFree(DirNames &d)
{
    dirStatusFree(d);
    for (unsigned i = 0; i < d.cNames; i++)
        free(d.papsz[i]);
    free(d.papsz);
    memset(&d, 0, sizeof(d));
}

// The names changed: the statuses kept by their places go.
void dirRenumber(DirNames &d)
{
    dirStatusFree(d);
    if (!++g_uDirGen)
        g_uDirGen = 1;                  // (0 names no directory's names)
    d.uGen = g_uDirGen;
}

DirNames *dirFind(uint64_t dev, uint64_t ino)
{
    DirNames *pSet = dirSet(dev, ino);
    for (unsigned i = 0; i < kDirWays; i++)
        if (pSet[i].fUsed && pSet[i].dev == dev && pSet[i].ino == ino)
            return &pSet[i];
    return nullptr;
}

int nameOrder(const void *pv1, const void *pv2)
{
    const char *p1 = *static_cast<char *const *>(pv1), *p2 = *static_cast<char *const *>(pv2);
    int d = foldCmp(p1, strlen(p1), p2, strlen(p2));
    return d ? d : strcmp(p1, p2);
}

// The first name equal to the given one folded, or its insertion place.
unsigned dirSearch(const DirNames &d, const char *pch, size_t cch, bool *pfFound)
{
    unsigned lo = 0, hi = d.cNames;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (foldCmp(d.papsz[mid], strlen(d.papsz[mid]), pch, cch) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    *pfFound = lo < d.cNames && !foldCmp(d.papsz[lo], strlen(d.papsz[lo]), pch, cch);
    return lo;
}

bool dirAdd(DirNames &d, const char *psz)
{
    if (d.cNames == d.cAlloc) {
        unsigned cNew = d.cAlloc ? d.cAlloc * 2 : 64;
        char **pap = static_cast<char **>(realloc(d.papsz, cNew * sizeof(char *)));
        if (!pap)
            return false;
        d.papsz = pap;
        d.cAlloc = cNew;
    }
    char *pszCopy = strdup(psz);
    if (!pszCopy)
        return false;
    d.papsz[d.cNames++] = pszCopy;
    return true;
}

// Reads the directory's names into a slot (its set's least recently used).
DirNames *dirRead(const char *pszHostDir, const struct statx &stxDir)
{
    DirNames *pd = dirFind(devOf(stxDir), stxDir.stx_ino);
    if (!pd) {
        DirNames *pSet = dirSet(devOf(stxDir), stxDir.stx_ino);
        pd = &pSet[0];
        for (unsigned i = 0; i < kDirWays; i++) {
            if (!pSet[i].fUsed) {
                pd = &pSet[i];
                break;
            }
            if (pSet[i].uLastUse < pd->uLastUse)
                pd = &pSet[i];
        }
    }
    dirFree(*pd);
    DIR *pDir = opendir(pszHostDir);
    if (!pDir)
        return nullptr;
    bool fOk = true;
    while (struct dirent *pEnt = readdir(pDir)) {
        const char *psz = pEnt->d_name;
        if (psz[0] == '.' && (!psz[1] || (psz[1] == '.' && !psz[2])))
            continue;
        if (!dirAdd(*pd, psz)) {
            fOk = false;
            break;
        }
    }
    closedir(pDir);
    if (!fOk) {
        dirFree(*pd);
        return nullptr;
    }
    qsort(pd->papsz, pd->cNames, sizeof(char *), nameOrder);
    dirRenumber(*pd);
    pd->fUsed = true;
    pd->dev = devOf(stxDir);
    pd->ino = stxDir.stx_ino;
    pd->nsMtime = nsOf(stxDir.stx_mtime);
    pd->fTrusted = hostNowNs() - pd->nsMtime >= kRacyNs;
    return pd;
}

}  // namespace

int64_t hostNowNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool pathCacheGet(const char *pszKey, size_t cchKey, char *pszStored, size_t cbStored, struct statx *pstx,
                  bool *pfCurrent, bool *pfWasDir, Stamp *pStamp)
{
    if (pfCurrent)
        *pfCurrent = false;
    if (pfWasDir)
        *pfWasDir = false;
    MutexGuard guard(&g_mtxNames);
    PathSlot *ps = pathFind(pszKey, cchKey, hashOf(pszKey, cchKey));
    if (!ps || strlen(ps->pEntry->pszStored) >= cbStored)
        return false;
    strcpy(pszStored, ps->pEntry->pszStored);
    if (pfWasDir)
        *pfWasDir = ps->pEntry->fDir;
    if (pstx && ps->pEntry->fStx && notifyCurrentLocked(ps->pEntry->stamp)) {
        *pstx = ps->pEntry->stx;
        *pfCurrent = true;
        if (pStamp)
            *pStamp = ps->pEntry->stamp;
    }
    return true;
}

namespace {

struct LastName {
    size_t   cchName;               // 0: none kept
    size_t   cchOs2;                // n.szOs2's length
    unsigned iDrive;
    uint32_t uDriveGen;
    char     szName[kCchMaxPath];
    Name     n;
};
LastName g_last;

// The name in the stored case it resolved to, either separator: its caller
// found the stored names with a query of them and opens by them now.
bool isStoredName(const char *pszName, size_t cchName)
{
    if (g_last.cchOs2 != cchName)
        return false;
    for (size_t i = 0; i < cchName; i++) {
        char ch = pszName[i], chStored = g_last.n.szOs2[i];
        if (ch != chStored && !(chStored == '\\' && ch == '/'))
            return false;
    }
    return true;
}

// What resolve makes of an existing file's name (no pattern, no directory
// known beside it).
void copyName(Name &to, const Name &from)
{
    to.drv = from.drv;
    memcpy(to.szOs2, from.szOs2, strlen(from.szOs2) + 1);
    to.offName = from.offName;
    memcpy(to.szHost, from.szHost, strlen(from.szHost) + 1);
    to.offHostName = from.offHostName;
    to.fRoot = false;
    to.fWild = false;
    to.fExists = true;
    to.fDirKnown = false;
    to.stx = from.stx;
    to.stamp = from.stamp;
}

}  // namespace

bool lastNameGet(const char *pszName, size_t cchName, unsigned iDrive, Name &n, bool fDrain, bool *pfDrained)
{
    MutexGuard guard(&g_mtxNames);
    if (!g_last.cchName || g_last.iDrive != iDrive || g_last.uDriveGen != knobs().uDriveGen
        || ((g_last.cchName != cchName || memcmp(g_last.szName, pszName, cchName) != 0)
            && !isStoredName(pszName, cchName)))
        return false;
    if (fDrain) {
        notifyDrainLocked();
        *pfDrained = true;
    }
    if (!notifyCurrentLocked(g_last.n.stamp)) {
        g_last.cchName = 0;
        return false;
    }
    copyName(n, g_last.n);
    return true;
}

void lastNamePut(const char *pszName, size_t cchName, unsigned iDrive, const Name &n)
{
    if (n.stamp.wd < 0 || !n.fExists || n.fWild || n.fRoot || cchName >= sizeof(g_last.szName))
        return;
    MutexGuard guard(&g_mtxNames);
    memcpy(g_last.szName, pszName, cchName);
    g_last.cchName = cchName;
    g_last.iDrive = iDrive;
    g_last.uDriveGen = knobs().uDriveGen;
    copyName(g_last.n, n);
    g_last.cchOs2 = strlen(n.szOs2);
}

void pathCachePut(const char *pszKey, size_t cchKey, const char *pszStored, const struct statx *pstx,
                  const Stamp *pStamp)
{
    MutexGuard guard(&g_mtxNames);
    if (!g_paPaths) {
        g_paPaths = static_cast<PathSlot *>(calloc(kPathSlots, sizeof(PathSlot)));
        if (!g_paPaths)
            return;
    }
    uint32_t uHash = hashOf(pszKey, cchKey);
    PathSlot *ps = pathFind(pszKey, cchKey, uHash);
    if (ps && strcmp(ps->pEntry->pszStored, pszStored) != 0) {
        pathRemove(ps);
        ps = nullptr;
    }
    if (!ps) {
        if (g_cPaths + g_cPathTombs >= kPathMax)
            pathClear();
        size_t cchStored = strlen(pszStored);
        PathEntry *pEntry = static_cast<PathEntry *>(malloc(sizeof(PathEntry) + cchKey + cchStored + 1));
        if (!pEntry)
            return;
        memcpy(pEntry->szKey, pszKey, cchKey);
        pEntry->szKey[cchKey] = '\0';
        pEntry->pszStored = pEntry->szKey + cchKey + 1;
        memcpy(pEntry->pszStored, pszStored, cchStored + 1);
        pEntry->fDir = false;
        for (unsigned i = uHash & (kPathSlots - 1);; i = (i + 1) & (kPathSlots - 1)) {
            PathSlot &s = g_paPaths[i];
            if (s.pEntry && s.pEntry != kTomb)
                continue;
            if (s.pEntry == kTomb)
                g_cPathTombs--;
            s.uHash = uHash;
            s.pEntry = pEntry;
            g_cPaths++;
            ps = &s;
            break;
        }
    }
    if (pstx)
        ps->pEntry->fDir = isDir(*pstx);
    ps->pEntry->fStx = pstx && pStamp && pStamp->wd >= 0;
    if (ps->pEntry->fStx) {
        ps->pEntry->stx = *pstx;
        ps->pEntry->stamp = *pStamp;
    }
}

void pathCacheDrop(const char *pszKey, size_t cchKey)
{
    MutexGuard guard(&g_mtxNames);
    if (PathSlot *ps = pathFind(pszKey, cchKey, hashOf(pszKey, cchKey)))
        pathRemove(ps);
}

int statByKey(const char *pszKey, size_t cchKey, const char *pszHost, size_t offName, size_t cchRoot,
              struct statx &stx, Stamp *pStamp)
{
    char szStored[kCbHost];
    bool fCurrent, fWasDir;
    const char *pszRel = pszHost + cchRoot;
    Stamp stampOwn;
    Stamp &stamp = pStamp ? *pStamp : stampOwn;
    stamp.wd = -1;
    if (pathCacheGet(pszKey, cchKey, szStored, sizeof(szStored), &stx, &fCurrent, &fWasDir, &stamp) && fCurrent
        && !strcmp(szStored, pszRel))
        return 0;
    int err = statWatched(pszHost, offName, cchRoot, stx, stamp, fWasDir);
    if (!err)
        pathCachePut(pszKey, cchKey, pszRel, &stx, &stamp);
    return err;
}

int statWatched(const char *pszHost, size_t offName, size_t cchRoot, struct statx &stx, Stamp &stamp, bool fDir)
{
    stamp.wd = -1;
    if (fDir) {
        int err = hostStat(pszHost, stx);
        if (err || isDir(stx))
            return err;
    }
    // (watched before the host is asked, so that no change between goes
    // unreported)
    stamp = notifyStamp(pszHost, offName, cchRoot);
    int err = hostStat(pszHost, stx);
    if (!err && isDir(stx))
        stamp.wd = -1;
    return err;
}

namespace {

// The directory's names, read again unless what is kept is current; NULL
// when it cannot be read (or memory runs out).  With g_mtxNames held.
DirNames *dirCurrent(const char *pszHostDir, const struct statx &stxDir, bool fRead)
{
    DirNames *pd = dirFind(devOf(stxDir), stxDir.stx_ino);
    if (!pd || !pd->fTrusted || pd->nsMtime != nsOf(stxDir.stx_mtime)) {
        if (!fRead)
            return nullptr;
        pd = dirRead(pszHostDir, stxDir);
        if (!pd)
            return nullptr;
    }
    pd->uLastUse = ++g_uUse;
    return pd;
}

}  // namespace

bool dirNamesEach(const char *pszHostDir, const struct statx &stxDir,
                  bool (*pfnName)(void *pv, const char *psz, unsigned iName), void *pv, DirRef *pRef)
{
    *pRef = DirRef{0, 0};
    MutexGuard guard(&g_mtxNames);
    DirNames *pd = dirCurrent(pszHostDir, stxDir, true);
    if (!pd)
        return false;
    size_t offSlot = reinterpret_cast<uintptr_t>(pd) - reinterpret_cast<uintptr_t>(g_aDirs);
    *pRef = DirRef{unsigned(offSlot / sizeof(DirNames)), pd->uGen};
    for (unsigned i = 0; i < pd->cNames; i++)
        if (!pfnName(pv, pd->papsz[i], i))
            return false;
    return true;
}

namespace {

// The names the reference was made to, while they stay as they were.
// With g_mtxNames held.
DirNames *dirOfRef(const DirRef &ref, unsigned iName)
{
    if (!ref.uGen || ref.iSlot >= kDirSets * kDirWays)
        return nullptr;
    DirNames *pd = &g_aDirs[ref.iSlot / kDirWays][ref.iSlot % kDirWays];
    return pd->fUsed && pd->uGen == ref.uGen && iName < pd->cNames ? pd : nullptr;
}

}  // namespace

bool dirStatusGetLocked(const DirRef &ref, unsigned iName, struct statx &stx, const Meta **ppMeta)
{
    DirNames *pd = dirOfRef(ref, iName);
    if (!pd || !pd->paStatus)
        return false;
    const KeptStatus &k = pd->paStatus[iName];
    if (k.stamp.wd < 0 || !k.pMeta || !notifyCurrentLocked(k.stamp))
        return false;
    *ppMeta = k.pMeta;
    memset(&stx, 0, sizeof(stx));
    stx.stx_mask = k.uMask;
    stx.stx_mode = k.uMode;
    stx.stx_dev_major = k.uDevMajor;
    stx.stx_dev_minor = k.uDevMinor;
    stx.stx_ino = k.ino;
    stx.stx_size = k.cbSize;
    stx.stx_blocks = k.cBlocks;
    stx.stx_atime = k.atime;
    stx.stx_btime = k.btime;
    stx.stx_ctime = k.ctime;
    stx.stx_mtime = k.mtime;
    return true;
}

void dirStatusPut(const DirRef &ref, unsigned iName, const struct statx &stx, const Stamp &stamp, Meta *pMeta)
{
    MutexGuard guard(&g_mtxNames);
    DirNames *pd = stamp.wd >= 0 ? dirOfRef(ref, iName) : nullptr;
    if (pd && !pd->paStatus) {
        pd->paStatus = static_cast<KeptStatus *>(malloc(pd->cNames * sizeof(KeptStatus)));
        for (unsigned i = 0; pd->paStatus && i < pd->cNames; i++) {
            pd->paStatus[i].stamp.wd = -1;
            pd->paStatus[i].pMeta = nullptr;
        }
    }
    if (!pd || !pd->paStatus) {
        metaCopyFree(pMeta);
        return;
    }
    KeptStatus &k = pd->paStatus[iName];
    keptMetaFree(k);
    k.pMeta = pMeta;
    if (pMeta && sizeof(Meta) + pMeta->cbData <= sizeof(k.abMeta)) {
        k.pMeta = reinterpret_cast<Meta *>(k.abMeta);
        *k.pMeta = *pMeta;
        if (pMeta->cbData) {
            k.pMeta->pbData = k.abMeta + sizeof(Meta);
            memcpy(k.pMeta->pbData, pMeta->pbData, pMeta->cbData);
        }
        metaCopyFree(pMeta);
    }
    k.stamp = stamp;
    k.uMask = stx.stx_mask;
    k.uMode = stx.stx_mode;
    k.uDevMajor = stx.stx_dev_major;
    k.uDevMinor = stx.stx_dev_minor;
    k.ino = stx.stx_ino;
    k.cbSize = stx.stx_size;
    k.cBlocks = stx.stx_blocks;
    k.atime = stx.stx_atime;
    k.btime = stx.stx_btime;
    k.ctime = stx.stx_ctime;
    k.mtime = stx.stx_mtime;
}

int dirLookup(const char *pszHostDir, const struct statx &stxDir, const char *pchName, size_t cchName,
              char *pszStored, size_t cbStored, bool fRead)
{
    MutexGuard guard(&g_mtxNames);
    DirNames *pd = dirCurrent(pszHostDir, stxDir, fRead);
    if (!pd)
        return fRead ? 0 : -1;
    bool fFound;
    unsigned i = dirSearch(*pd, pchName, cchName, &fFound);
    if (!fFound || strlen(pd->papsz[i]) >= cbStored)
        return 0;
    strcpy(pszStored, pd->papsz[i]);
    return 1;
}

void dirChanged(const char *pszHostDir, const struct statx *pstxBefore, const char *pszAdded,
                const char *pszRemoved)
{
    struct statx stx;
    bool fNow = hostStat(pszHostDir, stx) == 0;
    MutexGuard guard(&g_mtxNames);
    DirNames *pd = fNow ? dirFind(devOf(stx), stx.stx_ino) : nullptr;
    if (!pd)
        return;
    if (!pstxBefore || pd->nsMtime != nsOf(pstxBefore->stx_mtime)) {
        dirFree(*pd);
        return;
    }
    dirRenumber(*pd);
    bool fFound;
    if (pszRemoved) {
        size_t cch = strlen(pszRemoved);
        for (unsigned i = dirSearch(*pd, pszRemoved, cch, &fFound); fFound && i < pd->cNames; i++) {
            if (foldCmp(pd->papsz[i], strlen(pd->papsz[i]), pszRemoved, cch))
                break;
            if (!strcmp(pd->papsz[i], pszRemoved)) {
                free(pd->papsz[i]);
                memmove(&pd->papsz[i], &pd->papsz[i + 1], (pd->cNames - i - 1) * sizeof(char *));
                pd->cNames--;
                break;
            }
        }
    }
    if (pszAdded) {
        if (!dirAdd(*pd, pszAdded)) {
            dirFree(*pd);
            return;
        }
        char *pszNew = pd->papsz[--pd->cNames];
        unsigned i = dirSearch(*pd, pszAdded, strlen(pszAdded), &fFound);
        while (i < pd->cNames && nameOrder(&pd->papsz[i], &pszNew) < 0)
            i++;
        memmove(&pd->papsz[i + 1], &pd->papsz[i], (pd->cNames - i) * sizeof(char *));
        pd->papsz[i] = pszNew;
        pd->cNames++;
    }
    // The names are what was read plus this process's changes.  (Another
    // process's change in the same clock tick as ours would be missed until
    // the directory changes again; hosts with fine-grained times have none.)
    pd->nsMtime = nsOf(stx.stx_mtime);
    pd->fTrusted = true;
}

}  // namespace layer::fs
