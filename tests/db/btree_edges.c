/* The B-tree at its edges: refused open information, a new tree's file,
   both byte orders, the temporary file of a nameless tree, read-only
   handles, overflow pages and their reuse, the page fill of sorted
   insertion, sorted runs in a tree's own order, duplicates across pages,
   the cursor around deletes and replacements, copies with DB_LOCK, damaged
   files, and the dumps. */
#include <db.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include "harness.h"
#include "child.h"
#include "tempfiles.h"

#define FILE_DB "db_btree_edges.db"

static DBT str(const char *psz)
{
    DBT d;
    d.data = (void *)psz;
    d.size = strlen(psz);
    return d;
}

static DB *openTree(const char *pszFile, int fFlags, unsigned psize, unsigned long fInfo, int lorder)
{
    BTREEINFO bi;
    memset(&bi, 0, sizeof(bi));
    bi.psize = psize;
    bi.flags = fInfo;
    bi.lorder = lorder;
    return dbopen(pszFile, fFlags, 0600, DB_BTREE, &bi);
}

static DB *create(unsigned psize, unsigned long fInfo)
{
    return openTree(FILE_DB, O_RDWR | O_CREAT | O_TRUNC, psize, fInfo, 0);
}

static long fileSize(const char *psz)
{
    struct stat st;
    return stat(psz, &st) == 0 ? (long)st.st_size : -1;
}

static int put(DB *db, const char *pszKey, const char *pszVal)
{
    DBT k = str(pszKey), d = str(pszVal);
    return db->put(db, &k, &d, 0);
}

static void openInfo(void)
{
    static const struct {
        unsigned psize;
        unsigned long flags;
        int minkeypage, lorder, fOk;
    } s_a[] = {
        {100, 0, 0, 0, 0},  {1000001, 0, 0, 0, 0}, {513, 0, 0, 0, 0},  {65536, 0, 0, 0, 0},
        {512, 2, 0, 0, 0},  {512, 0, 1, 0, 0},     {512, 0, 0, 1000, 0}, {128, R_DUP, 0, 4321, 1},
        {65534, 0, 10, 1234, 1},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        BTREEINFO bi;
        DB *db;
        memset(&bi, 0, sizeof(bi));
        bi.psize = s_a[i].psize;
        bi.flags = s_a[i].flags;
        bi.minkeypage = s_a[i].minkeypage;
        bi.lorder = s_a[i].lorder;
        errno = 0;
        db = dbopen(FILE_DB, O_RDWR | O_CREAT | O_TRUNC, 0600, DB_BTREE, &bi);
        if (s_a[i].fOk) {
            if (CHECK(db != NULL)) {
                CHECK_EQ(put(db, "k", "v"), 0);
                CHECK_EQ(db->close(db), 0);
            }
        } else if (!CHECK(db == NULL) || !CHECK_EQ(errno, EINVAL))
            test_write("    with the open information of row ");
    }
    errno = 0;
    CHECK(dbopen(NULL, O_RDONLY, 0600, DB_BTREE, NULL) == NULL);
    CHECK_EQ(errno, EINVAL);
    errno = 0;
    CHECK(dbopen(FILE_DB, O_WRONLY, 0600, DB_BTREE, NULL) == NULL);
    CHECK_EQ(errno, EINVAL);
}

/* Nothing is written until there is something to write; the meta page is
   in the tree's byte order, and a reopened tree takes the file's order
   and page size over the caller's. */
static void newFile(void)
{
    static const int s_alorder[] = {1234, 4321};
    unsigned i;
    DB *db = create(512, 0);
    CHECK_EQ(db->sync(db, 0), 0);
    CHECK_EQ(db->close(db), 0);
    CHECK_EQ(fileSize(FILE_DB), 0);
    for (i = 0; i < 2; i++) {
        unsigned char ab[24];
        static const unsigned char s_abLe[] = {0x62, 0x31, 0x05, 0, 3, 0, 0, 0, 0, 2, 0, 0};
        static const unsigned char s_abBe[] = {0, 0x05, 0x31, 0x62, 0, 0, 0, 3, 0, 0, 2, 0};
        DBT k = str("key"), d;
        int fd;
        db = openTree(FILE_DB, O_RDWR | O_CREAT | O_TRUNC, 512, 0, s_alorder[i]);
        CHECK_EQ(put(db, "key", "value"), 0);
        CHECK_EQ(db->sync(db, 0), 0);
        CHECK_EQ(fileSize(FILE_DB), 1024);
        CHECK_EQ(db->sync(db, 1), -1);
        CHECK_EQ(db->close(db), 0);
        fd = open(FILE_DB, O_RDONLY | O_BINARY);
        CHECK_EQ(read(fd, ab, 24), 24);
        close(fd);
        CHECK_MEM(ab, i ? s_abBe : s_abLe, 12);
        db = openTree(FILE_DB, O_RDONLY, 4096, 0, 0);
        if (CHECK(db != NULL)) {
            CHECK_EQ(db->get(db, &k, &d, 0), 0);
            CHECK(d.size == 5 && memcmp(d.data, "value", 5) == 0);
            CHECK_EQ(db->close(db), 0);
        }
    }
}

