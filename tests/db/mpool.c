/* The page cache: opening, page numbers, pinning and its aborts, growth when
   every page is pinned, LRU reuse with write-back, the filters, many pages
   through caches of several sizes against a model, and the order a hit
   leaves the record's lists in. */
#include <errno.h>
#include <fcntl.h>
#include <mpool.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "harness.h"
#include "child.h"
#include "seeded.h"

#define PS 1024

static int fileOf(const char *psz, int cb)
{
    char ab[PS];
    int fd = open(psz, O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0600), i;
    for (i = 0; i < cb; i += PS) {
        memset(ab, 'a' + i / PS, PS);
        write(fd, ab, cb - i < PS ? cb - i : PS);
    }
    return fd;
}

static void opening(void)
{
    int afd[2], fd;
    MPOOL *mp;
    CHECK_EQ(pipe(afd), 0);
    errno = 0;
    CHECK(mpool_open(NULL, afd[0], PS, 4) == NULL);
    CHECK_EQ(errno, ESPIPE);
    close(afd[0]);
    close(afd[1]);

    fd = fileOf("db_mpool.dat", 5000);
    mp = mpool_open(NULL, fd, PS, 4);
    CHECK(mp != NULL);
    CHECK_EQ(mp->npages, 4);                    /* the partial fifth page does not count */
    errno = 0;
    CHECK(mpool_get(mp, 4, 0) == NULL);
    CHECK_EQ(errno, EINVAL);
    mp->npages = 5;                             /* a page whose bytes end early */
    errno = 0;
    CHECK(mpool_get(mp, 4, 0) == NULL);
    CHECK_EQ(errno, EFTYPE);
    char *p = mpool_get(mp, 2, 0);
    CHECK(p != NULL && p[0] == 'c' && p[PS - 1] == 'c');
    mpool_put(mp, p, 0);
    mpool_close(mp);
    close(fd);
}

/* Two pages pinned at once with room for one: the cache grows; then a
   third page reuses the least recently used one, writing it first. */
static void growthAndReuse(void)
{
    int fd = fileOf("db_mpool.dat", 4 * PS);
    MPOOL *mp = mpool_open(NULL, fd, PS, 1);
    char *p0 = mpool_get(mp, 0, 0), *p1 = mpool_get(mp, 1, 0), ab[PS];
    CHECK(p0 && p1 && p0 != p1);
    CHECK_EQ(mp->curcache, 2);
    p0[0] = 'X';
    mpool_put(mp, p0, MPOOL_DIRTY);
    mpool_put(mp, p1, 0);
    char *p2 = mpool_get(mp, 2, 0);
    CHECK(p2 == p0);                            /* page 0 was least recently used */
    CHECK_EQ(mp->curcache, 2);
    CHECK(pread(fd, ab, PS, 0) == PS && ab[0] == 'X' && ab[1] == 'a');
    mpool_put(mp, p2, 0);

    /* A put without the dirty flag keeps an earlier dirty mark. */
    p1 = mpool_get(mp, 1, 0);
    p1[0] = 'Y';
    mpool_put(mp, p1, MPOOL_DIRTY);
    p1 = mpool_get(mp, 1, 0);
    mpool_put(mp, p1, 0);
    CHECK_EQ(mpool_sync(mp), 0);
    CHECK(pread(fd, ab, PS, PS) == PS && ab[0] == 'Y');

    /* New pages: numbered from the end, 0xFF-filled, not dirty until told. */
    pgno_t pg = 0;
    char *pn = mpool_new(mp, &pg);
    CHECK_EQ(pg, 4);
    CHECK_EQ(mp->npages, 5);
    CHECK((unsigned char)pn[0] == 0xff && (unsigned char)pn[PS - 1] == 0xff);
    mpool_put(mp, pn, 0);
    CHECK_EQ(mpool_sync(mp), 0);
    CHECK_EQ(lseek(fd, 0, SEEK_END), 4 * PS);
    pn = mpool_get(mp, 4, 0);
    CHECK(pn != NULL);
    memset(pn, 'n', PS);
    mpool_put(mp, pn, MPOOL_DIRTY);
    CHECK_EQ(mpool_sync(mp), 0);
    CHECK_EQ(lseek(fd, 0, SEEK_END), 5 * PS);
    mpool_close(mp);
    close(fd);
}

/* The output filter changes the file's copy only: a page that stays cached
   after a sync reads as before. */
