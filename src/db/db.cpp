// dbopen: checks the open flags and hands over to the access method;
// __dbpanic disables a handle whose file turned out to be damaged.
#include "libc.h"
#include <db.h>
#include <errno.h>

namespace {

constexpr int kFileFlags = O_RDONLY | O_RDWR | O_NONBLOCK | O_CREAT | O_TRUNC | O_EXCL | O_BINARY;
constexpr int kDbFlags = int(DB_LOCK | DB_SHMEM | DB_TXN);
static_assert(kFileFlags == 0x00020E06, "file flags of dbopen");

// The disabled operations fail without touching errno.
int refuseDel(const DB *, const DBT *, unsigned)
{
    return -1;
}
int refuseFd(const DB *)
{
    return -1;
}
int refuseGet(const DB *, const DBT *, DBT *, unsigned)
{
    return -1;
}
int refusePut(const DB *, DBT *, const DBT *, unsigned)
{
    return -1;
}
int refuseSeq(const DB *, DBT *, DBT *, unsigned)
{
    return -1;
}
int refuseSync(const DB *, unsigned)
{
    return -1;
}

}  // namespace

extern "C" {

DB *dbopen(const char *file, int flags, int mode, DBTYPE type, const void *openinfo)
{
    if (flags & ~(kFileFlags | kDbFlags)) {
        errno = EINVAL;
        return nullptr;
    }
    int fFile = flags & kFileFlags, fDb = flags & kDbFlags;
    switch (type) {
    case DB_BTREE:
        return __bt_open(file, fFile, mode, static_cast<const BTREEINFO *>(openinfo), fDb);
    case DB_HASH:
        return __hash_open(file, fFile, mode, static_cast<const HASHINFO *>(openinfo), fDb);
    case DB_RECNO:
        return __rec_open(file, fFile, mode, static_cast<const RECNOINFO *>(openinfo), fDb);
    }
    errno = EINVAL;
    return nullptr;
}

void __dbpanic(DB *dbp)
{
    dbp->del = refuseDel;
    dbp->fd = refuseFd;
    dbp->get = refuseGet;
    dbp->put = refusePut;
    dbp->seq = refuseSeq;
    dbp->sync = refuseSync;
}

}  // extern "C"
