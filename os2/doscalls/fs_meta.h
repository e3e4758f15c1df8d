// The records of files' attributes and extended attributes: what the
// metadata files share.
#pragma once

#include "fs.h"

#include <sys/types.h>

namespace layer::fs {

constexpr char   kszEaPrefix[] = "user.os2.";
constexpr size_t kcchEaPrefix = sizeof(kszEaPrefix) - 1;
constexpr char   kszAttr[] = "user.os2.attr";
constexpr char   kszCtime[] = "user.os2.ctime";
constexpr size_t kcbMaxValue = 0xffff;
// The host's names of extended attributes have at most 255 characters.
constexpr size_t kcchMaxEaName = 255 - kcchEaPrefix;

// A file's record: its kept attributes, a creation time that was set, and
// its EAs one after the other, each as [name length][fEA][value length,
// 16 bits][name][NUL][value], the values only when fValues.
struct Meta {
    uint64_t dev, ino;
    int64_t  nsCtime;               // the status-change time it was read at
    bool     fTrusted;              // read well after that change
    uint8_t  bAttr;
    bool     fCreation;
    FDATE    dateCreation;
    FTIME    timeCreation;
    uint32_t cEAs;
    uint32_t fNameBits;             // metaNameBit of every EA held
    ULONG    cbList;                // size of the FEA2 list of all EAs
    bool     fValues;
    uint32_t cbData;
    uint8_t *pbData;                // behind the record, in its block
};

struct MetaEa {
    const char    *pszName;
    uint8_t        cchName;
    uint8_t        fEA;
    uint16_t       cbValue;
    const uint8_t *pbValue;         // NULL when the record holds no values
};

// The cache's lock, held while a record is used.
class MetaLock {
public:
    MetaLock();
    ~MetaLock();
    MetaLock(const MetaLock &) = delete;
    MetaLock &operator=(const MetaLock &) = delete;
};

// The file's record (read from the host when the cached one is out of
// date), valid while the lock is held; NULL when memory runs out.
const Meta *metaGetLocked(const Target &t, const struct statx &stx);
// Is the record still the file's of that status?  (It was read well after
// the file's last change, and the file has not changed since.)
inline bool metaCurrent(const Meta &meta, const struct statx &stx)
{
    return meta.ino == stx.stx_ino && meta.dev == devOf(stx) && meta.fTrusted && meta.nsCtime == nsOf(stx.stx_ctime);
}
// A copy of a record of the cache that its taker keeps (and frees with
// metaCopyFree), answering as the record would while metaCurrent; NULL
// when memory runs out.  (With the lock held.)
Meta *metaCopyLocked(const Meta &meta);
void metaCopyFree(Meta *pMeta);
// One of 32 bits by an EA name (as stored): a request for a name whose bit
// the record lacks is answered without looking through its EAs.
inline uint32_t metaNameBit(const char *pszName, size_t cchName)
{
    unsigned u = cchName ? unsigned(cchName * 7 + (unsigned char)pszName[0] + (unsigned char)pszName[cchName - 1]) : 0;
    return 1u << (u & 31);
}

// Steps through the record's EAs: pbRec NULL for the first; NULL at the end.
inline const uint8_t *metaNext(const Meta &meta, const uint8_t *pbRec, MetaEa &ea)
{
    const uint8_t *pbEnd = meta.pbData + meta.cbData;
    if (!pbRec)
        pbRec = meta.pbData;
    if (!pbRec || pbRec >= pbEnd)
        return nullptr;
    ea.cchName = pbRec[0];
    ea.fEA = pbRec[1];
    ea.cbValue = uint16_t(pbRec[2] | pbRec[3] << 8);
    ea.pszName = reinterpret_cast<const char *>(pbRec + 4);
    ea.pbValue = meta.fValues ? pbRec + 5 + ea.cchName : nullptr;
    return pbRec + 5 + ea.cchName + (meta.fValues ? ea.cbValue : 0);
}

// The Info of a file from its record, valid while the lock is held.
void infoOf(const Meta &meta, const struct statx &stx, const Drive &drv, Info &info);
// eaQueryList's answer from the file's record (NULL: a drive without EAs)
// while the lock is held; the request has been checked.
APIRET eaAnswerLocked(const Target &t, const Meta *pMeta, const GEA2LIST *pReq, FEA2LIST *pOut);

// Is the host's name (behind the prefix) one of an EA?  EA names are kept
// in upper case; the layer's own names are lower case.
bool eaNameStored(const char *pszName, size_t cchName);

ssize_t hostListEAs(const Target &t, char *pach, size_t cb);
// The whole list of the host's names: into achSmall when it fits, else
// into a new block (*ppach; the caller frees it when it is not achSmall).
ssize_t hostListAll(const Target &t, char *achSmall, size_t cbSmall, char **ppach);
ssize_t hostGetEA(const Target &t, const char *pszXattr, void *pv, size_t cb);
int hostSetEA(const Target &t, const char *pszXattr, const void *pv, size_t cb);
int hostRemoveEA(const Target &t, const char *pszXattr);
// Host errors of extended attributes as OS/2 codes.
APIRET hostEaError(int err);

bool timeValid(FDATE date, FTIME time);

}  // namespace layer::fs
