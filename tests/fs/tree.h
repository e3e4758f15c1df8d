/*
 * The tests built twice (against this library and the host's) work on a
 * tree of their own below the directory given as their last argument:
 * "z" for this library, "h" for the host.  Paths are given relative to it.
 */
#ifndef FS_TREE_H
#define FS_TREE_H

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include "compare.h"
#ifdef __ZARVO__
#include <os2.h>
#else
#include <fcntl.h>
#endif

static char g_szRoot[512];

/* Makes the tree's root; 0 on success. */
static int tree_root(int argc, char **argv)
{
    if (argc < 2)
        return -1;
    strcpy(g_szRoot, argv[argc - 1]);
#ifdef __ZARVO__
    strcat(g_szRoot, "/z");
#else
    strcat(g_szRoot, "/h");
#endif
    return mkdir(g_szRoot, 0777);
}

static const char *at(const char *pszRel)
{
    static char s_sz[4][600];
    static int s_i;
    char *psz = s_sz[s_i++ & 3];
    if (!pszRel[0])
        return "";
    strcpy(psz, g_szRoot);
    strcat(psz, "/");
    strcat(psz, pszRel);
    return psz;
}

/* A file with the text (the library's own open does not exist yet: its layer's call). */
static void make_file(const char *pszRel, const char *pszText)
{
#ifdef __ZARVO__
    HFILE hf;
    ULONG ulAction, cb;
    if (DosOpen(at(pszRel), &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, 0) == NO_ERROR) {
        DosWrite(hf, (PVOID)pszText, (ULONG)strlen(pszText), &cb);
        DosClose(hf);
    }
#else
    int fd = open(at(pszRel), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) {
        if (write(fd, pszText, strlen(pszText)) < 0)
            out_str("write failed\n");
        close(fd);
    }
#endif
}

static const char *errname(int iErr)
{
    switch (iErr) {
    case ENOENT: return "ENOENT";
    case EEXIST: return "EEXIST";
    case ENOTDIR: return "ENOTDIR";
    case EISDIR: return "EISDIR";
    case ENOTEMPTY: return "ENOTEMPTY";
    case EINVAL: return "EINVAL";
    case EACCES: return "EACCES";
    case ELOOP: return "ELOOP";
    case ENAMETOOLONG: return "ENAMETOOLONG";
    case EBADF: return "EBADF";
    case EMFILE: return "EMFILE";
    case ESPIPE: return "ESPIPE";
    case EPIPE: return "EPIPE";
    case EAGAIN: return "EAGAIN";
    case EOVERFLOW: return "EOVERFLOW";
    case EPERM: return "EPERM";
    default: return "other error";
    }
}

#endif
