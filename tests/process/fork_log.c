/*
 * The default log across fork(): the child writes to a log file of its own
 * (its pid in the name) through the copied log record, whose handle and
 * mutex numbers are the parent's; the parent's file gets none of it.
 */
#include "harness.h"
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

void __libc_LogMsg(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction,
                   const char *pszFormat, ...);
#define LOG_NO_TS (~0U)

static char g_achFile[65536];

/* The text of the default log of process pid, "" when there is none. */
static const char *logOf(const char *pszDir, int pid)
{
    char szKey[32], szPath[600];
    snprintf(szKey, sizeof(szKey), "-%04x-", (unsigned)pid);
    g_achFile[0] = '\0';
    DIR *pDir = opendir(pszDir);
    if (!pDir)
        return g_achFile;
    struct dirent *pEnt;
    while ((pEnt = readdir(pDir)) != NULL)
        if (strstr(pEnt->d_name, szKey) && strstr(pEnt->d_name, "fork_log")) {
            snprintf(szPath, sizeof(szPath), "%s/%s", pszDir, pEnt->d_name);
            FILE *pf = fopen(szPath, "rb");
            if (pf) {
                size_t cb = fread(g_achFile, 1, sizeof(g_achFile) - 1, pf);
                g_achFile[cb] = '\0';
                fclose(pf);
            }
            break;
        }
    closedir(pDir);
    return g_achFile;
}

int main(void)
{
    const char *pszLogs = getenv("LOGFILES");
    if (!pszLogs)
        return test_skip("LOGFILES is not set");
    setenv("LIBC_LOGGING", "all", 1);
    char szDir[512];
    snprintf(szDir, sizeof(szDir), "%s/app", pszLogs);
    __libc_LogMsg(LOG_NO_TS, 0, 0xffff, "parent", "parent entry");
    int pid = fork();
    if (pid == 0) {
        __libc_LogMsg(LOG_NO_TS, 0, 0xffff, "child", "child entry");
        _exit(0);
    }
    int st = -1;
    CHECK(pid > 0 && waitpid(pid, &st, 0) == pid);
    CHECK_EQ(st, 0);
    const char *pszChild = logOf(szDir, pid);
    CHECK(strstr(pszChild, "Opened log at") != NULL);
    CHECK(strstr(pszChild, "child: child entry") != NULL);
    CHECK(strstr(pszChild, "parent entry") == NULL);
    /* The same depth as the parent's entries: fork() itself is no level. */
    CHECK(strstr(pszChild, " 01 00 ffff Mesg 0000 child: child entry") != NULL);
    const char *pszParent = logOf(szDir, getpid());
    CHECK(strstr(pszParent, "parent: parent entry") != NULL);
    CHECK(strstr(pszParent, "child entry") == NULL);
    /* The parent's log still works after the fork. */
    __libc_LogMsg(LOG_NO_TS, 0, 0xffff, "parent", "after the fork");
    CHECK(strstr(logOf(szDir, getpid()), "parent: after the fork") != NULL);
    return test_done();
}
