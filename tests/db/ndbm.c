/* The dbm functions: the ".db" file, insert and replace, deletes, the walk,
   the error word of a read-only handle, and over-long names. */
#include <errno.h>
#include <fcntl.h>
#include <ndbm.h>
#include <string.h>
#include <unistd.h>
#include "harness.h"

/* Runs the dbm calls on one file in a fixed sequence and checks their results. str wraps a C
   string as a datum that borrows its bytes and leaves out the terminating NUL; isStr compares a
   returned datum by the same rule. The steps build on each other: the read-only part expects the
   value "three" that the first part stored. */
static datum str(const char *psz)
{
    datum d;
    d.dptr = (void *)psz;
    d.dsize = (int)strlen(psz);
    return d;
}

/* The length is compared before the bytes, so "thre" does not pass for "three"; a null dptr
   matches nothing. */
static int isStr(datum d, const char *psz)
{
    return d.dptr && d.dsize == (int)strlen(psz) && memcmp(d.dptr, psz, (size_t)d.dsize) == 0;
}

int main(void)
{
    DBM *db = dbm_open("db_ndbm", O_RDWR | O_CREAT | O_TRUNC, 0644);
    datum v;
    if (!CHECK(db != NULL))
        return test_done();
    CHECK_EQ(access("db_ndbm.db", 0), 0);
    CHECK(dbm_dirfno(db) >= 0);
    CHECK_EQ(dbm_store(db, str("a"), str("one"), DBM_INSERT), 0);
    CHECK_EQ(dbm_store(db, str("a"), str("two"), DBM_INSERT), 1);
    CHECK(isStr(dbm_fetch(db, str("a")), "one"));
    CHECK_EQ(dbm_store(db, str("a"), str("three"), DBM_REPLACE), 0);
    CHECK(isStr(dbm_fetch(db, str("a")), "three"));
    CHECK_EQ(dbm_store(db, str("b"), str("bee"), DBM_REPLACE), 0);
    v = dbm_fetch(db, str("zz"));
    CHECK(v.dptr == NULL && v.dsize == 0);
    CHECK_EQ(dbm_delete(db, str("zz")), -1);

    /* The order of the walk is left open: the two flags and the count of 2 together catch a
       missing, extra or repeated key. */
    int c = 0, fA = 0, fB = 0;
    for (datum k = dbm_firstkey(db); k.dptr; k = dbm_nextkey(db)) {
        c++;
        fA |= isStr(k, "a");
        fB |= isStr(k, "b");
    }
    CHECK(c == 2 && fA && fB);
    CHECK_EQ(dbm_delete(db, str("b")), 0);
    CHECK_EQ(dbm_delete(db, str("b")), -1);
    dbm_close(db);

    /* Read-only: a store fails and leaves EPERM in the error word. */
    db = dbm_open("db_ndbm", O_RDONLY, 0);
    if (CHECK(db != NULL)) {
        CHECK(isStr(dbm_fetch(db, str("a")), "three"));
        CHECK_EQ(dbm_error(db), 0);
        CHECK_EQ(dbm_store(db, str("c"), str("see"), DBM_REPLACE), -1);
        CHECK_EQ(dbm_error(db), EPERM);
        CHECK_EQ(dbm_clearerr(db), 0);
        CHECK_EQ(dbm_error(db), 0);
        dbm_close(db);
    }

    /* Names up to 256 characters take the suffix within the path limit. */
    static const struct {
        unsigned cch;
        int err;
    } s_a[] = {{256, ENOENT}, {257, ENAMETOOLONG}, {300, ENAMETOOLONG}};
    unsigned i;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char sz[320];
        unsigned j;
        /* A slash at every tenth place keeps each path component to nine characters, so only the
           total length can be too long. */
        for (j = 0; j < s_a[i].cch; j++)
            sz[j] = j % 10 == 9 ? '/' : 'n';
        sz[s_a[i].cch] = '\0';
        errno = 0;
        db = dbm_open(sz, O_RDONLY, 0);
        CHECK(db == NULL);
        /* Only ENAMETOOLONG is told apart; the 256 row passes with any other errno. */
        CHECK_EQ(errno == ENAMETOOLONG, s_a[i].err == ENAMETOOLONG);
    }
    unlink("db_ndbm.db");
    return test_done();
}
