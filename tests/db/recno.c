/* The record-number method: text files of delimited and fixed-length
   records read as far as needed, every put flag, deletes that renumber,
   the cursor, sync rewriting and truncating the file, read-only files and
   pipes, refused arguments; and a seeded run against a list of lines with
   small pages, a tiny cache and records on overflow pages, the text file
   checked against the list after every sync. */
#include <db.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include "harness.h"
#include "seeded.h"

#define FILE_TXT "db_recno.txt"

static void writeFile(const char *pb, size_t cb)
{
    int fd = open(FILE_TXT, O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0600);
    write(fd, pb, cb);
    close(fd);
}

static int readFile(char *pb, int cbMax)
{
    int fd = open(FILE_TXT, O_RDONLY | O_BINARY), cb = (int)read(fd, pb, (size_t)cbMax);
    close(fd);
    return cb;
}

/* The text file as a string in psz (cbRoom bytes). */
static const char *readText(char *psz, int cbRoom)
{
    int cb = readFile(psz, cbRoom - 1);
    psz[cb > 0 ? cb : 0] = '\0';
    return psz;
}

static DB *openText(int fFlags, unsigned long fInfo, size_t reclen, int bval)
{
    RECNOINFO ri;
    memset(&ri, 0, sizeof(ri));
    ri.flags = fInfo;
    ri.reclen = reclen;
    ri.bval = (unsigned char)bval;
    return dbopen(FILE_TXT, fFlags, 0600, DB_RECNO, &ri);
}

/* All records in order, each followed by '|'. */
static void records(DB *db, char *psz)
{
    recno_t n;
    DBT k = {&n, sizeof(n)}, d;
    int rc;
    *psz = '\0';
    for (rc = db->seq(db, &k, &d, R_FIRST); rc == 0; rc = db->seq(db, &k, &d, R_NEXT)) {
        strncat(psz, d.data, d.size);
        strcat(psz, "|");
    }
}

static const struct {
    const char *pszFile;
    int cbFile;
    size_t reclen;
    const char *pszRecords;
} g_aReading[] = {
    {"a\nbb\nccc", -1, 0, "a|bb|ccc|"},
    {"a\nbb\nccc\n", -1, 0, "a|bb|ccc|"},
    {"\n\nx\n", -1, 0, "||x|"},
    {"", -1, 0, ""},
    {"a\r\nb\r\n", -1, 0, "a\r|b\r|"},
    {"0123456789abcdefghijKLMNO", -1, 10, "0123456789|abcdefghij|KLMNO.....|"},
    {"0123456789abcdefghij", -1, 10, "0123456789|abcdefghij|"},
    {"a\0b\nc", 5, 0, "a|c|"},
};

static void reading(void)
{
    unsigned i;
    for (i = 0; i < sizeof(g_aReading) / sizeof(g_aReading[0]); i++) {
        char sz[256];
        DB *db;
        writeFile(g_aReading[i].pszFile,
                  g_aReading[i].cbFile < 0 ? strlen(g_aReading[i].pszFile) : (size_t)g_aReading[i].cbFile);
        db = openText(O_RDONLY, g_aReading[i].reclen ? R_FIXEDLEN : 0, g_aReading[i].reclen, g_aReading[i].reclen ? '.' : '\n');
        if (!CHECK(db != NULL))
            continue;
        records(db, sz);
        if (!CHECK_STR(sz, g_aReading[i].pszRecords))
            test_write("    in the reading row\n");
        CHECK_EQ(db->close(db), 0);
    }
}

/* The library's record readers as programs call them, with the tree of a
   handle: the readers of a mapped image read by the same rules as the
   stream readers.  Each row: the file, the fixed length (0: lines), the
   records asked for, the result (1: the file ended first). */
int __rec_fmap(void *t, recno_t top);
int __rec_vmap(void *t, recno_t top);

