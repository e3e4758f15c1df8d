// Directory streams: opendir reads the whole directory at once into a list,
// which the other calls walk.
#include "find.h"
#include "../fs/stat_impl.h"
#include "../fs/unixattr.h"

#include <dirent.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

using namespace fh;

constexpr size_t kcchMaxName = 260;
constexpr int kfSearchAttrs = 0x16;     // hidden, system and directories too

// The file numbers of entries without a stored inode number.
constinit volatile unsigned g_uReadDirIno = 31415926;

unsigned nextIno()
{
    unsigned u = __atomic_fetch_add(&g_uReadDirIno, 1, __ATOMIC_RELAXED);
    if (u == 0)
        u = __atomic_fetch_add(&g_uReadDirIno, 1, __ATOMIC_RELAXED);
    return u;
}

void freeList(struct _dircontents *p)
{
    while (p) {
        struct _dircontents *pNext = p->_d_next;
        _std_free(p);
        p = pNext;
    }
}

constexpr unsigned kcbSearchBuf = 0xf800, kcbSearchBufSmall = 4096;

// Whether the last directory read had Unix attributes on every entry (as
// the trees this library makes have): then the next one is read with the
// search that brings them, alone.
constinit volatile bool g_fUnixFirst = false;

// With stats, a node carries the entry's stat record behind it (before
// the name); st_mode 0 when lstat is to be asked instead.
struct stat *statOf(struct _dircontents *pNode)
{
    return reinterpret_cast<struct stat *>(pNode + 1);
}

// The information of an entry at a names level (fEaSize) or in front of
// an EA list.
fs::FileInfo infoOf(const unsigned char *pb, ULONG fLevel, bool fEaSize)
{
    fs::FileInfo fi;
    if (fLevel == FIL_QUERYEASIZEL && fEaSize) {
        auto p = reinterpret_cast<const FILEFINDBUF4L *>(pb);
        fs::takeInfo(fi, *p, p->cbList);
    } else if (fLevel == FIL_QUERYEASIZEL)
        fs::takeInfo(fi, *reinterpret_cast<const FILEFINDBUF3L *>(pb), 0);
    else if (fEaSize) {
        auto p = reinterpret_cast<const FILEFINDBUF4 *>(pb);
        fs::takeInfo(fi, *p, p->cbList);
    } else
        fs::takeInfo(fi, *reinterpret_cast<const FILEFINDBUF3 *>(pb), 0);
    return fi;
}

// The inode and device numbers stat gives a file without stored ones.
void inoFromPath(const char *pszPath, struct stat *pst)
{
    unsigned long long ullIno;
    pst->st_dev = __libc_back_fsPathCalcInodeAndDev(pszPath, &ullIno);
    pst->st_ino = ullIno;
}

// An entry of a search that brings the Unix attributes: its answer's list
// and its name.
struct Listed {
    ULONG offNext;
    const unsigned char *pbList;
    unsigned cbRoom;
    char szName[257];
};

// The entry at pb of a buffer ending at pbEnd; false when the answer makes
// no sense.
bool listedOf(const unsigned char *pb, ULONG cbFixed, const unsigned char *pbEnd, Listed *p)
{
    memcpy(&p->offNext, pb, 4);
    p->pbList = pb + cbFixed;
    ULONG cbList;
    memcpy(&cbList, p->pbList, 4);
    const unsigned char *pbName = p->pbList + cbList;
    if (p->offNext)
        pbEnd = pb + p->offNext;
    if (pbName >= pbEnd || pbName + 1 + *pbName >= pbEnd)
        return false;
    memcpy(p->szName, pbName + 1, *pbName);
    p->szName[*pbName] = '\0';
    p->cbRoom = unsigned(pbName - p->pbList);
    return true;
}

// Whether a directory search over a native path sees what stat sees there:
// in the Unix mode (stat takes the names' stored case and separators), not
// for devices and pipes.  Then stat's records can be made from the search,
// and the directory stat resolved can be searched as it stands.
bool statsLikeStat(const char *pszNative)
{
    return !__libc_gfNoUnix && !fs::isDevicePath(pszNative) && !fs::isPipePath(pszNative);
}

