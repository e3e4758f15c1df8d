/* dbopen and the hash method at their edges: refused flags and open
   information, the new table's header, the file formats of both byte
   orders, files of another format or damaged ones, read-only handles,
   large pairs at the page-filling boundary, keys of one length in one
   bucket, the temporary file of a nameless table, and the sequential
   walk's ends. */
#include <db.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include "harness.h"
#include "tempfiles.h"

#define FILE_DB "db_hash_edges.db"

static DBT dbt(const void *pv, size_t cb)
{
    DBT d;
    d.data = (void *)pv;
    d.size = cb;
    return d;
}

static DBT str(const char *psz)
{
    return dbt(psz, strlen(psz));
}

static unsigned be32(const unsigned char *pb)
{
    return (unsigned)pb[0] << 24 | (unsigned)pb[1] << 16 | (unsigned)pb[2] << 8 | pb[3];
}

/* A field of the header of FILE_DB (always big-endian): field i at 4 * i. */
static unsigned hdrField(int i)
{
    unsigned char ab[260];
    int fd = open(FILE_DB, O_RDONLY | O_BINARY);
    int cb = (int)pread(fd, ab, sizeof(ab), 0);
    close(fd);
    return cb == 260 ? be32(ab + 4 * i) : 0xdeadbeef;
}
enum { H_MAGIC, H_VERSION, H_LORDER, H_BSIZE, H_BSHIFT, H_DSIZE, H_SSIZE, H_SSHIFT, H_OVFL_POINT, H_LAST_FREED,
       H_MAX_BUCKET, H_HIGH_MASK, H_LOW_MASK, H_FFACTOR, H_NKEYS, H_HDRPAGES, H_CHARKEY, H_SPARES };

static DB *create(const HASHINFO *hi)
{
    return dbopen(FILE_DB, O_RDWR | O_CREAT | O_TRUNC, 0600, DB_HASH, hi);
}

static void openFlags(void)
{
    static const struct {
        int fFlags;
        int type;
        int err;
    } s_a[] = {
        {O_WRONLY, DB_HASH, EINVAL},
        {O_RDWR | 0x1000, DB_HASH, EINVAL},
        {O_RDWR | 0x10000000, DB_HASH, EINVAL},
        {O_RDWR, 3, EINVAL},
        {O_RDWR | DB_LOCK | DB_SHMEM | DB_TXN, DB_HASH, 0},
        {O_RDWR | O_NONBLOCK, DB_HASH, 0},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        errno = 0;
        DB *db = dbopen(NULL, s_a[i].fFlags, 0600, (DBTYPE)s_a[i].type, NULL);
        if (s_a[i].err) {
            CHECK(db == NULL);
            CHECK_EQ(errno, s_a[i].err);
        } else if (CHECK(db != NULL)) {
            CHECK_EQ(db->type, DB_HASH);
            CHECK_EQ(db->close(db), 0);
        }
    }
}

/* The caller's page size is rounded up to a power of two; sizes the 16-bit
   page offsets cannot hold, and unknown byte orders, are refused. */
static void openInfo(void)
{
    static const struct {
        unsigned bsize;
        int lorder;
        unsigned bsizeGot, err;
    } s_a[] = {
        {3000, 0, 4096, 0},      {256, 4321, 256, 0},    {100, 0, 256, 0},      {32768, 1234, 32768, 0},
        {65536, 0, 0, EINVAL},   {131072, 0, 0, EINVAL}, {4096, 1, 0, EINVAL},  {4096, 3412, 0, EINVAL},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        HASHINFO hi;
        memset(&hi, 0, sizeof(hi));
        hi.bsize = s_a[i].bsize;
        hi.lorder = s_a[i].lorder;
        errno = 0;
        DB *db = create(&hi);
        if (s_a[i].err) {
            CHECK(db == NULL);
            CHECK_EQ(errno, s_a[i].err);
            continue;
        }
        if (!CHECK(db != NULL))
            continue;
        CHECK_EQ(db->close(db), 0);
        CHECK_EQ(hdrField(H_BSIZE), s_a[i].bsizeGot);
        CHECK_EQ(1u << hdrField(H_BSHIFT), s_a[i].bsizeGot);
        CHECK_EQ(hdrField(H_LORDER), s_a[i].lorder ? (unsigned)s_a[i].lorder : 1234u);
    }

    /* Without a size, the file system's block size, made a power of two
       within the limit. */
    DB *db = create(NULL);
    CHECK(db != NULL);
    db->close(db);
    unsigned bsize = hdrField(H_BSIZE);
    CHECK(bsize >= 256 && bsize <= 32768 && (bsize & (bsize - 1)) == 0);
    CHECK_EQ(1u << hdrField(H_BSHIFT), bsize);
}

