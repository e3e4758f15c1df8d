/*
 * __legacy_atod reads nothing past the end of its text: each text ends
 * with its NUL at the last byte of a committed page whose next page is not
 * accessible, so a read beyond it faults.
 */
#include <sys/bigint.h>
#include "harness.h"

static const struct { const char *psz; int cchEnd; } s_a[] = {
    {"", 0}, {"-", 0}, {"+.", 0}, {".", 0}, {"1", 1}, {"1.", 2}, {"1e", 1}, {"1e+", 1}, {"1e-", 1},
    {"1E5", 3}, {"in", 0}, {"inf", 3}, {"infin", 3}, {"infinit", 3}, {"infinity", 8}, {"nan", 3},
    {"nan(", 3}, {"nan(abc", 3}, {"nan(abc)", 8}, {"  ", 0}, {"0.000", 5}, {"12345678901234567890", 20},
};

int main(void)
{
    PVOID pv;
    char *pchPage;
    unsigned i;
    CHECK_EQ(DosAllocMem(&pv, 8192, PAG_READ | PAG_WRITE), NO_ERROR);
    CHECK_EQ(DosSetMem(pv, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
    pchPage = (char *)pv;
    for (i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        long double ld;
        unsigned cch = 0;
        char *psz;
        const char *pszEnd;
        while (s_a[i].psz[cch])
            cch++;
        psz = pchPage + 4095 - cch;
        for (unsigned j = 0; j <= cch; j++)
            psz[j] = s_a[i].psz[j];
        pszEnd = __legacy_atod(&ld, psz, -1021, 1024, 1023, 53, 17, 308, -324);
        if (!CHECK_EQ(pszEnd - psz, s_a[i].cchEnd)) {
            test_write("    in: \"");
            test_write(s_a[i].psz);
            test_write("\"\n");
        }
    }
    return test_done();
}