static void nameless(void)
{
    int c;
    DB *db;
    /* In a folder of its own: other tests make temporary files too. */
    mkdir("db_btree_edges.d", 0700);
    if (!CHECK_EQ(chdir("db_btree_edges.d"), 0))
        return;
    c = count_temps("bt");
    db = dbopen(NULL, O_RDWR, 0600, DB_BTREE, NULL);
    if (!CHECK(db != NULL))
        return;
    CHECK_EQ(count_temps("bt"), c + 1);
    errno = 0;
    CHECK_EQ(db->fd(db), -1);
    CHECK_EQ(errno, ENOENT);
    CHECK_EQ(put(db, "a", "b"), 0);
    CHECK_EQ(db->close(db), 0);
    CHECK_EQ(count_temps("bt"), c);
    chdir("..");
    rmdir("db_btree_edges.d");
}

static void readOnly(void)
{
    DB *db = create(512, 0);
    DBT k = str("a"), d = str("b");
    put(db, "a", "b");
    db->close(db);
    db = dbopen(FILE_DB, O_RDONLY, 0, DB_BTREE, NULL);
    CHECK(db->fd(db) >= 0);
    errno = 0;
    CHECK_EQ(db->put(db, &k, &d, 0), -1);
    CHECK_EQ(errno, EPERM);
    errno = 0;
    CHECK_EQ(db->del(db, &k, 0), -1);
    CHECK_EQ(errno, EPERM);
    CHECK_EQ(db->seq(db, &k, &d, R_FIRST), 0);
    db->close(db);
}

/* A 10000-byte pair in 4096-byte pages has its data on three overflow
   pages (4076 bytes each); deleted, they are reused. */
static void overflowPages(void)
{
    static char s_ab[10000];
    DB *db = create(4096, 0);
    DBT k = str("big"), d, r;
    memset(s_ab, 'x', sizeof(s_ab));
    s_ab[9999] = 'y';
    d.data = s_ab;
    d.size = 10000 - 3;
    CHECK_EQ(db->put(db, &k, &d, 0), 0);
    CHECK_EQ(db->sync(db, 0), 0);
    CHECK_EQ(fileSize(FILE_DB), 5 * 4096);
    CHECK_EQ(db->get(db, &k, &r, 0), 0);
    CHECK(r.size == d.size && memcmp(r.data, s_ab, d.size) == 0);
    CHECK_EQ(db->del(db, &k, 0), 0);
    k = str("other");
    d.size = 10000 - 5;
    CHECK_EQ(db->put(db, &k, &d, 0), 0);
    CHECK_EQ(db->close(db), 0);
    CHECK_EQ(fileSize(FILE_DB), 5 * 4096);
}

/* The largest pair kept in a leaf: (page size - 20) / minkeypage - 14,
   at least 30; one byte more puts the data on an overflow page. */
static void leafLimit(void)
{
    static const struct {
        unsigned psize;
        int minkeypage;
        unsigned cbPair, cPages;
    } s_a[] = {
        {4096, 0, 2024, 2}, {4096, 0, 2025, 3}, {128, 2, 40, 2}, {128, 2, 41, 3},
        {128, 10, 30, 2},   {128, 10, 31, 3},   {4096, 4, 1005, 2}, {4096, 4, 1006, 3},
    };
    static char s_ab[4096];
    unsigned i;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        BTREEINFO bi;
        DB *db;
        DBT k = str("k"), d;
        memset(&bi, 0, sizeof(bi));
        bi.psize = s_a[i].psize;
        bi.minkeypage = s_a[i].minkeypage;
        db = dbopen(FILE_DB, O_RDWR | O_CREAT | O_TRUNC, 0600, DB_BTREE, &bi);
        d.data = s_ab;
        d.size = s_a[i].cbPair - 1;
        CHECK_EQ(db->put(db, &k, &d, 0), 0);
        CHECK_EQ(db->close(db), 0);
        if (!CHECK_EQ(fileSize(FILE_DB), (long)(s_a[i].cPages * s_a[i].psize)))
            test_write("    in the leaf limit row\n");
    }
}