static void newHeader(void)
{
    HASHINFO hi;
    memset(&hi, 0, sizeof(hi));
    hi.bsize = 4096;
    hi.nelem = 1000;
    hi.ffactor = 8;
    DB *db = create(&hi);
    if (!CHECK(db != NULL))
        return;
    CHECK_EQ(db->close(db), 0);
    CHECK_EQ(hdrField(H_MAGIC), 0x061561);
    CHECK_EQ(hdrField(H_VERSION), 2);
    CHECK_EQ(hdrField(H_MAX_BUCKET), 127);
    CHECK_EQ(hdrField(H_HIGH_MASK), 255);
    CHECK_EQ(hdrField(H_LOW_MASK), 127);
    CHECK_EQ(hdrField(H_OVFL_POINT), 7);
    CHECK_EQ(hdrField(H_SPARES + 7), 8);
    CHECK_EQ(hdrField(H_SPARES + 8), 8);
    CHECK_EQ(hdrField(H_HDRPAGES), 1);
    CHECK_EQ(hdrField(H_FFACTOR), 8);
    CHECK_EQ(hdrField(H_DSIZE), 256);
}

/* 4321 tables: pages big-endian in the file, pairs unchanged on reopening. */
static void byteOrders(void)
{
    static const int s_aOrder[] = {1234, 4321};
    unsigned i;
    for (i = 0; i < 2; i++) {
        HASHINFO hi;
        memset(&hi, 0, sizeof(hi));
        hi.bsize = 512;
        hi.lorder = s_aOrder[i];
        DB *db = create(&hi);
        DBT k = str("k"), d = str("value"), got;
        CHECK_EQ(db->put(db, &k, &d, 0), 0);
        CHECK_EQ(db->close(db), 0);
        /* The one pair's bucket page: 'k' hashes to bucket 1 of two; the header
           is page 0, bucket 0 page 1, bucket 1 page 2, the bitmap page 3. */
        unsigned char ab[8];
        int fd = open(FILE_DB, O_RDONLY | O_BINARY);
        CHECK_EQ(pread(fd, ab, 8, 2 * 512), 8);
        close(fd);
        unsigned uWord0 = s_aOrder[i] == 4321 ? (unsigned)ab[0] << 8 | ab[1] : (unsigned)ab[1] << 8 | ab[0];
        unsigned uWord1 = s_aOrder[i] == 4321 ? (unsigned)ab[2] << 8 | ab[3] : (unsigned)ab[3] << 8 | ab[2];
        CHECK_EQ(uWord0, 2);
        CHECK_EQ(uWord1, 511);
        db = dbopen(FILE_DB, O_RDONLY, 0, DB_HASH, NULL);
        if (!CHECK(db != NULL))
            continue;
        CHECK_EQ(db->get(db, &k, &got, 0), 0);
        CHECK(got.size == 5 && memcmp(got.data, "value", 5) == 0);
        db->close(db);
    }
}

static unsigned hashOther(const void *pv, size_t cb)
{
    (void)pv;
    return (unsigned)cb * 2654435761u;
}

static void writeBytes(const char *psz, const void *pv, size_t cb, off_t off, int fTrunc)
{
    int fd = open(psz, O_RDWR | O_CREAT | O_BINARY | (fTrunc ? O_TRUNC : 0), 0600);
    pwrite(fd, pv, cb, off);
    close(fd);
}

static void patchField(int i, unsigned u)
{
    unsigned char ab[4] = {(unsigned char)(u >> 24), (unsigned char)(u >> 16), (unsigned char)(u >> 8),
                           (unsigned char)u};
    writeBytes(FILE_DB, ab, 4, 4 * i, 0);
}

