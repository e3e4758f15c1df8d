/* Running out of memory: every family returns NULL (with errno as its rule says), the heaps stay usable and consistent, and freeing makes room again. */
#include <os2.h>
#include <errno.h>
#include <string.h>
#include <stdlib.h>
#include <malloc.h>
#include "harness.h"

/* Calls one allocator until it returns NULL, first for blocks of cb bytes and then for blocks of
   cb / 16, and checks errno, the heap and the block contents along the way. Both rounds keep their
   blocks in static arrays, filled with 0x11 and 0x22, so that overlapping blocks show up as wrong
   bytes. Everything is then released with plain free, whatever the family, and one more block of
   cb bytes must succeed. main runs this for each table row in turn, so a row depends on the one
   before having given its memory back. */
static void exhaust(const char *pszName, void *(*pfn)(size_t), size_t cb, int fSetsErrno)
{
    static void *s_apv[20000];
    unsigned c = 0;
    int iErr = 0;
    while (c < 20000) {
        /* Reset before each call so the value read after a NULL comes from that failing call; 999
           must survive where fSetsErrno is 0. */
        errno = 999;
        void *pv = pfn(cb);
        if (!pv) {
            iErr = errno;
            break;
        }
        memset(pv, 0x11, cb);
        s_apv[c++] = pv;
    }
    /* c below 20000 proves that the loop ended on a NULL and not on a full array. */
    if (!CHECK(c > 0 && c < 20000 && iErr == (fSetsErrno ? ENOMEM : 999)))
        test_write("    "), test_write(pszName), test_write(" "), test_write_num(c, 0, 10), test_write(" "), test_write_num(iErr, 0, 10), test_write("\n");
    CHECK_EQ(_heapchk(), _HEAPOK);
    /* Smaller requests still find room in what is left, then nothing. */
    static void *s_apvSmall[40000];
    unsigned cSmall = 0;
    int iErrSmall = 0;
    while (cSmall < 40000) {
        errno = 999;
        /* For 1 MB this asks for 65536 bytes, for 50000 it asks for 3125. */
        void *pvSmall = pfn(cb / 16);
        if (!pvSmall) {
            iErrSmall = errno;
            break;
        }
        memset(pvSmall, 0x22, cb / 16);
        s_apvSmall[cSmall++] = pvSmall;
    }
    if (!CHECK(cSmall > 0 && cSmall < 40000 && iErrSmall == (fSetsErrno ? ENOMEM : 999)))
        test_write("    small: "), test_write(pszName), test_write(" "), test_write_num(cSmall, 0, 10), test_write("\n");
    CHECK_EQ(_heapchk(), _HEAPOK);
    /* Nothing written to one block reached another. */
    int fIntact = 1;
    for (unsigned i = 0; i < c && fIntact; i++)
        fIntact = ((unsigned char *)s_apv[i])[0] == 0x11 && ((unsigned char *)s_apv[i])[cb - 1] == 0x11;
    for (unsigned i = 0; i < cSmall && fIntact; i++)
        fIntact = ((unsigned char *)s_apvSmall[i])[0] == 0x22 && ((unsigned char *)s_apvSmall[i])[cb / 16 - 1] == 0x22;
    CHECK(fIntact);
    while (cSmall)
        free(s_apvSmall[--cSmall]);
    while (c)
        free(s_apv[--c]);
    CHECK_EQ(_heapchk(), _HEAPOK);
    void *pv = pfn(cb);
    if (!CHECK(pv != NULL))
        test_write("    again: "), test_write(pszName), test_write("\n");
    free(pv);
}

int main(void)
{
    static const struct {
        const char *pszName;
        void *(*pfn)(size_t);
        size_t cb;
        int fSetsErrno;
    } s_a[] = {
        {"_lmalloc", _lmalloc, 1u << 20, 1},
        {"_tmalloc", _tmalloc, 50000, 0},
        {"malloc", malloc, 1u << 20, 1},
        {"_hmalloc", _hmalloc, 3u << 20, 1},
        {"_hmalloc small", _hmalloc, 5000, 1},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        exhaust(s_a[i].pszName, s_a[i].pfn, s_a[i].cb, s_a[i].fSetsErrno);
    /* A request larger than all memory fails at once. */
    errno = 0;
    CHECK(realloc(malloc(10), 200u << 20) == NULL);
    CHECK_EQ(errno, ENOMEM);
    return test_done();
}