/* Keys in ascending order fill every leaf but the last: 14 items of 34
   bytes fit a 512-byte page; in random order the pages split in halves. */
static void sortedFill(void)
{
    static const int s_afRandom[] = {0, 1};
    unsigned i, j;
    long acPages[2];
    for (j = 0; j < 2; j++) {
        DB *db = create(512, 0);
        for (i = 0; i < 1400; i++) {
            char szKey[16], szVal[16];
            unsigned u = s_afRandom[j] ? (i * 7919u) % 1400 : i;
            sprintf(szKey, "%010u", u);
            sprintf(szVal, "%010u", u);
            put(db, szKey, szVal);
        }
        db->close(db);
        acPages[j] = fileSize(FILE_DB) / 512;
    }
    /* 100 full leaves, their parents, the meta page. */
    CHECK(acPages[0] >= 102 && acPages[0] <= 100 + 10);
    CHECK(acPages[1] > 130);
}

static void walkKeys(DB *db, char *psz, unsigned flags0, unsigned flags, int cMax)
{
    DBT k, d;
    int rc, c = 0;
    *psz = '\0';
    for (rc = db->seq(db, &k, &d, flags0); rc == 0 && c < cMax; rc = db->seq(db, &k, &d, flags), c++)
        strncat(psz, k.data, k.size);
}

/* The default order: bytes as unsigned, the first byte that differs
   decides at every place in a word and past it, and a key that starts
   another sorts before it (a NUL byte included). */
static void defaultOrder(void)
{
    static const struct {
        const char *pb;
        unsigned cb;
    } s_a[] = {
        {"", 0}, {"\0", 1}, {"\0\0\0\0", 4}, {"\x01", 1},
        {"a", 1}, {"a\0", 2}, {"ab", 2}, {"abcd", 4},
        {"abcd\0", 5}, {"abcdefgh", 8}, {"abcdefgh\x01", 9}, {"abcdefgi", 8},
        {"abcdefh", 7}, {"abcdxfgh", 8}, {"abc\x7f", 4}, {"abc\x80", 4},
        {"abc\xff", 4}, {"abd", 3}, {"b\xff\xff", 3}, {"\x7f\xff\xff\xff", 4},
        {"\x80", 1}, {"\xfe\xff\xff\xff\xff", 5}, {"\xff\xff\xff\xfe", 4}, {"\xff\xff\xff\xff", 4},
    };
    enum { N = sizeof(s_a) / sizeof(s_a[0]) };
    DB *db = create(512, 0);
    DBT k, d;
    unsigned i;
    int rc;
    CHECK(db != NULL);
    if (!db)
        return;
    /* 7 is prime to N, so every key is put once, out of order. */
    for (i = 0; i < N; i++) {
        unsigned j = (i * 7) % N;
        k.data = (void *)s_a[j].pb;
        k.size = s_a[j].cb;
        d.data = &j;
        d.size = sizeof(j);
        CHECK_EQ(db->put(db, &k, &d, R_NOOVERWRITE), 0);
    }
    for (i = 0, rc = db->seq(db, &k, &d, R_FIRST); rc == 0 && i < N; rc = db->seq(db, &k, &d, R_NEXT), i++)
        CHECK(k.size == s_a[i].cb && memcmp(k.data, s_a[i].pb, k.size) == 0);
    CHECK_EQ(rc, 1);
    CHECK_EQ(i, N);
    for (i = 0; i < N; i++) {
        unsigned j;
        k.data = (void *)s_a[i].pb;
        k.size = s_a[i].cb;
        CHECK_EQ(db->get(db, &k, &d, 0), 0);
        memcpy(&j, d.data, sizeof(j));
        CHECK_EQ(j, i);
    }
    k.data = "abcdefg";
    k.size = 7;
    CHECK_EQ(db->get(db, &k, &d, 0), 1);
    CHECK_EQ(db->close(db), 0);
}

