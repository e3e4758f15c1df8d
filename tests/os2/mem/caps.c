/* Arena caps: allocation stops with ERROR_NOT_ENOUGH_MEMORY at the cap of each arena and resumes after a free. */
#include <os2.h>
#include "harness.h"

#define K64 0x10000UL

static APIRET allocIn(int fShared, ULONG cb, ULONG fl, PVOID *ppv)
{
    return fShared ? DosAllocSharedMem(ppv, 0, cb, fl | OBJ_GETTABLE) : DosAllocMem(ppv, cb, fl);
}

int main(void)
{
    /* Run with cap.lowprivate=1M, cap.highprivate=2M, cap.lowshared=1M, cap.highshared=1M. */
    static const struct { const char *psz; int fShared; ULONG fl, cbCap, uLo, uHi; } s_a[] = {
        {"low private", 0, PAG_READ | PAG_WRITE, 1UL << 20, 0x10000UL, 0x20000000UL},
        {"high private", 0, PAG_READ | PAG_WRITE | OBJ_ANY, 2UL << 20, 0x20000000UL, 0x38400000UL},
        {"low shared", 1, PAG_READ | PAG_WRITE, 1UL << 20, 0x08000000UL, 0x20000000UL},
        {"high shared", 1, PAG_READ | PAG_WRITE | OBJ_ANY, 1UL << 20, 0x38400000UL, 0x80000000UL},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        PVOID apv[64];
        unsigned c = 0;
        APIRET rc;
        while (c < 64 && (rc = allocIn(s_a[i].fShared, K64, s_a[i].fl, &apv[c])) == NO_ERROR) {
            CHECK((ULONG)apv[c] >= s_a[i].uLo && (ULONG)apv[c] < s_a[i].uHi);
            c++;
        }
        if (!CHECK_EQ(rc, ERROR_NOT_ENOUGH_MEMORY)) {
            test_write("    in the ");
            test_write(s_a[i].psz);
            test_write(" arena\n");
        }
        CHECK(c * K64 <= s_a[i].cbCap);
        if (!CHECK(c >= 1))
            continue;
        /* A free makes room for exactly what it gave back. */
        CHECK_EQ(DosFreeMem(apv[c - 1]), NO_ERROR);
        PVOID pv;
        CHECK_EQ(allocIn(s_a[i].fShared, 2 * K64, s_a[i].fl, &pv), ERROR_NOT_ENOUGH_MEMORY);
        CHECK_EQ(allocIn(s_a[i].fShared, K64, s_a[i].fl, &pv), NO_ERROR);
        CHECK_EQ((ULONG)pv, (ULONG)apv[c - 1]);
        apv[c - 1] = pv;
        for (unsigned j = 0; j < c; j++)
            CHECK_EQ(DosFreeMem(apv[j]), NO_ERROR);
    }

    /* The retry of the high heap: a 16 MB chunk is refused for lack of room,
       the request plus a little, rounded to 64 KB, is not. */
    PVOID pv;
    CHECK_EQ(DosAllocMem(&pv, 16UL << 20, PAG_READ | PAG_WRITE | OBJ_ANY), ERROR_NOT_ENOUGH_MEMORY);
    CHECK_EQ(DosAllocMem(&pv, 2 * K64, PAG_READ | PAG_WRITE | OBJ_ANY), NO_ERROR);
    CHECK((ULONG)pv >= 0x20000000UL);
    CHECK_EQ(DosFreeMem(pv), NO_ERROR);
    return test_done();
}