static void makeSmallFile(void)
{
    HASHINFO hi;
    unsigned i;
    char sz[16];
    memset(&hi, 0, sizeof(hi));
    hi.bsize = 256;
    DB *db = create(&hi);
    for (i = 0; i < 200; i++) {
        DBT k, d = str("some data here");
        k = dbt(sz, (size_t)(1 + (i % 10 ? 2 : 3)));
        sz[0] = (char)i, sz[1] = (char)(i >> 4), sz[2] = 'x';
        db->put(db, &k, &d, 0);
    }
    db->close(db);
}

/* Files that are not hash files, or whose header or pages are damaged:
   EFTYPE, never a wild access. */
static void badFiles(void)
{
    static const char s_szText[] = "this is not a database, only a line of text long enough\n";
    DB *db;
    writeBytes(FILE_DB, s_szText, sizeof(s_szText), 0, 1);
    errno = 0;
    CHECK(dbopen(FILE_DB, O_RDONLY, 0, DB_HASH, NULL) == NULL);
    CHECK_EQ(errno, EFTYPE);

    static const struct {
        int iField;
        unsigned uValue;
    } s_aPatch[] = {
        {H_MAGIC, 0x061562},   {H_VERSION, 3},          {H_BSIZE, 3000},      {H_BSIZE, 65536},
        {H_BSHIFT, 9},         {H_SSIZE, 100},          {H_OVFL_POINT, 40},   {H_MAX_BUCKET, 0x7fffffff},
        {H_HIGH_MASK, 2},      {H_LOW_MASK, 0},         {H_DSIZE, 0},         {H_HDRPAGES, 0},
        {H_SPARES + 3, 0},     {H_LORDER, 1},           {H_LAST_FREED, 0x100000}, {H_SPARES + 0, 200000},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_aPatch) / sizeof(s_aPatch[0]); i++) {
        makeSmallFile();
        patchField(s_aPatch[i].iField, s_aPatch[i].uValue);
        errno = 0;
        db = dbopen(FILE_DB, O_RDONLY, 0, DB_HASH, NULL);
        if (!CHECK(db == NULL)) {
            db->close(db);
            test_write("    in header patch ");
            test_write_num((unsigned)i, 0, 10);
            test_write("\n");
        }
        CHECK_EQ(errno, EFTYPE);
    }

    makeSmallFile();
    errno = 0;
    HASHINFO hi;
    memset(&hi, 0, sizeof(hi));
    hi.hash = hashOther;
    CHECK(dbopen(FILE_DB, O_RDONLY, 0, DB_HASH, &hi) == NULL);
    CHECK_EQ(errno, EFTYPE);

    /* A short header. */
    makeSmallFile();
    truncate(FILE_DB, 100);
    errno = 0;
    CHECK(dbopen(FILE_DB, O_RDONLY, 0, DB_HASH, NULL) == NULL);
    CHECK_EQ(errno, EFTYPE);

    /* Damaged index words on every bucket page: each lookup and the walk
       fail with EFTYPE or find nothing, never stray. */
    /* The first index words written over the pages; the last case may
       read as pairs of garbage, which is all right, but never strays. */
    static const unsigned short s_aWords[][3] = {
        {3, 200, 100}, {2, 300, 100}, {2, 100, 200}, {200, 0, 0}, {2, 1, 2}, {4, 250, 240},
    };
    static const int s_afEftype[] = {1, 1, 1, 1, 1, 0};
    for (i = 0; i < sizeof(s_aWords) / sizeof(s_aWords[0]); i++) {
        unsigned b, c = 0;
        makeSmallFile();
        unsigned cBuckets = hdrField(H_MAX_BUCKET) + 1;
        for (b = 1; b < 40; b++)
            writeBytes(FILE_DB, s_aWords[i], sizeof(s_aWords[i]), (off_t)b * 256, 0);
        db = dbopen(FILE_DB, O_RDONLY, 0, DB_HASH, NULL);
        if (!CHECK(db != NULL))
            continue;
        DBT k, d;
        int rc;
        for (rc = db->seq(db, &k, &d, R_FIRST); rc == 0 && c < 1000; rc = db->seq(db, &k, &d, R_NEXT))
            c++;
        if (s_afEftype[i])
            CHECK(rc == -1 && errno == EFTYPE);
        else
            CHECK(rc == 1 || (rc == -1 && errno == EFTYPE));
        CHECK(c < 1000);
        for (b = 0; b < 200; b++) {
            char sz[3] = {(char)b, (char)(b >> 4), 'x'};
            k = dbt(sz, b % 10 ? 2 : 3);
            rc = db->get(db, &k, &d, 0);
            if (rc == -1)
                CHECK_EQ(errno, EFTYPE);
        }
        db->close(db);
        (void)cBuckets;
    }
}

