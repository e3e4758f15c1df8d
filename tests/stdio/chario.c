/*
 * Characters, lines, words and blocks: fgets and gets at their limits,
 * fread's whole items and its size check, line-buffered fwrite, push-back
 * on files, pipes and unbuffered streams, getline's growth, puts, putw,
 * text mode through the character paths.
 */
#include "stdio_test.h"

static void check_fgets(void)
{
    CHECK(write_file("chario_lines.txt", "ab\ncdef\ng", 9));
    FILE *pf = fopen("chario_lines.txt", "rb");
    char ach[8];
    memset(ach, 'Z', sizeof(ach));
    CHECK(fgets(ach, 1, pf) == ach);
    CHECK_EQ(ach[0], '\0');
    CHECK(fgets(ach, 0, pf) == NULL);
    CHECK(fgets(ach, sizeof(ach), pf) == ach);
    CHECK_STR(ach, "ab\n");
    CHECK(fgets(ach, 4, pf) == ach);
    CHECK_STR(ach, "cde");
    CHECK(fgets(ach, sizeof(ach), pf) == ach);
    CHECK_STR(ach, "f\n");
    CHECK(fgets(ach, sizeof(ach), pf) == ach);
    CHECK_STR(ach, "g");
    memset(ach, 'Z', sizeof(ach));
    CHECK(fgets(ach, sizeof(ach), pf) == NULL);
    CHECK_EQ(ach[0], 'Z');                          /* untouched at the end */
    CHECK(feof(pf) && !ferror(pf));
    fclose(pf);
    unlink("chario_lines.txt");
}

static void check_fread(void)
{
    CHECK(write_file("chario_block.txt", "12345", 5));
    FILE *pf = fopen("chario_block.txt", "rb");
    char ach[16];
    CHECK_EQ(fread(ach, 3, 2, pf), 1);      /* the partial item does not count */
    CHECK(feof(pf));
    CHECK_MEM(ach, "12345", 5);
    rewind(pf);
    errno = 0;
    CHECK_EQ(fread(ach, 0x10000, 0x10000, pf), 0);
    CHECK_EQ(errno, ERANGE);
    CHECK(!feof(pf) && !ferror(pf));
    CHECK_EQ(fread(ach, 0, 5, pf), 0);
    CHECK_EQ(fgetc(pf), '1');
    fclose(pf);

    /* Blocks beyond the buffer go straight through; the items come whole. */
    static char s_achIn[100000], s_achOut[100000];
    for (int i = 0; i < (int)sizeof(s_achIn); i++)
        s_achIn[i] = (char)(i * 7 + i / 251);
    CHECK(write_file("chario_block.txt", s_achIn, sizeof(s_achIn)));
    pf = fopen("chario_block.txt", "rb");
    CHECK_EQ(fread(s_achOut, 1, 3, pf), 3);
    CHECK_EQ(fread(s_achOut + 3, 1, 40000, pf), 40000);
    CHECK_EQ(fread(s_achOut + 40003, 7, 10000, pf), 8571);
    CHECK(feof(pf));
    CHECK_EQ(memcmp(s_achIn, s_achOut, 40003 + 7 * 8571), 0);
    fclose(pf);
    unlink("chario_block.txt");
}

static void check_fwrite(void)
{
    FILE *pf = fopen("chario_out.txt", "wb");
    errno = 0;
    CHECK_EQ(fwrite("x", 0x10000, 0x10000, pf), 0);
    CHECK_EQ(errno, ERANGE);
    CHECK_EQ(fwrite("abc", 1, 0, pf), 0);
    CHECK_EQ(putw(0x04030201, pf), 0x04030201);
    CHECK_EQ(fputs("", pf), 0);
    CHECK_EQ(fputs("end", pf), 0);
    fclose(pf);
    char ach[16];
    CHECK_EQ(read_file("chario_out.txt", ach, sizeof(ach)), 7);
    CHECK_MEM(ach, "\1\2\3\4end", 7);
    pf = fopen("chario_out.txt", "rb");
    CHECK_EQ(getw(pf), 0x04030201);
    CHECK_EQ(getw(pf), EOF);                /* 3 bytes left: no whole word */
    fclose(pf);

    /* A line-buffered update stream goes on writing after its line. */
    pf = fopen("chario_out.txt", "w+b");
    setvbuf(pf, NULL, _IOLBF, 0);
    CHECK_EQ(fwrite("one\ntwo", 1, 7, pf), 7);
    CHECK_EQ(read_file("chario_out.txt", ach, sizeof(ach)), 4);
    CHECK_EQ(ftell(pf), 7);
    CHECK_EQ(fclose(pf), 0);
    CHECK_EQ(read_file("chario_out.txt", ach, sizeof(ach)), 7);
    CHECK_MEM(ach, "one\ntwo", 7);
    unlink("chario_out.txt");
}