static const struct {
    const char *pszFile;
    size_t reclen;
    recno_t top;
    int rc;
    const char *pszRecords;
} g_aMapReaders[] = {
    {"a\nbb\nccc", 0, 2, 0, "a|bb|ccc|"},
    {"a\nbb\nccc", 0, 3, 0, "a|bb|ccc|"},
    {"a\nbb\nccc\n", 0, 9, 1, "a|bb|ccc|"},
    {"0123456789abcdefghijKLMNO", 10, 3, 0, "0123456789|abcdefghij|KLMNO.....|"},
    {"0123456789abcdefghijKLMNO", 10, 4, 1, "0123456789|abcdefghij|KLMNO.....|"},
};

static void mapReaders(void)
{
    unsigned i;
    for (i = 0; i < sizeof(g_aMapReaders) / sizeof(g_aMapReaders[0]); i++) {
        size_t cb = strlen(g_aMapReaders[i].pszFile), reclen = g_aMapReaders[i].reclen;
        char sz[256];
        DB *db;
        writeFile(g_aMapReaders[i].pszFile, cb);
        db = openText(O_RDONLY, reclen ? R_FIXEDLEN : 0, reclen, reclen ? '.' : '\n');
        if (!CHECK(db != NULL))
            continue;
        CHECK_EQ(reclen ? __rec_fmap(db->internal, g_aMapReaders[i].top) : __rec_vmap(db->internal, g_aMapReaders[i].top),
                 g_aMapReaders[i].rc);
        if (g_aMapReaders[i].rc == 1)
            CHECK_EQ(lseek(db->fd(db), 0, SEEK_CUR), (off_t)cb);
        records(db, sz);
        if (!CHECK_STR(sz, g_aMapReaders[i].pszRecords))
            test_write("    in the mapped readers' row\n");
        CHECK_EQ(db->close(db), 0);
    }
}

/* Each row: put at a number with a flag into "a\nb\nc\n", the number the
   key gives back, the file after close. */
static void putFlags(void)
{
    static const struct {
        recno_t n;
        unsigned flags;
        int rc;
        recno_t nBack;
        const char *pszFile;
    } s_a[] = {
        {2, 0, 0, 2, "a\nX\nc\n"},
        {5, 0, 0, 5, "a\nb\nc\n\nX\n"},
        {4, 0, 0, 4, "a\nb\nc\nX\n"},
        {2, R_IBEFORE, 0, 2, "a\nX\nb\nc\n"},
        {1, R_IBEFORE, 0, 1, "X\na\nb\nc\n"},
        {3, R_IAFTER, 0, 4, "a\nb\nc\nX\n"},
        {0, R_IAFTER, 0, 1, "X\na\nb\nc\n"},
        {1, R_IAFTER, 0, 2, "a\nX\nb\nc\n"},
        {5, R_IAFTER, 0, 6, "a\nb\nc\n\n\nX\n"},
        {3, R_NOOVERWRITE, 1, 3, "a\nb\nc\n"},
        {4, R_NOOVERWRITE, 0, 4, "a\nb\nc\nX\n"},
        {2, R_SETCURSOR, 0, 2, "a\nX\nc\n"},
        {0, 0, -1, 0, "a\nb\nc\n"},
        {0, R_IBEFORE, -1, 0, "a\nb\nc\n"},
        {1, 99, -1, 0, "a\nb\nc\n"},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char sz[64];
        recno_t n = s_a[i].n;
        DBT k = {&n, sizeof(n)}, d = {"X", 1};
        DB *db;
        int rc;
        writeFile("a\nb\nc\n", 6);
        db = dbopen(FILE_TXT, O_RDWR, 0, DB_RECNO, NULL);
        errno = 0;
        rc = db->put(db, &k, &d, s_a[i].flags);
        CHECK_EQ(rc, s_a[i].rc);
        if (rc == 0)
            CHECK_EQ(*(recno_t *)k.data, s_a[i].nBack);
        else if (rc < 0)
            CHECK_EQ(errno, EINVAL);
        if (s_a[i].flags == R_SETCURSOR) {
            CHECK_EQ(db->seq(db, &k, &d, R_NEXT), 0);
            CHECK(d.size == 1 && *(char *)d.data == 'c');
        }
        CHECK_EQ(db->close(db), 0);
        if (!CHECK_STR(readText(sz, sizeof(sz)), s_a[i].pszFile))
            test_write("    in the put row\n");
    }
}

