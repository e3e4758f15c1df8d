/*
 * Opening and closing: the mode strings, what each does to an existing or
 * a missing file, fdopen and freopen, closing twice, _fsetmode.
 */
#include "stdio_test.h"

#define MASK (O_ACCMODE | O_APPEND | O_BINARY | O_TEXT)

static void check_modes(void)
{
    static const struct { const char *pszMode; unsigned fStream; int fOpen; } s_a[] = {
        {"r", _SF_READ, O_RDONLY | O_TEXT},
        {"rb", _SF_READ, O_RDONLY | O_BINARY},
        {"rt", _SF_READ, O_RDONLY | O_TEXT},
        {"rbt", _SF_READ, O_RDONLY | O_BINARY},         /* only the first of b and t */
        {"rx", _SF_READ, O_RDONLY | O_TEXT},            /* the rest is ignored */
        {"r+b", _SF_UPDATE, O_RDWR | O_BINARY},
        {"rb+", _SF_UPDATE, O_RDWR | O_BINARY},
        {"r+t", _SF_UPDATE, O_RDWR | O_TEXT},
        {"r++", _SF_UPDATE, O_RDWR | O_TEXT},
        {"w", _SF_WRITE, O_WRONLY | O_TEXT},
        {"wb", _SF_WRITE, O_WRONLY | O_BINARY},
        {"w+", _SF_UPDATE, O_RDWR | O_TEXT},
        {"a", _SF_WRITE, O_WRONLY | O_APPEND | O_TEXT},
        {"ab+", _SF_UPDATE, O_RDWR | O_APPEND | O_BINARY},
        {"a+b", _SF_UPDATE, O_RDWR | O_APPEND | O_BINARY},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        CHECK(write_file("open_mode.txt", "x", 1));
        FILE *pf = fopen("open_mode.txt", s_a[i].pszMode);
        if (!CHECK(pf != NULL)) {
            test_write(s_a[i].pszMode), test_write("\n");
            continue;
        }
        if (!CHECK_EQ(pf->_flags & 0xffff, s_a[i].fStream | _SF_OPEN)
            || !CHECK_EQ(fcntl(fileno(pf), F_GETFL) & MASK, s_a[i].fOpen))
            test_write(s_a[i].pszMode), test_write("\n");
        CHECK(pf->_flush != NULL && pf->_buffer == NULL);
        fclose(pf);
    }
    unlink("open_mode.txt");
}

/* What each mode does with an existing file, and with a missing one. */
static void check_files(void)
{
    static const struct { const char *pszMode; int fExisting; long cbAfter; int iErr; } s_a[] = {
        {"r", 1, 5, 0},   {"r", 0, -1, ENOENT},
        {"w", 1, 0, 0},   {"w", 0, 0, 0},
        {"a", 1, 5, 0},   {"a", 0, 0, 0},
        {"r+", 0, -1, ENOENT},
        {"wx", 1, 5, EEXIST},       /* exclusive: the file is not truncated */
        {"wbx", 0, 0, 0},
        {"w+x", 1, 5, EEXIST},
        {"ax", 1, 5, 0},            /* 'x' means nothing after 'a' */
    };
    char ach[16];
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        unlink("open_file.txt");
        if (s_a[i].fExisting)
            CHECK(write_file("open_file.txt", "hello", 5));
        int cFree = stdin->__pSV->cFree;
        errno = 0;
        FILE *pf = fopen("open_file.txt", s_a[i].pszMode);
        if (!CHECK_EQ(pf == NULL, s_a[i].iErr != 0) || !CHECK_EQ(errno, s_a[i].iErr))
            test_write(s_a[i].pszMode), test_write("\n");
        if (pf)
            fclose(pf);
        CHECK_EQ(stdin->__pSV->cFree, cFree);
        if (!CHECK_EQ(read_file("open_file.txt", ach, sizeof(ach)), s_a[i].cbAfter))
            test_write(s_a[i].pszMode), test_write("\n");
    }
    unlink("open_file.txt");

    /* A bad first letter: EINVAL, and the vector keeps its free count. */
    int cFree = stdin->__pSV->cFree;
    errno = 0;
    CHECK(fopen("open_file.txt", "x") == NULL);
    CHECK_EQ(errno, EINVAL);
    CHECK(_fsopen("open_file.txt", "", 0x40) == NULL);
    CHECK_EQ(stdin->__pSV->cFree, cFree);
    CHECK_EQ(access("open_file.txt", F_OK), -1);
}