/* The default order backwards. */
static int reverseOrder(const DBT *a, const DBT *b)
{
    size_t cb = a->size < b->size ? a->size : b->size;
    int r = memcmp(b->data, a->data, cb);
    return r ? r : (b->size > a->size) - (b->size < a->size);
}

/* Sorted insertion in a tree's own order, forwards and backwards across
   several pages, then a key that the own order puts at the other end while
   the bytes would let it join the run: the walk shows the own order. */
static void ownOrderRuns(void)
{
    static const struct {
        int fForward;               /* puts ascending in the tree's order */
        const char *pszOdd, *pszOddAt;  /* the odd key, and "first" or "last" */
    } s_a[] = {{1, "99999", "first"}, {0, "0000", "last"}};
    unsigned i, j;
    for (j = 0; j < sizeof(s_a) / sizeof(s_a[0]); j++) {
        BTREEINFO bi;
        memset(&bi, 0, sizeof(bi));
        bi.psize = 512;
        bi.compare = reverseOrder;
        DB *db = dbopen(FILE_DB, O_RDWR | O_CREAT | O_TRUNC, 0600, DB_BTREE, &bi);
        char szKey[16];
        for (i = 0; i < 300; i++) {
            sprintf(szKey, "%05u", s_a[j].fForward ? 299 - i : i);
            CHECK_EQ(put(db, szKey, szKey), 0);
        }
        CHECK_EQ(put(db, s_a[j].pszOdd, "odd"), 0);
        DBT k, d;
        unsigned u = 300;
        int rc, fOddFirst = 0, fOddLast = 0, fOrdered = 1;
        for (i = 0, rc = db->seq(db, &k, &d, R_FIRST); rc == 0; rc = db->seq(db, &k, &d, R_NEXT), i++) {
            int fOdd = k.size == strlen(s_a[j].pszOdd) && !memcmp(k.data, s_a[j].pszOdd, k.size);
            if (fOdd) {
                fOddFirst = i == 0;
                fOddLast = i == 300;
                continue;
            }
            sprintf(szKey, "%05u", --u);
            fOrdered &= k.size == 5 && !memcmp(k.data, szKey, 5);
        }
        CHECK_EQ(i, 301);
        CHECK(fOrdered && u == 0);
        CHECK(strcmp(s_a[j].pszOddAt, "first") ? fOddLast : fOddFirst);
        db->close(db);
    }
}

/* With duplicates: del takes every copy, also those on other pages, and
   positioning lands on the first copy. */
static void duplicates(void)
{
    DB *db = create(512, R_DUP);
    DBT k, d;
    int i, c = 0, rc;
    char sz[64];
    put(db, "a", "1");
    put(db, "z", "1");
    for (i = 0; i < 60; i++) {
        sprintf(sz, "copy %02d of m....", i);
        put(db, "m", sz);
    }
    k = str("m");
    CHECK_EQ(db->seq(db, &k, &d, R_CURSOR), 0);
    CHECK_EQ(db->seq(db, &k, &d, R_PREV), 0);
    CHECK(k.size == 1 && *(char *)k.data == 'a');
    k = str("m");
    CHECK_EQ(db->del(db, &k, 0), 0);
    CHECK_EQ(db->get(db, &k, &d, 0), 1);
    CHECK_EQ(db->del(db, &k, 0), 1);
    for (rc = db->seq(db, &k, &d, R_FIRST); rc == 0; rc = db->seq(db, &k, &d, R_NEXT))
        c++;
    CHECK_EQ(c, 2);
    db->close(db);
}

/* After the record under the cursor is deleted, R_NEXT gives the one
   after it and R_PREV the one before; among duplicates the copy next to
   it.  A replacement at the cursor leaves the cursor on the record. */