static void flagsAndReadOnly(void)
{
    DB *db = create(NULL);
    DBT k = str("key"), d = str("one"), d2 = str("two"), got;
    CHECK_EQ(db->put(db, &k, &d, 0), 0);
    CHECK_EQ(db->put(db, &k, &d2, R_NOOVERWRITE), 1);
    CHECK_EQ(db->get(db, &k, &got, 0), 0);
    CHECK(got.size == 3 && memcmp(got.data, "one", 3) == 0);
    CHECK_EQ(db->put(db, &k, &d2, 0), 0);
    CHECK_EQ(db->get(db, &k, &got, 0), 0);
    CHECK(got.size == 3 && memcmp(got.data, "two", 3) == 0);

    static const struct {
        int iOp;
        unsigned fFlags;
    } s_aBad[] = {
        {0, R_CURSOR}, {0, R_NEXT}, {1, R_CURSOR}, {1, R_IAFTER}, {1, R_SETCURSOR},
        {2, R_FIRST},  {2, R_NOOVERWRITE}, {3, R_LAST}, {3, R_PREV}, {3, R_CURSOR}, {4, 1},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]); i++) {
        int rc = 0;
        errno = 0;
        switch (s_aBad[i].iOp) {
        case 0: rc = db->get(db, &k, &got, s_aBad[i].fFlags); break;
        case 1: rc = db->put(db, &k, &d, s_aBad[i].fFlags); break;
        case 2: rc = db->del(db, &k, s_aBad[i].fFlags); break;
        case 3: rc = db->seq(db, &k, &got, s_aBad[i].fFlags); break;
        case 4: rc = db->sync(db, s_aBad[i].fFlags); break;
        }
        CHECK_EQ(rc, -1);
        CHECK_EQ(errno, EINVAL);
    }
    CHECK(db->fd(db) >= 0);
    CHECK_EQ(db->close(db), 0);

    db = dbopen(FILE_DB, O_RDONLY, 0, DB_HASH, NULL);
    errno = 0;
    CHECK_EQ(db->put(db, &k, &d, 0), -1);
    CHECK_EQ(errno, EPERM);
    errno = 0;
    CHECK_EQ(db->del(db, &k, 0), -1);
    CHECK_EQ(errno, EPERM);
    CHECK_EQ(db->get(db, &k, &got, 0), 0);
    CHECK_EQ(db->close(db), 0);

    /* A nameless table has no descriptor until it needs a file. */
    db = dbopen(NULL, O_RDWR, 0, DB_HASH, NULL);
    errno = 0;
    CHECK_EQ(db->fd(db), -1);
    CHECK_EQ(errno, ENOENT);
    CHECK_EQ(db->close(db), 0);

    /* An empty existing file opened with O_CREAT becomes a new table. */
    writeBytes(FILE_DB, "", 0, 0, 1);
    db = dbopen(FILE_DB, O_RDWR | O_CREAT, 0600, DB_HASH, NULL);
    if (CHECK(db != NULL)) {
        CHECK_EQ(db->put(db, &k, &d, 0), 0);
        CHECK_EQ(db->close(db), 0);
        CHECK_EQ(hdrField(H_MAGIC), 0x061561);
    }
}

static void seqEnds(void)
{
    DB *db = dbopen(NULL, O_RDWR, 0, DB_HASH, NULL);
    DBT k, d, k1 = str("a"), k2 = str("b");
    CHECK_EQ(db->seq(db, &k, &d, R_FIRST), 1);
    db->put(db, &k1, &k1, 0);
    db->put(db, &k2, &k2, 0);
    CHECK_EQ(db->seq(db, &k, &d, R_FIRST), 0);
    CHECK_EQ(db->seq(db, &k, &d, R_NEXT), 0);
    CHECK_EQ(db->seq(db, &k, &d, R_NEXT), 1);
    CHECK_EQ(db->seq(db, &k, &d, 0), 0);         /* starts over */
    CHECK(k.size == 1);
    db->close(db);
}

