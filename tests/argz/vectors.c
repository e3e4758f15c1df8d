/* argz vectors against tables: building, walking, adding, inserting, deleting, replacing, and the error cases. */
#include <argz.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include "harness.h"

/* Runs the argz calls on small vectors and compares pointer, length and bytes with results written
   out by hand. A length counts the NUL of every entry, and an empty vector is NULL with length 0.
   main runs the groups one after another; each builds its own vectors, so no group relies on
   another, but within a group later steps often edit what earlier ones left. test_own_text has no
   expected bytes of its own: it makes the same edit twice, from a copy of the text and from the
   vector's own text, and compares the two vectors. */
#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

/* The vector holds exactly the cb bytes of pch (NULL for the empty vector). */
#define CHECK_ARGZ(pchArgz, cbArgz, pchExp, cbExp)          \
    do {                                                    \
        CHECK_EQ((cbArgz), (cbExp));                        \
        if (!(cbExp))                                       \
            CHECK((pchArgz) == NULL);                       \
        else if ((cbArgz) == (cbExp))                       \
            CHECK_MEM((pchArgz), (pchExp), (cbExp));        \
    } while (0)

static void test_create(void)
{
    /* The impossible pointer and length show that an empty result is really stored: a call that
       left them alone would fail on 99. */
    char *pch = (char *)1;
    size_t cb = 99;
    char *apszNone[] = {NULL};
    CHECK_EQ(argz_create(apszNone, &pch, &cb), 0);
    CHECK_ARGZ(pch, cb, "", 0);
    char *apsz[] = {"ab", "", "cde", NULL};
    CHECK_EQ(argz_create(apsz, &pch, &cb), 0);
    /* The sizes are 3 + 1 + 4 = 8: an empty string is kept as an entry of one NUL, and the
       literal's own NUL ends "cde". */
    CHECK_ARGZ(pch, cb, "ab\0\0cde", 8);

    /* Unlike argz_create, splitting at a separator yields no empty entries: leading, trailing and
       doubled separators vanish, so ",a,,b" gives two entries in 4 bytes and ",,," gives the empty
       vector. */
    static const struct {
        const char *psz;
        int chSep;
        const char *pchExp;
        size_t cbExp;
    } s_aSep[] = {
        {",a,,b", ',', "a\0b", 4},
        {"a,b,", ',', "a\0b", 4},
        {"", ',', "", 0},
        {",,,", ',', "", 0},
        {"abc", ',', "abc", 4},
        {"a b:c", ':', "a b\0c", 6},
    };
    for (unsigned i = 0; i < COUNT(s_aSep); i++) {
        /* Reset for each row, so that the result of the row before cannot pass for this one. */
        pch = (char *)1;
        cb = 99;
        CHECK_EQ(argz_create_sep(s_aSep[i].psz, s_aSep[i].chSep, &pch, &cb), 0);
        CHECK_ARGZ(pch, cb, s_aSep[i].pchExp, s_aSep[i].cbExp);
    }
}

static void test_walk(void)
{
    /* The entries start at offsets 0, 4 and 5; the one at 4 is empty, so it must be counted and
       visited although it holds only its NUL. */
    static const char s_achV[] = "one\0\0three";   /* 11 bytes with the last NUL */
    char *pch = (char *)s_achV;
    size_t cb = sizeof(s_achV);
    CHECK_EQ(argz_count(pch, cb), 3);
    CHECK_EQ(argz_count(NULL, 0), 0);

    /* Extracting needs one slot more than there are entries. The last slot starts out non-NULL to
       prove that the closing NULL is written. */
    char *apsz[4] = {0, 0, 0, (char *)1};
    argz_extract(pch, cb, apsz);
    CHECK(apsz[0] == pch && apsz[1] == pch + 4 && apsz[2] == pch + 5 && apsz[3] == NULL);
    argz_extract(NULL, 0, apsz);
    CHECK(apsz[0] == NULL);

    /* A NULL entry asks for the first one, which lets a loop start and continue with the same
       call. */
    CHECK(argz_next(pch, cb, NULL) == pch);
    CHECK(argz_next(pch, cb, pch) == pch + 4);
    CHECK(argz_next(pch, cb, pch + 1) == pch + 4);   /* from inside an entry */
    CHECK(argz_next(pch, cb, pch + 4) == pch + 5);
    CHECK(argz_next(pch, cb, pch + 5) == NULL);
    CHECK(argz_next(NULL, 0, NULL) == NULL);
    CHECK(argz_next(pch, cb, pch + cb) == NULL);     /* outside */

    /* Of the 7 bytes the three inner NULs become commas, the empty entry's included, while the
       last NUL stays and ends the string. */
    char ach[] = "a\0b\0\0c";
    argz_stringify(ach, sizeof(ach), ',');
    CHECK_MEM(ach, "a,b,,c", sizeof(ach));
    argz_stringify(NULL, 0, ',');
}

