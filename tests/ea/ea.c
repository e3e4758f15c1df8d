/*
 * The extended-attribute interface on fresh drives (with_drives.sh: J: is
 * JFS on tmpfs, whose host attributes hold values of 64 KB; R: RAMFS
 * without EAs): single EAs by path and by handle, the descriptor's edits
 * checked by decoding the FEA2 list it holds, conversions against
 * hand-built FEA2 and FEA lists, reading and writing whole sets.
 * host_check.sh looks at the host's copy of the large value afterwards.
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ea.h>
#include <sys/ead.h>
#include "fs/fs_decl.h"

/* ---- An independent decoder of FEA2 lists -------------------------------- */

struct Entry {
    unsigned       off, oNext;
    unsigned char  fEA;
    unsigned       cbName, cbValue;
    const char    *pszName;
    const unsigned char *pbValue;
};

static unsigned rd32(const unsigned char *pb)
{
    return pb[0] | (pb[1] << 8) | (pb[2] << 16) | ((unsigned)pb[3] << 24);
}

/* The entries of an FEA2 list; -1 when an entry leaves the list. */
static int decode(const void *pvList, struct Entry *paEntries, int cMax)
{
    const unsigned char *pb = pvList;
    unsigned cbList = rd32(pb), off = 4;
    int c = 0;
    while (cbList > 4 && c < cMax) {
        struct Entry *p = &paEntries[c++];
        if (off + 9 > cbList)
            return -1;
        p->off = off;
        p->oNext = rd32(pb + off);
        p->fEA = pb[off + 4];
        p->cbName = pb[off + 5];
        p->cbValue = pb[off + 6] | (pb[off + 7] << 8);
        p->pszName = (const char *)pb + off + 8;
        p->pbValue = pb + off + 9 + p->cbName;
        if (off + 9 + p->cbName + p->cbValue > cbList || p->pszName[p->cbName])
            return -1;
        if (!p->oNext)
            break;
        off += p->oNext;
    }
    return c;
}

static void checkEntry(const struct Entry *p, const char *pszName, unsigned char fEA, const char *pszValue)
{
    CHECK_STR(p->pszName, pszName);
    CHECK_EQ(p->fEA, fEA);
    CHECK_EQ(p->cbValue, strlen(pszValue));
    CHECK_MEM(p->pbValue, pszValue, strlen(pszValue));
}

/* ---- Single EAs ---------------------------------------------------------------- */

