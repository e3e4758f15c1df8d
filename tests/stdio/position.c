/*
 * Positions: ftell and fseek on text files of CR LF lines against the
 * offsets where the lines start, seeks inside the buffer, write streams in
 * text mode, pipes, positions beyond 2 GB, rewind and fgetpos.
 */
#include "stdio_test.h"

#define CLINES 1500

/* A fixture of CR LF lines of varied lengths (empty ones too), beyond one
   buffer: the offsets where its lines start. */
static long g_aoffLine[CLINES + 1];
static char g_achFile[CLINES * 24];

static void make_fixture(void)
{
    long off = 0;
    for (int i = 0; i < CLINES; i++) {
        g_aoffLine[i] = off;
        int cch = (i * 7) % 19;
        for (int k = 0; k < cch; k++)
            g_achFile[off++] = (char)('a' + (i + k) % 26);
        g_achFile[off++] = '\r';
        g_achFile[off++] = '\n';
    }
    g_aoffLine[CLINES] = off;
    CHECK(write_file("pos_lines.txt", g_achFile, off));
}

/* The text of line i without its line end, as text mode reads it. */
static int line_is(const char *psz, int i)
{
    long cch = g_aoffLine[i + 1] - g_aoffLine[i] - 2;
    return (long)strlen(psz) == cch + 1 && !memcmp(psz, g_achFile + g_aoffLine[i], (size_t)cch) && psz[cch] == '\n';
}

static void check_text_lines(void)
{
    char ach[64];
    FILE *pf = fopen("pos_lines.txt", "rt");
    int cWrongPos = 0, cWrongLine = 0;
    for (int i = 0; i < CLINES; i++) {
        if (!fgets(ach, sizeof(ach), pf) || !line_is(ach, i))
            cWrongLine++;
        if (ftell(pf) != g_aoffLine[i + 1])
            cWrongPos++;
    }
    CHECK_EQ(cWrongLine, 0);
    CHECK_EQ(cWrongPos, 0);
    /* Seeks to line starts, backwards and forwards, near and far. */
    static const int s_ai[] = {5, 3, 0, 700, 699, 1499, 2, 1000, 1001, 40, 1200};
    for (unsigned k = 0; k < sizeof(s_ai) / sizeof(s_ai[0]); k++) {
        int i = s_ai[k];
        if (!CHECK_EQ(fseek(pf, g_aoffLine[i], SEEK_SET), 0) || !CHECK(fgets(ach, sizeof(ach), pf))
            || !CHECK(line_is(ach, i)) || !CHECK_EQ(ftell(pf), g_aoffLine[i + 1]))
            break;
    }
    /* Relative seeks count the file's bytes: one line back. */
    CHECK_EQ(fseek(pf, g_aoffLine[10], SEEK_SET), 0);
    CHECK(fgets(ach, sizeof(ach), pf) && line_is(ach, 10));
    CHECK_EQ(fseek(pf, g_aoffLine[10] - g_aoffLine[11], SEEK_CUR), 0);
    CHECK(fgets(ach, sizeof(ach), pf) && line_is(ach, 10));
    CHECK_EQ(fseek(pf, -(g_aoffLine[CLINES] - g_aoffLine[CLINES - 1]), SEEK_END), 0);
    CHECK(fgets(ach, sizeof(ach), pf) && line_is(ach, CLINES - 1));
    fclose(pf);

    /* Two short lines: a target between CR and LF lands on the '\n'. */
    CHECK(write_file("pos_two.txt", "ab\r\ncd\r\n", 8));
    pf = fopen("pos_two.txt", "r");
    CHECK(fgets(ach, sizeof(ach), pf));
    CHECK(fgets(ach, sizeof(ach), pf));
    CHECK_EQ(ftell(pf), 8);
    CHECK_EQ(fseek(pf, 4, SEEK_SET), 0);
    CHECK_EQ(fgetc(pf), 'c');
    CHECK_EQ(fseek(pf, 3, SEEK_SET), 0);
    CHECK_EQ(fgetc(pf), '\n');
    CHECK_EQ(ftell(pf), 4);
    fclose(pf);
    unlink("pos_two.txt");
}

/* Reading a binary file and seeking back within the buffer moves no
   descriptor: the bytes come from the buffer. */
