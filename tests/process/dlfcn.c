/* dlopen, dlsym, dlfunc, dlclose and dlerror: modules by name and by path
   (through the rewrite rules too), entry points by name and ordinal, the
   program's own handle, and the messages of each failure. */
#include "harness.h"
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <HalvornLIBC/pathrewrite.h>

static void checkError(const char *pszExpected, int iLine)
{
    const char *psz = dlerror();
    if (!CHECK_STR(psz, pszExpected))
        test_write("    at line "), test_write_num((unsigned)iLine, 0, 10), test_write("\n");
    /* Read once: then nothing until the next failure. */
    CHECK(dlerror() == NULL);
}
#define CHECK_DLERROR(psz) checkError((psz), __LINE__)

static void test_self(void)
{
    void *pv = dlopen(NULL, RTLD_NOW);
    CHECK(pv == (void *)-2);
    CHECK_DLERROR(NULL);
    CHECK(dlsym(pv, "main") == NULL);
    CHECK_DLERROR("dlsym rc=127 extra=main");
    /* An ordinal carries no name to report. */
    CHECK(dlsym(pv, (const char *)5) == NULL);
    CHECK_DLERROR("dlsym rc=127");
    CHECK_EQ(dlclose(pv), 0);
    CHECK_DLERROR(NULL);
}

static void test_module(void)
{
    int (*pfnTwice)(int);
    void *pv = dlopen("DLMOD", RTLD_LAZY), *pvAgain;
    if (!CHECK(pv != NULL))
        return;
    pfnTwice = (int (*)(int))dlsym(pv, "DlTwice");
    CHECK(pfnTwice != NULL && pfnTwice(21) == 42);
    CHECK(dlsym(pv, (const char *)1) == (void *)pfnTwice);
    CHECK((void *)dlfunc(pv, "DlTwice") == (void *)pfnTwice);
    CHECK(dlsym(pv, "DlValue") != NULL && *(int *)dlsym(pv, "DlValue") == 4321);
    CHECK(dlsym(pv, (const char *)7) == dlsym(pv, "DlValue"));
    CHECK_DLERROR(NULL);
    /* Names are the export names: the symbol's own name is none. */
    CHECK(dlsym(pv, "dlmod_twice") == NULL);
    CHECK_DLERROR("dlsym rc=127 extra=dlmod_twice");
    CHECK(dlsym(pv, (const char *)2) == NULL);
    CHECK_DLERROR("dlsym rc=182");
    CHECK(dlfunc(pv, "Nope") == NULL);
    CHECK_DLERROR("dlsym rc=127 extra=Nope");
    /* The last failure is reported, whatever succeeded after it. */
    CHECK(dlsym(pv, "Nope") == NULL);
    CHECK(dlsym(pv, "DlTwice") != NULL);
    CHECK_DLERROR(NULL);
    CHECK(dlsym(pv, "Nope") == NULL);
    CHECK(dlsym(pv, "Nope2") == NULL);
    CHECK_DLERROR("dlsym rc=127 extra=Nope2");
    /* A second load is the same module. */
    pvAgain = dlopen("dlmod", 0);
    CHECK(pvAgain == pv);
    CHECK_EQ(dlclose(pvAgain), 0);
    CHECK_EQ(dlclose(pv), 0);
    CHECK_DLERROR(NULL);
    CHECK_EQ(dlclose(pv), -1);
    CHECK_DLERROR("dlclose rc=6");
    CHECK_EQ(dlclose((void *)12345), -1);
    CHECK_DLERROR("dlclose rc=6");
}

static void test_missing(void)
{
    char szLong[400];
    CHECK(dlopen("NOSUCHMODULE", 0) == NULL);
    CHECK_DLERROR("dlopen rc=2 extra=NOSUCHMODULE");
    /* The name of the module that could not be found, not the one asked for. */
    CHECK(dlopen("DLNEED", 0) == NULL);
    CHECK_DLERROR("dlopen rc=2 extra=DLGONE");
    /* A path is resolved first: what fails there has no loader's text, and
       the error is told by its nearest system code. */
    CHECK(dlopen("./no-such-dir/DLMOD.dll", 0) == NULL);
    CHECK_DLERROR("dlopen rc=2");
    memset(szLong, 'n', sizeof(szLong));
    memcpy(szLong, "./", 2);
    szLong[300] = '\0';
    CHECK(dlopen(szLong, 0) == NULL);
    CHECK_DLERROR("dlopen rc=31");
    /* The extra text of a failure is cut to 259 characters. */
    {
        void *pv = dlopen("DLMOD", 0);
        char szExpected[300] = "dlsym rc=127 extra=";
        memset(szLong, 's', sizeof(szLong) - 1);
        szLong[sizeof(szLong) - 1] = '\0';
        CHECK(dlsym(pv, szLong) == NULL);
        memset(szExpected + strlen(szExpected), 's', 259);
        szExpected[19 + 259] = '\0';
        CHECK_DLERROR(szExpected);
        dlclose(pv);
    }
}

static void test_paths(void)
{
    char szCwd[260], szPath[300];
    void *pvName = dlopen("DLMOD", 0), *pv;
    __LIBC_PATHREWRITE rule;
    CHECK(pvName != NULL);
    CHECK(getcwd(szCwd, sizeof(szCwd)) != NULL);
    /* Relative, absolute with either slash, and through a rewrite rule. */
    pv = dlopen("./DLMOD.dll", 0);
    CHECK(pv == pvName);
    dlclose(pv);
    strcpy(szPath, szCwd);
    strcat(szPath, "/dlmod.DLL");
    pv = dlopen(szPath, 0);
    CHECK(pv == pvName);
    dlclose(pv);
    for (char *psz = szPath; *psz; psz++)
        if (*psz == '/')
            *psz = '\\';
    pv = dlopen(szPath, 0);
    CHECK(pv == pvName);
    dlclose(pv);
    memset(&rule, 0, sizeof(rule));
    rule.fFlags = __LIBC_PRW_DIRECTORY | __LIBC_PRW_CASE_SENSITIVE;
    rule.pszFrom = "/dltest-modules";
    rule.cchFrom = strlen(rule.pszFrom);
    rule.pszTo = szCwd;
    rule.cchTo = strlen(szCwd);
    CHECK_EQ(__libc_PathRewriteAdd(&rule, 1), 0);
    pv = dlopen("/dltest-modules/DLMOD.dll", 0);
    CHECK(pv == pvName);
    CHECK(pv && dlsym(pv, "DlTwice") == dlsym(pvName, "DlTwice"));
    dlclose(pv);
    CHECK(dlopen("/dltest-modules/NOTHERE.dll", 0) == NULL);
    {
        const char *psz = dlerror();
        CHECK(psz && !strncmp(psz, "dlopen rc=", 10));
    }
    CHECK_EQ(__libc_PathRewriteRemove(&rule, 1), 0);
    dlclose(pvName);
}

int main(void)
{
    CHECK_DLERROR(NULL);
    test_self();
    test_module();
    test_missing();
    test_paths();
    return test_done();
}
