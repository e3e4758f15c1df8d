// The dbm functions: the handle is the hash method's DB, the file the
// caller's name with ".db" appended.
#include "hash.h"
#include <errno.h>
#include <ndbm.h>
#include <string.h>

namespace {

// The limit counts the suffix and its NUL: ".db" takes 4 bytes with it, so a name of 256
// characters fills the buffer exactly and one of 257 is refused before anything is copied.
constexpr size_t kMaxPath = 260;

datum toDatum(const DBT &d)
{
    return datum{d.data, int(d.size)};
}

DBT toDbt(datum d)
{
    return DBT{d.dptr, size_t(d.dsize)};
}

// The end of the walk and a failed seq both come back as a null datum.
datum keyOf(DBM *db, unsigned flags)
{
    DBT k, d;
    return db->seq(db, &k, &d, flags) == 0 ? toDatum(k) : datum{nullptr, 0};
}

dbhash::HTAB *tableOf(DBM *db)
{
    return static_cast<dbhash::HTAB *>(db->internal);
}

}  // namespace

extern "C" {

DBM *dbm_open(const char *file, int flags, int mode)
{
    size_t cch = strlen(file);
    if (cch >= kMaxPath - 3) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    char szPath[kMaxPath];
    memcpy(szPath, file, cch);
    memcpy(szPath + cch, DBM_SUFFIX, sizeof(DBM_SUFFIX));
    HASHINFO info = {4096, 40, 1, 0, nullptr, 0};
    return __hash_open(szPath, flags, mode, &info, 0);
}

void dbm_close(DBM *db)
{
    db->close(db);
}

datum dbm_fetch(DBM *db, datum key)
{
    DBT k = toDbt(key), d;
    // The datum carries the pointer that get filled in; nothing is copied here.
    return db->get(db, &k, &d, 0) == 0 ? toDatum(d) : datum{nullptr, 0};
}

datum dbm_firstkey(DBM *db)
{
    return keyOf(db, R_FIRST);
}

datum dbm_nextkey(DBM *db)
{
    // No key is passed in, so the position is the handle's own and two walks over one handle
    // disturb each other.
    return keyOf(db, R_NEXT);
}

int dbm_delete(DBM *db, datum key)
{
    DBT k = toDbt(key);
    return db->del(db, &k, 0) == 0 ? 0 : -1;
}

int dbm_store(DBM *db, datum key, datum data, int mode)
{
    DBT k = toDbt(key), d = toDbt(data);
    // Each mode other than DBM_INSERT replaces, and put's result goes back unchanged.
    return db->put(db, &k, &d, mode == DBM_INSERT ? R_NOOVERWRITE : 0);
}

int dbm_error(DBM *db)
{
    return tableOf(db)->dbmerrno;
}

int dbm_clearerr(DBM *db)
{
    tableOf(db)->dbmerrno = 0;
    return 0;
}

int dbm_dirfno(DBM *db)
{
    return tableOf(db)->fp;
}

}  // extern "C"