/* Deletes renumber; the cursor steps and deletes; the file is rewritten
   and cut on sync. */
static void deletesAndCursor(void)
{
    char sz[64];
    recno_t n = 2;
    DBT k = {&n, sizeof(n)}, d;
    DB *db;
    writeFile("one\ntwo\nthree\nfour\n", 19);
    db = dbopen(FILE_TXT, O_RDWR, 0, DB_RECNO, NULL);
    CHECK_EQ(db->del(db, &k, 0), 0);
    n = 2;
    CHECK_EQ(db->get(db, &k, &d, 0), 0);
    CHECK(d.size == 5 && memcmp(d.data, "three", 5) == 0);
    n = 4;
    CHECK_EQ(db->del(db, &k, 0), 1);
    CHECK_EQ(db->sync(db, 0), 0);
    CHECK_STR(readText(sz, sizeof(sz)), "one\nthree\nfour\n");
    /* The cursor: R_PREV right after R_FIRST is the end; a delete at the
       cursor moves it back by one. */
    CHECK_EQ(db->seq(db, &k, &d, R_FIRST), 0);
    CHECK_EQ(db->seq(db, &k, &d, R_PREV), 1);
    CHECK_EQ(db->seq(db, &k, &d, R_LAST), 0);
    CHECK_EQ(*(recno_t *)k.data, 3);
    CHECK_EQ(db->del(db, NULL, R_CURSOR), 0);
    CHECK_EQ(db->seq(db, &k, &d, R_NEXT), 1);
    n = 0;
    k.data = &n;
    CHECK_EQ(db->seq(db, &k, &d, R_CURSOR), -1);
    n = 2;
    CHECK_EQ(db->seq(db, &k, &d, R_CURSOR), 0);
    d.data = "THREE";
    d.size = 5;
    CHECK_EQ(db->put(db, &k, &d, R_CURSOR), 0);
    CHECK_EQ(db->close(db), 0);
    CHECK_STR(readText(sz, sizeof(sz)), "one\nTHREE\n");
}

/* Reading goes only as far as asked: a get of record 2 of a long file
   leaves the rest unread, R_LAST reads it all. */
static void lazy(void)
{
    char *pb = malloc(400000);
    recno_t n = 2;
    DBT k = {&n, sizeof(n)}, d;
    DB *db;
    int i, cb = 0;
    for (i = 0; i < 20000; i++)
        cb += sprintf(pb + cb, "line %d\n", i);
    writeFile(pb, (size_t)cb);
    db = dbopen(FILE_TXT, O_RDONLY, 0, DB_RECNO, NULL);
    CHECK_EQ(db->get(db, &k, &d, 0), 0);
    CHECK(lseek(db->fd(db), 0, SEEK_CUR) < cb);
    CHECK_EQ(db->seq(db, &k, &d, R_LAST), 0);
    CHECK_EQ(*(recno_t *)k.data, 20000);
    CHECK(d.size == 10 && memcmp(d.data, "line 19999", 10) == 0);
    db->close(db);
    free(pb);
}

