/* Descriptors across DosExecPgm: the bundles a spawning parent packs, read by a decoder written
   from their record tables, and a child rebuilding its table from them (the package put where the
   child's process record finds it, as spawn does); the one position that duplicates, a fork child
   and a shell of popen share with the parent. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>
#include "io_test.h"

#define T_FILE 0xf4
#define T_DIR 0xd8

/* One decoded bundle. */
typedef struct BUNDLE {
    unsigned uchType, cHandles, fhStart;
    const unsigned char *pbEntries;
} BUNDLE;

static unsigned get16(const unsigned char *pb)
{
    return pb[0] | (unsigned)pb[1] << 8;
}

static unsigned get32(const unsigned char *pb)
{
    return get16(pb) | get16(pb + 2) << 16;
}

/* Splits a list into its bundles: the count, or -1 when the list is malformed (no end marker
   within cb bytes, a size not rounded up to 4). */
static int decode(const unsigned char *pb, size_t cb, BUNDLE *paBundles, int cMax)
{
    size_t off = 0;
    int c = 0;
    if (cb % 4)
        return -1;
    while (off + 4 <= cb) {
        unsigned uchType = pb[off];
        if (uchType == 0)
            return pb[off + 1] == 0 && get16(pb + off + 2) == 0xffff && (off + 4 + 3) / 4 * 4 == cb ? c : -1;
        if (c == cMax || pb[off + 1] == 0)
            return -1;
        paBundles[c].uchType = uchType;
        paBundles[c].cHandles = pb[off + 1];
        paBundles[c].fhStart = get16(pb + off + 2);
        paBundles[c].pbEntries = pb + off + 4;
        off += 4 + (size_t)pb[off + 1] * (uchType & 0x1f);
        c++;
    }
    return -1;
}

/* Every entry agrees with the descriptor's record. */
static void check_entries(const BUNDLE *pB, const char *pszStrings, size_t cbStrings)
{
    unsigned cbEntry = pB->uchType & 0x1f;
    for (unsigned i = 0; i < pB->cHandles; i++) {
        const unsigned char *pb = pB->pbEntries + i * cbEntry;
        FH *pFH = __libc_FH((int)(pB->fhStart + i));
        unsigned offPath = pb[16] | pb[17] << 8 | pb[18] << 16;
        char szPath[260];
        if (!CHECK(pFH != 0))
            continue;
        CHECK_EQ(get32(pb), pFH->fFlags);
        CHECK_EQ(get32(pb + 4) | (unsigned long long)get32(pb + 8) << 32, pFH->Inode);
        CHECK_EQ(get32(pb + 12), pFH->Dev);
        CHECK(offPath > 0 && offPath < cbStrings);
        CHECK_EQ(__libc_Back_ioFHToPath((int)(pB->fhStart + i), szPath, sizeof(szPath)), 0);
        if (offPath < cbStrings)
            CHECK_STR(pszStrings + offPath, szPath);
        if (pB->uchType == T_DIR) {
            CHECK_EQ(pb[19] & ~1u, 0);
            CHECK_EQ(get32(pb + 20), 0);
        }
    }
}

static void set_cloexec(int fh, int f)
{
    CHECK_EQ(fcntl(fh, F_SETFD, f ? FD_CLOEXEC : 0), 0);
}

/* Packs and decodes; the bundles' count, or -1. */
static int pack(BUNDLE *paBundles, int cMax, unsigned char **ppb, char **ppszStrings, size_t *pcbStrings)
{
    size_t cb = 0;
    *ppszStrings = 0;
    *pcbStrings = 0;
    *ppb = (unsigned char *)__libc_fhInheritPack(&cb, ppszStrings, pcbStrings);
    if (!CHECK(*ppb != 0))
        return -1;
    __libc_fhInheritDone();
    CHECK(*pcbStrings > 0 && (*ppszStrings)[0] == '\0');
    return decode(*ppb, cb, paBundles, cMax);
}