// The whole directory read as __findfirst and __findnext read it entry by
// entry, with a search of its own through a large buffer: a few calls for
// a directory.  The Unix attributes of the entries that have extended
// attributes come from one more search that asks for them, not one query
// each.
class DirReader {
public:
    // fStats: the nodes carry the entries' stat records too.
    DirReader(const char *pszName, bool fStats) : m_pszName(pszName), m_fStats(fStats) {}
    ~DirReader()
    {
        _std_free(m_pbBuf);
        _std_free(m_papNeed);
    }
    DirReader(const DirReader &) = delete;
    DirReader &operator=(const DirReader &) = delete;

    // The entries into the list; false when memory ran out (errno ENOMEM,
    // the list freed).  *pfNone: the search found nothing.
    bool read(const char *pszPattern, const char *pszNativeDir, struct _dircontents **ppHead, bool *pfNone);

private:
    int readUnixFirst(struct _dircontents **ppHead, bool *pfNone);
    bool search(bool fUnix, HDIR *phdir, ULONG *pcFiles);
    struct _dircontents *append(const struct _find &find, struct _dircontents ***pppTail);
    void statBegin(struct _dircontents *pNode, const char *pszName, const fs::FileInfo &fi, bool fUnixFollows);
    bool need(struct _dircontents *pNode);
    void takeUnix();
    void unixOf(struct _dircontents *pNode, const char *pszName, const unsigned char *pbList, unsigned cbRoom);
    size_t pathOf(const char *pszName, char *pszPath) const;

    const char *m_pszName;                  // as the caller gave it
    bool m_fStats;                          // the nodes have room for stat records
    bool m_fStatsLikeStat = false;          // and they can be made here
    bool m_fUnixEAs = false;                // the volume keeps Unix attributes (stat reads them)
    char m_szNative[260];
    size_t m_cchDir = 0;
    unsigned char *m_pbBuf = nullptr;
    unsigned m_cbBuf = 0;
    ULONG m_fLevel = findLevel();
    ULONG m_cbFixed = m_fLevel == FIL_QUERYEASIZEL ? __builtin_offsetof(FILEFINDBUF3L, cchName)
                                                   : __builtin_offsetof(FILEFINDBUF3, cchName);
    struct _dircontents **m_papNeed = nullptr;  // the entries whose Unix attributes are read
    unsigned m_cNeed = 0, m_cNeedAlloc = 0;
};

// DosFindFirst or DosFindNext into the buffer: false at the end.  With
// fUnix the entries carry the Unix attributes' list.
bool DirReader::search(bool fUnix, HDIR *phdir, ULONG *pcFiles)
{
    ULONG fLevel = fUnix ? (m_fLevel == FIL_QUERYEASIZEL ? FIL_QUERYEASFROMLISTL : FIL_QUERYEASFROMLIST) : m_fLevel;
    if (fUnix) {
        // (of the Unix attributes, a stream asks for those it shows)
        const unsigned char *pbRequest = m_fStats ? __libc_gFsUnixAttribsGEA2List.ab : gGEA2ListTypeIno.ab;
        EAOP2 eaop = {reinterpret_cast<PGEA2LIST>(const_cast<unsigned char *>(pbRequest)), nullptr, 0};
        memcpy(m_pbBuf, &eaop, sizeof(eaop));
    }
    ULONG cFiles = m_cbBuf / (fLevel == FIL_QUERYEASIZEL ? 297 : 40);
    APIRET rc = *phdir == HDIR_CREATE
                    ? DosFindFirst(m_szNative, phdir, kfSearchAttrs, m_pbBuf, m_cbBuf, &cFiles, fLevel)
                    : DosFindNext(*phdir, m_pbBuf, m_cbBuf, &cFiles);
    if (rc != NO_ERROR || !cFiles) {
        if (*phdir != HDIR_CREATE)
            DosFindClose(*phdir);
        *phdir = HDIR(-1);
        return false;
    }
    *pcFiles = cFiles;
    return true;
}

