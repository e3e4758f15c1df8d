/*
 * Memory output streams, temporary names and files, the template
 * functions, and the seek past an executable's header.
 */
#include <sys/stat.h>
#include "stdio_test.h"

static void check_memory_streams(void)
{
    /* Doubling from nothing. */
    FILE *pf = _mfopen(NULL, "wb", 0, -2);
    if (CHECK(pf != NULL)) {
        CHECK_EQ(pf->_flags & 0xffff, 0x1182);
        CHECK_EQ(fputc('a', pf), 'a');
        CHECK_EQ(pf->_buf_size, 512);
        for (int i = 1; i < 513; i++)
            fputc('a' + i % 26, pf);
        CHECK_EQ(pf->_buf_size, 1024);
        CHECK_EQ(ftell(pf), 513);
        CHECK_EQ(fflush(pf), 0);
        errno = 0;
        CHECK_EQ(fgetc(pf), EOF);
        CHECK_EQ(errno, EACCES);
        errno = 0;
        CHECK_EQ(fseek(pf, 0, SEEK_SET), -1);
        CHECK_EQ(errno, EINVAL);
        char *pch = _mfclose(pf);
        CHECK(pch && pch[0] == 'a' && pch[512] == 'a' + 512 % 26);
        free(pch);
    }
    /* Linear growth. */
    pf = _mfopen(NULL, "wb", 100, 50);
    for (int i = 0; i < 101; i++)
        fputc('x', pf);
    CHECK_EQ(pf->_buf_size, 150);
    CHECK_EQ(fwrite("0123456789", 1, 10, pf), 10);
    CHECK_EQ(ftell(pf), 111);
    free(_mfclose(pf));
    /* A fixed block: 16 bytes fit, the 17th does not. */
    char achBlock[16];
    pf = _mfopen(achBlock, "wb", sizeof(achBlock), 0);
    CHECK_EQ(fwrite("0123456789abcdef", 1, 16, pf), 16);
    errno = 0;
    CHECK_EQ(fputc('!', pf), EOF);
    CHECK_EQ(errno, ENOSPC);
    CHECK_EQ(fwrite("!", 1, 1, pf), 0);
    CHECK(ferror(pf));
    CHECK_EQ(ftell(pf), 16);
    CHECK(_mfclose(pf) == achBlock);
    CHECK_MEM(achBlock, "0123456789abcdef", 16);

    /* A growth that cannot be had fails the write with ENOMEM and keeps
       what was written. */
    static const int s_aiHuge[] = {0x7ffffff8, 0x70000000};
    for (unsigned i = 0; i < sizeof(s_aiHuge) / sizeof(s_aiHuge[0]); i++) {
        pf = _mfopen(NULL, "wb", 16, s_aiHuge[i]);
        CHECK_EQ(fwrite("0123456789abcdef", 1, 16, pf), 16);
        errno = 0;
        CHECK_EQ(fputc('!', pf), EOF);
        CHECK_EQ(errno, ENOMEM);
        CHECK_EQ(ftell(pf), 16);
        char *pch = _mfclose(pf);
        CHECK(pch && !memcmp(pch, "0123456789abcdef", 16));
        free(pch);
    }

    /* Bad modes and combinations, and steps that would shrink the block. */
    static const struct { int fBlock; const char *pszMode; size_t cb; int iStep; } s_aBad[] = {
        {1, "w", 16, 0}, {0, "wb", 16, 0}, {1, "wb", 16, 8}, {1, "wb", 0, 0},
        {0, "wb", 16, -1}, {0, "wb", 0, -3}, {0, "wb", 100, -100}, {0, "rb", 0, -2},
    };
    int cFree = stdin->__pSV->cFree;
    for (unsigned i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]); i++) {
        errno = 0;
        pf = _mfopen(s_aBad[i].fBlock ? achBlock : NULL, s_aBad[i].pszMode, s_aBad[i].cb, s_aBad[i].iStep);
        if (!CHECK(pf == NULL) || !CHECK_EQ(errno, EINVAL))
            test_write(s_aBad[i].pszMode), test_write("\n");
    }
    CHECK_EQ(stdin->__pSV->cFree, cFree);

    /* _mfclose leaves other streams alone. */
    pf = fopen("memtmp_plain.txt", "w");
    CHECK(_mfclose(pf) == NULL);
    CHECK_EQ(fputc('k', pf), 'k');
    CHECK_EQ(fclose(pf), 0);
    unlink("memtmp_plain.txt");
}