static void check_ungetc(void)
{
    CHECK(write_file("chario_back.txt", "abc", 3));
    FILE *pf = fopen("chario_back.txt", "rb");
    CHECK_EQ(ungetc('x', pf), 'x');
    CHECK_EQ(ungetc('y', pf), 'y');
    CHECK_EQ(fgetc(pf), 'y');
    CHECK_EQ(fgetc(pf), 'x');
    CHECK_EQ(fgetc(pf), 'a');
    CHECK_EQ(ungetc(EOF, pf), EOF);
    unsigned fFlags = pf->_flags;
    CHECK_EQ(ungetc(EOF, pf), EOF);
    CHECK_EQ(pf->_flags, fFlags);
    /* Pushed back over bytes already read: the buffer goes, the file is
       read again from where the stream stands. */
    CHECK_EQ(ungetc('1', pf), '1');
    CHECK_EQ(ungetc('2', pf), '2');
    CHECK_EQ(fgetc(pf), '2');
    CHECK_EQ(fgetc(pf), '1');
    CHECK_EQ(fgetc(pf), 'b');
    CHECK_EQ(fgetc(pf), 'c');
    CHECK_EQ(fgetc(pf), EOF);
    CHECK_EQ(ungetc('z', pf), 'z');         /* clears the end */
    CHECK(!feof(pf));
    CHECK_EQ(fgetc(pf), 'z');
    fclose(pf);

    /* Unbuffered: room for one byte. */
    pf = fopen("chario_back.txt", "rb");
    setvbuf(pf, NULL, _IONBF, 0);
    CHECK_EQ(fgetc(pf), 'a');
    CHECK_EQ(ungetc('a', pf), 'a');
    CHECK_EQ(ungetc('b', pf), EOF);
    CHECK_EQ(fgetc(pf), 'a');
    CHECK_EQ(fgetc(pf), 'b');
    fclose(pf);

    /* A pipe cannot read its bytes again: no room before them, no push-back. */
    int afd[2];
    CHECK_EQ(pipe(afd), 0);
    CHECK_EQ(write(afd[1], "pq", 2), 2);
    pf = fdopen(afd[0], "r");
    CHECK_EQ(fgetc(pf), 'p');
    CHECK_EQ(ungetc('p', pf), 'p');
    CHECK_EQ(ungetc('o', pf), EOF);
    CHECK_EQ(fgetc(pf), 'p');
    CHECK_EQ(fgetc(pf), 'q');
    fclose(pf);
    close(afd[1]);

    /* Writing: EACCES. */
    pf = fopen("chario_back.txt", "w");
    errno = 0;
    CHECK_EQ(ungetc('a', pf), EOF);
    CHECK_EQ(errno, EACCES);
    fclose(pf);
    unlink("chario_back.txt");
}

static void check_getline(void)
{
    static char s_ach[301];
    CHECK(write_file("chario_gl.txt", "abc", 3));
    FILE *pf = fopen("chario_gl.txt", "r");
    char *pch = NULL;
    size_t cb = 0;
    CHECK_EQ(getline(&pch, &cb, pf), 3);
    CHECK_STR(pch, "abc");
    CHECK_EQ(cb, 128);
    CHECK_EQ(getline(&pch, &cb, pf), -1);
    CHECK_EQ(pch[0], '\0');
    fclose(pf);
    errno = 0;
    CHECK_EQ(getline(NULL, &cb, pf), -1);
    CHECK_EQ(errno, EINVAL);

    memset(s_ach, 'L', 300);
    s_ach[299] = '\n';
    CHECK(write_file("chario_gl.txt", s_ach, 300));
    pf = fopen("chario_gl.txt", "rb");
    free(pch);
    pch = malloc(128);
    cb = 128;
    CHECK_EQ(getline(&pch, &cb, pf), 300);
    CHECK_EQ(cb, 512);
    CHECK_EQ(strlen(pch), 300);
    rewind(pf);
    CHECK_EQ(getdelim(&pch, &cb, 'L', pf), 1);
    CHECK_STR(pch, "L");
    fclose(pf);
    free(pch);
    unlink("chario_gl.txt");
}