static void testSingle(void)
{
    struct _ea ea;
    CHECK_EQ(make_file("J:/one.dat", "data"), NO_ERROR);
    CHECK_EQ(_ea_get(&ea, "J:/one.dat", 0, "ABSENT"), 0);
    CHECK(ea.size == 0 && ea.value == NULL && ea.flags == 0);
    _ea_free(&ea);

    ea.flags = 0x80;
    ea.size = 5;
    ea.value = "hello";
    CHECK_EQ(_ea_put(&ea, "J:/one.dat", 0, "GREETING"), 0);
    CHECK_EQ(_ea_get(&ea, "J:/one.dat", 0, "GREETING"), 0);
    CHECK(ea.flags == 0x80 && ea.size == 5 && ea.value && !memcmp(ea.value, "hello", 5));
    _ea_free(&ea);
    CHECK(ea.value == NULL);

    /* By handle. */
    HFILE hf;
    ULONG ulAction;
    CHECK_EQ(DosOpen("J:/one.dat", &hf, &ulAction, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                     OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, 0), NO_ERROR);
    ea.flags = 0;
    ea.size = 3;
    ea.value = "abc";
    CHECK_EQ(_ea_put(&ea, NULL, (int)hf, "BYHANDLE"), 0);
    CHECK_EQ(_ea_get(&ea, NULL, (int)hf, "BYHANDLE"), 0);
    CHECK(ea.size == 3 && !memcmp(ea.value, "abc", 3));
    _ea_free(&ea);
    DosClose(hf);

    /* Size 0 deletes; so does _ea_remove. */
    ea.size = 0;
    CHECK_EQ(_ea_put(&ea, "J:/one.dat", 0, "BYHANDLE"), 0);
    CHECK_EQ(_ea_get(&ea, "J:/one.dat", 0, "BYHANDLE"), 0);
    CHECK_EQ(ea.size, 0);
    CHECK_EQ(_ea_remove("J:/one.dat", 0, "GREETING"), 0);
    CHECK_EQ(_ea_get(&ea, "J:/one.dat", 0, "GREETING"), 0);
    CHECK_EQ(ea.size, 0);

    /* Errors. */
    static const struct {
        const char *pszPath;
        int         h;
        int         iErr;
    } s_aErrors[] = {
        {"J:/missing.dat", 0, ENOENT},
        {"J:/nodir/x.dat", 0, ENOENT},
        {NULL, 777, EBADF},
    };
    for (unsigned i = 0; i < sizeof(s_aErrors) / sizeof(s_aErrors[0]); i++) {
        errno = 0;
        CHECK_EQ(_ea_get(&ea, s_aErrors[i].pszPath, s_aErrors[i].h, "X"), -1);
        CHECK_EQ(errno, s_aErrors[i].iErr);
    }

    /* A value of 64 KB - 1 fits; one byte more, or a name of 256
       characters, is refused before anything is written. */
    static unsigned char s_abBig[65536];
    for (unsigned i = 0; i < sizeof(s_abBig); i++)
        s_abBig[i] = (unsigned char)(i * 7 + (i >> 8));
    CHECK_EQ(make_file("J:/big.dat", NULL), NO_ERROR);
    ea.flags = 0;
    ea.size = 65535;
    ea.value = s_abBig;
    CHECK_EQ(_ea_put(&ea, "J:/big.dat", 0, "BIG"), 0);
    CHECK_EQ(_ea_get(&ea, "J:/big.dat", 0, "BIG"), 0);
    CHECK(ea.size == 65535 && ea.value && !memcmp(ea.value, s_abBig, 65535));
    _ea_free(&ea);
    ea.size = 65536;
    ea.value = s_abBig;
    errno = 0;
    CHECK_EQ(_ea_put(&ea, "J:/big.dat", 0, "BIGGER"), -1);
    CHECK_EQ(errno, EINVAL);
    static char s_szLongName[257];
    memset(s_szLongName, 'N', 256);
    ea.size = 1;
    errno = 0;
    CHECK_EQ(_ea_put(&ea, "J:/big.dat", 0, s_szLongName), -1);
    CHECK_EQ(errno, EINVAL);
    errno = 0;
    CHECK_EQ(_ea_get(&ea, "J:/big.dat", 0, s_szLongName), -1);
    CHECK_EQ(errno, EINVAL);
    /* The value stays whole. */
    CHECK_EQ(_ea_get(&ea, "J:/big.dat", 0, "BIG"), 0);
    CHECK_EQ(ea.size, 65535);
    _ea_free(&ea);
}

/* ---- Descriptors ---------------------------------------------------------------- */

static void put(const char *pszPath, const char *pszName, const char *pszValue)
{
    struct _ea ea = {0, (int)strlen(pszValue), (void *)pszValue};
    CHECK_EQ(_ea_put(&ea, pszPath, 0, pszName), 0);
}

static int g_cEnum;

static int countNames(_ead ead, const struct _DENA2 *pDena, void *pvArg)
{
    (void)ead;
    (void)pDena;
    g_cEnum++;
    return g_cEnum == *(int *)pvArg ? -1 : 0;
}