/* "N.tmp" for the number n. */
static char *tmp_name(char *psz, int n)
{
    char ach[16];
    int i = 0;
    do
        ach[i++] = (char)('0' + n % 10);
    while (n /= 10);
    char *pch = psz;
    while (i)
        *pch++ = ach[--i];
    strcpy(pch, ".tmp");
    return psz;
}

static int is_digits(const char *pch, int c)
{
    while (c--)
        if (*pch < '0' || *pch++ > '9')
            return 0;
    return 1;
}

/* Runs first: the process's counter is still at its start. */
static void check_tmpnam(void)
{
    char sz[L_tmpnam];
    CHECK(tmpnam(sz) == sz);
    CHECK_STR(sz, "./10000001.tmp");
    CHECK(write_file("10000002.tmp", "", 0));
    char *psz = tmpnam(NULL);
    CHECK_STR(psz, "./10000003.tmp");
    CHECK(tmpnam(NULL) == psz);
    CHECK_STR(psz, "./10000004.tmp");
    unlink("10000002.tmp");
    _tmpidx = 99999999;
    CHECK_STR(tmpnam(sz), "./10000000.tmp");
    /* A number a program put outside the range starts the range again. */
    static const int s_aiOut[] = {-5, 0, -2147483647 - 1, 100000000, 2147483647};
    for (unsigned i = 0; i < sizeof(s_aiOut) / sizeof(s_aiOut[0]); i++) {
        _tmpidx = s_aiOut[i];
        CHECK_STR(tmpnam(sz), "./10000000.tmp");
    }
    CHECK_EQ(_tmpidx, 10000000);
}

static void check_tempnam(void)
{
    char *psz = tempnam(NULL, NULL);
    if (CHECK(psz != NULL)) {
        CHECK(strlen(psz) == 3 + 3 + 5 + 4 && !strncmp(psz, "J:\\zRV", 6) && is_digits(psz + 6, 5)
              && !strcmp(psz + 11, ".tmp"));
        free(psz);
    }
    CHECK_EQ(mkdir("memtmp_dir", 0755), 0);
    psz = tempnam("memtmp_dir", "abcdefg");
    if (CHECK(psz != NULL)) {
        CHECK(!strncmp(psz, "J:\\memtmp_dir\\abcde", 19) && is_digits(psz + 19, 3) && !strcmp(psz + 22, ".tmp"));
        free(psz);
    }
    psz = tempnam("memtmp_missing", "p");
    CHECK(psz && !strncmp(psz, "J:\\p", 4));
    free(psz);
    /* TMP comes first when it names a directory. */
    CHECK_EQ(setenv("TMP", "J:/memtmp_dir", 1), 0);
    psz = tempnam(NULL, "q");
    CHECK(psz && !strncmp(psz, "J:\\memtmp_dir\\q", 15));
    free(psz);
    unsetenv("TMP");
    rmdir("memtmp_dir");
}

