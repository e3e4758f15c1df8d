/* The file-system operations where the library differs from a Unix system or must not lose
   anything: busy files, read-only files that cannot go, failed renames over existing targets,
   links, named pipes, remove of a directory, FAT names, moves across drives. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include "../fs_decl.h"

#define NEW_RW (OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS)
#define OLD (OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW)

static int exists(const char *pszPath)
{
    struct stat st;
    return lstat(pszPath, &st) == 0;
}

static ULONG attributes(const char *pszPath)
{
    FILESTATUS3 fs3;
    return DosQueryPathInfo(pszPath, FIL_STANDARD, &fs3, sizeof(fs3)) ? 0xffffffff : fs3.attrFile;
}

static HFILE open_shared(const char *pszPath)
{
    HFILE hf = (HFILE)-1;
    ULONG ulAction;
    DosOpen(pszPath, &hf, &ulAction, 0, FILE_NORMAL, OLD, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, 0);
    return hf;
}

static void expect_fail(int rc, int iErr, const char *pszWhat)
{
    if (!CHECK_EQ(rc, -1) || !CHECK_EQ(errno, iErr))
        report(pszWhat, NULL);
}

int main(void)
{
    struct stat st;

    /* An open file cannot be renamed (ETXTBSY) nor removed (EACCES); both stay as they are. */
    CHECK_EQ(make_file("J:/busy", "busy"), NO_ERROR);
    HFILE hf = open_shared("J:/busy");
    errno = 0;
    expect_fail(rename("J:/busy", "J:/moved"), ETXTBSY, "rename of an open file");
    expect_fail(unlink("J:/busy"), EACCES, "unlink of an open file");
    CHECK(exists("J:/busy") && !exists("J:/moved"));

    /* A read-only file that cannot be removed keeps its protection. */
    CHECK_EQ(make_file("J:/ro", "ro"), NO_ERROR);
    CHECK_EQ(chmod("J:/ro", 0444), 0);
    HFILE hfRo = open_shared("J:/ro");
    expect_fail(unlink("J:/ro"), EACCES, "unlink of an open read-only file");
    CHECK(attributes("J:/ro") & FILE_READONLY);
    /* ... also when it is the target of a rename that cannot replace it. */
    CHECK_EQ(make_file("J:/src", "source"), NO_ERROR);
    expect_fail(rename("J:/src", "J:/ro"), ETXTBSY, "rename onto an open read-only file");
    CHECK(attributes("J:/ro") & FILE_READONLY);
    CHECK_EQ(stat("J:/ro", &st), 0);
    CHECK_EQ(st.st_size, 2);
    DosClose(hfRo);
    /* Closed, the read-only target is replaced, and a read-only file is removed. */
    CHECK_EQ(rename("J:/src", "J:/ro"), 0);
    CHECK_EQ(stat("J:/ro", &st), 0);
    CHECK_EQ(st.st_size, 6);
    CHECK_EQ(make_file("J:/ro2", NULL), NO_ERROR);
    CHECK_EQ(chmod("J:/ro2", 0400), 0);
    CHECK_EQ(unlink("J:/ro2"), 0);
    CHECK(!exists("J:/ro2"));

    /* A rename that fails after the target was found leaves the target where it was. */
    CHECK_EQ(mkdir("J:/p", 0777), 0);
    CHECK_EQ(mkdir("J:/p/q", 0777), 0);
    errno = 0;
    expect_fail(rename("J:/p", "J:/p/q"), EINVAL, "rename of a directory into itself over an existing one");
    CHECK(exists("J:/p/q") && exists("J:/p"));
    CHECK_EQ(mkdir("J:/cur", 0777), 0);
    CHECK_EQ(mkdir("J:/empty", 0777), 0);
    CHECK_EQ(chdir("J:/cur"), 0);
    expect_fail(rename("J:/cur", "J:/empty"), EINVAL, "rename of the current directory over an empty one");
    CHECK(exists("J:/empty") && exists("J:/cur"));
    CHECK_EQ(chdir("J:/"), 0);
    CHECK_EQ(rename("J:/cur", "J:/empty"), 0);
    CHECK(exists("J:/empty") && !exists("J:/cur"));
    /* Across drives nothing moves. */
    CHECK_EQ(make_file("H:/other", "other"), NO_ERROR);
    expect_fail(rename("J:/busy", "H:/other"), EXDEV, "rename across drives");
    DosClose(hf);
    CHECK(exists("H:/other"));
    /* A case-only rename keeps the file. */
    CHECK_EQ(rename("J:/busy", "J:/BUSY"), 0);
    CHECK_EQ(__libc_Back_fsPathResolve("j:/busy", (char *)&st, sizeof(st), 0), 0);
    CHECK_STR((char *)&st, "J:/BUSY");

    /* Links and the objects they name: rename and unlink act on the link itself. */
    CHECK_EQ(symlink("BUSY", "J:/lnk"), 0);
    CHECK_EQ(rename("J:/lnk", "J:/lnk2"), 0);
    CHECK_EQ(lstat("J:/lnk2", &st), 0);
    CHECK(S_ISLNK(st.st_mode));
    CHECK_EQ(unlink("J:/lnk2"), 0);
    CHECK(!exists("J:/lnk2") && exists("J:/BUSY"));

    /* Hard links never exist; the error says why. */
    expect_fail(link("J:/BUSY", "J:/ro"), EEXIST, "link onto an existing name");
    expect_fail(link("J:/BUSY", "J:/hard"), ENOSYS, "link to a new name");
    expect_fail(link("J:/nothere", "J:/hard"), ENOENT, "link of a missing file");
    {
        static char s_sz[300];
        strcpy(s_sz, "J:/");
        memset(s_sz + 3, 'l', 257);
        errno = 0;
        CHECK_EQ(link("J:/BUSY", s_sz), -1);
        CHECK(errno == ENAMETOOLONG || errno == ERANGE);
    }
    CHECK(!exists("J:/hard"));

    /* Named pipes and devices cannot be made; mknod makes directories. */
    expect_fail(mkfifo("J:/fifo", 0666), ENOSYS, "mkfifo");
    expect_fail(mknod("J:/fifo", S_IFIFO | 0666, 0), ENOSYS, "mknod of a named pipe");
    expect_fail(mknod("J:/chr", S_IFCHR | 0666, 0), ENOSYS, "mknod of a device");
    CHECK_EQ(mknod("J:/dirnod", S_IFDIR | 0755, 0), 0);
    CHECK_EQ(stat("J:/dirnod", &st), 0);
    CHECK(S_ISDIR(st.st_mode));

    /* remove removes files, never directories. */
    expect_fail(remove("J:/dirnod"), EISDIR, "remove of a directory");
    CHECK_EQ(remove("J:/BUSY"), 0);
    /* rmdir of the current directory: the kernel keeps it. */
    CHECK_EQ(chdir("J:/dirnod"), 0);
    expect_fail(rmdir("J:/dirnod"), ENOTEMPTY, "rmdir of the current directory");
    CHECK_EQ(chdir("J:/"), 0);
    CHECK_EQ(rmdir("J:/dirnod"), 0);

    /* FAT volumes take 8.3 names only. */
    expect_fail(mkdir("F:/longername.text", 0777), ENAMETOOLONG, "mkdir of a long name on FAT");
    CHECK_EQ(mkdir("F:/short.dir", 0777), 0);
    CHECK_EQ(__libc_Back_fsPathResolve("f:/short.dir", (char *)&st, sizeof(st), 0), 0);
    CHECK_STR((char *)&st, "F:/SHORT.DIR");

    /* Directories made without Unix attributes still show as directories. */
    CHECK_EQ(mkdir("R:/plain", 0700), 0);
    CHECK_EQ(stat("R:/plain", &st), 0);
    CHECK_EQ(st.st_mode, S_IFDIR | 0777);

    /* Bad input changes nothing. */
    expect_fail(mkdir(NULL, 0777), EINVAL, "mkdir NULL");
    expect_fail(rename(NULL, "J:/x"), EINVAL, "rename NULL");
    expect_fail(rename("J:/ro", NULL), EINVAL, "rename to NULL");
    expect_fail(unlink(NULL), EINVAL, "unlink NULL");
    expect_fail(rmdir(NULL), EINVAL, "rmdir NULL");
    expect_fail(mkdir("J:/wild*", 0777), ENOENT, "mkdir of a wildcard");
    expect_fail(unlink("J:/r?"), ENOENT, "unlink of a wildcard");
    CHECK(exists("J:/ro"));
    return test_done();
}
