/* A test module whose entry loads MODFAIL, sees it fail and still succeeds. */
#include <os2.h>

static APIRET s_rcInner = 1;
static char s_szFail[32];

static void __attribute__((constructor)) modnest_init(void)
{
    HMODULE hmod = 1;
    s_rcInner = DosLoadModule(s_szFail, sizeof(s_szFail), "MODFAIL", &hmod);
    __os2_module_result((PVOID)modnest_init, 1);
}

APIRET modnest_inner_rc(void)
{
    return s_rcInner;
}

const char *modnest_inner_failname(void)
{
    return s_szFail;
}