static void packing(void)
{
    static int s_afh[300];
    BUNDLE aB[8];
    unsigned char *pb;
    char *pszStrings, szName[32];
    size_t cbStrings;
    int c, i, fhDir1, fhFile1, fhDir2, fhFile2;

    /* Only the test's own descriptors are inheritable meanwhile, at consecutive numbers: handles
       the test's environment left open go first. */
    for (i = 3; i < 400; i++)
        DosClose((HFILE)i);
    for (i = 0; i < 3; i++)
        set_cloexec(i, 1);
    CHECK_EQ(mkdir("J:/pack", 0777), 0);
    for (i = 0; i < 300; i++) {
        memcpy(szName, "J:/pack/f", 9);
        num_text(szName + 9, i);
        s_afh[i] = open(szName, O_RDWR | O_CREAT | (i % 2 ? O_BINARY : 0), 0644);
        if (!CHECK_EQ(s_afh[i], s_afh[0] + i))
            return;
    }
    c = pack(aB, 8, &pb, &pszStrings, &cbStrings);
    if (CHECK_EQ(c, 2)) {
        CHECK_EQ(aB[0].uchType, T_FILE);
        CHECK_EQ(aB[0].cHandles, 255);
        CHECK_EQ(aB[0].fhStart, s_afh[0]);
        CHECK_EQ(aB[1].uchType, T_FILE);
        CHECK_EQ(aB[1].cHandles, 45);
        CHECK_EQ(aB[1].fhStart, s_afh[255]);
        check_entries(&aB[0], pszStrings, cbStrings);
        check_entries(&aB[1], pszStrings, cbStrings);
    }
    free(pb);
    free(pszStrings);

    /* A close-on-exec descriptor splits the run. */
    set_cloexec(s_afh[97], 1);
    c = pack(aB, 8, &pb, &pszStrings, &cbStrings);
    if (CHECK_EQ(c, 2)) {
        CHECK_EQ(aB[0].cHandles, 97);
        CHECK_EQ(aB[1].fhStart, s_afh[98]);
        CHECK_EQ(aB[1].cHandles, 202);
        check_entries(&aB[1], pszStrings, cbStrings);
    }
    free(pb);
    free(pszStrings);
    for (i = 0; i < 300; i++)
        CHECK_EQ(close(s_afh[i]), 0);

    /* Directories and files alternate into bundles of their own. */
    fhDir1 = open("J:/pack", O_RDONLY);
    fhFile1 = open("J:/pack/f1", O_RDONLY);
    fhDir2 = open("J:/", O_RDONLY);
    fhFile2 = open("J:/pack/f2", O_RDONLY);
    CHECK(fhDir1 >= 0 && fhFile1 == fhDir1 + 1 && fhDir2 == fhDir1 + 2 && fhFile2 == fhDir1 + 3);
    c = pack(aB, 8, &pb, &pszStrings, &cbStrings);
    if (CHECK_EQ(c, 4)) {
        for (i = 0; i < 4; i++) {
            CHECK_EQ(aB[i].uchType, i % 2 ? T_FILE : T_DIR);
            CHECK_EQ(aB[i].cHandles, 1);
            CHECK_EQ(aB[i].fhStart, fhDir1 + i);
            check_entries(&aB[i], pszStrings, cbStrings);
        }
    }
    free(pb);
    free(pszStrings);
    close(fhDir1);
    close(fhFile1);
    close(fhDir2);
    close(fhFile2);
    for (i = 0; i < 3; i++)
        set_cloexec(i, 0);
}

/* ---- Children ------------------------------------------------------------------------ */

/* A bundle of a type this runtime does not know is skipped by its size. */
static int child_unknown(void)
{
    FH *pFH = __libc_FH(60);
    char ab[8];
    CHECK(__libc_FH(50) == 0);
    CHECK(__libc_FH(51) == 0);
    if (CHECK(pFH != 0)) {
        CHECK_EQ(pFH->fFlags, K_FILE | O_RDWR | O_BINARY);
        CHECK_EQ(pFH->Inode, 0x1122334455667788ull);
        CHECK_EQ(pFH->Dev, 0x564a);
        CHECK(pFH->pFsInfo != 0);
        CHECK_STR(pFH->pszNativePath, "J:/unknown-bundle");
    }
    CHECK_EQ(read(60, ab, 3), 3);
    CHECK_MEM(ab, "xyz", 3);
    return test_done();
}

static void unknown_type(void)
{
    static const unsigned char s_ab[] = {
        0xe5, 2, 50, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,             /* unknown, 5-byte entries */
        0xf4, 1, 60, 0,
        0x02, 0x00, 0x02, 0x01,                                    /* fFlags */
        0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,            /* Inode */
        0x4a, 0x56, 0, 0,                                          /* Dev */
        1, 0, 0, 0,                                                /* path offset 1 */
        0, 0, 0xff, 0xff,
    };
    static const char s_szStrings[] = "\0J:/unknown-bundle";
    int fd = open("J:/unknown-bundle", O_RDWR | O_CREAT | O_BINARY, 0644);
    HFILE hf60 = 60;
    CHECK_EQ(write(fd, "xyz", 3), 3);
    CHECK_EQ(lseek(fd, 0, SEEK_SET), 0);
    CHECK_EQ(DosDupHandle((HFILE)fd, &hf60), NO_ERROR);
    CHECK_EQ(spawn_with_bundles(s_ab, sizeof(s_ab), s_szStrings, sizeof(s_szStrings), "unknown"), 0);
    DosClose(60);
    close(fd);
}

/* A child of a parent with a file positioned at 5, a close-on-exec file, a pipe's write end and a
   directory descriptor. */
