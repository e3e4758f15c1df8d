/* mbrtowc and wcrtomb over 1 MB of mixed UTF-8 text (ASCII, two- and
   three-byte characters), one character a call with a state, built against
   this library (de_DE.UTF-8) and the host's (C.UTF-8, 32-bit wide
   characters); also the whole-string forms. */
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include "../bench.h"

#ifdef __ZARVO__
typedef wchar_t wunit;
#define LOCALE_UTF8 "de_DE.UTF-8"
#else
typedef unsigned int wunit;
#define LOCALE_UTF8 "C.UTF-8"
#endif

#define CB_TEXT (1u << 20)
#define ROUNDS 8

static char g_achText[CB_TEXT + 4];
/* A character takes at least one byte, so CB_TEXT units and a terminator are enough. */
static wunit g_awc[CB_TEXT + 1];
static char g_achBack[CB_TEXT + 4];
static volatile unsigned long g_ulSink;

/* Runs of ASCII words with Latin, Greek and CJK characters among them. */
static size_t makeText(void)
{
    static const unsigned s_auChars[] = {0xe4, 0xf6, 0xfc, 0xdf, 0x3b1, 0x3c9, 0x20ac, 0x4e2d, 0x6587, 0x3042};
    size_t cb = 0;
    /* The last character starts at CB_TEXT - 9 at the latest and adds at most three bytes, so the
       NUL after it fits. */
    while (cb < CB_TEXT - 8) {
        unsigned r = (unsigned)bench_rand();
        unsigned wc;
        if (r % 10 < 6)
            wc = 'a' + r % 26;
        else if (r % 10 == 6)
            wc = ' ';
        else
            wc = s_auChars[(r >> 8) % 10];
        if (wc < 0x80)
            g_achText[cb++] = (char)wc;
        else if (wc < 0x800) {
            /* Two bytes: 0xe4 becomes c3 a4. */
            g_achText[cb++] = (char)(0xc0 | wc >> 6);
            g_achText[cb++] = (char)(0x80 | (wc & 0x3f));
        } else {
            /* Three bytes: 0x20ac becomes e2 82 ac. */
            g_achText[cb++] = (char)(0xe0 | wc >> 12);
            g_achText[cb++] = (char)(0x80 | ((wc >> 6) & 0x3f));
            g_achText[cb++] = (char)(0x80 | (wc & 0x3f));
        }
    }
    g_achText[cb] = '\0';
    return cb;
}

int main(void)
{
    /* The conversions follow the locale's character set, so this has to come before them. */
    if (!setlocale(LC_ALL, LOCALE_UTF8))
        return 1;
    size_t cbText = makeText(), cwc = 0;
    mbstate_t st;

    double t0 = bench_now_ns();
    for (int iRound = 0; iRound < ROUNDS; iRound++) {
        memset(&st, 0, sizeof(st));
        const char *pch = g_achText, *pchEnd = g_achText + cbText;
        /* Restarted each round; the last round's count drives the wcrtomb loop and places the
           terminator further down. */
        cwc = 0;
        while (pch < pchEnd) {
            size_t cb = mbrtowc((wchar_t *)&g_awc[cwc], pch, (size_t)(pchEnd - pch), &st);
            /* The error results (size_t)-1 and (size_t)-2 are huge, so the test against 4 catches
               them too; 0 would mean a NUL inside the text. */
            if (cb == 0 || cb > 4)
                return 2;
            pch += cb;
            cwc++;
        }
    }
    /* The time is the total of all eight rounds, not the best one. */
    bench_report("mbrtowc", bench_now_ns() - t0);

    t0 = bench_now_ns();
    size_t cbBack = 0;
    for (int iRound = 0; iRound < ROUNDS; iRound++) {
        memset(&st, 0, sizeof(st));
        cbBack = 0;
        for (size_t i = 0; i < cwc; i++)
            cbBack += wcrtomb(g_achBack + cbBack, (wchar_t)g_awc[i], &st);
    }
    bench_report("wcrtomb", bench_now_ns() - t0);
    /* The round trip must give back the same bytes, which checks both loops. */
    if (cbBack != cbText || memcmp(g_achBack, g_achText, cbText))
        return 3;

    t0 = bench_now_ns();
    for (int iRound = 0; iRound < ROUNDS; iRound++) {
        /* mbsrtowcs moves pch and sets it to null once it has converted the NUL, so each round
           needs a fresh pointer. */
        const char *pch = g_achText;
        memset(&st, 0, sizeof(st));
        g_ulSink += mbsrtowcs((wchar_t *)g_awc, &pch, CB_TEXT + 1, &st);
    }
    bench_report("mbsrtowcs", bench_now_ns() - t0);

    /* wcsrtombs runs until it meets a zero unit. */
    g_awc[cwc] = 0;
    t0 = bench_now_ns();
    for (int iRound = 0; iRound < ROUNDS; iRound++) {
        const wchar_t *pwc = (const wchar_t *)g_awc;
        memset(&st, 0, sizeof(st));
        g_ulSink += wcsrtombs(g_achBack, &pwc, CB_TEXT + 4, &st);
    }
    bench_report("wcsrtombs", bench_now_ns() - t0);
    return 0;
}