/* Fixed-length records: short data is padded, long data refused. */
static void fixedLength(void)
{
    char sz[64];
    recno_t n = 2;
    DBT k = {&n, sizeof(n)}, d = {"xy", 2};
    DB *db;
    writeFile("AAAABBBBCC", 10);
    db = openText(O_RDWR, R_FIXEDLEN, 4, '-');
    CHECK_EQ(db->put(db, &k, &d, 0), 0);
    d.data = "12345";
    d.size = 5;
    errno = 0;
    CHECK_EQ(db->put(db, &k, &d, 0), -1);
    CHECK_EQ(errno, EINVAL);
    n = 5;
    k.data = &n; /* put gave back its number in a buffer of the handle */
    d.data = "zz";
    d.size = 2;
    CHECK_EQ(db->put(db, &k, &d, 0), 0);
    CHECK_EQ(db->close(db), 0);
    CHECK_STR(readText(sz, sizeof(sz)), "AAAAxy--CC------zz--");
    /* Refused before the file is opened: O_TRUNC leaves it whole. */
    static const struct {
        int fFlags;
        unsigned long fInfo;
        size_t reclen;
    } s_aRefused[] = {
        {O_RDWR | O_TRUNC, R_FIXEDLEN, 0},
        {O_RDWR | O_TRUNC, 0x08, 0},
        {O_WRONLY | O_TRUNC, 0, 0},
    };
    for (unsigned i = 0; i < sizeof(s_aRefused) / sizeof(s_aRefused[0]); i++) {
        errno = 0;
        CHECK(openText(s_aRefused[i].fFlags, s_aRefused[i].fInfo, s_aRefused[i].reclen, 0) == NULL);
        CHECK_EQ(errno, EINVAL);
        CHECK_EQ(readFile(sz, sizeof(sz) - 1), 20);
    }
}

/* A read-only file and a pipe take changes that are never written back;
   a pipe opened for writing is refused. */
static void readOnlyAndPipes(void)
{
    char sz[64];
    recno_t n = 1;
    DBT k = {&n, sizeof(n)}, d = {"new", 3};
    DB *db;
    int afd[2], cb;
    writeFile("old\n", 4);
    db = dbopen(FILE_TXT, O_RDONLY, 0, DB_RECNO, NULL);
    CHECK_EQ(db->put(db, &k, &d, 0), 0);
    CHECK_EQ(db->close(db), 0);
    cb = readFile(sz, sizeof(sz) - 1);
    CHECK(cb == 4 && memcmp(sz, "old\n", 4) == 0);

    CHECK_EQ(pipe(afd), 0);
    setmode(afd[1], O_BINARY);
    write(afd[1], "p1\np2\n", 6);
    close(afd[1]);
    sprintf(sz, "/dev/fd/%d", afd[0]);
    {
        RECNOINFO ri;
        memset(&ri, 0, sizeof(ri));
        ri.bval = '\n';
        ri.flags = R_SNAPSHOT;
        errno = 0;
        CHECK(dbopen(sz, O_RDWR, 0, DB_RECNO, &ri) == NULL);
        CHECK_EQ(errno, EINVAL);
        db = dbopen(sz, O_RDONLY, 0, DB_RECNO, &ri);
        if (CHECK(db != NULL)) {
            records(db, sz);
            CHECK_STR(sz, "p1|p2|");
            CHECK_EQ(db->put(db, &k, &d, 0), 0);
            CHECK_EQ(db->close(db), 0);
        }
    }
    close(afd[0]);
}