// One node for an entry at the end of the list (NULL: out of memory).
struct _dircontents *DirReader::append(const struct _find &find, struct _dircontents ***pppTail)
{
    size_t cchEntry = strlen(find.szName), cbStat = m_fStats ? sizeof(struct stat) : 0;
    auto pNode = static_cast<struct _dircontents *>(_hmalloc(sizeof(struct _dircontents) + cbStat + cchEntry + 1));
    if (!pNode)
        return nullptr;
    pNode->_d_next = nullptr;
    pNode->_d_entry = reinterpret_cast<char *>(pNode + 1) + cbStat;
    memcpy(pNode->_d_entry, find.szName, cchEntry + 1);
    _fnlwr2(pNode->_d_entry, m_pszName);
    pNode->_d_size = find.cbFile;
    pNode->_d_time = find.time;
    pNode->_d_date = find.date;
    pNode->_d_attr = find.attr;
    pNode->_d_ino = find.ino;
    **pppTail = pNode;
    *pppTail = &pNode->_d_next;
    return pNode;
}

// The entry's native path from its name as found; its length.
size_t DirReader::pathOf(const char *pszName, char *pszPath) const
{
    size_t cchName = strlen(pszName);
    memcpy(pszPath, m_szNative, m_cchDir);
    memcpy(pszPath + m_cchDir, pszName, cchName + 1);
    return m_cchDir + cchName;
}

// The node's stat record as stat makes it from the entry's information;
// the Unix attributes come from unixOf when fUnixFollows, else the path
// gives the inode and device numbers now.  A device's name, which stat
// resolves to the device, and one a rewrite rule may name are left to lstat.
void DirReader::statBegin(struct _dircontents *pNode, const char *pszName, const fs::FileInfo &fi,
                          bool fUnixFollows)
{
    struct stat *pst = statOf(pNode);
    memset(pst, 0, sizeof(*pst));
    char szDevice[9];
    if (!m_fStatsLikeStat || fs::isDeviceName(pszName, unsigned(strlen(pszName)), szDevice)
        || fs::rewriteNamed(pszName) || fs::rewriteNamed(pNode->_d_entry))
        return;
    fs::statOfInfo(pszName, fi, pst);
    if (!fUnixFollows || !m_fUnixEAs) {
        char szPath[260 + 257];
        pathOf(pszName, szPath);
        inoFromPath(szPath, pst);
    }
}

// A node whose Unix attributes the second search reads; false when memory
// ran out.
bool DirReader::need(struct _dircontents *pNode)
{
    if (m_cNeed == m_cNeedAlloc) {
        unsigned cNew = m_cNeedAlloc ? m_cNeedAlloc * 2 : 64;
        auto pap = static_cast<struct _dircontents **>(_std_realloc(m_papNeed, cNew * sizeof(m_papNeed[0])));
        if (!pap)
            return false;
        m_papNeed = pap;
        m_cNeedAlloc = cNew;
    }
    m_papNeed[m_cNeed++] = pNode;
    return true;
}

// The Unix attributes of a node from its entry's answer (pbList NULL:
// asked of the file itself).  pszName: the entry's name as found.
void DirReader::unixOf(struct _dircontents *pNode, const char *pszName, const unsigned char *pbList,
                       unsigned cbRoom)
{
    char szPath[260 + 257];
    pathOf(pszName, szPath);
    // With stats, into the node's record as stat reads them (the same
    // numbers when none are kept).
    struct stat stOwn, *pst = &stOwn;
    if (m_fStats && m_fUnixEAs && statOf(pNode)->st_mode)
        pst = statOf(pNode);
    else
        memset(&stOwn, 0, sizeof(stOwn));
    int rc = pbList ? __libc_back_fsUnixAttribsTake(pbList, cbRoom, szPath, pst)
                    : __libc_back_fsUnixAttribsGet(HFILE(-1), szPath, pst);
    if (rc) {
        if (pst != &stOwn)
            inoFromPath(szPath, pst);
        return;
    }
    struct _find find;
    find.attr = pNode->_d_attr;
    findTakeUnix(*pst, &find);
    pNode->_d_attr = find.attr;
    pNode->_d_ino = find.ino;
}