static int child_exec(void)
{
    int fhFile = (int)arg_num(1), fhCloexec = (int)arg_num(2), fhPipe = (int)arg_num(3), fhDir = (int)arg_num(4);
    FH *pFH = __libc_FH(fhFile);
    char ab[300], szPath[260];
    if (CHECK(pFH != 0)) {
        CHECK_EQ(pFH->fFlags, (unsigned)arg_num(5));
        CHECK_EQ((unsigned)pFH->Inode, (unsigned)arg_num(6));
        CHECK(pFH->pFsInfo != 0);
    }
    CHECK_EQ(__libc_Back_ioFHToPath(fhFile, szPath, sizeof(szPath)), 0);
    CHECK_STR(szPath, "J:/inherit-file");
    CHECK_EQ(read(fhFile, ab, 10), 5);
    CHECK_MEM(ab, "56789", 5);
    CHECK(__libc_FH(fhCloexec) == 0);
    CHECK_EQ(errno, EBADF);
    pFH = __libc_FH(fhPipe);
    if (CHECK(pFH != 0)) {
        CHECK_EQ(pFH->fFlags & (K_MASK | O_ACCMODE), K_PIPE | O_WRONLY);
        CHECK_EQ(pFH->Dev, 0x7000);
    }
    CHECK_EQ(write(fhPipe, "child", 5), 5);
    pFH = __libc_FH(fhDir);
    if (CHECK(pFH != 0))
        CHECK_EQ(pFH->fFlags & K_MASK, K_DIR);
    /* The search starts over: ".", "..", then the directory's one file. */
    CHECK_EQ(getdents(fhDir, ab, sizeof(ab)), 280);
    CHECK_STR(((struct dirent *)ab)->d_name, ".");
    return test_done();
}

static void exec_end_to_end(void)
{
    int fhFile = open("J:/inherit-file", O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644);
    int fhCloexec = open("J:/inherit-cloexec", O_RDWR | O_CREAT | O_NOINHERIT, 0644);
    int afhPipe[2], fhDir, c;
    unsigned char *pb;
    char *pszStrings, szArg[200], *psz, ab[16];
    size_t cb, cbStrings = 0;
    FH *pFH = __libc_FH(fhFile);
    CHECK_EQ(mkdir("J:/inherit-dir", 0777), 0);
    CHECK_EQ(close(open("J:/inherit-dir/one", O_WRONLY | O_CREAT, 0644)), 0);
    fhDir = open("J:/inherit-dir", O_RDONLY);
    CHECK_EQ(pipe(afhPipe), 0);
    CHECK_EQ(write(fhFile, "0123456789", 10), 10);
    CHECK_EQ(lseek(fhFile, 5, SEEK_SET), 5);
    pszStrings = 0;
    pb = (unsigned char *)__libc_fhInheritPack(&cb, &pszStrings, &cbStrings);
    __libc_fhInheritDone();
    if (!CHECK(pb != 0 && pFH != 0))
        return;
    psz = szArg;
    memcpy(psz, "exec ", 5);
    psz = num_text(psz + 5, fhFile);
    *psz++ = ' ';
    psz = num_text(psz, fhCloexec);
    *psz++ = ' ';
    psz = num_text(psz, afhPipe[1]);
    *psz++ = ' ';
    psz = num_text(psz, fhDir);
    *psz++ = ' ';
    psz = num_text(psz, (long)pFH->fFlags);
    *psz++ = ' ';
    num_text(psz, (long)pFH->Inode);
    c = spawn_with_bundles(pb, cb, pszStrings, cbStrings, szArg);
    CHECK_EQ(c, 0);
    free(pb);
    free(pszStrings);
    CHECK_EQ(close(afhPipe[1]), 0);
    CHECK_EQ(read(afhPipe[0], ab, sizeof(ab)), 5);
    CHECK_MEM(ab, "child", 5);
    /* The position is shared: the child read to the end. */
    CHECK_EQ(lseek(fhFile, 0, SEEK_CUR), 10);
    close(afhPipe[0]);
    close(fhFile);
    close(fhCloexec);
    close(fhDir);
}

