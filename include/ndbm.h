/* The dbm interface: a key/value store in one hash database file. */
#ifndef _NDBM_H_
#define _NDBM_H_

#include <db.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DBM_RDONLY      O_RDONLY
#define DBM_INSERT      0       /* store only a new key */
#define DBM_REPLACE     1       /* store, replacing a value */
#define DBM_SUFFIX      ".db"

typedef struct {
    void *dptr;
    int   dsize;
} datum;

typedef DB DBM;

DBM  *dbm_open(const char *__file, int __flags, int __mode);
void  dbm_close(DBM *__db);
datum dbm_fetch(DBM *__db, datum __key);
datum dbm_firstkey(DBM *__db);
datum dbm_nextkey(DBM *__db);
int   dbm_delete(DBM *__db, datum __key);
int   dbm_store(DBM *__db, datum __key, datum __data, int __mode);
int   dbm_error(DBM *__db);
int   dbm_clearerr(DBM *__db);
int   dbm_dirfno(DBM *__db);

#ifdef __cplusplus
}
#endif

#endif