/* Keys of one length that differ in a single byte, in every position and
   by the top bit or the lowest: a hash of the length alone puts them all in
   one bucket, so each lookup passes the others, and a byte left out of the
   comparison gives a neighbour's datum (or finds a key never stored). */
static void sameLengthKeys(void)
{
    static const unsigned s_acb[] = {1, 3, 4, 5, 7, 8, 9, 12, 13};
    static const unsigned char s_abFlip[] = {0x01, 0x80};
    HASHINFO hi;
    memset(&hi, 0, sizeof(hi));
    hi.hash = hashOther;
    DB *db = create(&hi);
    unsigned i, p, f, n = 0;
    for (i = 0; i < sizeof(s_acb) / sizeof(s_acb[0]); i++)
        for (p = 0; p < s_acb[i]; p++)
            for (f = 0; f < 2; f++, n++) {
                unsigned char ab[13];
                memset(ab, 'k', sizeof(ab));
                ab[p] ^= s_abFlip[f];
                DBT k = dbt(ab, s_acb[i]), d = dbt(&n, sizeof(n));
                CHECK_EQ(db->put(db, &k, &d, R_NOOVERWRITE), 0);
            }
    for (n = 0, i = 0; i < sizeof(s_acb) / sizeof(s_acb[0]); i++) {
        unsigned char ab[13];
        memset(ab, 'k', sizeof(ab));
        DBT k = dbt(ab, s_acb[i]), got;
        CHECK_EQ(db->get(db, &k, &got, 0), 1);     /* the unflipped key was never stored */
        for (p = 0; p < s_acb[i]; p++)
            for (f = 0; f < 2; f++, n++) {
                unsigned u = ~0u;
                ab[p] ^= s_abFlip[f];
                CHECK_EQ(db->get(db, &k, &got, 0), 0);
                if (got.size == sizeof(u))
                    memcpy(&u, got.data, sizeof(u));
                CHECK_EQ(u, n);
                ab[p] ^= s_abFlip[f];
            }
    }
    db->close(db);
}

/* Overflow pages in use by the first bitmap page of a 1234 file. */
static unsigned bitsInUse(void)
{
    unsigned char ab[4];
    unsigned uBitmap, s, pg, bsize = hdrField(H_BSIZE), c = 0, i;
    int fd = open(FILE_DB, O_RDONLY | O_BINARY);
    pread(fd, ab, 2, 196);
    uBitmap = (unsigned)ab[0] << 8 | ab[1];
    s = uBitmap >> 11;
    pg = (1u << s) - 1 + hdrField(H_HDRPAGES) + (s ? hdrField(H_SPARES + s - 1) : 0) + (uBitmap & 0x7ff);
    for (i = 0; i < bsize; i += 4) {
        pread(fd, ab, 4, (off_t)pg * bsize + i);
        c += (unsigned)__builtin_popcount((unsigned)ab[0] | (unsigned)ab[1] << 8 | (unsigned)ab[2] << 16 |
                                          (unsigned)ab[3] << 24);
    }
    close(fd);
    return c;
}

static char g_abBig[40000];

static void fill(unsigned cb, int iSalt)
{
    unsigned i;
    for (i = 0; i < cb; i++)
        g_abBig[i] = (char)(i * 13 + iSalt);
}

static int isFill(const DBT *d, unsigned cb, int iSalt)
{
    unsigned i;
    if (d->size != cb)
        return 0;
    for (i = 0; i < cb; i++)
        if (((char *)d->data)[i] != (char)(i * 13 + iSalt))
            return 0;
    return 1;
}

/* Large pairs: the datum that would exactly fill the space left where the
   key ends, and one byte either side; a 10000-byte pair in 4096-byte pages,
   whose pages are reused after it is deleted. */