static void cursor(void)
{
    static const struct {
        unsigned long fInfo;
        const char *pszStart;
        unsigned flags;
        const char *pszWalk;
    } s_a[] = {
        {0, "c", R_NEXT, "de"},   {0, "c", R_PREV, "ba"},   {0, "a", R_PREV, ""},
        {0, "e", R_NEXT, ""},     {R_DUP, "c", R_NEXT, "cddee"}, {R_DUP, "c", R_PREV, "bbaa"},
    };
    unsigned i;
    char sz[64];
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        DB *db = create(512, s_a[i].fInfo);
        DBT k = str(s_a[i].pszStart), d;
        const char *psz;
        for (psz = "abcde"; *psz; psz++) {
            char szKey[2] = {*psz, 0};
            put(db, szKey, "v1");
            if (s_a[i].fInfo)
                put(db, szKey, "v2");
        }
        CHECK_EQ(db->seq(db, &k, &d, R_CURSOR), 0);
        CHECK_EQ(db->del(db, NULL, R_CURSOR), 0);
        CHECK_EQ(db->del(db, NULL, R_CURSOR), 1);
        walkKeys(db, sz, s_a[i].flags, s_a[i].flags, 10);
        if (!CHECK_STR(sz, s_a[i].pszWalk))
            test_write("    in the cursor row\n");
        db->close(db);
    }
    {
        DB *db = create(512, 0);
        DBT k = str("b"), d = str("new");
        put(db, "a", "1");
        put(db, "b", "2");
        put(db, "c", "3");
        errno = 0;
        CHECK_EQ(db->put(db, &k, &d, R_CURSOR), -1);
        CHECK_EQ(errno, EINVAL);
        CHECK_EQ(db->seq(db, &k, &d, R_CURSOR), 0);
        k = str("c");
        d = str("new");
        errno = 0;
        CHECK_EQ(db->put(db, &k, &d, R_CURSOR), -1);
        CHECK_EQ(errno, EINVAL);
        /* The key and data handed back by seq serve for the next put. */
        k = str("b");
        CHECK_EQ(db->seq(db, &k, &d, R_CURSOR), 0);
        d = str("replaced");
        CHECK_EQ(db->put(db, &k, &d, R_CURSOR), 0);
        CHECK_EQ(db->seq(db, &k, &d, R_NEXT), 0);
        CHECK(k.size == 1 && *(char *)k.data == 'c');
        k = str("b");
        CHECK_EQ(db->get(db, &k, &d, 0), 0);
        CHECK(d.size == 8 && memcmp(d.data, "replaced", 8) == 0);
        db->close(db);
    }
}

/* A replacement whose store fails (here the split cannot write an evicted
   page) keeps the old record. */
static void failedReplace(void)
{
    static char s_ab[200];
    BTREEINFO bi;
    DB *db;
    DBT k = str("000195"), d;
    int i, fd, fdRo, fdSaved, c = 0, rc;
    memset(&bi, 0, sizeof(bi));
    bi.psize = 512;
    bi.cachesize = 5 * 512;
    db = dbopen(FILE_DB, O_RDWR | O_CREAT | O_TRUNC, 0600, DB_BTREE, &bi);
    for (i = 0; i < 200; i++) {
        char sz[16];
        sprintf(sz, "%06d", i);
        put(db, sz, "0123456789");
    }
    fd = db->fd(db);
    fdSaved = dup(fd);
    fdRo = open(FILE_DB, O_RDONLY | O_BINARY);
    dup2(fdRo, fd);
    close(fdRo);
    d.data = s_ab;
    d.size = sizeof(s_ab);
    CHECK_EQ(db->put(db, &k, &d, 0), -1);
    CHECK_EQ(db->get(db, &k, &d, 0), 0);
    CHECK(d.size == 10 && memcmp(d.data, "0123456789", 10) == 0);
    /* A cursor on the record stays on it. */
    CHECK_EQ(db->seq(db, &k, &d, R_CURSOR), 0);
    k = str("000195");
    d.data = s_ab;
    d.size = sizeof(s_ab);
    CHECK_EQ(db->put(db, &k, &d, 0), -1);
    CHECK_EQ(db->seq(db, &k, &d, R_NEXT), 0);
    CHECK(k.size == 6 && memcmp(k.data, "000196", 6) == 0);
    dup2(fdSaved, fd);
    close(fdSaved);
    CHECK_EQ(db->close(db), 0);
    db = dbopen(FILE_DB, O_RDONLY, 0, DB_BTREE, NULL);
    CHECK_EQ(db->get(db, &k, &d, 0), 0);
    CHECK(d.size == 10 && memcmp(d.data, "0123456789", 10) == 0);
    for (rc = db->seq(db, &k, &d, R_FIRST); rc == 0; rc = db->seq(db, &k, &d, R_NEXT))
        c++;
    CHECK_EQ(c, 200);
    db->close(db);
}

