/* String lists (growth by 20, a failed growth keeping the list), reallocf, and the hash table of hcreate and
   hsearch with its default hash. */
#include <errno.h>
#include <search.h>
#include <stdlib.h>
#include <string.h>
#include <stringlist.h>
#include "harness.h"

extern unsigned (*const __default_hash)(const void *, size_t);

static void stringLists(void)
{
    static char s_ach[45][8];
    StringList *sl = sl_init();
    unsigned i;
    CHECK_EQ(sl->sl_max, 20);
    CHECK_EQ(sl->sl_cur, 0);
    for (i = 0; i < 45; i++) {
        s_ach[i][0] = (char)('A' + i % 26), s_ach[i][1] = (char)('0' + i / 26), s_ach[i][2] = '\0';
        CHECK_EQ(sl_add(sl, s_ach[i]), 0);
        if (i == 18)
            CHECK_EQ(sl->sl_max, 20);
        if (i == 19)
            CHECK_EQ(sl->sl_max, 40);           /* the 20th string grows the list */
    }
    CHECK_EQ(sl->sl_max, 60);
    CHECK_EQ(sl->sl_cur, 45);
    CHECK(sl_find(sl, "C1") == s_ach[28]);
    CHECK(sl_find(sl, "C2") == NULL);
    CHECK(sl_find(sl, "") == NULL);

    /* A growth the heap cannot give leaves the list whole. */
    char **papsz = sl->sl_str;
    size_t cCur = sl->sl_cur, cMax = sl->sl_max;
    sl->sl_max = 0x20000000;
    sl->sl_cur = sl->sl_max - 1;
    CHECK_EQ(sl_add(sl, s_ach[0]), -1);
    CHECK_EQ(errno, ENOMEM);
    CHECK(sl->sl_str == papsz);
    CHECK_EQ(sl->sl_max, 0x20000000);
    CHECK_EQ(sl->sl_cur, 0x1fffffff);
    sl->sl_max = cMax, sl->sl_cur = cCur;
    CHECK(sl_find(sl, "T0") == s_ach[19]);
    sl_free(sl, 0);

    /* Freeing the strings too. */
    sl = sl_init();
    for (i = 0; i < 30; i++) {
        char *psz = malloc(4);
        psz[0] = 'x', psz[1] = (char)('a' + i % 26), psz[2] = (char)('0' + i / 26), psz[3] = '\0';
        CHECK_EQ(sl_add(sl, psz), 0);
    }
    CHECK_STR(sl_find(sl, "xd1"), "xd1");
    sl_free(sl, 1);
    sl_free(NULL, 1);
    CHECK(sl_find(NULL, "x") == NULL);
}

static void reallocF(void)
{
    char *p = reallocf(NULL, 10);
    CHECK(p != NULL);
    memcpy(p, "123456789", 10);
    p = reallocf(p, 100000);
    CHECK_STR(p, "123456789");
    errno = 0;
    CHECK(reallocf(p, 0xf0000000u) == NULL);    /* the block is freed */
    CHECK_EQ(errno, ENOMEM);
    p = malloc(16);
    CHECK(reallocf(p, 0) == NULL);              /* realloc freed it: no second free */
    CHECK(reallocf(NULL, 0xf0000000u) == NULL);
}

static char *dup(const char *psz)
{
    char *p = malloc(strlen(psz) + 1);
    strcpy(p, psz);
    return p;
}

static void hashTable(void)
{
    /* h * 33 + c from 0, over unsigned bytes, in 32 bits. */
    CHECK_EQ(__default_hash("", 0), 0);
    CHECK_EQ(__default_hash("a", 1), 97);
    CHECK_EQ(__default_hash("ab", 2), 97 * 33 + 98);
    CHECK_EQ(__default_hash("%$sniglet^&", 12), 0x956e7de3u);
    CHECK_EQ(__default_hash("\xff\x80", 2), 255 * 33 + 128);
    CHECK_EQ(__default_hash("abcdefghijklmnopqrstuvwxyz", 26), 0x99cbecbfu);
    CHECK_EQ(__default_hash("a\0b", 3), (97 * 33 + 0) * 33 + 98);

    ENTRY e, *pe;
    unsigned i;
    char ach[16];
    CHECK_EQ(hcreate(5), 1);
    errno = 0;
    CHECK_EQ(hcreate(100), 0);                  /* one table at a time */
    CHECK_EQ(errno, EINVAL);
    e.key = "absent", e.data = NULL;
    CHECK(hsearch(e, FIND) == NULL);
    for (i = 0; i < 5000; i++) {
        ach[0] = 'k', ach[1] = (char)('a' + i % 26), ach[2] = (char)('a' + i / 26 % 26), ach[3] = (char)('a' + i / 676);
        ach[4] = '\0';
        e.key = dup(ach), e.data = (void *)(size_t)i;
        pe = hsearch(e, ENTER);
        CHECK(pe != NULL && pe->key == e.key);
    }
    /* ENTER of a key that is there returns the entry as it was. */
    e.key = "kaaa", e.data = (void *)12345;
    pe = hsearch(e, ENTER);
    CHECK(pe != NULL && pe->data == (void *)0 && pe->key != e.key);
    for (i = 0; i < 5000; i += 7) {
        ach[0] = 'k', ach[1] = (char)('a' + i % 26), ach[2] = (char)('a' + i / 26 % 26), ach[3] = (char)('a' + i / 676);
        e.key = ach;
        pe = hsearch(e, FIND);
        if (!CHECK(pe != NULL) || !CHECK_EQ((size_t)pe->data, i))
            break;
    }
    e.key = "kzzz";
    CHECK(hsearch(e, FIND) == NULL);
    hdestroy();
    hdestroy();
    e.key = "kaaa";
    CHECK(hsearch(e, FIND) == NULL);            /* no table: nothing is found */
    CHECK_EQ(hcreate(0), 1);
    e.key = dup("one"), e.data = NULL;
    CHECK(hsearch(e, ENTER) != NULL);
    hdestroy();
    /* At most 2^26 buckets (256 MB, which the heap may not have). */
    errno = 0;
    i = (unsigned)hcreate(0xffffffffu);
    CHECK(i == 1 || errno == ENOMEM);
    hdestroy();
}

int main(void)
{
    stringLists();
    reallocF();
    hashTable();
    return test_done();
}
