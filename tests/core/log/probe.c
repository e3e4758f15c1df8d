/* The memory probes: readable, writable and unreadable ranges, ranges that straddle into an uncommitted page, strings. */
#include "harness.h"
#include "log_test.h"

int main(void)
{
    /* Page 0 read-write, page 1 read-only, page 2 reserved only. */
    unsigned char *pb = 0;
    CHECK_EQ(DosAllocMem((PPVOID)&pb, 3 * 4096, PAG_READ | PAG_WRITE), 0);
    CHECK_EQ(DosSetMem(pb, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), 0);
    CHECK_EQ(DosSetMem(pb + 4096, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), 0);
    pb[4096] = 0x5a;
    pb[4095] = 0xa5;
    CHECK_EQ(DosSetMem(pb + 4096, 4096, PAG_READ), 0);

    static const struct { unsigned off, cb; int fR, fRW; } aCases[] = {
        {0, 0, 1, 1},               /* nothing to touch */
        {0, 1, 1, 1},
        {0, 4096, 1, 1},
        {4000, 96, 1, 1},           /* ends on the last byte of page 0 */
        {4000, 97, 1, 0},           /* one byte into the read-only page */
        {4095, 2, 1, 0},
        {4096, 4096, 1, 0},
        {8000, 192, 1, 0},          /* ends on the last byte of page 1 */
        {8000, 193, 0, 0},          /* its last byte lies in the reserved page */
        {8191, 2, 0, 0},
        {4000, 4300, 0, 0},         /* spans three pages, the last reserved */
        {0, 3 * 4096, 0, 0},
        {8192, 1, 0, 0},
        {8192, 0, 1, 1},            /* a zero length is never touched */
    };
    for (unsigned i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        CHECK_EQ(__libc_StrictMemoryR(pb + aCases[i].off, aCases[i].cb), aCases[i].fR);
        CHECK_EQ(__libc_StrictMemoryRW(pb + aCases[i].off, aCases[i].cb), aCases[i].fRW);
    }
    /* The write probe leaves the bytes as they were. */
    CHECK_EQ(pb[4095], 0xa5);
    CHECK_EQ(pb[4096], 0x5a);
    /* A range that wraps around the address space is refused. */
    CHECK_EQ(__libc_StrictMemoryR((void *)0xfffff000, 0x2000), 0);

    /* Strings: the NUL or cchMax ends the walk. */
    unsigned char *pchEnd = pb + 8192 - 3;
    CHECK_EQ(DosSetMem(pb + 4096, 4096, PAG_READ | PAG_WRITE), 0);
    pchEnd[0] = 'a', pchEnd[1] = 'b', pchEnd[2] = 'c';     /* no NUL before the reserved page */
    CHECK_EQ(__libc_StrictStringR((char *)pchEnd, 3), 1);
    CHECK_EQ(__libc_StrictStringR((char *)pchEnd, 4), 0);
    pchEnd[2] = '\0';
    CHECK_EQ(__libc_StrictStringR((char *)pchEnd, 100), 1);
    CHECK_EQ(__libc_StrictStringR((char *)pb + 8192, 0), 1);
    CHECK_EQ(__libc_StrictStringR((char *)pb + 8192, 1), 0);

    /* Probing never leaves a handler behind: a later fault still finds none of ours. */
    CHECK_EQ(__libc_StrictMemoryR(pb + 8192, 1), 0);
    CHECK_EQ(__libc_StrictMemoryR(pb, 1), 1);
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    EXCEPTIONREGISTRATIONRECORD *pHead = ptib->tib_pexchain;
    __libc_StrictMemoryR(pb + 8192, 1);
    CHECK(ptib->tib_pexchain == pHead);
    DosFreeMem(pb);
    return test_done();
}
