/* posix_spawn's own rules: the checks of the action lists, actions that
   fail before anything starts, the attributes carried out (SETSIGDEF,
   RESETIDS) and those refused, and posix_spawnp's search. */
#include <os2.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "harness.h"
#include "proc_test.h"

/* The child's answer in its exit code: bit 0 SIGUSR1 ignored, bit 1 the
   effective user id is 0. */
static int child(void)
{
    return (signal(SIGUSR1, SIG_DFL) == SIG_IGN) | (geteuid() == 0) << 1;
}

static int run(const posix_spawn_file_actions_t *pActs, const posix_spawnattr_t *pAttr, int *piExit)
{
    char *apszArgv[] = {"child", "child", 0};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, self_path(), pActs, pAttr, apszArgv, environ);
    if (rc)
        return rc;
    int iStatus = -1;
    waitpid(pid, &iStatus, 0);
    *piExit = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
    return 0;
}

static void testActions(void)
{
    posix_spawn_file_actions_t acts;
    posix_spawn_file_actions_init(&acts);
    static const struct {
        int iKind, fd, fd2, rc;
    } s_aAdds[] = {
        {0, -1, 0, EBADF}, {0, 65536, 0, EBADF}, {1, 0, 65536, EBADF}, {1, -1, 0, EBADF},
        {2, 65535, 0, EBADF}, {2, -1, 0, EBADF}, {0, 65535, 0, 0}, {1, 1, 65535, 0}, {2, 65534, 0, 0},
    };
    for (unsigned i = 0; i < sizeof(s_aAdds) / sizeof(s_aAdds[0]); i++) {
        int rc = s_aAdds[i].iKind == 0   ? posix_spawn_file_actions_addclose(&acts, s_aAdds[i].fd)
                 : s_aAdds[i].iKind == 1 ? posix_spawn_file_actions_adddup2(&acts, s_aAdds[i].fd, s_aAdds[i].fd2)
                                         : posix_spawn_file_actions_addopen(&acts, s_aAdds[i].fd, "/dev/null", O_RDONLY, 0);
        CHECK_EQ(rc, s_aAdds[i].rc);
    }
    posix_spawn_file_actions_destroy(&acts);

    /* Closing what is not open, an open that fails, or a program that is
       not there: nothing started, the caller's table as it was (the same
       files on 0 and 1, 77 still closed). */
    int afdMark[2];                 /* a file 0 and 1 cannot be already */
    CHECK_EQ(pipe(afdMark), 0);
    int fdMark = afdMark[0];
    struct stat st0, st1, stAfter;
    CHECK_EQ(fstat(0, &st0), 0);
    CHECK_EQ(fstat(1, &st1), 0);
    static const struct {
        int         iKind;          /* 0 close 77, 1 open a missing file on 0, 2 a missing program */
        const char *pszPath;
        int         iErr;
    } s_aFails[] = {
        {0, 0, EINVAL},
        {1, 0, EINVAL},
        {2, "/tmp/process_posix_spawn_none.exe", ENOENT},
    };
    for (unsigned iCase = 0; iCase < sizeof(s_aFails) / sizeof(s_aFails[0]); iCase++) {
        posix_spawn_file_actions_init(&acts);
        posix_spawn_file_actions_adddup2(&acts, fdMark, 1);
        posix_spawn_file_actions_adddup2(&acts, fdMark, 0);
        if (s_aFails[iCase].iKind == 0)
            posix_spawn_file_actions_addclose(&acts, 77);
        else if (s_aFails[iCase].iKind == 1)
            posix_spawn_file_actions_addopen(&acts, 0, "/tmp/process_posix_spawn_none/x", O_RDONLY, 0);
        char *apszArgv[] = {"child", "child", 0};
        pid_t pid = -1;
        errno = 0;
        CHECK_EQ(posix_spawn(&pid, s_aFails[iCase].pszPath ? s_aFails[iCase].pszPath : self_path(), &acts, NULL,
                             apszArgv, environ),
                 s_aFails[iCase].iErr);
        CHECK_EQ(fcntl(77, F_GETFD), -1);
        CHECK(fstat(0, &stAfter) == 0 && stAfter.st_ino == st0.st_ino && stAfter.st_dev == st0.st_dev);
        CHECK(fstat(1, &stAfter) == 0 && stAfter.st_ino == st1.st_ino && stAfter.st_dev == st1.st_dev);
        CHECK_EQ(fcntl(0, F_GETFD), 0);
        CHECK_EQ(fcntl(1, F_GETFD), 0);
        posix_spawn_file_actions_destroy(&acts);
    }
    close(afdMark[0]);
    close(afdMark[1]);
}

