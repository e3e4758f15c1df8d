/* Hook modules named by LIBC_HOOK_DLLS: for each value of a table a child
   starts with it, and the log of the hook modules (see hooklog.c) tells
   which modules were loaded and which entry points called, in which order,
   with the services of which kind. */
#include "harness.h"
#include "core/spawn_self.h"
#include <stdlib.h>
#include <string.h>

static char s_szLongModule[400], s_szLongEntry[400], s_szMaxModule[400];

static const struct { const char *pszValue, *pszLog; } s_aCases[] = {
    {NULL, ""},
    {"HOOKLOG@hookOne", "L+L1g"},
    /* A kind "pathrewrite", also with more letters; one beginning with
       "generic"; any other loads the module and calls nothing. */
    {"HOOKLOG@hookOne HOOKFWD@hookThree!pathrewrite", "L+L1gF+F3r"},
    {"HOOKFWD@hookThree!pathrewriteX", "L+F+F3r"},
    {"HOOKFWD@hookThree!genericAnything", "L+F+F3g"},
    {"HOOKFWD@hookThree!generic", "L+F+F3g"},
    {"HOOKFWD@hookThree!other", "L+F+"},
    {"HOOKFWD@hookThree!Generic", "L+F+"},
    /* Quoted names may hold blanks; either quote. */
    {"'./hook dir/HOOKQ.dll'@hookThree", "L+Q+Q3g"},
    {"\"./hook dir/HOOKQ.dll\"@hookThree!pathrewrite", "L+Q+Q3r"},
    /* What cannot be had is skipped. */
    {"NOSUCHHOOK@x;HOOKLOG@hookOne", "L+L1g"},
    {"HOOKLOG@noSuchEntry HOOKLOG@hookTwo", "L+L2g"},
    /* Separators between entries, and the one after a module name, which
       is not looked at. */
    {" ;\t;; HOOKLOG@hookTwo;;;HOOKLOG@hookOne;\t", "L+L2gL1g"},
    {"HOOKLOG!hookOne", "L+L1g"},
    {"HOOKLOG;hookOne", "L+L1g"},
    {"HOOKLOG\thookOne!generic", "L+L1g"},
    {"'HOOKLOG'xhookOne", "L+L1g"},
    {"HOOKLOG@hookOne HOOKLOG@hookOne", "L+L1gL1g"},
    {"HOOKFWD@hookThree HOOKLOG@hookOne", "L+F+F3gL1g"},
    /* A syntax error ends the processing where it is. */
    {"HOOKLOG@hookOne HOOKFWD", "L+L1g"},
    {"HOOKLOG@hookOne 'HOOKFWD@hookThree", "L+L1g"},
    {"HOOKLOG@ HOOKFWD@hookThree", ""},
    {"HOOKLOG@hookOne! HOOKFWD@hookThree", ""},
    {"HOOKLOG@hookOne@x HOOKFWD@hookThree", ""},
    {"HOOKLOG@hookOne!generic@x", ""},
    {"HOOKLOG@hookOne'x", ""},
    {"HOOKLOG@hookOne!generic\"", ""},
    {"'HOOKLOG'", ""},
    {"HOOKLOG", ""},
    /* Names of up to 259 characters. */
    {s_szLongModule, "L+L1g"},
    {s_szLongEntry, ""},
    {s_szMaxModule, "L+L1g"},
};

static int child(const char *pszLog)
{
    HMODULE hmod = 0;
    const char *pszSeen = "";
    if (DosQueryModuleHandle("HOOKLOG", &hmod) == NO_ERROR) {
        PFN pfn = NULL;
        if (CHECK_EQ(DosQueryProcAddr(hmod, 0, "hookLogText", &pfn), NO_ERROR))
            pszSeen = ((const char *(*)(void))(void *)pfn)();
    }
    CHECK_STR(pszSeen, pszLog);
    return test_done();
}

int main(void)
{
    const char *pszArg = self_arg();
    unsigned i;
    if (!strncmp(pszArg, "hooks:", 6))
        return child(pszArg + 6);

    strcpy(s_szLongModule, "HOOKLOG@hookOne ");
    memset(s_szLongModule + strlen(s_szLongModule), 'M', 260);
    strcat(s_szLongModule, "@hookThree HOOKFWD@hookThree");
    strcpy(s_szLongEntry, "HOOKLOG@");
    memset(s_szLongEntry + strlen(s_szLongEntry), 'e', 260);
    memset(s_szMaxModule, 'M', 259);
    strcat(s_szMaxModule, "@hookOne HOOKLOG@hookOne");

    for (i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        static char s_achEnv[600];
        char szArg[64] = "hooks:";
        RESULTCODES res;
        unsigned cch = 0;
        if (s_aCases[i].pszValue) {
            strcpy(s_achEnv, "LIBC_HOOK_DLLS=");
            strcat(s_achEnv, s_aCases[i].pszValue);
            cch = strlen(s_achEnv) + 1;
        } else {
            strcpy(s_achEnv, "X=1");
            cch = 4;
        }
        s_achEnv[cch] = '\0';
        strcat(szArg, s_aCases[i].pszLog);
        if (!CHECK_EQ(spawn_self(szArg, s_achEnv, 0, &res, NULL), NO_ERROR) || !CHECK_EQ(res.codeTerminate, TC_EXIT)
            || !CHECK_EQ(res.codeResult, 0)) {
            test_write("    with LIBC_HOOK_DLLS=");
            test_write(s_aCases[i].pszValue ? s_aCases[i].pszValue : "(unset)");
            test_write("\n");
        }
    }
    return test_done();
}
