/* The UTF-8 conversions on every character of the BMP but the surrogates, compared with the host C library's UTF-8 locale: one character each way, byte by byte, and whole strings cut at every place. */
#include <locale.h>
#include <string.h>
#include <wchar.h>
#include "compare.h"

/* The host keeps 32-bit wide characters (this unit is built with
   -fshort-wchar there too, so its buffers are spelled out). */
#ifdef __ZARVO__
typedef wchar_t wunit;
#define LOCALE_UTF8 "de_DE.UTF-8"
#else
typedef unsigned int wunit;
#define LOCALE_UTF8 "C.UTF-8"
#endif

#define ERR ((size_t)-1)

static unsigned long g_ulHash;

static void mix(unsigned long ul)
{
    g_ulHash = (g_ulHash ^ ul) * 16777619ul;
}

static int skip(unsigned wc)
{
    return wc >= 0xd800 && wc <= 0xdfff;
}

/* Each character on its own: its bytes, read back whole and a byte at a
   time, and mbrlen of every prefix. */
static void one_char(unsigned wc)
{
    char ach[8];
    mbstate_t st;
    memset(&st, 0, sizeof(st));
    size_t cb = wcrtomb(ach, (wchar_t)wc, &st);
    mix(cb);
    if (cb == ERR || cb > 4)
        return;
    for (size_t i = 0; i < cb; i++)
        mix((unsigned char)ach[i]);
    wunit wu = 0;
    memset(&st, 0, sizeof(st));
    mix(mbrtowc((wchar_t *)&wu, ach, cb, &st));
    mix(wu);
    mix(mbsinit(&st));
    memset(&st, 0, sizeof(st));
    for (size_t i = 0; i < cb; i++) {
        wu = 0;
        mix(mbrtowc((wchar_t *)&wu, ach + i, 1, &st));
        mix(i + 1 == cb ? wu : 0);
        mix(mbsinit(&st));
    }
    for (size_t i = 1; i <= cb; i++) {
        memset(&st, 0, sizeof(st));
        mix(mbrlen(ach, i, &st));
    }
}

/* A string of the characters of one block with ASCII between them,
   converted whole, counted, and cut after every byte. */
static void block_string(unsigned wcFirst)
{
    wunit awc[600];
    char ach[2000];
    unsigned cwc = 0;
    for (unsigned wc = wcFirst; wc < wcFirst + 256; wc++) {
        if (skip(wc) || !wc)
            continue;
        awc[cwc++] = wc;
        if (!(wc & 7))
            awc[cwc++] = 'a' + (wc & 15);
    }
    awc[cwc] = 0;
    mbstate_t st;
    memset(&st, 0, sizeof(st));
    const wchar_t *pwc = (const wchar_t *)awc;
    mix(wcsrtombs(NULL, &pwc, 0, &st));
    size_t cb = wcsrtombs(ach, &pwc, sizeof(ach), &st);
    mix(cb);
    mix(pwc == NULL);
    if (cb == ERR)
        return;
    for (size_t i = 0; i < cb; i++)
        mix((unsigned char)ach[i]);
    /* Small output room: whole characters only. */
    for (size_t cbRoom = 1; cbRoom < 8; cbRoom++) {
        char achSmall[8];
        pwc = (const wchar_t *)(awc + 1);
        memset(&st, 0, sizeof(st));
        mix(wcsrtombs(achSmall, &pwc, cbRoom, &st));
        mix((size_t)((const wunit *)pwc - awc));
    }
    wunit awcBack[600];
    const char *pch = ach;
    memset(&st, 0, sizeof(st));
    mix(mbsrtowcs(NULL, &pch, 0, &st));
    size_t c = mbsrtowcs((wchar_t *)awcBack, &pch, 600, &st);
    mix(c);
    mix(pch == NULL);
    mix(c == cwc && !memcmp(awc, awcBack, c * sizeof(wunit)));
    for (size_t cbCut = 0; cbCut < 24; cbCut++) {
        pch = ach;
        memset(&st, 0, sizeof(st));
        c = mbsnrtowcs((wchar_t *)awcBack, &pch, cbCut, 600, &st);
        mix(c);
        mix(pch ? (size_t)(pch - ach) : 0xffffffffu);
        mix(mbsinit(&st));
        /* The rest of the string from the state the cut left. */
        size_t cRest = pch ? mbsrtowcs((wchar_t *)(awcBack + c), &pch, 600 - c, &st) : 0;
        mix(cRest);
    }
}

int main(void)
{
    if (!setlocale(LC_ALL, LOCALE_UTF8)) {
        out_str("no UTF-8 locale\n");
        return 1;
    }
    for (unsigned wcBlock = 0; wcBlock < 0x10000; wcBlock += 256) {
        g_ulHash = 2166136261ul;
        for (unsigned wc = wcBlock; wc < wcBlock + 256; wc++)
            if (!skip(wc))
                one_char(wc);
        block_string(wcBlock);
        out_str("block ");
        out_hex(wcBlock);
        out_str(" ");
        out_hex(g_ulHash);
        out_nl();
    }
    return 0;
}