// The entries the search found in the same order, by name; one gone
// meanwhile (or a search that fails) is asked of the file itself.
void DirReader::takeUnix()
{
    unsigned iNeed = 0;
    HDIR hdir = HDIR_CREATE;
    ULONG cFiles;
    while (iNeed < m_cNeed && search(true, &hdir, &cFiles)) {
        const unsigned char *pb = m_pbBuf + sizeof(EAOP2);
        for (; cFiles && iNeed < m_cNeed; cFiles--) {
            Listed e;
            if (!listedOf(pb, m_cbFixed, m_pbBuf + m_cbBuf, &e))
                break;
            char szLowered[257];
            strcpy(szLowered, e.szName);
            _fnlwr2(szLowered, m_pszName);
            if (!strcmp(szLowered, m_papNeed[iNeed]->_d_entry))
                unixOf(m_papNeed[iNeed++], e.szName, e.pbList, e.cbRoom);
            if (!e.offNext)
                break;
            pb += e.offNext;
        }
    }
    if (hdir != HDIR(-1) && hdir != HDIR_CREATE)
        DosFindClose(hdir);
    for (; iNeed < m_cNeed; iNeed++)
        unixOf(m_papNeed[iNeed], m_papNeed[iNeed]->_d_entry, nullptr, 0);
}

// The whole directory from the search that brings the Unix attributes:
// 1 when every entry has some, 0 (nothing kept) when one has none, whose
// inode number then depends on whether it has other extended attributes,
// which only the first search tells; -1 when memory ran out.
int DirReader::readUnixFirst(struct _dircontents **ppHead, bool *pfNone)
{
    struct _dircontents **ppTail = ppHead;
    HDIR hdir = HDIR_CREATE;
    ULONG cFiles;
    int rc = 1;
    while (rc > 0 && search(true, &hdir, &cFiles)) {
        *pfNone = false;
        for (const unsigned char *pb = m_pbBuf + sizeof(EAOP2); cFiles; cFiles--) {
            Listed e;
            if (!listedOf(pb, m_cbFixed, m_pbBuf + m_cbBuf, &e) || !fs::unixAttribsAny(e.pbList, e.cbRoom)) {
                rc = 0;
                break;
            }
            struct _find find;
            findTakeFixed(pb, m_fLevel, &find);
            strcpy(find.szName, e.szName);
            struct _dircontents *pNode = append(find, &ppTail);
            if (!pNode) {
                rc = -1;
                break;
            }
            if (m_fStats)
                statBegin(pNode, e.szName, infoOf(pb, m_fLevel, false), true);
            unixOf(pNode, e.szName, e.pbList, e.cbRoom);
            if (!e.offNext)
                break;
            pb += e.offNext;
        }
    }
    if (rc > 0 && *pfNone)
        rc = 0;                             // (a drive may fail this search alone)
    if (rc > 0)
        return rc;
    if (hdir != HDIR(-1) && hdir != HDIR_CREATE)
        DosFindClose(hdir);
    freeList(*ppHead);
    *ppHead = nullptr;
    *pfNone = true;
    return rc;
}

bool DirReader::read(const char *pszPattern, const char *pszNativeDir, struct _dircontents **ppHead, bool *pfNone)
{
    *ppHead = nullptr;
    *pfNone = true;
    if (pszNativeDir) {
        size_t cch = strlen(pszNativeDir);
        if (cch + 5 > sizeof(m_szNative))
            return true;
        memcpy(m_szNative, pszNativeDir, cch);
        if (cch && !fs::isSep(m_szNative[cch - 1]))
            m_szNative[cch++] = '/';
        memcpy(m_szNative + cch, "*.*", 4);
    } else if (__libc_back_fsResolve(pszPattern, 0, m_szNative, nullptr) != 0)
        return true;
    m_cchDir = findDirLength(m_szNative);
    if (m_fStats) {
        m_fStatsLikeStat = statsLikeStat(m_szNative);
        m_fUnixEAs = m_fStatsLikeStat && __libc_back_fsInfoSupportUnixEAs(m_szNative);
    }
    m_cbBuf = kcbSearchBuf;
    m_pbBuf = static_cast<unsigned char *>(_lmalloc(m_cbBuf));
    if (!m_pbBuf) {
        m_cbBuf = kcbSearchBufSmall;
        m_pbBuf = static_cast<unsigned char *>(_lmalloc(m_cbBuf));
        if (!m_pbBuf) {
            *_errno() = ENOMEM;
            return false;
        }
    }
    if (g_fUnixFirst) {
        int rc = readUnixFirst(ppHead, pfNone);
        if (rc < 0)
            *_errno() = ENOMEM;
        if (rc)
            return rc > 0;
        g_fUnixFirst = false;
    }
    struct _dircontents **ppTail = ppHead;
    HDIR hdir = HDIR_CREATE;
    ULONG cFiles, cEntries = 0;
    while (search(false, &hdir, &cFiles)) {
        *pfNone = false;
        for (const unsigned char *pb = m_pbBuf; cFiles; cFiles--) {
            struct _find find;
            ULONG cbList = findTake(pb, m_fLevel, &find);
            struct _dircontents *pNode = append(find, &ppTail);
            cEntries++;
            if (pNode && m_fStats)
                statBegin(pNode, find.szName, infoOf(pb, m_fLevel, true), cbList > 15);
            if (!pNode || (cbList > 15 && !need(pNode))) {
                if (hdir != HDIR(-1))
                    DosFindClose(hdir);
                freeList(*ppHead);
                *ppHead = nullptr;
                *_errno() = ENOMEM;
                return false;
            }
            ULONG offNext = *reinterpret_cast<const ULONG *>(pb);
            if (!offNext)
                break;
            pb += offNext;
        }
    }
    if (m_cNeed)
        takeUnix();
    g_fUnixFirst = cEntries && m_cNeed == cEntries;
    return true;
}

