/* The file system's start-up state from the environment: the Unix root, confinement, the
   temporary directory, the executable's directory, the boot drive's rules, LIBC_UNIX_EAS, and the
   file-creation mask.  Each environment is tried in a child process; the boot drive is J:, and a
   temporary directory the rules refuse gives way to C:/TEMP whatever the boot drive. */
#include <HalvornLIBC/pathrewrite.h>
#include <stdlib.h>
#include <sys/stat.h>
#include "../fs_decl.h"

/* The target of a built-in prefix as this process sees it ("" when no rule applies). */
static const char *target(const char *pszPrefix)
{
    static char sz[300];
    int cb = __libc_PathRewrite(pszPrefix, sz, sizeof(sz));
    if (cb <= 0)
        sz[0] = '\0';
    return sz;
}

static char g_szRoot227[300], g_szRoot228[300], g_szTmp259[300];

static void make_long_values(void)
{
    strcpy(g_szRoot227, "UNIXROOT=C:/");
    memset(g_szRoot227 + 12, 'r', 224);         /* 227 characters */
    strcpy(g_szRoot228, g_szRoot227);
    strcat(g_szRoot228, "r");
    strcpy(g_szTmp259, "TMP=C:/");
    memset(g_szTmp259 + 7, 't', 256);           /* 259 characters */
}

static const struct {
    const char *apszEnv[4];
    int iExit;                  /* the child's exit code: 255 when the start fails */
    const char *pszUnixRoot;    /* what /@unixroot rewrites to ("" none, NULL: the 227-character one) */
    const char *pszTmpDir;      /* what /@tmpdir rewrites to */
    int fConfined;
} g_aCases[] = {
    {{"UNIXROOT=d:"}, 0, "D:/", "J:/TEMP", 0},
    {{"UNIXROOT=D:\\usr\\root\\"}, 0, "D:/usr/root", "J:/TEMP", 0},
    {{"UNIXROOT=e:/x//"}, 0, "E:/x", "J:/TEMP", 0},
    {{"UNIXROOT=C:\\\\"}, 0, "C:/", "J:/TEMP", 0},
    {{"UNIXROOT=/usr"}, 0, "", "J:/TEMP", 0},
    {{"UNIXROOT=1:"}, 0, "", "J:/TEMP", 0},
    {{"UNIXROOT=C:x"}, 0, "", "J:/TEMP", 0},
    {{g_szRoot227}, 0, NULL, "J:/TEMP", 0},
    {{g_szRoot228}, 255, "", "", 0},
    {{"UNIXROOT=C:\\unix", "UNIXROOT_CHROOTED=1"}, 0, "C:/unix", "J:/TEMP", 1},
    {{"UNIXROOT=C:\\unix", "UNIXROOT_CHROOTED="}, 0, "C:/unix", "J:/TEMP", 0},
    {{"TMP=C:\\TMP\\"}, 0, "", "C:/TEMP", 0},
    {{"TMP=D:\\tmp", "TEMP=E:/temp"}, 0, "", "D:\\tmp", 0},
    {{"TEMP=E:/temp", "TMPDIR=F:/t"}, 0, "", "E:/temp", 0},
    {{g_szTmp259, "TEMP=E:/temp"}, 0, "", "E:/temp", 0},
    {{"TMPDIR=F:/t"}, 0, "", "F:/t", 0},
    {{"TMP="}, 0, "", "C:/TEMP", 0},
    {{"LIBC_UNIX_EAS=!c-e, g"}, 0, "", "J:/TEMP", 0},
    {{"LIBC_UNIX_EAS=e-C;;n:,!Z"}, 0, "", "J:/TEMP", 0},
    {{"LIBC_UNIX_EAS=CD"}, 0, "", "J:/TEMP", 0},
    {{"LIBC_UNIX_EAS=1"}, 255, "", "", 0},
    {{"LIBC_UNIX_EAS=c-"}, 255, "", "", 0},
    {{"LIBC_UNIX_EAS=!"}, 255, "", "", 0},
};

/* In the child: compare the state with case i; the number of differences. */
static int child(int i)
{
    unsigned cBefore = (unsigned)g_cTestFailed;
    const char *pszRoot = g_aCases[i].pszUnixRoot ? g_aCases[i].pszUnixRoot : g_szRoot227 + 9;
    if (!CHECK_STR(target("/@unixroot"), pszRoot))
        report("case", g_aCases[i].apszEnv[0]);
    if (!CHECK_STR(target("/@tmpdir"), g_aCases[i].pszTmpDir))
        report("case", g_aCases[i].apszEnv[0]);
    /* A confined process takes every absolute path relative to the root: abspath keeps no drive. */
    char sz[260];
    CHECK_EQ(_abspath(sz, "/x", sizeof(sz)), 0);
    if (!CHECK_EQ(sz[0] == '/', g_aCases[i].fConfined))
        report("case", g_aCases[i].apszEnv[0]);
    /* The boot drive's rules, and the executable's directory. */
    CHECK_STR(target("/@system_drive"), "J:");
    CHECK_STR(target("/@system_root"), "J:/OS2");
    char szExe[260];
    child_self_name(szExe, sizeof(szExe));
    *strrchr(szExe, '\\') = '\0';
    CHECK_STR(target("/@executable_path"), szExe);
    return (int)(g_cTestFailed - cBefore);
}

int main(int argc, char **argv)
{
    make_long_values();
    if (argc > 1)
        return child(atoi(argv[1]));

    for (unsigned i = 0; i < sizeof(g_aCases) / sizeof(g_aCases[0]); i++) {
        char szArg[8] = {(char)('0' + i / 10), (char)('0' + i % 10), 0};
        if (!CHECK_EQ(run_child_env(szArg, g_aCases[i].apszEnv), g_aCases[i].iExit))
            report("environment", g_aCases[i].apszEnv[0]);
    }

    /* The mask: 022 at start, stored & 0777, the old one returned. */
    CHECK_EQ(umask(01777), 022);
    CHECK_EQ(umask(022), 0777);
    CHECK_EQ(umask(0), 022);
    CHECK_EQ(umask(022), 0);
    return test_done();
}