static void test_add(void)
{
    /* NULL and 0 are a valid empty vector, so the first add allocates it. */
    char *pch = NULL;
    size_t cb = 0;
    CHECK_EQ(argz_add(&pch, &cb, "ab"), 0);
    CHECK_EQ(argz_add(&pch, &cb, ""), 0);
    CHECK_ARGZ(pch, cb, "ab\0", 4);
    /* Append takes raw bytes, not one string: the 5 bytes include the literal's final NUL and add
       two entries, making 4 + 5 = 9. */
    CHECK_EQ(argz_append(&pch, &cb, "xy\0z", 5), 0);
    CHECK_ARGZ(pch, cb, "ab\0\0xy\0z", 9);
    /* The count decides, not the text: with 0 bytes "q" is not added. */
    CHECK_EQ(argz_append(&pch, &cb, "q", 0), 0);
    CHECK_EQ(cb, 9);

    static const struct {
        const char *psz;
        const char *pchExp;
        size_t cbExp;
    } s_aSep[] = {
        {"", "", 0},
        {"::", "", 0},
        {":a::b:", "a\0b", 4},
        {"cd", "cd", 3},
    };
    for (unsigned i = 0; i < COUNT(s_aSep); i++) {
        char *pchV = NULL;
        size_t cbV = 0;
        CHECK_EQ(argz_add_sep(&pchV, &cbV, s_aSep[i].psz, ':'), 0);
        CHECK_ARGZ(pchV, cbV, s_aSep[i].pchExp, s_aSep[i].cbExp);
    }
    pch = NULL;
    cb = 0;
    argz_add(&pch, &cb, "x");
    /* A text of separators alone adds no entry and still succeeds, so "x" keeps its 2 bytes. */
    CHECK_EQ(argz_add_sep(&pch, &cb, "::", ':'), 0);
    CHECK_ARGZ(pch, cb, "x", 2);
    CHECK_EQ(argz_add_sep(&pch, &cb, "y:z", ':'), 0);
    CHECK_ARGZ(pch, cb, "x\0y\0z", 6);
}

static void test_insert_delete(void)
{
    char *pch;
    size_t cb;
    /* The 9 bytes put "aa" at 0, "bb" at 3 and "cc" at 6. Each offset below is worked out from the
       vector the previous step left, so steps cannot be reordered on their own. */
    argz_create_sep("aa,bb,cc", ',', &pch, &cb);

    /* before in the middle of an entry goes back to its start. */
    CHECK_EQ(argz_insert(&pch, &cb, pch + 4, "X"), 0);
    CHECK_ARGZ(pch, cb, "aa\0X\0bb\0cc", 11);
    CHECK_EQ(argz_insert(&pch, &cb, pch, "first"), 0);
    CHECK_ARGZ(pch, cb, "first\0aa\0X\0bb\0cc", 17);
    CHECK_EQ(argz_insert(&pch, &cb, pch + cb - 1, "Y"), 0);   /* the last entry's NUL */
    CHECK_ARGZ(pch, cb, "first\0aa\0X\0bb\0Y\0cc", 19);
    /* A NULL position means the end, so this acts as an add: 19 + 4 = 23. */
    CHECK_EQ(argz_insert(&pch, &cb, NULL, "end"), 0);
    CHECK_ARGZ(pch, cb, "first\0aa\0X\0bb\0Y\0cc\0end", 23);

    /* before outside the vector. */
    char achOther[] = "zz";
    CHECK_EQ(argz_insert(&pch, &cb, achOther, "no"), EINVAL);
    /* One past the last byte already counts as outside; appending is asked for with NULL instead. */
    CHECK_EQ(argz_insert(&pch, &cb, pch + cb, "no"), EINVAL);
    CHECK_EQ(cb, 23);
    char *pchNone = NULL;
    size_t cbNone = 0;
    /* An empty vector contains no position, so a non-NULL one is refused and nothing is allocated. */
    CHECK_EQ(argz_insert(&pchNone, &cbNone, achOther, "no"), EINVAL);
    CHECK(pchNone == NULL && cbNone == 0);

    argz_delete(&pch, &cb, pch + 6);       /* "aa" */
    CHECK_ARGZ(pch, cb, "first\0X\0bb\0Y\0cc\0end", 20);
    /* Neither NULL nor a foreign pointer is an error for delete; the length must stay at 20. */
    argz_delete(&pch, &cb, NULL);
    argz_delete(&pch, &cb, achOther);      /* not an entry of the vector */
    CHECK_EQ(cb, 20);
    /* "end" and its NUL take the last 4 bytes, leaving 16. */
    argz_delete(&pch, &cb, pch + cb - 4);  /* the last */
    CHECK_ARGZ(pch, cb, "first\0X\0bb\0Y\0cc", 16);

    /* Deleting the only entry frees the vector. */
    char *pchOne = NULL;
    size_t cbOne = 0;
    argz_add(&pchOne, &cbOne, "only");
    argz_delete(&pchOne, &cbOne, pchOne);
    CHECK(pchOne == NULL);
    CHECK_EQ(cbOne, 0);
}