// Whether a rewrite rule ends in a component of the path.
bool anyComponentRewritten(const char *pszPath)
{
    for (const char *psz = pszPath; *psz;) {
        if (!fs::isSep(*psz) && fs::rewriteNamed(psz))
            return true;
        while (*psz && !fs::isSep(*psz))
            psz++;
        while (fs::isSep(*psz))
            psz++;
    }
    return false;
}

DIR *openDir(const char *pszName, bool fStats)
{
    KeepErrno errnoKept;
    if (!pszName) {
        *_errno() = EFAULT;
        return nullptr;
    }
    size_t cch = strlen(pszName);
    if (cch > kcchMaxName) {
        *_errno() = ENAMETOOLONG;
        return nullptr;
    }
    // The name, then "." or the pattern's "*.*" in its place.
    char szPath[kcchMaxName + 6];
    memcpy(szPath, pszName, cch + 1);
    bool fAddedDot = cch && _trslash(szPath, cch, 0);
    if (fAddedDot)
        memcpy(szPath + cch, ".", 2);
    struct stat st;
    char szNative[260];
    if (fs::frontEnd(fs::fileStatNative(szPath, &st, szNative)) != 0)
        return nullptr;
    // The directory stat found is the one the pattern names, as resolving
    // the pattern would make it (one resolution fewer), unless that may
    // differ: where a search does not see what stat sees, and where a
    // rewrite rule ends in one of the name's components.
    bool fNativeDir = statsLikeStat(szNative) && !anyComponentRewritten(szPath);
    if (!S_ISDIR(st.st_mode)) {
        *_errno() = ENOTDIR;
        return nullptr;
    }
    DIR *pDir = static_cast<DIR *>(_std_malloc(sizeof(DIR)));
    if (!pDir) {
        *_errno() = ENOMEM;
        return nullptr;
    }
    memset(pDir, 0, sizeof(*pDir));
    size_t cchBase = cch;
    if (!fAddedDot)
        szPath[cchBase++] = '\\';
    memcpy(szPath + cchBase, "*.*", 4);

    bool fNone;
    if (!DirReader(pszName, fStats).read(szPath, fNativeDir ? szNative : nullptr, &pDir->dd_contents, &fNone)) {
        _std_free(pDir);
        return nullptr;
    }
    if (fNone) {
        *_errno() = ENOMEM;
        return pDir;
    }
    pDir->dd_cp = pDir->dd_contents;
    errnoKept.restore();
    return pDir;
}

}  // namespace