/* The steps act on four descriptors of one file; all of them report the position after each. */
static void shared_positions(void)
{
    int fd = open("J:/inherit-pos", O_RDWR | O_CREAT | O_TRUNC | O_BINARY, 0644);
    int afd[4] = {fd, dup(fd), dup2(fd, 20), fcntl(fd, F_DUPFD, 30)}, pid, iStatus = -1;
    char ab[16], szCmd[80], *psz;
    struct iovec aVecs[2] = {{ab, 2}, {ab + 2, 1}};
    static const struct { int iFd; char chOp; int n; const char *psz; int offAt; } s_aSteps[] = {
        {0, 's', 2, 0, 2},
        {1, 'r', 3, "234", 5},
        {2, 'w', 2, "ab", 7},
        {3, 'c', -1, 0, 6},
        {0, 'v', 3, "b78", 9},          /* readv, two vectors */
        {1, 'p', 2, "01", 9},           /* pread and pwrite leave it */
        {2, 'P', 1, "z", 9},
        {3, 'V', 2, "cd", 11},          /* writev */
        {0, 'e', -2, 0, 14},
        {1, 'r', 9, "EF", 16},
    };
    CHECK_EQ(write(fd, "0123456789ABCDEF", 16), 16);
    CHECK(afd[2] == 20 && afd[3] >= 30);
    for (unsigned i = 0; i < sizeof(s_aSteps) / sizeof(s_aSteps[0]); i++) {
        int fdStep = afd[s_aSteps[i].iFd], n = s_aSteps[i].n, fOk = 1;
        struct iovec aOut[2] = {{(void *)s_aSteps[i].psz, 1}, {(void *)(s_aSteps[i].psz + 1), 1}};
        switch (s_aSteps[i].chOp) {
        case 's': fOk = CHECK_EQ(lseek(fdStep, n, SEEK_SET), n); break;
        case 'c': fOk = CHECK_EQ(lseek(fdStep, n, SEEK_CUR), s_aSteps[i].offAt); break;
        case 'e': fOk = CHECK_EQ(lseek(fdStep, n, SEEK_END), s_aSteps[i].offAt); break;
        case 'r': fOk = CHECK_EQ(read(fdStep, ab, n), strlen(s_aSteps[i].psz)); break;
        case 'v': fOk = CHECK_EQ(readv(fdStep, aVecs, 2), 3); break;
        case 'p': fOk = CHECK_EQ(pread(fdStep, ab, n, 0), n); break;
        case 'w': fOk = CHECK_EQ(write(fdStep, s_aSteps[i].psz, n), n); break;
        case 'P': fOk = CHECK_EQ(pwrite(fdStep, s_aSteps[i].psz, n, 1), n); break;
        case 'V': fOk = CHECK_EQ(writev(fdStep, aOut, 2), 2); break;
        }
        if (strchr("rvp", s_aSteps[i].chOp))
            fOk &= CHECK_MEM(ab, s_aSteps[i].psz, strlen(s_aSteps[i].psz));
        for (unsigned j = 0; j < 4; j++)
            fOk &= CHECK_EQ(lseek(afd[j], 0, SEEK_CUR), s_aSteps[i].offAt);
        if (!fOk) {
            test_write("    in step ");
            test_write_num(i, 0, 10);
            test_write("\n");
        }
    }
    CHECK_EQ(pread(fd, ab, 16, 0), 16);
    CHECK_MEM(ab, "0z234ab78cdBCDEF", 16);

    /* A fork child reads on where the parent left it, and the parent goes on where the child did. */
    CHECK_EQ(lseek(fd, 3, SEEK_SET), 3);
    CHECK_EQ(read(afd[1], ab, 2), 2);
    pid = fork();
    if (pid == 0) {
        int fBad = read(afd[2], ab, 3) != 3 || memcmp(ab, "ab7", 3) != 0;
        fBad |= lseek(afd[3], 2, SEEK_CUR) != 10;
        _exit(fBad);
    }
    CHECK_EQ(waitpid(pid, &iStatus, 0), pid);
    CHECK_EQ(iStatus, 0);
    CHECK_EQ(lseek(fd, 0, SEEK_CUR), 10);
    CHECK_EQ(read(afd[1], ab, 2), 2);
    CHECK_MEM(ab, "dB", 2);
    close(afd[1]);
    close(afd[2]);
    close(afd[3]);

    /* A new file, and a host program run by popen's shell on it. */
    close(fd);
    fd = open("J:/inherit-pos", O_RDWR | O_BINARY);
    CHECK_EQ(read(fd, ab, 4), 4);
    strcpy(szCmd, "exec dd bs=1 count=3 status=none <&");
    psz = num_text(szCmd + strlen(szCmd), fd);
    *psz = '\0';
    FILE *pf = popen(szCmd, "r");
    if (CHECK(pf != 0)) {
        CHECK_EQ(fread(ab, 1, sizeof(ab), pf), 3);
        CHECK_MEM(ab, "4ab", 3);
        CHECK_EQ(pclose(pf), 0);
    }
    CHECK_EQ(lseek(fd, 0, SEEK_CUR), 7);
    close(fd);
}

int main(void)
{
    if (self_arg_is("unknown"))
        return child_unknown();
    if (self_arg_is("exec"))
        return child_exec();
    packing();
    unknown_type();
    exec_end_to_end();
    shared_positions();
    return test_done();
}
