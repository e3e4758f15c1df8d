// The standard calls that create, remove, rename and link files and
// directories, and change the current directory and the root.
#include "fs.h"
#include "symlink.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>

using namespace fs;

extern "C" {

int __libc_Back_fsDirCreate(const char *pszPath, unsigned fMode);
int __libc_Back_fsDirRemove(const char *pszPath);
int __libc_Back_fsRename(const char *pszOldPath, const char *pszNewPath);
int __libc_Back_fsUnlink(const char *pszPath);
int __libc_Back_fsSymlinkCreate(const char *pszTarget, const char *pszPath);
int __libc_Back_fsSymlinkRead(const char *pszPath, char *pachBuf, unsigned cbBuf);
int __libc_Back_fsDirCurrentSet(const char *pszPath, int fChangeDrive);
int __libc_Back_fsDirChangeRoot(const char *pszPath);

int _std_mkdir(const char *pszPath, mode_t fMode)
{
    return frontEnd(__libc_Back_fsDirCreate(pszPath, fMode));
}

int _std_rmdir(const char *pszPath)
{
    return frontEnd(__libc_Back_fsDirRemove(pszPath));
}

int _std_rename(const char *pszOld, const char *pszNew)
{
    return frontEnd(__libc_Back_fsRename(pszOld, pszNew));
}

int _std_unlink(const char *pszPath)
{
    return frontEnd(__libc_Back_fsUnlink(pszPath));
}

// Files only: a directory gives EISDIR.
int _std_remove(const char *pszPath)
{
    return frontEnd(__libc_Back_fsUnlink(pszPath));
}

int _std_symlink(const char *pszTarget, const char *pszPath)
{
    return frontEnd(__libc_Back_fsSymlinkCreate(pszTarget, pszPath));
}

ssize_t _std_readlink(const char *pszPath, char *pachBuf, size_t cbBuf)
{
    if (!pachBuf)
        return frontEnd(-EINVAL);
    return frontEnd(__libc_Back_fsSymlinkRead(pszPath, pachBuf, cbBuf));
}

// Hard links do not exist; the errors say why the link cannot be made.
int _std_link(const char *pszOld, const char *pszNew)
{
    struct stat st;
    if (stat(pszOld, &st) != 0)
        return -1;
    if (stat(pszNew, &st) == 0)
        return frontEnd(-EEXIST);
    if (errno != ENOENT)
        return -1;
    return frontEnd(pszNew && strlen(pszNew) >= 260 ? -ENAMETOOLONG : -ENOSYS);
}

// Named pipes of the file system do not exist.
int _std_mkfifo(const char *, mode_t)
{
    return frontEnd(-ENOSYS);
}

int _std_mknod(const char *pszPath, mode_t fMode, dev_t)
{
    switch (fMode & S_IFMT) {
    case S_IFDIR:  return _std_mkdir(pszPath, fMode);
    case S_IFIFO:  return _std_mkfifo(pszPath, fMode);
    default:       return frontEnd(-ENOSYS);
    }
}

int _std_chdir(const char *pszPath)
{
    return frontEnd(__libc_Back_fsDirCurrentSet(pszPath, 1));
}

int _std_chroot(const char *pszPath)
{
    return frontEnd(__libc_Back_fsDirChangeRoot(pszPath));
}

}  // extern "C"