static void check_tmpfile(void)
{
    FILE *pf = tmpfile();
    if (!CHECK(pf != NULL))
        return;
    char szName[32];
    tmp_name(szName, pf->_tmpidx);
    CHECK(pf->_flags & _SF_TMPFILE);
    CHECK_EQ(access(szName, F_OK), 0);
    CHECK_EQ(fputs("a\nb", pf), 0);
    rewind(pf);
    char ach[8];
    CHECK_EQ(fread(ach, 1, sizeof(ach), pf), 3);   /* binary */
    CHECK_EQ(fclose(pf), 0);
    CHECK_EQ(access(szName, F_OK), -1);

    /* After a change of directory, closing removes the file tmpfile made,
       not one of the same name in the new current directory. */
    pf = tmpfile();
    tmp_name(szName, pf->_tmpidx);
    CHECK_EQ(mkdir("memtmp_cwd", 0755), 0);
    CHECK_EQ(chdir("memtmp_cwd"), 0);
    CHECK(write_file(szName, "unrelated", 9));
    CHECK_EQ(fclose(pf), 0);
    CHECK_EQ(access(szName, F_OK), 0);
    unlink(szName);
    CHECK_EQ(chdir(".."), 0);
    CHECK_EQ(access(szName, F_OK), -1);
    rmdir("memtmp_cwd");

    /* A program that ends with its temporary stream open leaves no file. */
    char sz[64];
    CHECK_EQ(run_child("tmpfile-exit", sz, sizeof(sz)), 0);
    long cb = read_file("memtmp_child.txt", sz, sizeof(sz) - 1);
    if (CHECK(cb > 0)) {
        sz[cb] = '\0';
        CHECK_EQ(access(sz, F_OK), -1);
    }
    unlink("memtmp_child.txt");
}

static int child_tmpfile_exit(void)
{
    FILE *pf = tmpfile();
    char szName[32];
    if (!pf)
        return 1;
    fputs("data", pf);
    tmp_name(szName, pf->_tmpidx);
    return write_file("memtmp_child.txt", szName, (long)strlen(szName)) && access(szName, F_OK) == 0 ? 0 : 2;
}

