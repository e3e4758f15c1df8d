/* The harness's verdicts, one per argument: a passing check, no check at
   all, a skipped fixture, and a skip after a failed check. */
#include <os2.h>
#include <string.h>
#include "harness.h"

int main(int argc, char **argv)
{
    const char *pszCase = argc > 1 ? argv[1] : "";
    if (!strcmp(pszCase, "pass")) {
        CHECK_EQ(1 + 1, 2);
        return test_done();
    }
    if (!strcmp(pszCase, "nocheck"))
        return test_done();
    if (!strcmp(pszCase, "skip")) {
        CHECK(1);
        return test_skip("no such fixture here");
    }
    if (!strcmp(pszCase, "failskip")) {
        CHECK_EQ(1, 2);
        return test_skip("no such fixture here");
    }
    return 2;
}
