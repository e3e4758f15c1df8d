/* open, dup, dup2, F_DUPFD, lseek and ftruncate against the host's: each call's result (errno by
   name) and what the file holds afterwards.  Binary mode on this library's side; where the library
   deliberately differs (text mode, O_NOFOLLOW, read-only handles, an access mode of 3, O_TRUNC with
   O_RDONLY, the order of the errors for a directory) open.c has the cases. */
#define _FILE_OFFSET_BITS 64
#include <fcntl.h>
#include <unistd.h>
#include "../fs/tree.h"

#ifndef O_BINARY
#define O_BINARY 0
#endif

static void result(const char *pszWhat, long long ll)
{
    out_str(pszWhat);
    out_str(": ");
    if (ll < 0)
        out_str(errname(errno));
    else
        out_int(ll);
    out_nl();
}

/* The bytes of a file, by a fresh descriptor. */
static void contents(const char *pszRel)
{
    char ab[64];
    int fd = open(at(pszRel), O_RDONLY | O_BINARY);
    long cb = fd < 0 ? -1 : (long)read(fd, ab, sizeof(ab));
    out_str("  holds ");
    if (cb < 0)
        out_str(errname(errno));
    else {
        out_raw("\"", 1);
        out_raw(ab, (unsigned long)cb);
        out_raw("\"", 1);
    }
    out_nl();
    if (fd >= 0)
        close(fd);
}

static void open_flags(void)
{
    static const struct {
        const char *pszName;
        int fFlags;
    } s_aFlags[] = {
        {"O_RDONLY", O_RDONLY},
        {"O_WRONLY", O_WRONLY},
        {"O_RDWR", O_RDWR},
        {"O_WRONLY|O_CREAT", O_WRONLY | O_CREAT},
        {"O_RDONLY|O_CREAT", O_RDONLY | O_CREAT},
        {"O_RDWR|O_CREAT|O_EXCL", O_RDWR | O_CREAT | O_EXCL},
        {"O_RDWR|O_EXCL", O_RDWR | O_EXCL},
        {"O_WRONLY|O_TRUNC", O_WRONLY | O_TRUNC},
        {"O_RDWR|O_CREAT|O_TRUNC", O_RDWR | O_CREAT | O_TRUNC},
        {"O_WRONLY|O_APPEND", O_WRONLY | O_APPEND},
        {"O_RDWR|O_CREAT|O_APPEND", O_RDWR | O_CREAT | O_APPEND},
    };
    static const char *const s_apszStates[] = {"missing", "file", "dir", "file/", "link", "dangling"};
    unsigned i, j;
    mkdir(at("d"), 0777);
    for (i = 0; i < sizeof(s_aFlags) / sizeof(s_aFlags[0]); i++)
        for (j = 0; j < sizeof(s_apszStates) / sizeof(s_apszStates[0]); j++) {
            char szName[32], szPath[48], szTarget[48];
            int fd;
            /* The host's own answers: EISDIR for a file's name with a slash under O_CREAT, EEXIST
               before EISDIR for a directory under O_EXCL, EISDIR for a directory read under
               O_CREAT (this library opens it as without O_CREAT). */
            if ((s_aFlags[i].fFlags & O_CREAT)
                && (j == 3
                    || (j == 2 && ((s_aFlags[i].fFlags & O_EXCL) || (s_aFlags[i].fFlags & O_ACCMODE) == O_RDONLY))))
                continue;
            strcpy(szName, "d/o");
            szName[3] = (char)('a' + i);
            szName[4] = (char)('a' + j);
            szName[5] = '\0';
            strcpy(szPath, szName);
            strcpy(szTarget, szName);
            strcat(szTarget, "t");
            if (j == 1 || j == 3 || j == 4)
                make_file(j == 4 ? szTarget : szName, "abc");
            else if (j == 2)
                mkdir(at(szName), 0777);
            if (j == 3)
                strcat(szPath, "/");
            if (j == 4 || j == 5)
                symlink(at(szTarget), at(szName));
            out_str("open ");
            out_str(s_aFlags[i].pszName);
            out_str(" ");
            out_str(s_apszStates[j]);
            out_nl();
            errno = 0;
            fd = open(at(szPath), s_aFlags[i].fFlags | O_BINARY, 0644);
            result("  open", fd < 0 ? -1 : 0);
            if (fd < 0)
                continue;
            if (j != 2) {
                result("  write", (long long)write(fd, "XY", 2));
                result("  lseek", (long long)lseek(fd, 0, SEEK_CUR));
            }
            close(fd);
            if (j != 2)
                contents(j == 4 || j == 5 ? szTarget : szName);
        }
}