static void check_buffer_seek(void)
{
    FILE *pf = fopen("pos_lines.txt", "rb");
    char ach[16];
    CHECK_EQ(fread(ach, 1, 10, pf), 10);
    off_t offFd = tell(fileno(pf));
    CHECK_EQ(fseek(pf, 3, SEEK_SET), 0);
    CHECK_EQ(tell(fileno(pf)), offFd);
    CHECK_EQ(fgetc(pf), (unsigned char)g_achFile[3]);
    CHECK_EQ(fseek(pf, 100, SEEK_CUR), 0);
    CHECK_EQ(tell(fileno(pf)), offFd);
    CHECK_EQ(fgetc(pf), (unsigned char)g_achFile[104]);
    CHECK_EQ(ftell(pf), 105);
    long off = g_aoffLine[CLINES] - 3;          /* beyond the buffer */
    CHECK_EQ(fseek(pf, off, SEEK_SET), 0);
    CHECK_EQ(fgetc(pf), (unsigned char)g_achFile[off]);
    errno = 0;
    CHECK_EQ(fseek(pf, 0, 3), -1);
    CHECK_EQ(errno, EINVAL);
    fclose(pf);
}

static void check_write_positions(void)
{
    FILE *pf = fopen("pos_wt.txt", "wt");
    fputs("a\nb", pf);
    CHECK_EQ(ftell(pf), 4);             /* the CR to come counts */
    fclose(pf);
    pf = fopen("pos_wt.txt", "r+b");
    CHECK_EQ(fseek(pf, 0, SEEK_END), 0);
    fputs("cd", pf);
    CHECK_EQ(ftell(pf), 6);
    fpos_t pos;
    CHECK_EQ(fgetpos(pf, &pos), 0);
    CHECK_EQ(pos, 6);
    rewind(pf);
    CHECK_EQ(fgetc(pf), 'a');
    CHECK_EQ(fsetpos(pf, &pos), 0);
    CHECK_EQ(fgetc(pf), EOF);
    CHECK(feof(pf));
    fclose(pf);
    unlink("pos_wt.txt");
}

static void check_pipes(void)
{
    int afd[2];
    CHECK_EQ(pipe(afd), 0);
    FILE *pfR = fdopen(afd[0], "r+"), *pfW = fdopen(afd[1], "w");
    fpos_t pos = 5;
    errno = 0;
    CHECK_EQ(fgetpos(pfR, &pos), -1);
    CHECK_EQ(pos, -1);
    CHECK_EQ(errno, ESPIPE);
    CHECK_EQ(ftell(pfW), -1);
    CHECK_EQ(fseek(pfW, 0, SEEK_CUR), -1);          /* not an update stream */
    fputs("xy", pfW);
    fflush(pfW);
    CHECK_EQ(fgetc(pfR), 'x');
    CHECK_EQ(fseek(pfR, 0, SEEK_CUR), 0);           /* only changes the direction */
    CHECK_EQ(pfR->_flags & (_SF_READ | _SF_WRITE), 0);
    CHECK_EQ(fseek(pfR, 1, SEEK_CUR), -1);
    fclose(pfR);
    fclose(pfW);

    /* A character device has no position either. */
    FILE *pf = fopen("/dev/null", "w");
    fputs("abc", pf);
    errno = 0;
    CHECK_EQ(ftell(pf), -1);
    CHECK_EQ(errno, ESPIPE);
    CHECK_EQ(fseek(pf, 0, SEEK_SET), -1);
    CHECK_EQ(fclose(pf), 0);
}

/* rewind clears the error and the end. */
static void check_rewind(void)
{
    FILE *pf = fopen("pos_lines.txt", "rb");
    fputc('x', pf);                     /* the wrong direction: an error */
    CHECK(ferror(pf));
    while (fgetc(pf) != EOF)
        ;
    CHECK(feof(pf));
    rewind(pf);
    CHECK(!ferror(pf) && !feof(pf));
    CHECK_EQ(fgetc(pf), (unsigned char)g_achFile[0]);
    fclose(pf);
}

/* Beyond 2 GB ftell fails, ftello and fgetpos do not. */
static void check_large(void)
{
    FILE *pf = fopen("pos_large.bin", "w+b");
    off_t off = 0xC0000000LL;
    if (CHECK_EQ(fseeko(pf, off, SEEK_SET), 0)) {
        CHECK_EQ(fputc('z', pf), 'z');
        CHECK_EQ(ftello(pf), off + 1);
        errno = 0;
        CHECK_EQ(ftell(pf), -1);
        CHECK_EQ(errno, EOVERFLOW);
        fpos_t pos;
        CHECK_EQ(fgetpos(pf, &pos), 0);
        CHECK_EQ(pos, off + 1);
        CHECK_EQ(fseeko(pf, -1, SEEK_CUR), 0);
        CHECK_EQ(fgetc(pf), 'z');
    }
    fclose(pf);
    unlink("pos_large.bin");
}

int main(void)
{
    if (!enter_drive())
        return test_skip("no drive J:");
    make_fixture();
    check_text_lines();
    check_buffer_seek();
    check_write_positions();
    check_pipes();
    check_rewind();
    check_large();
    unlink("pos_lines.txt");
    return test_done();
}