static void nameless(void)
{
    recno_t n = 3;
    DBT k = {&n, sizeof(n)}, d = {"c", 1};
    DB *db = dbopen(NULL, O_RDWR, 0, DB_RECNO, NULL);
    char sz[32];
    if (!CHECK(db != NULL))
        return;
    CHECK_EQ(db->put(db, &k, &d, 0), 0);
    records(db, sz);
    CHECK_STR(sz, "||c|");
    errno = 0;
    CHECK_EQ(db->fd(db), -1);
    CHECK_EQ(errno, ENOENT);
    n = 1;
    k.size = 2;
    errno = 0;
    CHECK_EQ(db->get(db, &k, &d, 0), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(db->close(db), 0);
}


/* With bfname the records' tree is kept in that (existing) file: a
   B-tree file whose meta page says record numbers and counts them. */
static void treeFile(void)
{
    static const char s_szTree[] = "db_recno.tree";
    unsigned char ab[24];
    recno_t n = 3;
    DBT k = {&n, sizeof(n)}, d = {"c", 1};
    RECNOINFO ri;
    DB *db;
    int fd = open(s_szTree, O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0600);
    close(fd);
    writeFile("a\nb\n", 4);
    memset(&ri, 0, sizeof(ri));
    ri.bval = '\n';
    ri.bfname = (char *)s_szTree;
    db = dbopen(FILE_TXT, O_RDWR, 0, DB_RECNO, &ri);
    if (!CHECK(db != NULL))
        return;
    CHECK_EQ(db->put(db, &k, &d, 0), 0);
    CHECK_EQ(db->close(db), 0);
    fd = open(s_szTree, O_RDONLY | O_BINARY);
    CHECK_EQ(read(fd, ab, sizeof(ab)), 24);
    close(fd);
    CHECK(ab[0] == 0x62 && ab[1] == 0x31 && ab[2] == 0x05);
    CHECK_EQ(ab[16], 3);
    CHECK_EQ(ab[20] & 0x80, 0x80);

    /* A tree of keys is no tree of records. */
    db = dbopen(s_szTree, O_RDWR | O_CREAT | O_TRUNC, 0600, DB_BTREE, NULL);
    if (CHECK(db != NULL)) {
        k.data = "key";
        k.size = 3;
        CHECK_EQ(db->put(db, &k, &d, 0), 0);
        CHECK_EQ(db->close(db), 0);
        errno = 0;
        CHECK(dbopen(FILE_TXT, O_RDWR, 0, DB_RECNO, &ri) == NULL);
        CHECK_EQ(errno, EFTYPE);
    }
    unlink(s_szTree);
}

/* An empty text file whose records are kept in a new tree file of 512-byte
   pages; *pri opens them again. */
static DB *openInTree(const char *pszTree, unsigned cachesize, RECNOINFO *pri)
{
    close(open(pszTree, O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0600));
    writeFile("", 0);
    memset(pri, 0, sizeof(*pri));
    pri->psize = 512;
    pri->cachesize = cachesize;
    pri->lorder = 1234;
    pri->bval = '\n';
    pri->bfname = (char *)pszTree;
    return dbopen(FILE_TXT, O_RDWR, 0, DB_RECNO, pri);
}

/* sync writes the records of a tree of several levels in order and
   leaves the cursor where it was; a tree whose counts do not add up (its
   root's first count moved by one) fails with EFTYPE. */
static void syncWalk(void)
{
    static const char s_szTree[] = "db_recno.tree";
    static const int s_aiDelta[] = {0, 1, -1};
    unsigned i;
    for (i = 0; i < sizeof(s_aiDelta) / sizeof(s_aiDelta[0]); i++) {
        static char s_sz[2048];
        char szWant[2048] = "";
        recno_t n;
        DBT k = {&n, sizeof(n)}, d;
        RECNOINFO ri;
        DB *db;
        int fd;
        unsigned char ab[4];
        unsigned short off;
        db = openInTree(s_szTree, 0, &ri);
        if (!CHECK(db != NULL))
            return;
        for (n = 1; n <= 60; n++) {
            char szLine[32];
            sprintf(szLine, "record %02u of the file", (unsigned)n);
            k.data = &n; /* put gives its number back in a buffer of the handle */
            d.data = szLine;
            d.size = strlen(szLine);
            CHECK_EQ(db->put(db, &k, &d, 0), 0);
            strcat(szWant, szLine);
            strcat(szWant, "\n");
        }
        CHECK_EQ(db->close(db), 0);
        /* The root (page 1) must have become an internal page. */
        fd = open(s_szTree, O_RDWR | O_BINARY);
        CHECK_EQ(pread(fd, ab, 4, 512 + 12), 4);
        CHECK_EQ(ab[0], 0x08);
        CHECK_EQ(pread(fd, &off, 2, 512 + 20), 2);
        CHECK_EQ(pread(fd, ab, 4, 512 + off), 4);
        ab[0] = (unsigned char)(ab[0] + s_aiDelta[i]);
        CHECK_EQ(pwrite(fd, ab, 4, 512 + off), 4);
        close(fd);

        /* The records are the tree's: an empty text file adds none. */
        writeFile("", 0);
        db = dbopen(FILE_TXT, O_RDWR, 0, DB_RECNO, &ri);
        if (!CHECK(db != NULL))
            return;
        n = 1;
        k.data = &n;
        d.data = "record 01 of the file";
        d.size = strlen(d.data);
        CHECK_EQ(db->put(db, &k, &d, 0), 0);
        CHECK_EQ(db->seq(db, &k, &d, R_FIRST), 0);
        CHECK_EQ(db->seq(db, &k, &d, R_NEXT), 0);
        errno = 0;
        if (s_aiDelta[i] == 0) {
            CHECK_EQ(db->sync(db, 0), 0);
            CHECK_STR(readText(s_sz, sizeof(s_sz)), szWant);
            CHECK_EQ(db->seq(db, &k, &d, R_NEXT), 0);
            CHECK_EQ(*(recno_t *)k.data, 3);
        } else {
            CHECK_EQ(db->sync(db, 0), -1);
            CHECK_EQ(errno, EFTYPE);
        }
        db->close(db);
    }
    unlink(s_szTree);
}

/* A replacement whose store fails (the split cannot write an evicted page:
   the tree file's handle is made read-only) keeps the old record and the
   counts; the file is whole once the handle writes again. */
static void failedReplace(void)
{
    static const char s_szTree[] = "db_recno_failed.tree";
    static char s_ab[150], s_sz[4096];
    char szWant[4096] = "";
    recno_t n;
    DBT k = {&n, sizeof(n)}, d;
    RECNOINFO ri;
    DB *db;
    struct stat st, stFd;
    int fd, fdTree = -1, fdSaved, fdRo;
    db = openInTree(s_szTree, 5 * 512, &ri);
    if (!CHECK(db != NULL))
        return;
    for (n = 1; n <= 200; n++) {
        k.data = &n;
        d.data = "0123456789";
        d.size = 10;
        CHECK_EQ(db->put(db, &k, &d, 0), 0);
        strcat(szWant, "0123456789\n");
    }
    CHECK_EQ(stat(s_szTree, &st), 0);
    for (fd = 3; fd < 64 && fdTree < 0; fd++)
        if (fstat(fd, &stFd) == 0 && stFd.st_ino == st.st_ino && stFd.st_dev == st.st_dev)
            fdTree = fd;
    if (!CHECK(fdTree >= 0))
        return;
    fdSaved = dup(fdTree);
    fdRo = open(s_szTree, O_RDONLY | O_BINARY);
    dup2(fdRo, fdTree);
    close(fdRo);
    n = 195;
    k.data = &n;
    d.data = s_ab;
    d.size = sizeof(s_ab);
    CHECK_EQ(db->put(db, &k, &d, 0), -1);
    n = 195;
    CHECK_EQ(db->get(db, &k, &d, 0), 0);
    CHECK(d.size == 10 && memcmp(d.data, "0123456789", 10) == 0);
    n = 200;
    CHECK_EQ(db->get(db, &k, &d, 0), 0);
    n = 201;
    CHECK_EQ(db->get(db, &k, &d, 0), 1);
    dup2(fdSaved, fdTree);
    close(fdSaved);
    CHECK_EQ(db->close(db), 0);
    CHECK_STR(readText(s_sz, sizeof(s_sz)), szWant);
    unlink(s_szTree);
}

/* The model: the list of lines. */
#define MAXLINES 3000
static char *g_apszLines[MAXLINES];
static unsigned g_cLines;

static char *makeLine(unsigned u)
{
    unsigned cb = u % 50 == 0 ? 700 + u % 1500 : u % 30, i;
    char *psz = malloc(cb + 1);
    for (i = 0; i < cb; i++)
        psz[i] = (char)('a' + (u + i * 7) % 26);
    psz[cb] = '\0';
    return psz;
}

static int fileMatches(void)
{
    static char s_ab[4 << 20];
    int cb = readFile(s_ab, sizeof(s_ab)), off = 0;
    unsigned i;
    for (i = 0; i < g_cLines; i++) {
        int cbLine = (int)strlen(g_apszLines[i]);
        if (off + cbLine + 1 > cb || memcmp(s_ab + off, g_apszLines[i], (size_t)cbLine) || s_ab[off + cbLine] != '\n')
            return 0;
        off += cbLine + 1;
    }
    return off == cb;
}

static void model(void)
{
    static const struct {
        unsigned psize, cachesize;
        int lorder;
    } s_a[] = {{512, 0, 1234}, {512, 1, 4321}, {4096, 0, 4321}};
    unsigned c, i, r;
    for (c = 0; c < sizeof(s_a) / sizeof(s_a[0]); c++) {
        RECNOINFO ri;
        DB *db;
        memset(&ri, 0, sizeof(ri));
        ri.psize = s_a[c].psize;
        ri.cachesize = s_a[c].cachesize;
        ri.lorder = s_a[c].lorder;
        ri.bval = '\n';
        g_uRand = 0x2545f491u + c;
        for (i = 0; i < g_cLines; i++)
            free(g_apszLines[i]);
        g_cLines = 0;
        writeFile("", 0);
        db = dbopen(FILE_TXT, O_RDWR, 0, DB_RECNO, &ri);
        for (r = 0; r < 4 && db; r++) {
            for (i = 0; i < 1500; i++) {
                unsigned op = rnd() % 10, u = rnd();
                recno_t n = g_cLines ? 1 + rnd() % g_cLines : 1;
                DBT k = {&n, sizeof(n)}, d;
                char *psz;
                if (op < 4 || g_cLines == 0) {
                    unsigned flags = op % 2 ? R_IBEFORE : R_IAFTER, at;
                    if (g_cLines >= MAXLINES)
                        continue;
                    psz = makeLine(u);
                    d.data = psz;
                    d.size = strlen(psz);
                    if (g_cLines == 0)
                        flags = R_IBEFORE;
                    if (!CHECK_EQ(db->put(db, &k, &d, flags), 0))
                        break;
                    at = flags == R_IAFTER ? n : n - 1;
                    memmove(g_apszLines + at + 1, g_apszLines + at, (g_cLines - at) * sizeof(char *));
                    g_apszLines[at] = psz;
                    g_cLines++;
                } else if (op < 6) {
                    psz = makeLine(u);
                    d.data = psz;
                    d.size = strlen(psz);
                    if (!CHECK_EQ(db->put(db, &k, &d, 0), 0))
                        break;
                    free(g_apszLines[n - 1]);
                    g_apszLines[n - 1] = psz;
                } else if (op < 8) {
                    if (!CHECK_EQ(db->del(db, &k, 0), 0))
                        break;
                    free(g_apszLines[n - 1]);
                    memmove(g_apszLines + n - 1, g_apszLines + n, (g_cLines - n) * sizeof(char *));
                    g_cLines--;
                } else {
                    int rc = db->get(db, &k, &d, 0);
                    if (!CHECK_EQ(rc, 0) ||
                        !CHECK(d.size == strlen(g_apszLines[n - 1]) && memcmp(d.data, g_apszLines[n - 1], d.size) == 0))
                        break;
                }
            }
            CHECK_EQ(db->sync(db, 0), 0);
            if (!CHECK(fileMatches()))
                break;
            /* Reopened, the file is read back as the same list. */
            CHECK_EQ(db->close(db), 0);
            db = dbopen(FILE_TXT, O_RDWR, 0, DB_RECNO, &ri);
        }
        if (db)
            db->close(db);
    }
}

int main(void)
{
    reading();
    putFlags();
    deletesAndCursor();
    lazy();
    fixedLength();
    mapReaders();
    readOnlyAndPipes();
    nameless();
    treeFile();
    syncWalk();
    failedReplace();
    model();
    unlink(FILE_TXT);
    return test_done();
}