static int g_cIn, g_cOut;
static void pgIn(void *pv, pgno_t pg, void *page)
{
    (void)pv, (void)pg;
    g_cIn++;
    ((char *)page)[0] ^= 0x20;
}
static void pgOut(void *pv, pgno_t pg, void *page)
{
    (void)pv, (void)pg;
    g_cOut++;
    ((char *)page)[0] ^= 0x20;
}

static void filters(void)
{
    int fd = fileOf("db_mpool.dat", 2 * PS);
    MPOOL *mp = mpool_open(NULL, fd, PS, 4);
    char ab[PS];
    mpool_filter(mp, pgIn, pgOut, NULL);
    char *p = mpool_get(mp, 0, 0);
    CHECK_EQ(g_cIn, 1);
    CHECK_EQ(p[0], 'A');
    mpool_put(mp, p, MPOOL_DIRTY);
    CHECK_EQ(mpool_sync(mp), 0);
    CHECK_EQ(g_cOut, 1);
    CHECK(pread(fd, ab, PS, 0) == PS && ab[0] == 'a');
    p = mpool_get(mp, 0, 0);
    CHECK_EQ(p[0], 'A');
    mpool_put(mp, p, 0);
    mpool_close(mp);
    close(fd);
}

/* A page's stamp, at both ends so that a torn or misplaced page shows. */
static unsigned stampOf(const char *p)
{
    unsigned u, uEnd;
    memcpy(&u, p, 4);
    memcpy(&uEnd, p + PS - 4, 4);
    return u == uEnd ? u : ~0u;
}

static void stamp(char *p, unsigned u)
{
    memcpy(p, &u, 4);
    memcpy(p + PS - 4, &u, 4);
}

/* Seeded gets, changes and new pages through caches smaller and larger
   than the file: every get sees the page's last stamp, whether it was
   still cached, evicted and written back, or never written; after a sync
   the file holds them all. */
static void manyPages(void)
{
    static const struct {
        unsigned cMax, cPages, cOps;
    } s_a[] = {
        {1, 40, 3000},
        {7, 300, 8000},
        {100, 1000, 20000},
        {500, 600, 20000},
        {2000, 1500, 10000},
    };
    static unsigned s_auModel[2000];
    unsigned i, j;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        int fd = open("db_mpool.dat", O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0600), fOk = 1;
        char ab[PS];
        unsigned cPages = s_a[i].cPages;
        for (j = 0; j < cPages; j++) {
            s_auModel[j] = j;
            memset(ab, 0, PS);
            stamp(ab, j);
            write(fd, ab, PS);
        }
        MPOOL *mp = mpool_open(NULL, fd, PS, s_a[i].cMax);
        g_uRand = 0x2545f491u + i;
        for (j = 0; j < s_a[i].cOps && fOk; j++) {
            unsigned r = rnd();
            if (r % 50 == 0 && cPages < sizeof(s_auModel) / sizeof(s_auModel[0])) {
                pgno_t pg;
                char *p = mpool_new(mp, &pg);
                fOk = CHECK(p != NULL) && CHECK_EQ(pg, cPages);
                if (fOk) {
                    s_auModel[cPages++] = j << 12 | 0xabc;
                    stamp(p, j << 12 | 0xabc);
                    mpool_put(mp, p, MPOOL_DIRTY);
                }
                continue;
            }
            pgno_t pg = (r >> 8) % cPages;
            char *p = mpool_get(mp, pg, 0);
            fOk = CHECK(p != NULL) && CHECK_EQ(stampOf(p), s_auModel[pg]);
            if (fOk && r & 0x10) {
                s_auModel[pg] = j << 12 | pg;
                stamp(p, s_auModel[pg]);
            }
            if (p)
                mpool_put(mp, p, r & 0x10 ? MPOOL_DIRTY : 0);
        }
        if (!fOk)
            test_write("    in the cache row\n");
        CHECK_EQ(mpool_sync(mp), 0);
        for (j = 0; j < cPages; j++)
            if (!CHECK(pread(fd, ab, PS, (off_t)j * PS) == PS && stampOf(ab) == s_auModel[j]))
                break;
        mpool_close(mp);
        close(fd);
    }

    /* With every page pinned the cache grows past its size; afterwards
       each page is found where it is. */
    {
        static char *s_ap[300];
        int fd = fileOf("db_mpool.dat", 300 * PS);
        MPOOL *mp = mpool_open(NULL, fd, PS, 4);
        for (j = 0; j < 300; j++)
            s_ap[j] = mpool_get(mp, j, 0);
        CHECK_EQ(mp->curcache, 300);
        for (j = 0; j < 300; j++)
            mpool_put(mp, s_ap[j], 0);
        for (j = 0; j < 300; j++) {
            char *p = mpool_get(mp, 299 - j, 0);
            if (!CHECK(p == s_ap[299 - j]))
                break;
            mpool_put(mp, p, 0);
        }
        CHECK_EQ(mp->curcache, 300);
        mpool_close(mp);
        close(fd);
    }
}