static void testAttributes(void)
{
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    static const struct {
        short fFlags;
        int   rc;
    } s_aFlags[] = {{0x40, EINVAL}, {(short)0x8000, EINVAL}, {POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_RESETIDS, 0}};
    for (unsigned i = 0; i < sizeof(s_aFlags) / sizeof(s_aFlags[0]); i++)
        CHECK_EQ(posix_spawnattr_setflags(&attr, s_aFlags[i].fFlags), s_aFlags[i].rc);
    short fFlags = 0;
    posix_spawnattr_getflags(&attr, &fFlags);
    CHECK_EQ(fFlags, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_RESETIDS);
    static const int s_aiPolicies[] = {0, 1, 2, 3, 4};
    for (unsigned i = 0; i < 5; i++)
        CHECK_EQ(posix_spawnattr_setschedpolicy(&attr, s_aiPolicies[i]), i >= 1 && i <= 3 ? 0 : EINVAL);
    int iPolicy = 0;
    posix_spawnattr_getschedpolicy(&attr, &iPolicy);
    CHECK_EQ(iPolicy, 3);

    /* SETSIGDEF: a signal the caller ignores is at its default in the child;
       RESETIDS: the child's effective user is its real one. */
    int iExit = -1;
    signal(SIGUSR1, SIG_IGN);
    CHECK_EQ(seteuid(100), 0);
    CHECK_EQ(run(0, 0, &iExit), 0);
    CHECK_EQ(iExit, 1);                     /* inherited ignored, effective user 100 */
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    posix_spawnattr_setsigdefault(&attr, &set);
    CHECK_EQ(run(0, &attr, &iExit), 0);
    CHECK_EQ(iExit, 2);
    CHECK_EQ(seteuid(0), 0);
    signal(SIGUSR1, SIG_DFL);

    /* What cannot be done here is refused, not dropped. */
    static const struct {
        short fFlags;
        int   fMask;            /* a non-empty mask */
        pid_t pgrp;
        int   rc;
    } s_aRefused[] = {
        {POSIX_SPAWN_SETSCHEDPARAM, 0, 0, ENOTSUP},
        {POSIX_SPAWN_SETSCHEDULER, 0, 0, ENOTSUP},
        {POSIX_SPAWN_SETSIGMASK, 1, 0, ENOTSUP},
        {POSIX_SPAWN_SETSIGMASK, 0, 0, 0},
        {POSIX_SPAWN_SETPGROUP, 0, 0, ENOTSUP},
        {POSIX_SPAWN_SETPGROUP, 0, -1, 0},      /* -1: the caller's own group */
    };
    for (unsigned i = 0; i < sizeof(s_aRefused) / sizeof(s_aRefused[0]); i++) {
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, s_aRefused[i].fFlags);
        posix_spawnattr_setsigmask(&attr, s_aRefused[i].fMask ? &set : (sigemptyset(&set), &set));
        posix_spawnattr_setpgroup(&attr, s_aRefused[i].pgrp == -1 ? getpgrp() : s_aRefused[i].pgrp);
        CHECK_EQ(run(0, &attr, &iExit), s_aRefused[i].rc);
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
    }
    posix_spawnattr_destroy(&attr);
}

/* posix_spawnp searches PATH; posix_spawn takes the name as it is. */
static void testSearch(void)
{
    char szDir[260], szPath[300];
    strcpy(szDir, self_path());
    char *pszSlash = strrchr(szDir, '/');
    if (!pszSlash)
        pszSlash = strrchr(szDir, '\\');
    if (!CHECK(pszSlash != 0))
        return;
    *pszSlash = '\0';
    const char *pszBase = pszSlash + 1;
    strcpy(szPath, szDir);
    setenv("PATH", szPath, 1);
    char szOld[260];
    getcwd(szOld, sizeof(szOld));
    CHECK_EQ(chdir("/tmp"), 0);
    char *apszArgv[] = {"child", "child", 0};
    pid_t pid = -1;
    CHECK_EQ(posix_spawnp(&pid, pszBase, 0, 0, apszArgv, environ), 0);
    int iStatus;
    CHECK_EQ(waitpid(pid, &iStatus, 0), pid);
    CHECK_EQ(posix_spawn(&pid, pszBase, 0, 0, apszArgv, environ), ENOENT);
    chdir(szOld);
}

int main(int argc, char **argv)
{
    if (argc > 1 && !strcmp(argv[1], "child"))
        return child();
    testActions();
    testAttributes();
    testSearch();
    return test_done();
}