extern "C" {

DIR *_std_opendir(const char *pszName)
{
    return openDir(pszName, false);
}

int _std_readdir_r(DIR *pDir, struct dirent *pEntry, struct dirent **ppResult)
{
    struct _dircontents *pNode = pDir->dd_cp;
    if (!pNode) {
        *ppResult = nullptr;
        return 0;
    }
    size_t cch = strlen(pNode->_d_entry);
    if (cch > MAXNAMLEN)
        cch = MAXNAMLEN;
    memcpy(pEntry->d_name, pNode->_d_entry, cch);
    pEntry->d_name[cch] = '\0';
    pEntry->d_namlen = (unsigned char)cch;
    pEntry->d_reclen = (unsigned short)cch;
    pEntry->d_fileno = pNode->_d_ino ? unsigned(pNode->_d_ino) : nextIno();
    pEntry->d_type = (pNode->_d_attr & FILE_DIRECTORY) ? DT_DIR : (pNode->_d_attr & 0x80) ? DT_LNK : DT_REG;
    pEntry->d_size = pNode->_d_size;
    pEntry->d_time = pNode->_d_time;
    pEntry->d_date = pNode->_d_date;
    pEntry->d_attr = pNode->_d_attr;
    pDir->dd_cp = pNode->_d_next;
    pDir->dd_loc++;
    *ppResult = pEntry;
    return 0;
}

struct dirent *_std_readdir(DIR *pDir)
{
    struct dirent *pResult;
    _std_readdir_r(pDir, &pDir->dd_dirent, &pResult);
    return pResult;
}

void _std_seekdir(DIR *pDir, long lPos)
{
    if (lPos < 0) {
        *_errno() = EINVAL;
        return;
    }
    struct _dircontents *pNode = pDir->dd_contents;
    long i = 0;
    for (; i < lPos && pNode; i++)
        pNode = pNode->_d_next;
    pDir->dd_loc = i;
    pDir->dd_cp = pNode;
}

void _std_rewinddir(DIR *pDir)
{
    _std_seekdir(pDir, 0);
}

long _std_telldir(DIR *pDir)
{
    return pDir->dd_loc;
}

int _std_closedir(DIR *pDir)
{
    freeList(pDir->dd_contents);
    _std_free(pDir);
    return 0;
}

int _std_scandir(const char *pszDir, struct dirent ***ppapList, int (*pfnSelect)(const struct dirent *),
                 int (*pfnCompare)(const struct dirent **, const struct dirent **))
{
    if (!ppapList)
        return setErrno(EFAULT);
    DIR *pDir = _std_opendir(pszDir);
    if (!pDir)
        return -1;
    KeepErrno errnoKept;
    *_errno() = 0;
    struct dirent **papList = nullptr;
    size_t cEntries = 0, cSlots = 0;
    while (struct dirent *pEntry = _std_readdir(pDir)) {
        if (pfnSelect) {
            int fTake = pfnSelect(pEntry);
            *_errno() = 0;
            if (!fTake)
                continue;
        }
        if (cEntries == cSlots) {
            size_t cNew = cSlots ? cSlots * 2 : 20;
            auto papNew = static_cast<struct dirent **>(_std_realloc(papList, cNew * sizeof(papList[0])));
            if (!papNew) {
                *_errno() = ENOMEM;
                break;
            }
            papList = papNew;
            cSlots = cNew;
        }
        auto pCopy = static_cast<struct dirent *>(_std_malloc(sizeof(struct dirent)));
        if (!pCopy) {
            *_errno() = ENOMEM;
            break;
        }
        memcpy(pCopy, pEntry, sizeof(*pCopy));
        papList[cEntries++] = pCopy;
    }
    _std_closedir(pDir);
    if (int iErr = *_errno()) {
        for (size_t i = 0; i < cEntries; i++)
            _std_free(papList[i]);
        _std_free(papList);
        return setErrno(iErr);
    }
    if (pfnCompare && cEntries)
        _std_qsort(papList, cEntries, sizeof(papList[0]), reinterpret_cast<int (*)(const void *, const void *)>(pfnCompare));
    *ppapList = papList;
    errnoKept.restore();
    return int(cEntries);
}

int _std_alphasort(const struct dirent **ppA, const struct dirent **ppB)
{
    return strcoll((*ppA)->d_name, (*ppB)->d_name);
}

}  // extern "C"

namespace fh {

DIR *opendirStat(const char *pszName)
{
    return openDir(pszName, true);
}

struct dirent *readdirStat(DIR *pDir, const struct stat **ppStat)
{
    struct _dircontents *pNode = pDir->dd_cp;
    struct dirent *pEntry = _std_readdir(pDir);
    *ppStat = pEntry && statOf(pNode)->st_mode ? statOf(pNode) : nullptr;
    return pEntry;
}

}  // namespace fh