static void testDescriptor(void)
{
    CHECK_EQ(make_file("J:/set.dat", NULL), NO_ERROR);
    put("J:/set.dat", "ALPHA", "first");
    put("J:/set.dat", "BETA", "second!");
    put("J:/set.dat", "GAMMA", "3");

    _ead ead = _ead_create();
    if (!CHECK(ead))
        return;
    CHECK_EQ(_ead_count(ead), 0);
    CHECK(_ead_get_fea2list(ead) == NULL);
    CHECK_EQ(_ead_fea2list_size(ead), 0);
    CHECK_EQ(_ead_read(ead, "J:/set.dat", 0), 0);
    CHECK_EQ(_ead_count(ead), 3);
    CHECK_EQ(_ead_value_size(ead, 0), 5 + 7 + 1);
    CHECK_EQ(_ead_name_len(ead, 0), 5 + 4 + 5);
    int iBeta = _ead_find(ead, "BETA");
    CHECK(iBeta >= 1 && iBeta <= 3);
    CHECK_EQ(_ead_value_size(ead, iBeta), 7);
    CHECK_EQ(_ead_name_len(ead, iBeta), 4);
    CHECK_MEM(_ead_get_value(ead, iBeta), "second!", 7);
    errno = 0;
    CHECK_EQ(_ead_find(ead, "beta"), -1);
    CHECK_EQ(errno, ENOENT);

    /* Adding an existing name replaces it and keeps its number; a name
       differing in case is another EA; the totals stay those read. */
    CHECK_EQ(_ead_add(ead, "BETA", 0x80, "2nd", 3), iBeta);
    CHECK_EQ(_ead_get_flags(ead, iBeta), 0x80);
    CHECK_EQ(_ead_add(ead, "beta", 0, "lower", 5), 4);
    CHECK_EQ(_ead_count(ead), 4);
    CHECK_EQ(_ead_value_size(ead, 0), 13);

    /* The buffer stays a well-formed FEA2 list through every edit. */
    struct Entry a[8];
    int c = decode(_ead_get_fea2list(ead), a, 8);
    CHECK_EQ(c, 4);
    CHECK_EQ(_ead_fea2list_size(ead), (int)(a[3].off + ((a[3].cbName + a[3].cbValue + 12) & ~3u)));
    for (int i = 0; i + 1 < c; i++)
        CHECK_EQ(a[i].oNext, (a[i].cbName + a[i].cbValue + 12) & ~3u);
    checkEntry(&a[iBeta - 1], "BETA", 0x80, "2nd");
    checkEntry(&a[3], "beta", 0, "lower");

    /* Replacing the first entry with a longer value moves the others. */
    CHECK_EQ(_ead_replace(ead, 1, 0x12, "a much longer value", 19), 0);
    c = decode(_ead_get_fea2list(ead), a, 8);
    if (CHECK_EQ(c, 4)) {
        checkEntry(&a[0], _ead_get_name(ead, 1), 0x12, "a much longer value");
        CHECK_EQ(a[0].oNext, (a[0].cbName + 19 + 12) & ~3u);
        checkEntry(&a[3], "beta", 0, "lower");
    }

    /* Deleting the last entry leaves the one before it last. */
    CHECK_EQ(_ead_delete(ead, 4), 0);
    c = decode(_ead_get_fea2list(ead), a, 8);
    CHECK_EQ(c, 3);
    CHECK_EQ(a[2].oNext, 0);
    CHECK_EQ(_ead_fea2list_size(ead), (int)(a[2].off + ((a[2].cbName + a[2].cbValue + 12) & ~3u)));
    /* Deleting one in the middle keeps the rest. */
    const char *pszThird = _ead_get_name(ead, 3);
    char szThird[16];
    strcpy(szThird, pszThird);
    CHECK_EQ(_ead_delete(ead, 2), 0);
    CHECK_EQ(_ead_count(ead), 2);
    CHECK_STR(_ead_get_name(ead, 2), szThird);
    c = decode(_ead_get_fea2list(ead), a, 8);
    CHECK(c == 2 && a[1].oNext == 0);

    /* Sorting orders the numbering until the next change. */
    CHECK_EQ(_ead_add(ead, "AAA", 0, "x", 1), 3);
    _ead_sort(ead);
    CHECK_STR(_ead_get_name(ead, 1), "AAA");
    CHECK_EQ(_ead_add(ead, "ZZZ", 0, "z", 1), 4);
    CHECK_STR(_ead_get_name(ead, 3), "AAA");

    /* Numbers outside 1 to count. */
    static const int s_aiBad[] = {0, -1, 5};
    for (unsigned i = 0; i < 3; i++) {
        errno = 0;
        CHECK(_ead_get_name(ead, s_aiBad[i]) == NULL && errno == EINVAL);
        CHECK(_ead_get_value(ead, s_aiBad[i]) == NULL);
        CHECK_EQ(_ead_get_flags(ead, s_aiBad[i]), -1);
        CHECK_EQ(_ead_delete(ead, s_aiBad[i]), -1);
        CHECK_EQ(_ead_replace(ead, s_aiBad[i], 0, "x", 1), -1);
    }
    errno = 0;
    CHECK(_ead_value_size(ead, 5) == -1 && errno == EINVAL);
    CHECK(_ead_name_len(ead, -2) == -1 && errno == EINVAL);
    /* Sizes the entry's fields cannot hold. */
    errno = 0;
    CHECK(_ead_add(ead, "HUGE", 0, "", 65536) == -1 && errno == EINVAL);
    CHECK(_ead_add(ead, "NEG", 0, "", -1) == -1);
    CHECK_EQ(_ead_count(ead), 4);

    /* Copying: one EA, all of them, or an unknown number. */
    _ead ead2 = _ead_create();
    CHECK_EQ(_ead_copy(ead2, ead, 1), 0);
    CHECK_EQ(_ead_count(ead2), 1);
    CHECK_EQ(_ead_copy(ead2, ead, 0), 0);
    CHECK_EQ(_ead_count(ead2), 4);
    errno = 0;
    CHECK(_ead_copy(ead2, ead, 5) == -1 && errno == EINVAL);
    _ead_destroy(ead2);

    _ead_clear(ead);
    CHECK_EQ(_ead_count(ead), 0);
    CHECK_EQ(_ead_value_size(ead, 0), 0);

    /* Writing: exactly the descriptor's EAs, or merged with the file's. */
    CHECK_EQ(_ead_add(ead, "ALPHA", 0, "one", 3), 1);
    CHECK_EQ(_ead_write(ead, "J:/set.dat", 0, _EAD_MERGE), 0);
    CHECK_EQ(_ead_read(ead, "J:/set.dat", 0), 0);
    CHECK_EQ(_ead_count(ead), 3);
    CHECK_MEM(_ead_get_value(ead, _ead_find(ead, "ALPHA")), "one", 3);
    _ead_clear(ead);
    CHECK_EQ(_ead_add(ead, "ALPHA", 0, "only", 4), 1);
    CHECK_EQ(_ead_write(ead, "J:/set.dat", 0, 0), 0);
    CHECK_EQ(_ead_read(ead, "J:/set.dat", 0), 0);
    CHECK_EQ(_ead_count(ead), 1);
    CHECK_STR(_ead_get_name(ead, 1), "ALPHA");
    CHECK_MEM(_ead_get_value(ead, 1), "only", 4);

    /* Enumerating; a negative answer of the function stops it. */
    put("J:/set.dat", "E2", "2");
    put("J:/set.dat", "E3", "3");
    int iStop = 0;
    g_cEnum = 0;
    CHECK_EQ(_ead_enum(ead, "J:/set.dat", 0, countNames, &iStop), 0);
    CHECK_EQ(g_cEnum, 3);
    iStop = 2;
    g_cEnum = 0;
    CHECK_EQ(_ead_enum(ead, "J:/set.dat", 0, countNames, &iStop), -1);
    CHECK_EQ(g_cEnum, 2);
    errno = 0;
    CHECK_EQ(_ead_enum(ead, "J:/gone.dat", 0, countNames, &iStop), -1);
    CHECK_EQ(errno, ENOENT);
    errno = 0;
    CHECK_EQ(_ead_read(ead, "J:/gone.dat", 0), -1);
    CHECK_EQ(errno, ENOENT);
    CHECK_EQ(_ead_count(ead), 0);

    /* A file without EAs, and a drive that keeps none. */
    CHECK_EQ(make_file("J:/plain.dat", NULL), NO_ERROR);
    CHECK_EQ(_ead_read(ead, "J:/plain.dat", 0), 0);
    CHECK_EQ(_ead_count(ead), 0);
    CHECK_EQ(make_file("R:/plain.dat", NULL), NO_ERROR);
    CHECK_EQ(_ead_read(ead, "R:/plain.dat", 0), 0);
    CHECK_EQ(_ead_count(ead), 0);

    /* The large value read as part of a set. */
    CHECK_EQ(_ead_read(ead, "J:/big.dat", 0), 0);
    CHECK_EQ(_ead_count(ead), 1);
    CHECK_EQ(_ead_value_size(ead, 1), 65535);
    CHECK_EQ(_ead_value_size(ead, 0), 65535);
    _ead_destroy(ead);
}

