/* Streams on a file of the current directory: fputc/fgetc and the inline
   putc/getc over 16 MB, fputs/fgets of 80-byte lines over 16 MB, and
   fwrite/fread of 64 KB blocks over 64 MB; the best of three runs of each. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "../bench.h"

/* The cases work in pairs on one temporary file: a put function recreates it and the get function
   after it reads what was left there, so the order of the run calls in main matters. Opening and
   closing happen inside the timed function, so the flush at fclose counts towards a write case.
   Readers add what they see to a volatile sink to keep the reads from being dropped. main removes
   the file once the last case is done. */
#define FILE_NAME "stdiobench.tmp"
#define CB_CHARS (16L << 20)
#define CB_BLOCKS (64L << 20)
#define CB_BLOCK 65536
#define CCH_LINE 80

static char g_achBlock[CB_BLOCK];
static volatile unsigned long g_ulSink;

static FILE *open_or_die(const char *pszMode)
{
    FILE *pf = fopen(FILE_NAME, pszMode);
    if (!pf) {
        out_str("cannot open " FILE_NAME "\n");
        exit(1);
    }
    return pf;
}

static void put_fputc(void)
{
    FILE *pf = open_or_die("wb");
    for (long i = 0; i < CB_CHARS; i++)
        fputc((int)(i & 0x7f), pf);
    fclose(pf);
}

static void get_fgetc(void)
{
    FILE *pf = open_or_die("rb");
    unsigned long ul = 0;
    /* An int, so that EOF stays distinct from every byte value. */
    int c;
    while ((c = fgetc(pf)) != EOF)
        ul += (unsigned)c;
    g_ulSink += ul;
    fclose(pf);
}

static void put_putc(void)
{
    FILE *pf = open_or_die("wb");
    for (long i = 0; i < CB_CHARS; i++)
        putc((int)(i & 0x7f), pf);
    fclose(pf);
}

static void get_getc(void)
{
    FILE *pf = open_or_die("rb");
    unsigned long ul = 0;
    int c;
    while ((c = getc(pf)) != EOF)
        ul += (unsigned)c;
    g_ulSink += ul;
    fclose(pf);
}

static void put_fputs(void)
{
    /* 79 letters and a newline make the 80 bytes written; the extra byte holds the terminator. */
    char achLine[CCH_LINE + 1];
    for (int i = 0; i < CCH_LINE - 1; i++)
        achLine[i] = (char)('a' + i % 26);
    achLine[CCH_LINE - 1] = '\n';
    achLine[CCH_LINE] = '\0';
    FILE *pf = open_or_die("wb");
    /* The division rounds down: 16777216 / 80 gives 209715 lines, 16 bytes short of 16 MB. */
    for (long i = 0; i < CB_CHARS / CCH_LINE; i++)
        fputs(achLine, pf);
    fclose(pf);
}

static void get_fgets(void)
{
    /* Larger than a line with its terminator, so each fgets returns one whole line. */
    char achLine[CCH_LINE + 8];
    FILE *pf = open_or_die("rb");
    unsigned long ul = 0;
    while (fgets(achLine, sizeof(achLine), pf))
        ul += (unsigned char)achLine[0];
    g_ulSink += ul;
    fclose(pf);
}

static void put_fwrite(void)
{
    FILE *pf = open_or_die("wb");
    for (long i = 0; i < CB_BLOCKS / CB_BLOCK; i++)
        fwrite(g_achBlock, 1, CB_BLOCK, pf);
    fclose(pf);
}

static void get_fread(void)
{
    FILE *pf = open_or_die("rb");
    unsigned long ul = 0;
    /* The file is a whole number of blocks (1024), so the loop ends on an empty read, not on a
       partial block. */
    while (fread(g_achBlock, 1, CB_BLOCK, pf) == CB_BLOCK)
        ul += (unsigned char)g_achBlock[0];
    g_ulSink += ul;
    fclose(pf);
}

static void run(const char *pszCase, void (*pfn)(void))
{
    double dBest = 0;
    for (int i = 0; i < 3; i++) {
        double d = bench_now_ns();
        pfn();
        d = bench_now_ns() - d;
        /* The initial 0 is no real time, so the first run always replaces it. */
        if (i == 0 || d < dBest)
            dBest = d;
    }
    bench_report(pszCase, dBest);
}

int main(void)
{
    for (int i = 0; i < CB_BLOCK; i++)
        g_achBlock[i] = (char)(i * 31);
    run("fputc-16MB", put_fputc);
    run("fgetc-16MB", get_fgetc);
    run("putc-16MB", put_putc);
    run("getc-16MB", get_getc);
    run("fputs-80B-lines", put_fputs);
    run("fgets-80B-lines", get_fgets);
    run("fwrite-64KB-64MB", put_fwrite);
    run("fread-64KB-64MB", get_fread);
    remove(FILE_NAME);
    return 0;
}