/* With DB_LOCK a result is the caller's copy. */
static void lockCopies(void)
{
    DB *db = dbopen(FILE_DB, O_RDWR | O_CREAT | O_TRUNC | DB_LOCK, 0600, DB_BTREE, NULL);
    DBT k = str("key"), d;
    put(db, "key", "value");
    CHECK_EQ(db->get(db, &k, &d, 0), 0);
    memcpy(d.data, "VALUE", 5);
    CHECK_EQ(db->get(db, &k, &d, 0), 0);
    CHECK(d.size == 5 && memcmp(d.data, "value", 5) == 0);
    CHECK_EQ(db->seq(db, &k, &d, R_FIRST), 0);
    memcpy(k.data, "KEY", 3);
    k = str("key");
    CHECK_EQ(db->get(db, &k, &d, 0), 0);
    db->close(db);
}

static void patch(long off, const void *pv, size_t cb)
{
    int fd = open(FILE_DB, O_RDWR | O_BINARY);
    pwrite(fd, pv, cb, off);
    close(fd);
}

/* A file of another kind or a damaged one gives EFTYPE, at open or when
   the damaged page is used. */
static void damaged(void)
{
    static const struct {
        long off;
        unsigned u;
        int cb, fAtOpen;
    } s_a[] = {
        {0, 0x12345678, 4, 1},          /* magic */
        {4, 2, 4, 1},                   /* version */
        {8, 100, 4, 1},                 /* page size */
        {20, 0x01, 4, 1},               /* flags */
        {512 + 16, 10, 2, 0},           /* root: lower below the header */
        {512 + 18, 600, 2, 0},          /* root: upper past the page */
        {512 + 20, 511, 2, 0},          /* root: an item past the page */
        {512 + 12, 0x40, 4, 0},         /* root: no kind */
    };
    unsigned i, j;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        DB *db = create(512, 0);
        DBT k, d;
        for (j = 0; j < 300; j++) {
            char sz[16];
            sprintf(sz, "%05u", j);
            put(db, sz, sz);
        }
        db->close(db);
        patch(s_a[i].off, &s_a[i].u, (size_t)s_a[i].cb);
        errno = 0;
        db = dbopen(FILE_DB, O_RDONLY, 0, DB_BTREE, NULL);
        if (s_a[i].fAtOpen) {
            CHECK(db == NULL);
        } else if (CHECK(db != NULL)) {
            k = str("00123");
            CHECK_EQ(db->get(db, &k, &d, 0), -1);
            db->close(db);
        }
        if (!CHECK_EQ(errno, EFTYPE))
            test_write("    in the damage row\n");
    }
    {
        int fd = open(FILE_DB, O_RDWR | O_TRUNC | O_BINARY);
        write(fd, "0123456789", 10);
        close(fd);
        errno = 0;
        CHECK(dbopen(FILE_DB, O_RDONLY, 0, DB_BTREE, NULL) == NULL);
        CHECK_EQ(errno, EFTYPE);
    }
}

static const char g_szDump[] =
    "disk: pgsz 128 flags (NODUPS, METADIRTY)\n"
    "    page 1: (BLEAF)\n"
    "\tprev  0 next  0 lower  24 upper 100 nextind 2\n"
    "\t[000]  112 ab/cd\n"
    "\t[001]  100 x/\n"
    "magic 53162\nversion 3\npsize 128\nfree 0\nnrecs 0\nflags 32 (NODUPS)";

static void childDump(void)
{
    DB *db = create(128, 0);
    unsigned char ab[128];
    int fd;
    put(db, "ab", "cd");
    put(db, "x", "");
    db->sync(db, 0);
    __bt_dump(db);
    fd = open(FILE_DB, O_RDONLY | O_BINARY);
    read(fd, ab, sizeof(ab));
    close(fd);
    __bt_dmpage(ab);
    _exit(0);
}

static void dumps(const char *pszSelf)
{
    char sz[1024];
    CHECK_EQ(child_stderr(pszSelf, "dump", "db_btree_edges.err", sz, sizeof(sz)), 0);
    CHECK_STR(sz, g_szDump);
}

int main(int argc, char **argv)
{
    if (argc > 1)
        childDump();
    openInfo();
    newFile();
    nameless();
    readOnly();
    overflowPages();
    leafLimit();
    sortedFill();
    defaultOrder();
    ownOrderRuns();
    duplicates();
    cursor();
    failedReplace();
    lockCopies();
    damaged();
    dumps(argv[0]);
    unlink(FILE_DB);
    return test_done();
}
