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
#include "fs.h"
#include "../common/mutex_guard.h"

#include <dirent.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace layer::fs {

namespace {

pthread_mutex_t g_mtx = PTHREAD_MUTEX_INITIALIZER;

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
// Path cache: open addressing, emptied when it fills up.
// ---------------------------------------------------------------------------
constexpr unsigned kPathSlots = 1u << 16;
constexpr unsigned kPathMax = kPathSlots / 2;

struct PathSlot {
    uint32_t uHash;
    char    *pszKey;                // NULL: empty; kTomb: removed
    char    *pszStored;
};
char g_chTomb;
char *const kTomb = &g_chTomb;
PathSlot *g_paPaths;
unsigned g_cPaths, g_cPathTombs;

uint32_t hashKey(const char *pch, size_t cch)
{
    uint32_t u = 2166136261u;
    for (size_t i = 0; i < cch; i++)
        u = (u ^ uint8_t(pch[i])) * 16777619u;
    return u;
}

void pathClear()
{
    for (unsigned i = 0; i < kPathSlots; i++) {
        if (g_paPaths[i].pszKey && g_paPaths[i].pszKey != kTomb)
            free(g_paPaths[i].pszKey);
        g_paPaths[i].pszKey = nullptr;
    }
    g_cPaths = g_cPathTombs = 0;
}

// The slot holding the key, or NULL.
PathSlot *pathFind(const char *pszKey, size_t cchKey, uint32_t uHash)
{
    if (!g_paPaths)
        return nullptr;
    for (unsigned i = uHash & (kPathSlots - 1);; i = (i + 1) & (kPathSlots - 1)) {
        PathSlot &s = g_paPaths[i];
        if (!s.pszKey)
            return nullptr;
        if (s.pszKey != kTomb && s.uHash == uHash && !memcmp(s.pszKey, pszKey, cchKey) && !s.pszKey[cchKey])
            return &s;
    }
}

// ---------------------------------------------------------------------------
// Directory cache: the names of the directories used last.
// ---------------------------------------------------------------------------
constexpr unsigned kMaxDirs = 64;

struct DirNames {
    bool     fUsed;
    uint64_t dev, ino;
    int64_t  nsMtime;
    bool     fTrusted;
    uint64_t uLastUse;
    unsigned cNames, cAlloc;
    char   **papsz;                 // sorted folded; among equal ones the smallest first
};
DirNames g_aDirs[kMaxDirs];
uint64_t g_uUse;

void dirFree(DirNames &d)
{
    for (unsigned i = 0; i < d.cNames; i++)
        free(d.papsz[i]);
    free(d.papsz);
    memset(&d, 0, sizeof(d));
}

DirNames *dirFind(uint64_t dev, uint64_t ino)
{
    for (DirNames &d : g_aDirs)
        if (d.fUsed && d.dev == dev && d.ino == ino)
            return &d;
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

// Reads the directory's names into a slot (the least recently used).
DirNames *dirRead(const char *pszHostDir, const struct statx &stxDir)
{
    DirNames *pd = dirFind(devOf(stxDir), stxDir.stx_ino);
    if (!pd) {
        pd = &g_aDirs[0];
        for (DirNames &d : g_aDirs) {
            if (!d.fUsed) {
                pd = &d;
                break;
            }
            if (d.uLastUse < pd->uLastUse)
                pd = &d;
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

bool pathCacheGet(const char *pszKey, size_t cchKey, char *pszStored, size_t cbStored)
{
    MutexGuard guard(&g_mtx);
    PathSlot *ps = pathFind(pszKey, cchKey, hashKey(pszKey, cchKey));
    if (!ps || strlen(ps->pszStored) >= cbStored)
        return false;
    strcpy(pszStored, ps->pszStored);
    return true;
}

void pathCachePut(const char *pszKey, size_t cchKey, const char *pszStored)
{
    MutexGuard guard(&g_mtx);
    if (!g_paPaths) {
        g_paPaths = static_cast<PathSlot *>(calloc(kPathSlots, sizeof(PathSlot)));
        if (!g_paPaths)
            return;
    }
    uint32_t uHash = hashKey(pszKey, cchKey);
    if (PathSlot *ps = pathFind(pszKey, cchKey, uHash)) {
        if (!strcmp(ps->pszStored, pszStored))
            return;
        free(ps->pszKey);
        ps->pszKey = kTomb;
        g_cPaths--;
        g_cPathTombs++;
    }
    if (g_cPaths + g_cPathTombs >= kPathMax)
        pathClear();
    // Key and stored names in one block.
    size_t cchStored = strlen(pszStored);
    char *pch = static_cast<char *>(malloc(cchKey + cchStored + 2));
    if (!pch)
        return;
    memcpy(pch, pszKey, cchKey);
    pch[cchKey] = '\0';
    memcpy(pch + cchKey + 1, pszStored, cchStored + 1);
    for (unsigned i = uHash & (kPathSlots - 1);; i = (i + 1) & (kPathSlots - 1)) {
        PathSlot &s = g_paPaths[i];
        if (s.pszKey && s.pszKey != kTomb)
            continue;
        if (s.pszKey == kTomb)
            g_cPathTombs--;
        s.uHash = uHash;
        s.pszKey = pch;
        s.pszStored = pch + cchKey + 1;
        g_cPaths++;
        return;
    }
}

void pathCacheDrop(const char *pszKey, size_t cchKey)
{
    MutexGuard guard(&g_mtx);
    if (PathSlot *ps = pathFind(pszKey, cchKey, hashKey(pszKey, cchKey))) {
        free(ps->pszKey);
        ps->pszKey = kTomb;
        g_cPaths--;
        g_cPathTombs++;
    }
}

int dirLookup(const char *pszHostDir, const struct statx &stxDir, const char *pchName, size_t cchName,
              char *pszStored, size_t cbStored, bool fRead)
{
    MutexGuard guard(&g_mtx);
    DirNames *pd = dirFind(devOf(stxDir), stxDir.stx_ino);
    if (!pd || !pd->fTrusted || pd->nsMtime != nsOf(stxDir.stx_mtime)) {
        if (!fRead)
            return -1;
        pd = dirRead(pszHostDir, stxDir);
        if (!pd)
            return 0;
    }
    pd->uLastUse = ++g_uUse;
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
    MutexGuard guard(&g_mtx);
    DirNames *pd = fNow ? dirFind(devOf(stx), stx.stx_ino) : nullptr;
    if (!pd)
        return;
    if (!pstxBefore || pd->nsMtime != nsOf(pstxBefore->stx_mtime)) {
        dirFree(*pd);
        return;
    }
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