/* The lowest number at or above fhMin that is no descriptor. */
static int lowest_free(int fhMin)
{
    while (fcntl(fhMin, F_GETFD) != -1)
        fhMin++;
    return fhMin;
}

static void duplication(void)
{
    int fd = open(at("dup"), O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644);
    int fd2 = open(at("dup2"), O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644);
    int fdNew;
    errno = 0;
    result("dup2 self", dup2(fd, fd) == fd ? 0 : -1);
    result("dup2 bad source", dup2(-5, 40));
    result("dup2 negative target", dup2(fd, -1));
    fdNew = dup(fd);
    result("dup", fdNew >= 0 && fdNew != fd ? 0 : -1);
    /* A duplicate shares the position. */
    write(fd, "abc", 3);
    result("dup shares position", (long long)lseek(fdNew, 0, SEEK_CUR));
    close(fdNew);
    result("dup of closed", dup(fdNew));
    /* dup2 onto an open descriptor closes what was there. */
    result("dup2 onto open", dup2(fd, fd2) == fd2 ? 0 : -1);
    write(fd2, "de", 2);
    contents("dup");
    contents("dup2");
    /* Close-on-exec does not come along. */
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    result("getfd", fcntl(fd, F_GETFD));
    fdNew = dup(fd);
    result("getfd of dup", fcntl(fdNew, F_GETFD));
    close(fdNew);
    result("dup2 keeps none", fcntl(dup2(fd, fd2), F_GETFD));
    fcntl(fd, F_SETFD, 0);
    /* F_DUPFD: the lowest free number at or above the argument. */
    {
        static const int s_aMin[] = {0, 3, 10, 25};
        unsigned i;
        for (i = 0; i < sizeof(s_aMin) / sizeof(s_aMin[0]); i++) {
            int fhExpect = lowest_free(s_aMin[i]);
            fdNew = fcntl(fd, F_DUPFD, s_aMin[i]);
            out_str("F_DUPFD ");
            out_int(s_aMin[i]);
            out_str(fdNew == fhExpect ? ": lowest free\n" : ": not the lowest free\n");
            close(fdNew);
        }
        result("F_DUPFD negative", fcntl(fd, F_DUPFD, -1));
        result("F_DUPFD closed", fcntl(fdNew, F_DUPFD, 3));
    }
    result("getfl", fcntl(fd, F_GETFL) & O_ACCMODE);
    close(fd);
    close(fd2);
}

static void positions(void)
{
    static const struct {
        long long off;
        int iWhence;
    } s_aSeeks[] = {{0, SEEK_SET}, {5, SEEK_SET}, {2, SEEK_CUR}, {-3, SEEK_CUR}, {0, SEEK_END}, {-2, SEEK_END},
                    {100, SEEK_END}, {-1, SEEK_SET}, {-200, SEEK_END}, {0, 7}, {0x100000000LL, SEEK_SET},
                    {-0x100000000LL, SEEK_CUR}};
    int fd = open(at("seek"), O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644), afd[2];
    unsigned i;
    write(fd, "0123456789", 10);
    for (i = 0; i < sizeof(s_aSeeks) / sizeof(s_aSeeks[0]); i++) {
        out_str("lseek ");
        out_int(s_aSeeks[i].off);
        out_str(" ");
        out_int(s_aSeeks[i].iWhence);
        errno = 0;
        result("", (long long)lseek(fd, (off_t)s_aSeeks[i].off, s_aSeeks[i].iWhence));
    }
    /* ftruncate: shorter, longer (zeros), the position kept. */
    lseek(fd, 4, SEEK_SET);
    result("ftruncate 7", ftruncate(fd, 7));
    result("  position", (long long)lseek(fd, 0, SEEK_CUR));
    contents("seek");
    result("ftruncate 12", ftruncate(fd, 12));
    {
        char ab[16];
        lseek(fd, 0, SEEK_SET);
        result("  read", (long long)read(fd, ab, sizeof(ab)));
        result("  byte 10", ab[10]);
    }
    result("ftruncate -1", ftruncate(fd, -1));
    result("ftruncate closed", ftruncate(99, 0));
    close(fd);
    result("truncate 3", truncate(at("seek"), 3));
    contents("seek");
    result("truncate missing", truncate(at("nothing"), 3));
    pipe(afd);
    result("lseek pipe", (long long)lseek(afd[0], 0, SEEK_CUR));
    result("lseek closed", (long long)lseek(99, 0, SEEK_CUR));
    close(afd[0]);
    close(afd[1]);
}

int main(int argc, char **argv)
{
    if (tree_root(argc, argv) != 0)
        return 3;
    open_flags();
    duplication();
    positions();
    return 0;
}