static void check_gets_puts(void)
{
    CHECK(write_file("chario_in.txt", "first\nsecond", 12));
    int fdSaved = dup(0), fd = open("chario_in.txt", O_RDONLY | O_BINARY);
    dup2(fd, 0);
    close(fd);
    char ach[32];
    fflush(stdin);
    CHECK(gets(ach) == ach);
    CHECK_STR(ach, "first");
    CHECK(gets(ach) == ach);
    CHECK_STR(ach, "second");
    ach[0] = 'Z';
    CHECK(gets(ach) == NULL);
    CHECK_EQ(ach[0], '\0');
    clearerr(stdin);
    dup2(fdSaved, 0);
    close(fdSaved);
    unlink("chario_in.txt");
    CHECK_EQ(fwide(stdin, 1), -1);
}

/* Text mode: '\n' goes out as CR LF and comes back as '\n'. */
static void check_text(void)
{
    static const char s_achLF[] = "one\ntwo\n\nthree\r\nx";
    static const char s_achCRLF[] = "one\r\ntwo\r\n\r\nthree\r\r\nx";
    FILE *pf = fopen("chario_text.txt", "wt");
    for (const char *pch = s_achLF; *pch; pch++)
        fputc(*pch, pf);
    fclose(pf);
    char ach[64];
    CHECK_EQ(read_file("chario_text.txt", ach, sizeof(ach)), sizeof(s_achCRLF) - 1);
    CHECK_MEM(ach, s_achCRLF, sizeof(s_achCRLF) - 1);
    pf = fopen("chario_text.txt", "rt");
    CHECK_EQ(fread(ach, 1, sizeof(ach), pf), sizeof(s_achLF) - 1);
    CHECK_MEM(ach, s_achLF, sizeof(s_achLF) - 1);
    fclose(pf);
    unlink("chario_text.txt");
}

/* A child writes into the pipe it inherited and ends without closing its
   stream: the exit writes the buffer out, and the reader here sees the end
   once the child's end and its own are closed. */
static void check_pipe_child(void)
{
    int afd[2];
    CHECK_EQ(pipe(afd), 0);
    char szArg[16] = "pipe-writer ";
    szArg[12] = (char)('0' + afd[1] / 10);
    szArg[13] = (char)('0' + afd[1] % 10);
    szArg[14] = '\0';
    RESULTCODES res;
    PID pid;
    CHECK_EQ(spawn_self(szArg, NULL, 0, &res, &pid), NO_ERROR);
    CHECK_EQ(res.codeResult, 0);
    close(afd[1]);
    FILE *pf = fdopen(afd[0], "rb");
    char ach[32];
    CHECK(fgets(ach, sizeof(ach), pf) == ach);
    CHECK_STR(ach, "from the child\n");
    CHECK(fgets(ach, sizeof(ach), pf) == NULL);
    CHECK(feof(pf) && !ferror(pf));
    fclose(pf);
}

static int child_pipe_writer(void)
{
    const char *psz = self_arg() + 12;
    int fd = (psz[0] - '0') * 10 + psz[1] - '0';
    FILE *pf = fdopen(fd, "wb");
    return pf && fputs("from the child\n", pf) == 0 ? 0 : 1;
}

int main(void)
{
    if (self_arg_is("pipe-writer"))
        return child_pipe_writer();
    if (!enter_drive())
        return test_skip("no drive J:");
    check_fgets();
    check_fread();
    check_fwrite();
    check_ungetc();
    check_getline();
    check_gets_puts();
    check_text();
    check_pipe_child();
    return test_done();
}