static void check_fdopen(void)
{
    errno = 0;
    CHECK(fdopen(-1, "r") == NULL);
    CHECK_EQ(errno, EBADF);
    int fd = open("open_fd.txt", O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644);
    errno = 0;
    CHECK(fdopen(fd, "q") == NULL);
    CHECK_EQ(errno, 0);
    CHECK_EQ(write(fd, "abc", 3), 3);
    /* 'a' neither seeks nor adds O_APPEND. */
    lseek(fd, 1, SEEK_SET);
    FILE *pf = fdopen(fd, "a");
    CHECK_EQ(fcntl(fd, F_GETFL) & O_APPEND, 0);
    fputc('Z', pf);
    CHECK_EQ(fclose(pf), 0);
    char ach[8];
    CHECK_EQ(read_file("open_fd.txt", ach, sizeof(ach)), 3);
    CHECK_MEM(ach, "aZc", 3);
    /* 'b' and 't' set the descriptor's mode. */
    fd = open("open_fd.txt", O_RDONLY | O_TEXT);
    pf = fdopen(fd, "rb");
    CHECK_EQ(fcntl(fd, F_GETFL) & (O_BINARY | O_TEXT), O_BINARY);
    fclose(pf);
    unlink("open_fd.txt");
}

static void check_freopen(void)
{
    FILE *pf = fopen("open_re.txt", "w");
    errno = 0;
    CHECK(freopen(NULL, "r", pf) == NULL);
    CHECK_EQ(errno, EINVAL);
    CHECK(freopen(NULL, "r+", pf) == NULL);
    fclose(pf);
    pf = fopen("open_re.txt", "w+");
    CHECK(freopen(NULL, "wb", pf) == pf);
    CHECK_EQ(fcntl(fileno(pf), F_GETFL) & (O_BINARY | O_TEXT), O_BINARY);
    fclose(pf);

    /* With a name: the same record, opened anew. */
    CHECK(write_file("open_re.txt", "data", 4));
    pf = fopen("open_re2.txt", "w");
    fputs("pending", pf);
    int cFree = stdin->__pSV->cFree;
    FILE *pfRe = freopen("open_re.txt", "r", pf);
    CHECK(pfRe == pf);
    CHECK_EQ(stdin->__pSV->cFree, cFree);
    CHECK_EQ(fgetc(pf), 'd');
    char ach[16];
    CHECK_EQ(read_file("open_re2.txt", ach, sizeof(ach)), 7);     /* written out by the close */
    /* A failing reopen leaves the record free, counted once. */
    errno = 0;
    CHECK(freopen("open_re.txt", "q", pf) == NULL);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(stdin->__pSV->cFree, cFree + 1);
    CHECK_EQ(fclose(pf), EOF);
    CHECK_EQ(stdin->__pSV->cFree, cFree + 1);

    /* Standard input reopened loses its standard mark. */
    int fdSaved = dup(0);
    CHECK(freopen("open_re.txt", "r", stdin) == stdin);
    CHECK_EQ(stdin->_flags & _SF_STD, 0);
    CHECK_EQ(fgetc(stdin), 'd');
    CHECK_EQ(_fcloseall(), 1);              /* stdin is closed now too */
    dup2(fdSaved, 0);
    close(fdSaved);
    unlink("open_re.txt");
    unlink("open_re2.txt");
}

/* Closing twice: -1, the slot counted free once, and its semaphore not
   closed again (its handle may be another object's by then). */
static void check_double_close(void)
{
    FILE *pf = fopen("open_twice.txt", "w");
    int cFree = stdin->__pSV->cFree;
    CHECK_EQ(fclose(pf), 0);
    CHECK_EQ(stdin->__pSV->cFree, cFree + 1);
    HEV hev = 0;
    CHECK_EQ(DosCreateEventSem(NULL, &hev, 0, FALSE), NO_ERROR);
    CHECK_EQ(fclose(pf), EOF);
    CHECK_EQ(stdin->__pSV->cFree, cFree + 1);
    CHECK_EQ(DosPostEventSem(hev), NO_ERROR);
    CHECK_EQ(DosCloseEventSem(hev), NO_ERROR);
    unlink("open_twice.txt");
}

static void check_fsetmode(void)
{
    FILE *pf = fopen("open_mode2.txt", "w");
    CHECK_EQ(_fsetmode(pf, "b"), 0);
    CHECK_EQ(fcntl(fileno(pf), F_GETFL) & (O_BINARY | O_TEXT), O_BINARY);
    fputs("a\nb", pf);
    CHECK_EQ(_fsetmode(pf, "t"), 0);
    errno = 0;
    CHECK_EQ(_fsetmode(pf, "x"), -1);
    CHECK_EQ(errno, EINVAL);
    fclose(pf);
    char ach[8];
    CHECK_EQ(read_file("open_mode2.txt", ach, sizeof(ach)), 4);   /* written out in text mode */
    unlink("open_mode2.txt");
}

int main(void)
{
    if (!enter_drive())
        return test_skip("no drive J:");
    check_modes();
    check_files();
    check_fdopen();
    check_freopen();
    check_double_close();
    check_fsetmode();
    return test_done();
}
