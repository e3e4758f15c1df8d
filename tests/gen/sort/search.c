/* bsearch, lfind, lsearch, insque and remque: hits, misses, duplicates, counts and queue links. */
#include <os2.h>
#include <search.h>
#include <stdlib.h>
#include <string.h>
#include "harness.h"
#include "../stderr_pipe.h"

static unsigned long g_cCompares;

static int cmp_int(const void *pv1, const void *pv2)
{
    int a = *(const int *)pv1, b = *(const int *)pv2;
    g_cCompares++;
    return a < b ? -1 : a > b;
}

static void check_bsearch(void)
{
    static const int a[] = {1, 3, 3, 3, 5, 8, 13, 21};
    static const struct {
        int key;
        size_t c;
        int iExpected;     /* index, -1: not found, -2: any of the 3s */
    } aCases[] = {
        {1, 8, 0}, {21, 8, 7}, {8, 8, 5}, {0, 8, -1}, {22, 8, -1}, {4, 8, -1},
        {3, 8, -2}, {1, 1, 0}, {3, 1, -1}, {1, 0, -1}, {13, 7, 6}, {21, 7, -1},
    };
    unsigned i;
    for (i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        const int *p = bsearch(&aCases[i].key, a, aCases[i].c, sizeof(int), cmp_int);
        if (aCases[i].iExpected == -1)
            CHECK(p == NULL);
        else if (aCases[i].iExpected == -2)
            CHECK(p && *p == 3 && p >= &a[1] && p <= &a[3]);
        else
            CHECK(p == &a[aCases[i].iExpected]);
    }
    /* Element size 0 and count 0 find nothing and compare nothing. */
    g_cCompares = 0;
    CHECK(bsearch(&a[0], a, 8, 0, cmp_int) == NULL);
    CHECK(bsearch(&a[0], NULL, 0, sizeof(int), cmp_int) == NULL);
    CHECK_EQ(g_cCompares, 0);
    /* Every element of a larger array is found, with log2 n comparisons. */
    {
        static int aBig[10000];
        int k, fAll = 1;
        for (k = 0; k < 10000; k++)
            aBig[k] = 2 * k;
        g_cCompares = 0;
        for (k = 0; k < 10000; k++) {
            int key = 2 * k, keyOdd = 2 * k + 1;
            fAll &= bsearch(&key, aBig, 10000, sizeof(int), cmp_int) == &aBig[k];
            fAll &= bsearch(&keyOdd, aBig, 10000, sizeof(int), cmp_int) == NULL;
        }
        CHECK(fAll);
        CHECK(g_cCompares <= 2 * 10000 * 14);
    }
}

static void check_linear(void)
{
    int a[8] = {4, 2, 7, 2, 9};
    size_t c = 5;
    int key = 2, keyMissing = 6;
    CHECK(lfind(&key, a, &c, sizeof(int), cmp_int) == &a[1]);
    CHECK(lfind(&keyMissing, a, &c, sizeof(int), cmp_int) == NULL);
    CHECK_EQ(c, 5);
    CHECK(lsearch(&key, a, &c, sizeof(int), cmp_int) == &a[1]);
    CHECK_EQ(c, 5);
    CHECK(lsearch(&keyMissing, a, &c, sizeof(int), cmp_int) == &a[5]);
    CHECK_EQ(c, 6);
    CHECK_EQ(a[5], 6);
    CHECK(lsearch(&keyMissing, a, &c, sizeof(int), cmp_int) == &a[5]);
    CHECK_EQ(c, 6);
    c = 0;
    CHECK(lfind(&key, a, &c, sizeof(int), cmp_int) == NULL);
    CHECK(lsearch(&key, a, &c, sizeof(int), cmp_int) == &a[0]);
    CHECK_EQ(c, 1);
}

struct QElem {
    struct QElem *pNext, *pPrev;
    int id;
};

static void check_queue(void)
{
    struct QElem a = {0, 0, 1}, b = {0, 0, 2}, c = {0, 0, 3}, d = {(void *)1, (void *)1, 4};
    insque(&d, NULL);               /* a queue of one */
    CHECK(d.pNext == NULL && d.pPrev == NULL);
    insque(&a, NULL);
    insque(&c, &a);                 /* a c */
    insque(&b, &a);                 /* a b c */
    CHECK(a.pNext == &b && b.pNext == &c && c.pNext == NULL);
    CHECK(c.pPrev == &b && b.pPrev == &a && a.pPrev == NULL);
    remque(&b);                     /* a c; b keeps its links */
    CHECK(a.pNext == &c && c.pPrev == &a);
    CHECK(b.pNext == &c && b.pPrev == &a);
    remque(&a);                     /* c */
    CHECK(c.pPrev == NULL);
    remque(&c);
    /* A circular queue of two. */
    a.pNext = a.pPrev = &a;
    insque(&b, &a);
    CHECK(a.pNext == &b && a.pPrev == &b && b.pNext == &a && b.pPrev == &a);
}

/* A successor whose back link does not lead to the predecessor: insque
   says so on standard error and links the element all the same. */
static void check_queue_damaged(void)
{
    struct QElem a = {0, 0, 1}, b = {0, 0, 2}, c = {0, 0, 3}, d = {0, 0, 4};
    a.pNext = &c;
    c.pPrev = &d;
    HFILE hRead, hWrite, hSaved = ~0UL, hErr = 2;
    CHECK_EQ(DosCreatePipe(&hRead, &hWrite, 4096), NO_ERROR);
    CHECK_EQ(DosDupHandle(2, &hSaved), NO_ERROR);
    CHECK_EQ(DosDupHandle(hWrite, &hErr), NO_ERROR);
    insque(&b, &a);
    hErr = 2;
    DosDupHandle(hSaved, &hErr);
    DosClose(hSaved);
    DosClose(hWrite);
    char achGot[200] = "";
    ULONG cbRead = 0;
    DosRead(hRead, achGot, sizeof(achGot) - 1, &cbRead);
    achGot[cbRead] = '\0';
    DosClose(hRead);
    text_lines(achGot);
    /* "insque: Inconsistency detected: next(P)->prev(P) != prev(P)\n",
       the pointers in hexadecimal: successor, its back link, predecessor. */
    static const char *const s_apszText[] = {"insque: Inconsistency detected: next(", ")->prev(", ") != prev(", ")\n"};
    const void *const apvWant[] = {&c, &d, &a};
    char *pch = achGot;
    for (unsigned i = 0; i < 4; i++) {
        size_t cch = strlen(s_apszText[i]);
        if (!CHECK(!strncmp(pch, s_apszText[i], cch))) {
            test_write(achGot);
            break;
        }
        pch += cch;
        if (i < 3)
            CHECK(strtoul(pch, &pch, 16) == (unsigned long)apvWant[i]);
    }
    CHECK(*pch == '\0');
    CHECK(a.pNext == &b && b.pPrev == &a && b.pNext == &c && c.pPrev == &b);
}

int main(void)
{
    check_bsearch();
    check_linear();
    check_queue();
    check_queue_damaged();
    return test_done();
}
