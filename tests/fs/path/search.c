/* Searches along VAQPATH and PATH: the bare name first, the variables' directory lists with drive
   letters, extensions, directories that are found but are no files, buffers too small. */
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include "../fs_decl.h"

static void expect_found(int rc, const char *psz, const char *pszWant, const char *pszWhat)
{
    if (!CHECK_EQ(rc, 0) || !CHECK_STR(psz, pszWant))
        report(pszWhat, pszWant);
}

static void expect_fail(int rc, const char *psz, int iErr, const char *pszWhat)
{
    if (!CHECK_EQ(rc, -1) || !CHECK_EQ(errno, iErr) || !CHECK_STR(psz, ""))
        report(pszWhat, NULL);
}

int main(void)
{
    static const char *const s_apszDirs[] = {"J:/vaq", "J:/bin", "H:/tools", "J:/cur", "J:/bin/sub.exe"};
    for (unsigned i = 0; i < sizeof(s_apszDirs) / sizeof(s_apszDirs[0]); i++)
        CHECK_EQ(mkdir(s_apszDirs[i], 0777), 0);
    static const char *const s_apszFiles[] = {"J:/vaq/cc.exe", "J:/bin/cc.exe", "J:/bin/ld.cmd", "H:/tools/as.exe",
                                              "J:/cur/cc.exe", "J:/cur/data.txt"};
    for (unsigned i = 0; i < sizeof(s_apszFiles) / sizeof(s_apszFiles[0]); i++)
        CHECK_EQ(make_file(s_apszFiles[i], NULL), NO_ERROR);
    CHECK_EQ(setenv("VAQPATH", "J:\\vaq", 1), 0);
    CHECK_EQ(setenv("PATH", "J:\\bin;H:\\tools:/nowhere", 1), 0);
    char sz[260];

    /* VAQPATH comes before PATH; the current directory before both (the OS/2 convention). */
    CHECK_EQ(chdir("J:/"), 0);
    expect_found(_path2("cc", ".exe;.cmd", sz, sizeof(sz)), sz, "J:\\vaq\\cc.exe", "_path2 cc");
    CHECK_EQ(chdir("J:/cur"), 0);
    expect_found(_path2("cc", ".exe;.cmd", sz, sizeof(sz)), sz, "cc.exe", "_path2 cc from J:/cur");
    CHECK_EQ(chdir("J:/"), 0);
    /* PATH's list: ';' and ':' separate, but the ':' of a drive does not. */
    expect_found(_path2("ld", ".exe;.cmd", sz, sizeof(sz)), sz, "J:\\bin\\ld.cmd", "_path2 ld");
    expect_found(_path2("as", ".exe", sz, sizeof(sz)), sz, "H:\\tools\\as.exe", "_path2 as");
    /* A name that ends in one of the extensions gets no more of them. */
    expect_found(_path2("cc.EXE", ".exe;.cmd", sz, sizeof(sz)), sz, "J:\\vaq\\cc.EXE", "_path2 cc.EXE");
    errno = 0;
    expect_fail(_path2("cc.EXE.exe", NULL, sz, sizeof(sz)), sz, ENOENT, "_path2 cc.EXE.exe");
    /* A name with a directory is tried as it is. */
    expect_found(_path2("J:/bin/cc", ".exe", sz, sizeof(sz)), sz, "J:/bin/cc.exe", "_path2 J:/bin/cc");
    expect_found(_path(sz, "J:/bin/cc.exe"), sz, "J:/bin/cc.exe", "_path J:/bin/cc.exe");
    expect_fail(_path(sz, "J:/bin/cc"), sz, ENOENT, "_path J:/bin/cc");
    /* A directory found by the name counts as no file: EISDIR when nothing else is found. */
    errno = 0;
    expect_fail(_path2("J:/bin/sub", ".exe", sz, sizeof(sz)), sz, EISDIR, "_path2 of a directory");
    expect_fail(_path2("missing", ".exe", sz, sizeof(sz)), sz, ENOENT, "_path2 missing");

    /* Bad arguments. */
    errno = 0;
    CHECK_EQ(_path2("cc", ".exe", sz, 1), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(_path2("cc", "", sz, sizeof(sz)), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(_path2(NULL, NULL, sz, sizeof(sz)), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(_searchenv2_value("J:\\bin", "", 1, NULL, sz, sizeof(sz)), -1);
    CHECK_EQ(errno, ENOENT);
    CHECK_EQ(_searchenv2_value("J:\\bin", "cc.exe", 1, NULL, sz, 4), -1);
    CHECK_EQ(errno, EOVERFLOW);
    /* A candidate that does not fit is skipped; an extension that does not fit is an overflow. */
    CHECK_EQ(_searchenv2_value("J:\\bin", "cc", 1, ".exe", sz, 9), -1);
    CHECK_EQ(errno, ENOENT);
    strcpy(sz, "cc");
    CHECK_EQ(_searchenv2_one_file(sz, 6, 2, 1, ".exe"), -1);
    CHECK_EQ(errno, EOVERFLOW);
    expect_found(_searchenv2_value("J:\\bin;J:\\vaq", "cc", 3, ".exe", sz, 15), sz, "J:\\bin\\cc.exe",
                 "_searchenv2_value into 15 bytes");

    /* Flag 2 skips the current directory; without flag 1 a file need only be readable; blanks
       separate too, and a directory that ends in a separator gets none added. */
    CHECK_EQ(chdir("J:/cur"), 0);
    expect_found(_searchenv2("PATH", "cc.exe", 3, NULL, sz, sizeof(sz)), sz, "J:\\bin\\cc.exe", "flag 2");
    expect_found(_searchenv2_value("H:/tools/ J:/cur/", "data.txt", 2, NULL, sz, sizeof(sz)), sz,
                 "J:/cur/data.txt", "blanks");
    expect_found(_searchenv("data.txt", "NOSUCHVAR", sz), sz, "data.txt", "_searchenv in the current directory");
    CHECK_EQ(_searchenv2_has_suffix("prog.EXE", 8, ".cmd;.exe"), 1);
    CHECK_EQ(_searchenv2_has_suffix("prog.EXE", 7, ".cmd;.exe"), 0);
    CHECK_EQ(_searchenv2_has_suffix("prog", 4, NULL), 0);
    CHECK_EQ(_searchenv2_has_suffix("a.x", 3, ";;.x;"), 1);
    return test_done();
}
