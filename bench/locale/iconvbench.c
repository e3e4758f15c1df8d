/* iconv of 1 MB of mixed UTF-8 text (ASCII, two- and three-byte
   characters) to UCS-2, in one call and in pieces of 1 KB (the size below
   which no scratch buffer is allocated) and 16 KB, built against this
   library and the host's. */
#include <iconv.h>
#include <stdlib.h>
#include <string.h>
#include "../bench.h"

#define CB_TEXT (1u << 20)
#define ROUNDS 8

static char g_achText[CB_TEXT + 4];
static char g_achOut[2 * CB_TEXT + 8];

static size_t makeText(void)
{
    static const unsigned s_auChars[] = {0xe4, 0xf6, 0xfc, 0xdf, 0x3b1, 0x3c9, 0x20ac, 0x4e2d, 0x6587, 0x3042};
    size_t cb = 0;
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
            g_achText[cb++] = (char)(0xc0 | wc >> 6);
            g_achText[cb++] = (char)(0x80 | (wc & 0x3f));
        } else {
            g_achText[cb++] = (char)(0xe0 | wc >> 12);
            g_achText[cb++] = (char)(0x80 | ((wc >> 6) & 0x3f));
            g_achText[cb++] = (char)(0x80 | (wc & 0x3f));
        }
    }
    return cb;
}

/* The whole text in pieces of cbPiece bytes (a piece that ends inside a
   character leaves its bytes for the next). */
static int convert(iconv_t cd, size_t cbText, size_t cbPiece)
{
    char *pchIn = g_achText, *pchOut = g_achOut;
    size_t cbOut = sizeof(g_achOut), cbLeft = cbText;
    while (cbLeft) {
        size_t cbIn = cbLeft < cbPiece ? cbLeft : cbPiece, cbBefore = cbIn;
        if (iconv(cd, &pchIn, &cbIn, &pchOut, &cbOut) == (size_t)-1 && cbIn == cbBefore)
            return 0;
        cbLeft -= cbBefore - cbIn;
    }
    return 1;
}

int main(void)
{
    size_t cbText = makeText();
    iconv_t cd = iconv_open("UCS-2LE", "UTF-8");
    if (cd == (iconv_t)-1)
        return 1;
    static const struct {
        const char *pszCase;
        size_t cbPiece;
    } s_aCases[] = {{"iconv_1MB_whole", CB_TEXT}, {"iconv_1MB_16K_pieces", 16384}, {"iconv_1MB_1K_pieces", 1024}};
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        double t0 = bench_now_ns();
        for (int iRound = 0; iRound < ROUNDS; iRound++)
            if (!convert(cd, cbText, s_aCases[i].cbPiece))
                return 2;
        bench_report(s_aCases[i].pszCase, bench_now_ns() - t0);
    }
    iconv_close(cd);
    return 0;
}