/* ---- Lists built by hand ----------------------------------------------------- */

/* Names of length 3, values of 0 and 5 bytes: entries of 12 and 20 bytes. */
static const unsigned char g_abFea2[36] = {
    36, 0, 0, 0,
    12, 0, 0, 0, 0x00, 3, 0, 0, 'a', 'b', 'c', 0,
    0, 0, 0, 0, 0x80, 3, 5, 0, 'd', 'e', 'f', 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0,
};
/* The same as a packed FEA list: 4 + 8 + 13 bytes. */
static const unsigned char g_abFea[25] = {
    25, 0, 0, 0,
    0x00, 3, 0, 0, 'a', 'b', 'c', 0,
    0x80, 3, 5, 0, 'd', 'e', 'f', 0, 'h', 'e', 'l', 'l', 'o',
};

static void testLists(void)
{
    void *pv = _ead_fea2list_to_fealist(g_abFea2);
    if (CHECK(pv)) {
        CHECK_MEM(pv, g_abFea, sizeof(g_abFea));
        free(pv);
    }
    pv = _ead_fealist_to_fea2list(g_abFea);
    if (CHECK(pv)) {
        CHECK_MEM(pv, g_abFea2, sizeof(g_abFea2));
        free(pv);
    }
    /* Empty lists. */
    static const unsigned char s_abEmpty[4] = {4, 0, 0, 0};
    pv = _ead_fea2list_to_fealist(s_abEmpty);
    if (CHECK(pv)) {
        CHECK_MEM(pv, s_abEmpty, 4);
        free(pv);
    }
    pv = _ead_fealist_to_fea2list(s_abEmpty);
    if (CHECK(pv)) {
        CHECK_MEM(pv, s_abEmpty, 4);
        free(pv);
    }

    /* A descriptor over a list, and the list it gives back. */
    _ead ead = _ead_create();
    CHECK_EQ(_ead_use_fea2list(ead, g_abFea2), 0);
    CHECK_EQ(_ead_count(ead), 2);
    CHECK_STR(_ead_get_name(ead, 2), "def");
    CHECK_EQ(_ead_get_flags(ead, 2), 0x80);
    CHECK_EQ(_ead_fea2list_size(ead), 36);
    CHECK_MEM(_ead_get_fea2list(ead), g_abFea2, 36);
    /* ... written to a file and read back: the empty value deletes. */
    CHECK_EQ(make_file("J:/list.dat", NULL), NO_ERROR);
    CHECK_EQ(_ead_write(ead, "J:/list.dat", 0, 0), 0);
    CHECK_EQ(_ead_read(ead, "J:/list.dat", 0), 0);
    CHECK_EQ(_ead_count(ead), 1);
    int iDef = _ead_find(ead, "DEF");
    CHECK(iDef > 0 && _ead_value_size(ead, iDef) == 5 && _ead_get_flags(ead, iDef) == 0x80);

    /* Lists whose entries leave them are refused. */
    unsigned char abBad[36];
    memcpy(abBad, g_abFea2, sizeof(abBad));
    abBad[4] = 40;                              /* a next offset past the end */
    errno = 0;
    CHECK(_ead_use_fea2list(ead, abBad) == -1 && errno == EINVAL);
    CHECK_EQ(_ead_count(ead), 0);
    CHECK(_ead_fea2list_to_fealist(abBad) == NULL);
    memcpy(abBad, g_abFea2, sizeof(abBad));
    abBad[22] = 200;                            /* a value past the end */
    CHECK(_ead_use_fea2list(ead, abBad) == -1);
    unsigned char abBadFea[25];
    memcpy(abBadFea, g_abFea, sizeof(abBadFea));
    abBadFea[14] = 9;                           /* a value past the end */
    errno = 0;
    CHECK(_ead_fealist_to_fea2list(abBadFea) == NULL && errno == EINVAL);
    _ead_destroy(ead);
}

int main(void)
{
    testSingle();
    testDescriptor();
    testLists();
    return test_done();
}
