/* Current directories and drives, the Unix root and confinement: chdir and its predecessor forms,
   a process starting inside or outside its root, chroot, the current directory relative to the
   root, get_current_dir_name and PWD. */
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include "../fs_decl.h"

static void expect_cwd(const char *pszWant)
{
    char sz[260];
    if (!CHECK(getcwd(sz, sizeof(sz)) == sz) || !CHECK_STR(sz, pszWant))
        report("getcwd, expected", pszWant);
}

/* The children: started with UNIXROOT=J:\unix and UNIXROOT_CHROOTED (and UNIXROOT_OUTSIDE). */
static int child(const char *pszCase)
{
    unsigned cBefore = (unsigned)g_cTestFailed;
    char sz[260];
    if (!strcmp(pszCase, "inside")) {
        expect_cwd("/HOME");
        CHECK_EQ(_getcwd1(sz, 0), 0);
        CHECK_STR(sz, "/HOME");
        CHECK(realpath(".", sz) == sz);
        CHECK_STR(sz, "/HOME");
        CHECK(realpath("..", sz) == sz);
        CHECK_STR(sz, "/");
        CHECK(realpath("../..", sz) == sz);         /* ".." stops at the root */
        CHECK_STR(sz, "/");
        CHECK(_realrealpath(".", sz, sizeof(sz)) == sz);
        CHECK_STR(sz, "J:/unix/HOME");
        /* Leaving by a drive letter: outside from then on. */
        CHECK_EQ(chdir("J:/unixold"), 0);
        expect_cwd("J:/unixold");
        CHECK_EQ(chdir("/HOME"), 0);
        expect_cwd("/HOME");
    } else {
        /* Outside: the full path. */
        CHECK(getcwd(sz, sizeof(sz)) == sz);
        CHECK(sz[1] == ':');
        /* Absolute names still lie below the root. */
        CHECK(realpath("/HOME", sz) == sz);
        CHECK_STR(sz, "/HOME");
    }
    return (int)(g_cTestFailed - cBefore);
}

int main(int argc, char **argv)
{
    if (argc > 1)
        return child(argv[1]);
    char sz[260];

    /* chdir makes the path's drive current; _chdir_os2 changes only that drive's directory. */
    CHECK_EQ(mkdir("J:/unix", 0777), 0);
    CHECK_EQ(mkdir("J:/unix/HOME", 0777), 0);
    CHECK_EQ(mkdir("J:/unixold", 0777), 0);
    CHECK_EQ(mkdir("H:/hdir", 0777), 0);
    CHECK_EQ(chdir("j:/UNIX/home"), 0);
    expect_cwd("J:/unix/HOME");
    CHECK_EQ(_getdrive(), 'J');
    CHECK_EQ(_chdir_os2("H:/hdir"), 0);
    expect_cwd("J:/unix/HOME");
    CHECK(_getdcwd('H' - '@', sz, sizeof(sz)) == sz);
    CHECK_STR(sz, "H:/hdir");
    CHECK_EQ(_chdrive('h'), 0);
    expect_cwd("H:/hdir");
    CHECK(realpath("J:", sz) == sz);
    CHECK_STR(sz, "J:/unix/HOME");
    CHECK_EQ(_chdir2("J:/unix/HOME"), 0);
    CHECK_EQ(_getdrive(), 'J');
    errno = 0;
    CHECK_EQ(chdir("J:/missing"), -1);
    CHECK_EQ(errno, ENOENT);
    CHECK_EQ(make_file("J:/file", NULL), NO_ERROR);
    errno = 0;
    CHECK_EQ(chdir("J:/file"), -1);
    CHECK_EQ(errno, ENOTDIR);
    errno = 0;
    CHECK_EQ(_chdrive('Q'), -1);
    CHECK_EQ(errno, ENOENT);
    CHECK_EQ(_chdrive('1'), -1);
    expect_cwd("J:/unix/HOME");

    /* getcwd one byte short. */
    CHECK(getcwd(sz, 13) == sz);
    errno = 0;
    CHECK(getcwd(sz, 12) == NULL);
    CHECK_EQ(errno, ERANGE);

    /* A child confined to J:\unix starts inside its root when its current directory is there,
       outside when the directory only begins like the root, and with UNIXROOT_OUTSIDE. */
    static const char *const s_apszEnv[] = {"UNIXROOT=J:\\unix", "UNIXROOT_CHROOTED=1", NULL};
    static const char *const s_apszEnvOut[] = {"UNIXROOT=J:\\unix", "UNIXROOT_CHROOTED=1", "UNIXROOT_OUTSIDE=",
                                               NULL};
    CHECK_EQ(run_child_env("inside", s_apszEnv), 0);
    CHECK_EQ(run_child_env("outside", s_apszEnvOut), 0);
    CHECK_EQ(chdir("J:/unixold"), 0);
    CHECK_EQ(run_child_env("outside", s_apszEnv), 0);
    CHECK_EQ(chdir("H:/"), 0);
    CHECK_EQ(run_child_env("outside", s_apszEnv), 0);

    /* get_current_dir_name trusts PWD only when it names the current directory. */
    CHECK_EQ(chdir("J:/unix/HOME"), 0);
    CHECK_EQ(setenv("PWD", "j:\\UNIX\\.\\home", 1), 0);
    char *psz = get_current_dir_name();
    CHECK_STR(psz, "j:\\UNIX\\.\\home");
    free(psz);
    CHECK_EQ(setenv("PWD", "J:/unixold", 1), 0);
    psz = get_current_dir_name();
    CHECK_STR(psz, "J:/unix/HOME");
    free(psz);
    unsetenv("PWD");
    psz = get_current_dir_name();
    CHECK_STR(psz, "J:/unix/HOME");
    free(psz);

    /* chroot: no privilege needed; the current directory is not moved (and shows in full);
       absolute names lie below the new root from then on. */
    CHECK_EQ(chroot("J:/unix"), 0);
    expect_cwd("J:/unix/HOME");
    CHECK(realpath("/HOME", sz) == sz);
    CHECK_STR(sz, "/HOME");
    CHECK_EQ(chdir("/HOME"), 0);
    expect_cwd("/HOME");
    CHECK_EQ(stat("/HOME", (struct stat *)sz), 0);
    errno = 0;
    CHECK_EQ(chroot("J:/file"), -1);
    CHECK_EQ(errno, ENOTDIR);
    return test_done();
}