static void largePairs(void)
{
    static const struct {
        unsigned bsize, cbKey, cbVal;
    } s_a[] = {
        {512, 598, 397}, {512, 598, 398}, {512, 598, 399}, {512, 598, 0}, {512, 996, 0},
        {512, 400, 5000}, {4096, 10, 10000}, {4096, 5000, 5000}, {256, 3000, 1},
    };
    unsigned i;
    static char s_abKey[6000];
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        HASHINFO hi;
        memset(&hi, 0, sizeof(hi));
        hi.bsize = s_a[i].bsize;
        DB *db = create(&hi);
        unsigned j;
        for (j = 0; j < s_a[i].cbKey; j++)
            s_abKey[j] = (char)(j * 7 + i);
        DBT k = dbt(s_abKey, s_a[i].cbKey), small = str("small"), got;
        fill(s_a[i].cbVal, (int)i);
        DBT d = dbt(g_abBig, s_a[i].cbVal);
        CHECK_EQ(db->put(db, &small, &small, 0), 0);
        CHECK_EQ(db->put(db, &k, &d, 0), 0);
        CHECK_EQ(db->put(db, &small, &d, 0), 0);     /* a pair after the large one in its chain */
        CHECK_EQ(db->get(db, &k, &got, 0), 0);
        CHECK(isFill(&got, s_a[i].cbVal, (int)i));
        CHECK_EQ(db->sync(db, 0), 0);
        unsigned cInUse = bitsInUse();
        CHECK_EQ(db->del(db, &k, 0), 0);
        CHECK_EQ(db->sync(db, 0), 0);
        /* Every page of the pair but its first is free again. */
        CHECK(cInUse - bitsInUse() + 1 >= (s_a[i].cbKey + s_a[i].cbVal) / s_a[i].bsize);
        CHECK_EQ(db->get(db, &k, &got, 0), 1);
        CHECK_EQ(db->get(db, &small, &got, 0), 0);
        CHECK(isFill(&got, s_a[i].cbVal, (int)i));
        CHECK_EQ(db->put(db, &k, &d, 0), 0);
        CHECK_EQ(db->close(db), 0);
        db = dbopen(FILE_DB, O_RDONLY, 0, DB_HASH, NULL);
        CHECK_EQ(db->get(db, &k, &got, 0), 0);
        CHECK(isFill(&got, s_a[i].cbVal, (int)i));
        CHECK_EQ(db->close(db), 0);
    }
}


/* A nameless table stays in memory until the pool must give a page up;
   then it writes to a temporary file, which goes at close. */
static void nameless(void)
{
    HASHINFO hi;
    unsigned i;
    /* In a folder of its own: other tests make temporary files too. */
    mkdir("db_hash_edges.d", 0700);
    if (!CHECK_EQ(chdir("db_hash_edges.d"), 0))
        return;
    int c0 = count_temps("hs");
    memset(&hi, 0, sizeof(hi));
    hi.bsize = 256;
    hi.cachesize = 1;
    DB *db = dbopen(NULL, O_RDWR, 0, DB_HASH, &hi);
    DBT k = str("x"), got;
    CHECK_EQ(db->put(db, &k, &k, 0), 0);
    CHECK_EQ(count_temps("hs"), c0);
    for (i = 0; i < 2000; i++) {
        char sz[8] = {'k', (char)i, (char)(i >> 8), 0};
        DBT kk = dbt(sz, 3);
        db->put(db, &kk, &kk, 0);
    }
    CHECK_EQ(count_temps("hs"), c0 + 1);
    CHECK(db->fd(db) >= 0);
    for (i = 0; i < 2000; i += 97) {
        char sz[8] = {'k', (char)i, (char)(i >> 8), 0};
        DBT kk = dbt(sz, 3);
        CHECK(db->get(db, &kk, &got, 0) == 0 && got.size == 3 && memcmp(got.data, sz, 3) == 0);
    }
    CHECK_EQ(db->close(db), 0);
    CHECK_EQ(count_temps("hs"), c0);
    chdir("..");
    rmdir("db_hash_edges.d");
}

int main(void)
{
    openFlags();
    openInfo();
    newHeader();
    byteOrders();
    badFiles();
    flagsAndReadOnly();
    seqEnds();
    sameLengthKeys();
    largePairs();
    nameless();
    unlink(FILE_DB);
    return test_done();
}
