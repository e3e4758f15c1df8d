/* The knob absent.modules: without UCONV and LIBUNI, loading them fails and names the module. */
#include <os2.h>
#include "harness.h"

int main(void)
{
    static const char *const s_apszNames[] = {"UCONV", "LIBUNI", "uconv"};
    for (unsigned i = 0; i < sizeof(s_apszNames) / sizeof(s_apszNames[0]); i++) {
        char szFail[32] = "x";
        HMODULE hmod = 0;
        CHECK_EQ(DosLoadModule(szFail, sizeof(szFail), s_apszNames[i], &hmod), ERROR_FILE_NOT_FOUND);
        CHECK_STR(szFail, s_apszNames[i]);
        CHECK_EQ(hmod, 0);
    }
    return test_done();
}
