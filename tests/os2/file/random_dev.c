/* The host's random devices through a path that leads to them: character devices whose reads give every byte asked
   for.  Run as "absent" on a system whose drive C: lies elsewhere, where the path leads nowhere. */
#include <os2.h>
#include <string.h>
#include "harness.h"

#define EXISTING (OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW)
#define MODE_R (OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE)

static unsigned char g_ab[4 << 20];

int main(int argc, char **argv)
{
    static const char *const s_apszPaths[] = {"C:\\dev\\urandom", "\\DEV\\RANDOM", "/dev/urandom", "c:/Dev/Random"};
    unsigned i;
    HFILE hf;
    ULONG ulAction, cb;
    if (argc > 1 && !strcmp(argv[1], "absent")) {
        for (i = 0; i < sizeof(s_apszPaths) / sizeof(s_apszPaths[0]); i++)
            CHECK_EQ(DosOpen(s_apszPaths[i], &hf, &ulAction, 0, 0, EXISTING, MODE_R, 0), ERROR_PATH_NOT_FOUND);
        return test_done();
    }
    for (i = 0; i < sizeof(s_apszPaths) / sizeof(s_apszPaths[0]); i++) {
        ULONG ulType = 99, ulAttr = 99, cbSmall = 0;
        unsigned char ab1[16], ab2[16];
        unsigned long cNonZero = 0, k;
        if (!CHECK_EQ(DosOpen(s_apszPaths[i], &hf, &ulAction, 0, 0, EXISTING, MODE_R, 0), NO_ERROR))
            continue;
        CHECK_EQ(ulAction, FILE_EXISTED);
        CHECK_EQ(DosQueryHType(hf, &ulType, &ulAttr), NO_ERROR);
        CHECK_EQ(ulType, HANDTYPE_DEVICE);
        CHECK_EQ(ulAttr, 0);
        /* One read gives all of a large request, and reads of a few bytes come out different. */
        memset(g_ab, 0, sizeof(g_ab));
        CHECK_EQ(DosRead(hf, g_ab, sizeof(g_ab), &cb), NO_ERROR);
        CHECK_EQ(cb, sizeof(g_ab));
        for (k = sizeof(g_ab) - 4096; k < sizeof(g_ab); k++)
            cNonZero += g_ab[k] != 0;
        CHECK(cNonZero > 3000);
        CHECK_EQ(DosRead(hf, ab1, sizeof(ab1), &cbSmall), NO_ERROR);
        CHECK_EQ(cbSmall, sizeof(ab1));
        CHECK_EQ(DosRead(hf, ab2, sizeof(ab2), &cbSmall), NO_ERROR);
        CHECK(memcmp(ab1, ab2, sizeof(ab1)) != 0);
        CHECK_EQ(DosClose(hf), NO_ERROR);
    }
    return test_done();
}
