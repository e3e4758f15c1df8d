/*
 * Fixture trees for the pattern and walk tests, built the same way against
 * this library and the host's: a list of entries, each a directory (ending
 * in '/'), a file, or "name>target" for a symbolic link; removed again
 * with everything below it.
 */
#ifndef ZARVO_TEST_TREE_H
#define ZARVO_TEST_TREE_H

#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void tree_remove(const char *pszDir)
{
    DIR *pDir = opendir(pszDir);
    struct dirent *pEnt;
    char ach[512];
    if (!pDir) {
        unlink(pszDir);
        return;
    }
    while ((pEnt = readdir(pDir)) != NULL) {
        struct stat st;
        if (!strcmp(pEnt->d_name, ".") || !strcmp(pEnt->d_name, ".."))
            continue;
        strcpy(ach, pszDir);
        strcat(ach, "/");
        strcat(ach, pEnt->d_name);
        if (lstat(ach, &st) == 0 && S_ISDIR(st.st_mode))
            tree_remove(ach);
        else
            unlink(ach);
    }
    closedir(pDir);
    rmdir(pszDir);
}

/* 0, or -1 when an entry cannot be made. */
static int tree_make(const char *pszRoot, const char *const *papszEntries)
{
    char ach[512];
    tree_remove(pszRoot);
    if (mkdir(pszRoot, 0777) != 0)
        return -1;
    for (; *papszEntries; papszEntries++) {
        const char *psz = *papszEntries, *pszLink = strchr(psz, '>');
        size_t cch = strlen(psz);
        strcpy(ach, pszRoot);
        strcat(ach, "/");
        if (pszLink) {
            strncat(ach, psz, (size_t)(pszLink - psz));
            if (symlink(pszLink + 1, ach) != 0)
                return -1;
        } else if (psz[cch - 1] == '/') {
            strncat(ach, psz, cch - 1);
            if (mkdir(ach, 0777) != 0)
                return -1;
        } else {
            int fd;
            strcat(ach, psz);
            fd = open(ach, O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0)
                return -1;
            close(fd);
        }
    }
    return 0;
}

#endif