static void check_templates(void)
{
    static const char s_achPad[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    char sz[64];
    strcpy(sz, "fileXXXXXX");
    int fd = mkstemp(sz);
    if (CHECK(fd >= 0)) {
        struct stat st;
        CHECK(!strncmp(sz, "file", 4) && strspn(sz + 4, s_achPad) == 6);
        CHECK_EQ(fstat(fd, &st), 0);
        CHECK_EQ(st.st_mode & 0777, 0600);
        close(fd);
        unlink(sz);
    }
    strcpy(sz, "fXXX.c");
    fd = mkstemps(sz, 2);
    CHECK(fd >= 0 && sz[0] == 'f' && strspn(sz + 1, s_achPad) == 3 && !strcmp(sz + 4, ".c"));
    close(fd);
    unlink(sz);
    strcpy(sz, "/no/such/dirXXXXXX");
    errno = 0;
    CHECK(mkdtemp(sz) == NULL);
    CHECK_EQ(errno, ENOENT);
    CHECK(write_file("memtmp_file", "", 0));
    strcpy(sz, "memtmp_file/dXXXXXX");
    errno = 0;
    CHECK(mkdtemp(sz) == NULL);
    CHECK_EQ(errno, ENOTDIR);
    strcpy(sz, "dirXXXXXX");
    CHECK(mkdtemp(sz) == sz);
    struct stat st;
    CHECK(stat(sz, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700);
    rmdir(sz);
    /* Without X's: the template itself when nothing has its name. */
    strcpy(sz, "memtmp_noX");
    CHECK(mktemp(sz) == sz);
    strcpy(sz, "memtmp_file");
    CHECK(mktemp(sz) == NULL);
    strcpy(sz, "fXX.c");
    errno = 0;
    CHECK_EQ(mkstemps(sz, 6), -1);
    CHECK_EQ(errno, EINVAL);
    unlink("memtmp_file");

    /* When the names are taken, the next ones in the set are tried: with
       only the last one free, it is found from any start.  Names differ
       only in case on this file system, so 'Z' and 'z' are one name. */
    for (int i = 0; i < 62; i++) {
        if (s_achPad[i] == 'Z' || s_achPad[i] == 'z')
            continue;
        strcpy(sz, "cnt?");
        sz[3] = s_achPad[i];
        CHECK(write_file(sz, "", 0));
    }
    strcpy(sz, "cntX");
    fd = mkstemp(sz);
    CHECK(fd >= 0);
    CHECK(!strncmp(sz, "cnt", 3) && (sz[3] == 'z' || sz[3] == 'Z') && !sz[4]);
    close(fd);
    strcpy(sz, "cntX");
    errno = 0;
    CHECK_EQ(mkstemp(sz), -1);
    CHECK_EQ(errno, EEXIST);
    strcpy(sz, "cntX");
    CHECK(_mktemp(sz) == NULL);
    for (int i = 0; i < 62; i++) {
        strcpy(sz, "cnt?");
        sz[3] = s_achPad[i];
        unlink(sz);
    }
}

/* Little-endian fields of the header fixtures. */
static void put16(unsigned char *pb, unsigned u)
{
    pb[0] = (unsigned char)u, pb[1] = (unsigned char)(u >> 8);
}

static void put32(unsigned char *pb, unsigned long u)
{
    put16(pb, (unsigned)u), put16(pb + 2, (unsigned)(u >> 16));
}

static void check_header_seek(void)
{
    static unsigned char s_ab[300];
    /* 7 bytes in front of the header; 2 paragraphs of header, then the
       record at 32 naming offset 100 from the header's start. */
    memset(s_ab, '.', sizeof(s_ab));
    memcpy(s_ab + 7, "MZ", 2);
    put16(s_ab + 7 + 8, 2);
    memcpy(s_ab + 7 + 32, "vaq", 3);
    put32(s_ab + 7 + 32 + 18, 100);
    s_ab[7 + 100] = '@';
    CHECK(write_file("memtmp_exe.bin", s_ab, sizeof(s_ab)));
    FILE *pf = fopen("memtmp_exe.bin", "rb");
    CHECK_EQ(fseek(pf, 7, SEEK_SET), 0);
    CHECK_EQ(_fseek_hdr(pf), 0);
    CHECK_EQ(ftell(pf), 107);
    CHECK_EQ(fgetc(pf), '@');
    /* A plain file: the position stays. */
    CHECK_EQ(fseek(pf, 40, SEEK_SET), 0);
    CHECK_EQ(_fseek_hdr(pf), 0);
    CHECK_EQ(ftell(pf), 40);
    fclose(pf);
    /* "MZ" without the record: -1, the position back where it was. */
    s_ab[7 + 32] = 'x';
    CHECK(write_file("memtmp_exe.bin", s_ab, sizeof(s_ab)));
    pf = fopen("memtmp_exe.bin", "rb");
    CHECK_EQ(fseek(pf, 7, SEEK_SET), 0);
    errno = 0;
    CHECK_EQ(_fseek_hdr(pf), -1);
    CHECK_EQ(ftell(pf), 7);
    CHECK_EQ(errno, 0);
    fclose(pf);
    /* Too short for a header. */
    CHECK(write_file("memtmp_exe.bin", "MZ", 2));
    pf = fopen("memtmp_exe.bin", "rb");
    CHECK_EQ(_fseek_hdr(pf), -1);
    CHECK_EQ(ftell(pf), 0);
    fclose(pf);
    unlink("memtmp_exe.bin");
}

/* This program itself: its image behind the header. */
static void check_own_header(void)
{
    PTIB ptib;
    PPIB ppib;
    char szExe[260];
    DosGetInfoBlocks(&ptib, &ppib);
    CHECK_EQ(DosQueryModuleName(ppib->pib_hmte, sizeof(szExe), szExe), NO_ERROR);
    FILE *pf = fopen(szExe, "rb");
    if (!CHECK(pf != NULL))
        return;
    char ach[4];
    CHECK_EQ(_fseek_hdr(pf), 0);
    CHECK_EQ(ftell(pf), 4096);
    CHECK_EQ(fread(ach, 1, 4, pf), 4);
    CHECK_MEM(ach, "\177ELF", 4);
    fclose(pf);
}

int main(int argc, char **argv)
{
    if (!enter_drive())
        return test_skip("no drive J:");
    if (self_arg_is("tmpfile-exit"))
        return child_tmpfile_exit();
    check_tmpnam();
    check_tempnam();
    check_tmpfile();
    check_templates();
    check_memory_streams();
    check_header_seek();
    check_own_header();
    return test_done();
}