static void test_replace(void)
{
    /* Every row starts from "aab", "c", "ba" in 9 bytes. cChanged counts entries, not matches:
       replacing "a" hits three times but in two entries. Replacing "b" with itself still counts 2,
       and an empty search text matches nothing. */
    static const struct {
        const char *pszFind, *pszWith;
        const char *pchExp;
        size_t cbExp;
        unsigned cChanged;
    } s_aCases[] = {
        {"a", "xy", "xyxyb\0c\0bxy", 12, 2},
        {"aa", "", "b\0c\0ba", 7, 1},
        {"b", "b", "aab\0c\0ba", 9, 2},
        {"q", "zz", "aab\0c\0ba", 9, 0},
        {"", "zz", "aab\0c\0ba", 9, 0},
        {"c", "", "aab\0\0ba", 8, 1},
        {"aab", "A", "A\0c\0ba", 7, 1},
    };
    for (unsigned i = 0; i < COUNT(s_aCases); i++) {
        char *pch;
        size_t cb;
        argz_create_sep("aab,c,ba", ',', &pch, &cb);
        char *pchBefore = pch;
        /* Starting at 10 shows that the call adds to the caller's counter instead of setting it. */
        unsigned c = 10;
        CHECK_EQ(argz_replace(&pch, &cb, s_aCases[i].pszFind, s_aCases[i].pszWith, &c), 0);
        CHECK_ARGZ(pch, cb, s_aCases[i].pchExp, s_aCases[i].cbExp);
        CHECK_EQ(c, 10 + s_aCases[i].cChanged);
        if (!s_aCases[i].cChanged)
            CHECK(pch == pchBefore);   /* nothing changed: the same buffer */
    }
    char *pch;
    size_t cb;
    argz_create_sep("abab", ',', &pch, &cb);
    /* A NULL search text changes nothing, and the counter may be NULL too. */
    CHECK_EQ(argz_replace(&pch, &cb, NULL, "x", NULL), 0);
    CHECK_EQ(argz_replace(&pch, &cb, "ab", "c", NULL), 0);
    CHECK_ARGZ(pch, cb, "cc", 3);
    char *pchNone = NULL;
    size_t cbNone = 0;
    CHECK_EQ(argz_replace(&pchNone, &cbNone, "a", "b", NULL), 0);
    CHECK(pchNone == NULL && cbNone == 0);
}

/* Text taken from the vector itself must give the same vector as a copy of
   that text.  Blocks allocated after the vector keep it from growing in
   place, so realloc moves it before the text is read. */
enum { OWN_ADD, OWN_APPEND, OWN_ADD_SEP, OWN_INSERT };

/* pszBefore matters only for insert. Append is given strlen + 1 bytes so that the NUL comes along
   and ends the entry. */
static int own_edit(int iOp, char **ppch, size_t *pcb, char *pszBefore, const char *psz)
{
    switch (iOp) {
    case OWN_ADD: return argz_add(ppch, pcb, psz);
    case OWN_APPEND: return argz_append(ppch, pcb, psz, strlen(psz) + 1);
    case OWN_ADD_SEP: return argz_add_sep(ppch, pcb, psz, ',');
    default: return argz_insert(ppch, pcb, pszBefore, psz);
    }
}

/* The vector "head,x", the long entry, "tail"; offsets of its entries. */
static void own_build(char **ppch, size_t *pcb, const char *pszLong, size_t aoff[3])
{
    *ppch = NULL;
    *pcb = 0;
    const char *apsz[] = {"head,x", pszLong, "tail"};
    /* The length before an add is the offset of the new entry. Offsets are kept because an add may
       move the vector; with a 30-character entry they are 0, 7 and 38. */
    for (unsigned i = 0; i < 3; i++) {
        aoff[i] = *pcb;
        argz_add(ppch, pcb, apsz[i]);
    }
}