/* The record's lists as a hit leaves them: the page at the head of its hash
   chain and at the recent end of the LRU queue, the links both ways intact.
   Pages 1, 129 and 257 share chain 0. */
static int listsAre(MPOOL *mp, const pgno_t *pgChain, const pgno_t *pgLru)
{
    BKT *b, *bPrev = NULL;
    int i = 0, fOk = 1;
    for (b = mp->hqh[0].cqh_first; b; bPrev = b, b = b->hq.cqe_next, i++)
        fOk &= i < 3 && b->pgno == pgChain[i] && b->hq.cqe_prev == bPrev;
    fOk &= i == 3 && mp->hqh[0].cqh_last == bPrev;
    for (i = 0, bPrev = NULL, b = mp->lqh.cqh_first; b; bPrev = b, b = b->q.cqe_next, i++)
        fOk &= i < 3 && b->pgno == pgLru[i] && b->q.cqe_prev == bPrev;
    return fOk && i == 3 && mp->lqh.cqh_last == bPrev;
}

static void hitOrder(void)
{
    static const struct {
        pgno_t pgHit, apgChain[3], apgLru[3];
    } s_a[] = {
        {257, {257, 129, 1}, {1, 129, 257}},    /* at both fronts already */
        {1, {1, 257, 129}, {129, 257, 1}},
        {1, {1, 257, 129}, {129, 257, 1}},
        {129, {129, 1, 257}, {257, 1, 129}},
        {257, {257, 129, 1}, {1, 129, 257}},
    };
    static const pgno_t s_apgFirst[] = {1, 129, 257};
    int fd = fileOf("db_mpool.dat", 300 * PS);
    MPOOL *mp = mpool_open(NULL, fd, PS, 8);
    unsigned i;
    for (i = 0; i < 3; i++)
        mpool_put(mp, mpool_get(mp, s_apgFirst[i], 0), 0);
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        mpool_put(mp, mpool_get(mp, s_a[i].pgHit, 0), 0);
        if (!CHECK(listsAre(mp, s_a[i].apgChain, s_a[i].apgLru)))
            test_write("    in the hit row\n");
    }
    mpool_close(mp);
    close(fd);
}

static void childGetTwice(void)
{
    int fd = fileOf("db_mpool_child.dat", 4 * PS);
    MPOOL *mp = mpool_open(NULL, fd, PS, 4);
    mpool_get(mp, 3, 0);
    mpool_get(mp, 3, 0);
    _exit(0);
}

static void childPutUnpinned(void)
{
    int fd = fileOf("db_mpool_child.dat", 4 * PS);
    MPOOL *mp = mpool_open(NULL, fd, PS, 4);
    char *p = mpool_get(mp, 2, 0);
    mpool_put(mp, p, 0);
    mpool_put(mp, p, 0);
    _exit(0);
}

static void pinAborts(const char *pszSelf)
{
    static const struct {
        const char *pszArg;
        const char *pszMsg;
    } s_a[] = {
        {"get-twice", "mpool_get: page 3 already pinned\n"},
        {"put-unpinned", "mpool_put: page 2 not pinned\n"},
    };
    unsigned i;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        char sz[512];
        int rc = child_stderr(pszSelf, s_a[i].pszArg, "db_mpool.err", sz, sizeof(sz));
        CHECK(rc != 0);
        CHECK(strstr(sz, s_a[i].pszMsg) != NULL);
    }
    unlink("db_mpool_child.dat");
}

int main(int argc, char **argv)
{
    if (argc > 1) {
        if (strcmp(argv[1], "get-twice") == 0)
            childGetTwice();
        childPutUnpinned();
    }
    opening();
    growthAndReuse();
    filters();
    manyPages();
    hitOrder();
    pinAborts(argv[0]);
    unlink("db_mpool.dat");
    return test_done();
}
