/* posix_spawn with file actions, built against this library and against the
   host's: for each list of actions the child reports its descriptors (each
   file is told apart by its size), and the parent reports its own table
   afterwards, which must be as it was; a program that cannot start leaves
   it as it was too. */
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "compare.h"

extern char **environ;

#define REPORT_FD 9             /* the child's report pipe; no action touches it */
#define PROBE_FDS 9

static char g_aszFiles[3][64];  /* sizes 1, 2 and 3 */

/* One letter per descriptor 0..8: the size of one of the files, '-' when
   closed, 'x' for anything else. */
static void table(char *psz)
{
    for (int fd = 0; fd < PROBE_FDS; fd++) {
        struct stat st;
        if (fstat(fd, &st) != 0)
            psz[fd] = '-';
        else if (S_ISREG(st.st_mode) && st.st_size >= 1 && st.st_size <= 3)
            psz[fd] = (char)('0' + st.st_size);
        else
            psz[fd] = 'x';
    }
    psz[PROBE_FDS] = '\0';
}

static int child(void)
{
    char sz[PROBE_FDS + 1];
    table(sz);
    write(REPORT_FD, sz, PROBE_FDS);
    return 0;
}

static void makeFiles(void)
{
    for (int i = 0; i < 3; i++) {
#ifdef __ZARVO__
        const char *pszWho = "ours";
#else
        const char *pszWho = "host";
#endif
        strcpy(g_aszFiles[i], "process_posix_spawn_peer_");    /* in the tests' directory */
        strcat(g_aszFiles[i], pszWho);
        size_t cch = strlen(g_aszFiles[i]);
        g_aszFiles[i][cch] = (char)('1' + i);
        g_aszFiles[i][cch + 1] = '\0';
        int fd = open(g_aszFiles[i], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        write(fd, "abc", (unsigned)(i + 1));
        close(fd);
    }
}

enum { kEnd, kOpen, kClose, kDup2 };
struct Act {
    int iKind, fd, iArg;        /* open: iArg is the file (0..2); dup2: iArg is the new descriptor */
};

static const struct {
    const char *pszName;
    struct Act  aActs[4];
} g_aCases[] = {
    {"none", {{kEnd, 0, 0}}},
    {"open onto stdout", {{kOpen, 1, 2}, {kEnd, 0, 0}}},
    {"open onto an open one", {{kOpen, 3, 2}, {kEnd, 0, 0}}},
    {"open onto a free one", {{kOpen, 6, 1}, {kEnd, 0, 0}}},
    {"close", {{kClose, 3, 0}, {kEnd, 0, 0}}},
    {"dup2 onto a free one", {{kDup2, 4, 6}, {kEnd, 0, 0}}},
    {"dup2 onto an open one", {{kDup2, 3, 4}, {kEnd, 0, 0}}},
    {"close then open there", {{kClose, 4, 0}, {kOpen, 4, 2}, {kEnd, 0, 0}}},
    {"a chain", {{kOpen, 5, 2}, {kDup2, 5, 0}, {kClose, 3, 0}, {kEnd, 0, 0}}},
    {"dup2 onto itself", {{kDup2, 3, 3}, {kEnd, 0, 0}}},
};

static void runCase(unsigned iCase, const char *pszSelf, const char *pszProgram)
{
    posix_spawn_file_actions_t acts;
    posix_spawn_file_actions_init(&acts);
    for (const struct Act *pa = g_aCases[iCase].aActs; pa->iKind != kEnd; pa++) {
        if (pa->iKind == kOpen) {
            /* The path goes through a buffer that is changed before the spawn. */
            char szPath[64];
            strcpy(szPath, g_aszFiles[pa->iArg]);
            posix_spawn_file_actions_addopen(&acts, pa->fd, szPath, O_RDONLY, 0);
            memset(szPath, 'z', sizeof(szPath) - 1);
            szPath[sizeof(szPath) - 1] = '\0';
        } else if (pa->iKind == kClose)
            posix_spawn_file_actions_addclose(&acts, pa->fd);
        else
            posix_spawn_file_actions_adddup2(&acts, pa->fd, pa->iArg);
    }
    int afd[2];
    pipe(afd);
    dup2(afd[1], REPORT_FD);
    close(afd[1]);
    char szBefore[PROBE_FDS + 1], szAfter[PROBE_FDS + 1], szChild[PROBE_FDS + 1];
    table(szBefore);
    char *apszArgv[] = {(char *)pszSelf, "child", 0};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, pszProgram, &acts, 0, apszArgv, environ);
    close(REPORT_FD);
    table(szAfter);
    out_str(g_aCases[iCase].pszName);
    out_str(pszProgram == pszSelf ? "" : " (no such program)");
    out_str(": rc ");
    out_int(rc ? (rc == ENOENT ? 1 : 2) : 0);
    if (!rc) {
        int cb = (int)read(afd[0], szChild, PROBE_FDS);
        szChild[cb > 0 ? cb : 0] = '\0';
        int iStatus = -1;
        waitpid(pid, &iStatus, 0);
        out_str(" child ");
        out_str(szChild);
        out_str(" status ");
        out_int(iStatus);
    }
    out_str(strcmp(szBefore, szAfter) ? " parent changed" : " parent kept");
    out_nl();
    close(afd[0]);
    posix_spawn_file_actions_destroy(&acts);
}

int main(int argc, char **argv)
{
    if (argc > 1 && !strcmp(argv[1], "child"))
        return child();
    makeFiles();
    /* A known table: 3 and 4 hold files, 7 is close-on-exec, the rest free. */
    for (int fd = 3; fd < 16; fd++)
        close(fd);
    int fd3 = open(g_aszFiles[0], O_RDONLY);
    int fd4 = open(g_aszFiles[1], O_RDONLY);
    int fd7 = open(g_aszFiles[2], O_RDONLY);
    dup2(fd7, 7);
    close(fd7);
    fcntl(7, F_SETFD, FD_CLOEXEC);
    if (fd3 != 3 || fd4 != 4)
        return 1;
    const char *pszSelf = argv[0];
#ifdef __ZARVO__
    static char s_szSelf[260];
    _execname(s_szSelf, sizeof(s_szSelf));
    pszSelf = s_szSelf;
#endif
    for (unsigned i = 0; i < sizeof(g_aCases) / sizeof(g_aCases[0]); i++)
        runCase(i, pszSelf, pszSelf);
    runCase(8, pszSelf, "/tmp/process_posix_spawn_peer_none/no-such-program");
    for (int i = 0; i < 3; i++)
        unlink(g_aszFiles[i]);
    return 0;
}
