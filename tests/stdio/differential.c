/*
 * Random sequences of stream calls on a binary file, built against this
 * library and against the host's: every result, the flags after each call
 * and the file's final bytes must agree.  Left out, where the two differ
 * by design: errno values, the results of fputs beyond their sign, more
 * than one byte pushed back (and fflush while one is), text mode and the modes beyond "rwa+b", and
 * where an append stream stands before its first seek or write (this
 * library's descriptors start at the end, the host's at the start).
 */
#include <stdio.h>
#include <string.h>
#include "compare.h"

#define FILE_NAME "stdio_differential.bin"

static unsigned g_uRandom = 0x2545f491;

static unsigned rnd(unsigned n)
{
    g_uRandom ^= g_uRandom << 13;
    g_uRandom ^= g_uRandom >> 17;
    g_uRandom ^= g_uRandom << 5;
    return g_uRandom % n;
}

static void out_result(const char *pszWhat, long long ll, FILE *pf)
{
    out_str(pszWhat);
    out_str(" ");
    out_int(ll);
    if (pf) {
        out_str(feof(pf) ? " eof" : "");
        out_str(ferror(pf) ? " err" : "");
    }
    out_nl();
}

/* The file's bytes: their count and a hash of them. */
static void out_file(void)
{
    static unsigned char s_ab[65536];
    FILE *pf = fopen(FILE_NAME, "rb");
    size_t cb = pf ? fread(s_ab, 1, sizeof(s_ab), pf) : 0;
    unsigned long uHash = 2166136261u;
    for (size_t i = 0; i < cb; i++)
        uHash = (uHash ^ s_ab[i]) * 16777619u;
    if (pf)
        fclose(pf);
    out_result("file", (long long)cb, NULL);
    out_result("hash", (long long)(uHash & 0xffffffffu), NULL);
}

static const char *const g_apszModes[] = {"rb", "r+b", "wb", "w+b", "ab", "a+b", "rb+", "wb+"};

static void run_sequence(int iSeq)
{
    static unsigned char s_abData[5000], s_abIn[5000];
    for (unsigned i = 0; i < sizeof(s_abData); i++)
        s_abData[i] = (unsigned char)rnd(256);
    const char *pszMode = g_apszModes[rnd(8)];
    out_str("seq ");
    out_int(iSeq);
    out_str(" ");
    out_str(pszMode);
    out_nl();
    FILE *pf = fopen(FILE_NAME, pszMode);
    out_result("fopen", pf != NULL, NULL);
    if (!pf)
        return;
    int fUpdate = strchr(pszMode, '+') != NULL, fAppend = pszMode[0] == 'a';
    int fPlaced = !fAppend, fPushed = 0, iLastDir = 0;     /* 1 read, 2 write */
    switch (rnd(4)) {
    case 0: out_result("setvbuf", setvbuf(pf, NULL, _IONBF, 0), pf); break;
    case 1: out_result("setvbuf", setvbuf(pf, NULL, _IOFBF, 1 + rnd(100)), pf); break;
    case 2: out_result("setvbuf", setvbuf(pf, NULL, _IOLBF, 64), pf); break;
    default: break;
    }
    int cOps = 20 + (int)rnd(60);
    for (int iOp = 0; iOp < cOps; iOp++) {
        unsigned uOp = rnd(15);
        int iDir = uOp <= 3 ? 1 : uOp <= 7 ? 2 : 0;
        /* An update stream changes direction only through a seek. */
        if (fUpdate && iDir && iLastDir && iDir != iLastDir) {
            out_result("switch", fseek(pf, 0, SEEK_CUR), pf);
            fPushed = 0;
        }
        if (!fPlaced && (iDir == 1 || uOp >= 12))
            continue;
        if (iDir)
            iLastDir = iDir;
        size_t cb;
        long long r;
        switch (uOp) {
        case 0: case 1:
            out_result("fgetc", fgetc(pf), pf);
            break;
        case 2:
            cb = rnd(3000);
            r = (long long)fread(s_abIn, 1, cb, pf);
            out_result("fread", r, pf);
            out_result("bytes", r > 0 ? s_abIn[0] + 256 * s_abIn[r - 1] : -1, NULL);
            break;
        case 3: {
            char ach[40];
            int n = 1 + (int)rnd(40);
            char *psz = fgets(ach, n, pf);
            out_result("fgets", psz ? (long long)strlen(psz) : -1, pf);
            break;
        }
        case 4: case 5:
            out_result("fputc", fputc(s_abData[rnd(5000)], pf), pf);
            fPlaced = 1;
            break;
        case 6:
            cb = rnd(3000);
            out_result("fwrite", (long long)fwrite(s_abData + rnd(2000), 1, cb, pf), pf);
            fPlaced = 1;
            break;
        case 7: {
            char ach[12];
            for (int i = 0; i < 11; i++)
                ach[i] = (char)('a' + rnd(26));
            ach[rnd(11)] = '\n';
            ach[11] = '\0';
            out_result("fputs", fputs(ach, pf) >= 0, pf);
            fPlaced = 1;
            break;
        }
        case 8:
            /* With a byte pushed back the host's descriptor lands
               elsewhere. */
            if (!fPushed)
                out_result("fflush", fflush(pf), pf);
            break;
        case 9:
            out_result("seek_set", fseek(pf, (long)rnd(4000), SEEK_SET), pf);
            fPushed = 0, iLastDir = 0, fPlaced = 1;
            break;
        case 10:
            out_result("seek_cur", fseek(pf, (long)rnd(200), SEEK_CUR), pf);
            fPushed = 0, iLastDir = 0;
            break;
        case 11:
            out_result("seek_end", fseek(pf, (long)rnd(50), SEEK_END), pf);
            fPushed = 0, iLastDir = 0, fPlaced = 1;
            break;
        case 12:
            out_result("ftell", ftell(pf), pf);
            break;
        case 13: {
            /* One byte back, after a byte was read. */
            if (iLastDir != 1 || fPushed)
                break;
            int c = fgetc(pf);
            out_result("getc", c, pf);
            if (c != EOF) {
                out_result("ungetc", ungetc(c ^ 0x55, pf), pf);
                out_result("again", fgetc(pf), pf);
                out_result("ungetc", ungetc(c, pf), pf);
                fPushed = 1;
            }
            break;
        }
        default:
            clearerr(pf);
            out_result("clearerr", 0, pf);
            break;
        }
    }
    out_result("fclose", fclose(pf), NULL);
    out_file();
}

int main(void)
{
    /* Start from a file of known bytes. */
    FILE *pf = fopen(FILE_NAME, "wb");
    for (int i = 0; i < 3000; i++)
        fputc(i * 13 & 0xff, pf);
    fclose(pf);
    for (int iSeq = 0; iSeq < 400; iSeq++)
        run_sequence(iSeq);
    remove(FILE_NAME);
    return 0;
}