static void test_own_text(void)
{
    static const struct {
        int iOp;
        unsigned iBefore;      /* entry to insert before */
        unsigned iSrc, offSrc; /* the text: entry and offset in it */
    } s_aCases[] = {
        {OWN_ADD, 0, 1, 0},
        {OWN_ADD, 0, 0, 0},
        {OWN_APPEND, 0, 1, 2},
        {OWN_ADD_SEP, 0, 1, 0},
        {OWN_ADD_SEP, 0, 0, 0},
        {OWN_INSERT, 0, 1, 0},   /* text behind the insertion point */
        {OWN_INSERT, 1, 2, 0},
        {OWN_INSERT, 1, 1, 0},   /* the entry inserted before */
        {OWN_INSERT, 1, 1, 5},   /* ... from its middle */
        {OWN_INSERT, 0, 0, 0},
        {OWN_INSERT, 2, 0, 0},   /* text in front of it */
        {OWN_INSERT, 2, 1, 3},
    };
    static const unsigned s_acchLong[] = {30, 100, 500, 3000};
    static char s_szLong[3001], s_szCopy[3001];
    unsigned cMoved = 0;
    for (unsigned l = 0; l < COUNT(s_acchLong); l++) {
        unsigned cch = s_acchLong[l];
        /* Commas fall at 4, 13, 22 and so on, so OWN_ADD_SEP has to split the text: 30 characters
           make four pieces. */
        for (unsigned i = 0; i < cch; i++)
            s_szLong[i] = i % 9 == 4 ? ',' : (char)('a' + i % 26);
        s_szLong[cch] = '\0';
        for (unsigned c = 0; c < COUNT(s_aCases); c++) {
            size_t aoff[3];
            char *pchRef;
            size_t cbRef;
            own_build(&pchRef, &cbRef, s_szLong, aoff);
            /* Copied before the edit, so the reference never reads from a vector that is being
               changed. */
            strcpy(s_szCopy, pchRef + aoff[s_aCases[c].iSrc] + s_aCases[c].offSrc);
            CHECK_EQ(own_edit(s_aCases[c].iOp, &pchRef, &cbRef, pchRef + aoff[s_aCases[c].iBefore], s_szCopy), 0);

            char *pch;
            size_t cb;
            own_build(&pch, &cb, s_szLong, aoff);
            void *apvBlock[8];
            for (unsigned i = 0; i < COUNT(apvBlock); i++)
                apvBlock[i] = malloc(16 + i * 40);
            char *pchOld = pch;
            /* Both pointers are computed from pch before the call, so they still point into the
               old block if the vector moves during it. */
            CHECK_EQ(own_edit(s_aCases[c].iOp, &pch, &cb, pch + aoff[s_aCases[c].iBefore],
                              pch + aoff[s_aCases[c].iSrc] + s_aCases[c].offSrc), 0);
            /* There are 4 * 12 = 48 edits, and more than 24 must have moved the vector; otherwise
               the comparison would hardly exercise the case it is meant for. */
            cMoved += pch != pchOld;
            CHECK_ARGZ(pch, cb, pchRef, cbRef);
            for (unsigned i = 0; i < COUNT(apvBlock); i++)
                free(apvBlock[i]);
            free(pch);
            free(pchRef);
        }
    }
    /* The blocks did make realloc move the vector. */
    CHECK(cMoved > COUNT(s_acchLong) * COUNT(s_aCases) / 2);
}

/* Missing strings are EINVAL and leave the vector alone. */
static void test_errors(void)
{
    char *pch = NULL;
    size_t cb = 0;
    argz_add(&pch, &cb, "keep");
    char *pchKeep = pch;
    /* C does not fix the order in which these initialisers run. That does no harm here, since each
       call must leave pch and cb untouched, the two creating calls included. */
    int arc[] = {
        argz_add(&pch, &cb, NULL),
        argz_add_sep(&pch, &cb, NULL, ','),
        argz_insert(&pch, &cb, pch, NULL),
        argz_insert(&pch, &cb, NULL, NULL),
        argz_append(&pch, &cb, NULL, 3),
        argz_create(NULL, &pch, &cb),
        argz_create_sep(NULL, ',', &pch, &cb),
    };
    for (unsigned i = 0; i < COUNT(arc); i++)
        CHECK_EQ(arc[i], EINVAL);
    CHECK(pch == pchKeep);
    CHECK_ARGZ(pch, cb, "keep", 5);
}

int main(void)
{
    test_create();
    test_walk();
    test_add();
    test_insert_delete();
    test_replace();
    test_own_text();
    test_errors();
    return test_done();
}
