// What OS/2 knows of a file beyond the host's status: its attributes, a
// creation time that was set, and its extended attributes, kept in the
// host file's user extended attributes (see fs.h for the names).
//
// A process keeps what it read of a file, by device and inode, while the
// file's status-change time stays the same: every change of the host's
// extended attributes or permissions moves that time.  What was read
// within a moment of the last change is read again next time.
#include "fs_meta.h"
#include "../common/mutex_guard.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

namespace layer::fs {

namespace {

// Sets of eight records by device and inode; a new one takes the place
// of the set's oldest.  Beside each set's records, the low halves of their
// inode numbers: a lookup looks into no record but the one it finds.  A
// set is one cache line (a search looks up thousands of records, each in
// another set).
constexpr unsigned kMetaSets = 1u << 13, kMetaWays = 8;
constexpr size_t kcbKeepValues = 2048;      // values kept when all of them are this small

struct alignas(64) MetaSet {
    uint32_t auInoLow[kMetaWays];
    Meta    *apMeta[kMetaWays];
};

pthread_mutex_t g_mtx = PTHREAD_MUTEX_INITIALIZER;
MetaSet g_aSets[kMetaSets];
uint8_t g_abNext[kMetaSets];                // the way the next new record takes

unsigned setOf(uint64_t dev, uint64_t ino)
{
    uint64_t u = ino ^ (dev << 40);
    u = (u ^ (u >> 30)) * 0xbf58476d1ce4e5b9ull;
    u = (u ^ (u >> 27)) * 0x94d049bb133111ebull;
    return unsigned(u ^ (u >> 31)) & (kMetaSets - 1);
}

// Reads everything from the host into a new record, one block with its EAs
// behind it (a search looks at thousands one after the other); NULL when
// memory runs out.
Meta *metaRead(const Target &t, const struct statx &stx)
{
    char achSmall[2048];
    char *pachList;
    ssize_t cbList = hostListAll(t, achSmall, sizeof(achSmall), &pachList);
    if (cbList < 0)
        cbList = 0;                         // none (or none possible on this host file system)
    // Values are read into a small buffer first: the host allocates and
    // clears as much room as it is offered, for every value.
    uint8_t abSmall[kcbKeepValues + 1];
    uint8_t *pbLarge = nullptr;
    Meta meta = {};
    uint8_t *pbData = nullptr;
    bool fOk = true;
    size_t cbData = 0, cbAlloc = 0, cbValues = 0;
    for (const char *psz = pachList; fOk && psz < pachList + cbList; psz += strlen(psz) + 1) {
        if (strncmp(psz, kszEaPrefix, kcchEaPrefix) != 0)
            continue;
        const char *pszName = psz + kcchEaPrefix;
        uint8_t *pbValue = abSmall;
        ssize_t cb = hostGetEA(t, psz, abSmall, sizeof(abSmall));
        if (cb < 0 && errno == ERANGE) {
            if (!pbLarge && !(pbLarge = static_cast<uint8_t *>(malloc(kcbMaxValue + 1)))) {
                fOk = false;
                break;
            }
            pbValue = pbLarge;
            cb = hostGetEA(t, psz, pbLarge, kcbMaxValue + 1);
        }
        if (!strcmp(pszName, "attr")) {
            if (cb == 1)
                meta.bAttr = uint8_t(pbValue[0] & kfAttrKept);
            continue;
        }
        if (!strcmp(pszName, "ctime")) {
            if (cb == 4) {
                memcpy(&meta.dateCreation, pbValue, 2);
                memcpy(&meta.timeCreation, pbValue + 2, 2);
                meta.fCreation = true;
            }
            continue;
        }
        size_t cchName = strlen(pszName);
        if (!eaNameStored(pszName, cchName) || cb < 1)
            continue;                       // not an EA of ours (or unreadable)
        size_t cbValue = size_t(cb) - 1;
        size_t cbRec = 4 + cchName + 1 + cbValue;
        if (cbData + cbRec > cbAlloc) {
            size_t cbNew = cbAlloc ? cbAlloc * 2 : 512;
            while (cbNew < cbData + cbRec)
                cbNew *= 2;
            uint8_t *pb = static_cast<uint8_t *>(realloc(pbData, cbNew));
            if (!pb) {
                fOk = false;
                break;
            }
            pbData = pb;
            cbAlloc = cbNew;
        }
        uint8_t *pbRec = pbData + cbData;
        pbRec[0] = uint8_t(cchName);
        pbRec[1] = pbValue[0];
        pbRec[2] = uint8_t(cbValue);
        pbRec[3] = uint8_t(cbValue >> 8);
        memcpy(pbRec + 4, pszName, cchName + 1);
        memcpy(pbRec + 5 + cchName, pbValue + 1, cbValue);
        cbData += cbRec;
        cbValues += cbValue;
        meta.cEAs++;
        meta.fNameBits |= metaNameBit(pszName, cchName);
        meta.cbList += ULONG((cchName + cbValue + 12) & ~size_t(3));
    }
    if (pachList != achSmall)
        free(pachList);
    free(pbLarge);
    meta.cbList += 4;
    meta.fValues = cbValues <= kcbKeepValues;
    if (fOk && !meta.fValues) {
        // Names, flags and sizes only: the values are read when asked for.
        size_t offIn = 0, offOut = 0;
        while (offIn < cbData) {
            uint8_t *pbRec = pbData + offIn;
            size_t cchName = pbRec[0], cbValue = pbRec[2] | size_t(pbRec[3]) << 8;
            memmove(pbData + offOut, pbRec, 5 + cchName);
            offIn += 5 + cchName + cbValue;
            offOut += 5 + cchName;
        }
        cbData = offOut;
    }
    Meta *pMeta = fOk ? static_cast<Meta *>(malloc(sizeof(Meta) + cbData)) : nullptr;
    if (pMeta) {
        *pMeta = meta;
        pMeta->cbData = uint32_t(cbData);
        pMeta->pbData = cbData ? reinterpret_cast<uint8_t *>(pMeta + 1) : nullptr;
        if (cbData)
            memcpy(pMeta->pbData, pbData, cbData);
        pMeta->dev = devOf(stx);
        pMeta->ino = stx.stx_ino;
        pMeta->nsCtime = nsOf(stx.stx_ctime);
        pMeta->fTrusted = hostNowNs() - pMeta->nsCtime >= kRacyNs;
    }
    free(pbData);
    return pMeta;
}

void metaFree(Meta *pMeta)
{
    free(pMeta);
}

}  // namespace

ssize_t hostListEAs(const Target &t, char *pach, size_t cb)
{
    return t.fd >= 0 ? flistxattr(t.fd, pach, cb) : listxattr(t.pszHost, pach, cb);
}

ssize_t hostListAll(const Target &t, char *achSmall, size_t cbSmall, char **ppach)
{
    *ppach = achSmall;
    ssize_t cb = hostListEAs(t, achSmall, cbSmall);
    // Grown by another process meanwhile: again, with what it takes now.
    while (cb < 0 && errno == ERANGE) {
        if (*ppach != achSmall)
            free(*ppach);
        *ppach = achSmall;
        ssize_t cbNeed = hostListEAs(t, nullptr, 0);
        char *pach = cbNeed > 0 ? static_cast<char *>(malloc(size_t(cbNeed))) : nullptr;
        if (!pach)
            return -1;
        *ppach = pach;
        cb = hostListEAs(t, pach, size_t(cbNeed));
    }
    return cb;
}

ssize_t hostGetEA(const Target &t, const char *pszXattr, void *pv, size_t cb)
{
    return t.fd >= 0 ? fgetxattr(t.fd, pszXattr, pv, cb) : getxattr(t.pszHost, pszXattr, pv, cb);
}

int hostSetEA(const Target &t, const char *pszXattr, const void *pv, size_t cb)
{
    return asOwner(t, [&] {
        return t.fd >= 0 ? fsetxattr(t.fd, pszXattr, pv, cb, 0) : setxattr(t.pszHost, pszXattr, pv, cb, 0);
    });
}

int hostRemoveEA(const Target &t, const char *pszXattr)
{
    int rc = asOwner(t, [&] { return t.fd >= 0 ? fremovexattr(t.fd, pszXattr) : removexattr(t.pszHost, pszXattr); });
    return rc != 0 && errno == ENODATA ? 0 : rc;
}

bool eaNameStored(const char *pszName, size_t cchName)
{
    if (!cchName || cchName > kcchMaxEaName)
        return false;
    for (size_t i = 0; i < cchName; i++)
        if ((pszName[i] >= 'a' && pszName[i] <= 'z') || (unsigned char)pszName[i] < 0x20)
            return false;
    return true;
}

MetaLock::MetaLock()
{
    pthread_mutex_lock(&g_mtx);
}

MetaLock::~MetaLock()
{
    pthread_mutex_unlock(&g_mtx);
}

const Meta *metaGetLocked(const Target &t, const struct statx &stx)
{
    uint64_t dev = devOf(stx);
    unsigned iSet = setOf(dev, stx.stx_ino), iWay = kMetaWays;
    MetaSet &set = g_aSets[iSet];
    Meta **papSet = set.apMeta;
    const uint32_t *pauInoLow = set.auInoLow;
    for (unsigned i = 0; i < kMetaWays; i++) {
        Meta *p = papSet[i];
        if (pauInoLow[i] == uint32_t(stx.stx_ino) && p && p->dev == dev && p->ino == stx.stx_ino) {
            if (metaCurrent(*p, stx))
                return p;
            iWay = i;                       // out of date: read again in its place
        }
    }
    Meta *pMeta = metaRead(t, stx);
    if (!pMeta)
        return nullptr;
    if (iWay == kMetaWays) {
        iWay = g_abNext[iSet];
        g_abNext[iSet] = uint8_t((iWay + 1) % kMetaWays);
    }
    metaFree(papSet[iWay]);
    papSet[iWay] = pMeta;
    set.auInoLow[iWay] = uint32_t(stx.stx_ino);
    return pMeta;
}

Meta *metaCopyLocked(const Meta &meta)
{
    Meta *pCopy = static_cast<Meta *>(malloc(sizeof(Meta) + meta.cbData));
    if (!pCopy)
        return nullptr;
    *pCopy = meta;
    if (meta.cbData) {
        pCopy->pbData = reinterpret_cast<uint8_t *>(pCopy + 1);
        memcpy(pCopy->pbData, meta.pbData, meta.cbData);
    }
    return pCopy;
}

void metaCopyFree(Meta *pMeta)
{
    metaFree(pMeta);
}

void metaForget(const struct statx &stx)
{
    uint64_t dev = devOf(stx);
    MutexGuard guard(&g_mtx);
    Meta **papSet = g_aSets[setOf(dev, stx.stx_ino)].apMeta;
    for (unsigned i = 0; i < kMetaWays; i++)
        if (papSet[i] && papSet[i]->dev == dev && papSet[i]->ino == stx.stx_ino) {
            metaFree(papSet[i]);
            papSet[i] = nullptr;
        }
}

// ---------------------------------------------------------------------------
// Dates and times: local time of the system's one clock, 2-second steps,
// from 1980 to 2107.
// ---------------------------------------------------------------------------
namespace {

constexpr int64_t k1980 = 315532800;        // 1980-01-01 00:00:00
constexpr int64_t k2108 = 4354819200;       // 2108-01-01 00:00:00

int64_t offsetSeconds()
{
    int64_t ns = __atomic_load_n(&sys()->nsClockOffset, __ATOMIC_RELAXED);
    return ns >= 0 ? ns / 1000000000 : -((-ns + 999999999) / 1000000000);
}

}  // namespace

void timeToOs2(int64_t sUtc, FDATE &date, FTIME &time)
{
    int64_t s = sUtc + offsetSeconds();
    if (s < k1980)
        s = k1980;
    if (s >= k2108)
        s = k2108 - 2;
    // (counted from 1980, a whole number of days, the seconds fit 32 bits: no
    // 64-bit division for each of an entry's dates)
    static_assert(k1980 % 86400 == 0 && k2108 - k1980 <= UINT32_MAX);
    uint32_t uSince = uint32_t(s - k1980);
    uint32_t uDay = uSince / 86400 + uint32_t(k1980 / 86400), uSecond = uSince % 86400;
    time.hours = USHORT(uSecond / 3600);
    time.minutes = USHORT(uSecond / 60 % 60);
    time.twosecs = USHORT(uSecond % 60 / 2);
    // The last day converted, as one word: the files of a search were
    // mostly written on few days.  (day + 1) << 32 | FDATE.
    static uint64_t s_uLastDay;
    uint64_t u = __atomic_load_n(&s_uLastDay, __ATOMIC_RELAXED);
    if (uint32_t(u >> 32) != uDay + 1) {
        Civil c = civilFromSeconds(int64_t(uDay) * 86400);
        FDATE d;
        d.year = USHORT(c.iYear - 1980);
        d.month = USHORT(c.uMonth);
        d.day = USHORT(c.uDay);
        uint16_t w;
        memcpy(&w, &d, 2);
        u = uint64_t(uDay + 1) << 32 | w;
        __atomic_store_n(&s_uLastDay, u, __ATOMIC_RELAXED);
    }
    uint16_t w = uint16_t(u);
    memcpy(&date, &w, 2);
}

int64_t timeFromOs2(FDATE date, FTIME time)
{
    Civil c = {date.year + 1980, date.month, date.day, time.hours, time.minutes, time.twosecs * 2u, 0};
    return secondsFromCivil(c) - offsetSeconds();
}

bool timeValid(FDATE date, FTIME time)
{
    static const uint8_t s_acDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned uYear = date.year + 1980u;
    bool fLeap = (uYear % 4 == 0 && uYear % 100 != 0) || uYear % 400 == 0;
    return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= s_acDays[date.month - 1]
           && (date.month != 2 || date.day < 29 || fLeap) && time.hours < 24 && time.minutes < 60
           && time.twosecs < 30;
}

int hostSetTimes(const Target &t, int64_t sAccess, int64_t sWrite, uint32_t nsWrite)
{
    // The 64-bit call: dates beyond 2038 too.
    struct {
        int64_t tv_sec;
        int64_t tv_nsec;
    } ats[2] = {{sAccess, sAccess == kTimeOmit ? UTIME_OMIT : 0},
                {sWrite, sWrite == kTimeOmit ? UTIME_OMIT : int64_t(nsWrite)}};
    long rc = t.fd >= 0 ? syscall(__NR_utimensat_time64, t.fd, nullptr, ats, 0)
                        : syscall(__NR_utimensat_time64, AT_FDCWD, t.pszHost, ats, 0);
    return rc == 0 ? 0 : -1;
}

// ---------------------------------------------------------------------------
// The information levels.
// ---------------------------------------------------------------------------
void infoOf(const Meta &meta, const struct statx &stx, const Drive &drv, Info &info)
{
    memset(&info, 0, sizeof(info));
    info.attrFile = meta.bAttr;
    info.cbList = drv.fEAs ? meta.cbList : 4;
    bool fCreation = meta.fCreation && drv.fAllTimes;
    if (fCreation) {
        info.fdateCreation = meta.dateCreation;
        info.ftimeCreation = meta.timeCreation;
    }
    timeToOs2(stx.stx_mtime.tv_sec, info.fdateLastWrite, info.ftimeLastWrite);
    if (drv.fAllTimes) {
        timeToOs2(stx.stx_atime.tv_sec, info.fdateLastAccess, info.ftimeLastAccess);
        if (!fCreation)
            timeToOs2((stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : stx.stx_mtime.tv_sec, info.fdateCreation,
                      info.ftimeCreation);
    }
    if (isDir(stx))
        info.attrFile |= FILE_DIRECTORY;
    else {
        info.cbFile = stx.stx_size;
        info.cbFileAlloc = stx.stx_blocks * 512;
    }
    if (!(stx.stx_mode & S_IWUSR))
        info.attrFile |= FILE_READONLY;
}

APIRET infoGet(const Target &t, const struct statx &stx, const Drive &drv, Info &info)
{
    MetaLock lock;
    const Meta *pMeta = metaGetLocked(t, stx);
    if (!pMeta)
        return ERROR_NOT_ENOUGH_MEMORY;
    infoOf(*pMeta, stx, drv, info);
    return NO_ERROR;
}

size_t infoRecordSize(ULONG ulLevel)
{
    switch (ulLevel) {
    case FIL_STANDARD:     return sizeof(FILESTATUS3);
    case FIL_QUERYEASIZE:  return sizeof(FILESTATUS4);
    case FIL_STANDARDL:    return sizeof(FILESTATUS3L);
    case FIL_QUERYEASIZEL: return sizeof(FILESTATUS4L);
    default:               return 0;
    }
}

namespace {

template <typename T>
void putRecord(const Info &info, void *pv)
{
    T fs;
    copyInfo(fs, info);
    memcpy(pv, &fs, sizeof(fs));
}

}  // namespace

void infoToRecord(const Info &info, ULONG ulLevel, void *pv)
{
    switch (ulLevel) {
    case FIL_STANDARD:     putRecord<FILESTATUS3>(info, pv); break;
    case FIL_QUERYEASIZE:  putRecord<FILESTATUS4>(info, pv); break;
    case FIL_STANDARDL:    putRecord<FILESTATUS3L>(info, pv); break;
    case FIL_QUERYEASIZEL: putRecord<FILESTATUS4L>(info, pv); break;
    }
}

APIRET infoSet(const Target &t, const struct statx &stx, const Drive &drv, const FILESTATUS3 &fs)
{
    if (fs.attrFile & ~kfAttrAll)
        return ERROR_INVALID_PARAMETER;
    bool fWrite = !timeIsZero(fs.fdateLastWrite, fs.ftimeLastWrite);
    bool fAccess = !timeIsZero(fs.fdateLastAccess, fs.ftimeLastAccess);
    bool fCreation = !timeIsZero(fs.fdateCreation, fs.ftimeCreation);
    if ((fWrite && !timeValid(fs.fdateLastWrite, fs.ftimeLastWrite))
        || (fAccess && !timeValid(fs.fdateLastAccess, fs.ftimeLastAccess))
        || (fCreation && !timeValid(fs.fdateCreation, fs.ftimeCreation)))
        return ERROR_INVALID_PARAMETER;
    if (!drv.fAllTimes)
        fAccess = fCreation = false;        // FAT keeps only the last write

    uint8_t bOldAttr;
    {
        MetaLock lock;
        const Meta *pMeta = metaGetLocked(t, stx);
        if (!pMeta)
            return ERROR_NOT_ENOUGH_MEMORY;
        bOldAttr = pMeta->bAttr;
    }
    bool fReadOnly = fs.attrFile & FILE_READONLY, fWasReadOnly = !(stx.stx_mode & S_IWUSR);
    mode_t mode = stx.stx_mode & 07777;
    APIRET rc = NO_ERROR;
    auto chmodTo = [&](mode_t m) {
        int r = t.fd >= 0 ? fchmod(t.fd, m) : chmod(t.pszHost, m);
        if (r != 0 && !rc)
            rc = hostError(errno);
    };
    // Writable first, read-only last: the host may refuse the rest otherwise.
    if (!fReadOnly && fWasReadOnly)
        chmodTo(mode | S_IWUSR);
    if (!rc && (fWrite || fAccess)
        && hostSetTimes(t, fAccess ? timeFromOs2(fs.fdateLastAccess, fs.ftimeLastAccess) : kTimeOmit,
                        fWrite ? timeFromOs2(fs.fdateLastWrite, fs.ftimeLastWrite) : kTimeOmit, 0)
               != 0)
        rc = hostError(errno);
    if (!rc && fCreation) {
        uint8_t ab[4];
        memcpy(ab, &fs.fdateCreation, 2);
        memcpy(ab + 2, &fs.ftimeCreation, 2);
        if (hostSetEA(t, kszCtime, ab, sizeof(ab)) != 0)
            rc = hostEaError(errno);
    }
    uint8_t bAttr = uint8_t(fs.attrFile & kfAttrKept);
    if (!rc && bAttr != bOldAttr) {
        int r = bAttr ? hostSetEA(t, kszAttr, &bAttr, 1) : hostRemoveEA(t, kszAttr);
        if (r != 0)
            rc = hostEaError(errno);
    }
    if (!rc && fReadOnly && !fWasReadOnly)
        chmodTo(mode & ~mode_t(0222));
    metaForget(stx);
    return rc;
}

APIRET attrSetNew(const Target &t, ULONG attr)
{
    uint8_t bAttr = uint8_t(attr & kfAttrKept);
    if (bAttr && hostSetEA(t, kszAttr, &bAttr, 1) != 0)
        return hostEaError(errno);
    return NO_ERROR;
}

APIRET hostEaError(int err)
{
    switch (err) {
    case ENOTSUP:  return ERROR_EAS_NOT_SUPPORTED;
    case ENOSPC:
    case E2BIG:
    case ERANGE:   return ERROR_EAS_DIDNT_FIT;
    default:       return hostError(err);
    }
}

}  // namespace layer::fs
