/* iconv against the host's on the same texts and code sets: whole texts, output rooms of one byte upwards, input cut after every byte, and invalid bytes; what each call returns, its errno and how far both pointers moved. */
#include <errno.h>
#include <iconv.h>
#include <string.h>
#include "compare.h"

#define ERR ((size_t)-1)

struct pair {
    const char *pszFrom, *pszTo;            /* ours */
    const char *pszHostFrom, *pszHostTo;    /* the host's names of the same sets */
    const char *pchText;
    unsigned cbText;
};

#define T(s) s, sizeof(s) - 1
/* Texts every set of its row can express, and inputs with bytes that are
   no text of the source. */
static const struct pair s_aPairs[] = {
    {"UTF-8", "IBM-850", "UTF-8", "IBM850", T("Gr\xc3\xbc\xc3\x9f" "e, \xc3\x85ngstr\xc3\xb6m \xc2\xbd \xc2\xa3 \x7f\x01")},
    {"IBM-850", "UTF-8", "IBM850", "UTF-8", T("Gr\x81\xe1" "e \x8f\xab\x9c\xdb\xfe\xff\x7f")},
    {"UTF-8", "IBM-437", "UTF-8", "IBM437", T("\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 \xc3\xa7\xce\xb1\xc3\x9f\xe2\x88\x9e")},
    {"cp437", "UTF-8", "IBM437", "UTF-8", T("\xc9\xcd\xbb \x87\xe0\xe1\xec\xf6\xfb")},
    {"UTF-8", "IBM-943", "UTF-8", "IBM943", T("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e abc \xef\xbd\xb1\xe3\x81\x82")},
    {"IBM-943", "UTF-8", "IBM943", "UTF-8", T("\x93\xfa\x96\x7b\x8c\xea abc \xb1\x82\xa0")},
    {"UTF-8", "EUC-JP", "UTF-8", "EUC-JP", T("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e xyz \xe3\x81\x82")},
    {"EUC-JP", "UTF-8", "EUC-JP", "UTF-8", T("\xc6\xfc\xcb\xdc\xb8\xec xyz \xa4\xa2\x8e\xb1\x8f\xb0\xa1!")},
    {"UTF-8", "UCS-2", "UTF-8", "UCS-2", T("a\xc3\xa9\xe2\x82\xac\xef\xbf\xbd" "z")},
    {"UCS-2", "UTF-8", "UCS-2", "UTF-8", T("a\0\xe9\0\xac\x20\xfd\xff")},
    {"UCS-2BE", "IBM-850", "UCS-2BE", "IBM850", T("\0G\0\xfc\0\xdf\x25\x91")},
    {"IBM-850", "UCS-2LE", "IBM850", "UCS-2LE", T("Gr\x81\xe1" "e")},
    /* invalid bytes in the middle */
    {"UTF-8", "IBM-850", "UTF-8", "IBM850", T("ab\xc3\xa9\x80z")},
    {"UTF-8", "UCS-2", "UTF-8", "UCS-2", T("ab\xc3\xa9\xc3(z")},
    {"UTF-8", "IBM-943", "UTF-8", "IBM943", T("\xe6\x97\xa5\xfe\xe6\x9c\xac")},
    {"IBM-943", "UTF-8", "IBM943", "UTF-8", T("\x93\xfa\x81\x20\x96\x7b")},
    {"EUC-JP", "UTF-8", "EUC-JP", "UTF-8", T("\xc6\xfc\xa4\x41\xcb\xdc")},
};

static iconv_t open_pair(const struct pair *p)
{
#ifdef __ZARVO__
    return iconv_open(p->pszTo, p->pszFrom);
#else
    return iconv_open(p->pszHostTo, p->pszHostFrom);
#endif
}

static void show(const char *pszWhat, size_t rc, int iErr, size_t cbIn, size_t cbOut, const char *pchOut)
{
    out_str(pszWhat);
    out_str(" rc ");
    out_int(rc == ERR ? -1 : (long long)rc);
    out_str(" errno ");
    out_str(rc == ERR ? iErr == E2BIG ? "E2BIG" : iErr == EILSEQ ? "EILSEQ" : iErr == EINVAL ? "EINVAL" : "other" : "-");
    out_str(" in ");
    out_uint(cbIn);
    out_str(" out ");
    for (size_t i = 0; i < cbOut; i++) {
        out_unum((unsigned char)pchOut[i], 16);
        out_str(".");
    }
    out_nl();
}

/* One call over cbText bytes into cbRoom bytes. */
static void one_call(iconv_t cd, const char *pszWhat, const char *pchText, size_t cbText, size_t cbRoom)
{
    char achOut[256];
    char *pchIn = (char *)pchText, *pchOut = achOut;
    size_t cbIn = cbText, cbOut = cbRoom;
    errno = 0;
    size_t rc = iconv(cd, &pchIn, &cbIn, &pchOut, &cbOut);
    int iErr = errno;
    /* the pointers and the counts move together */
    if ((size_t)(pchIn - pchText) != cbText - cbIn || (size_t)(pchOut - achOut) != cbRoom - cbOut)
        out_str("pointers and counts disagree\n");
    show(pszWhat, rc, iErr, (size_t)(pchIn - pchText), (size_t)(pchOut - achOut), achOut);
    iconv(cd, NULL, NULL, NULL, NULL);
}

/* The whole text through rooms that grow by one byte only when a call
   made no progress: every stop at a full output is shown. */
static void small_rooms(iconv_t cd, const struct pair *p)
{
    char achOut[256];
    char *pchIn = (char *)p->pchText, *pchOut = achOut;
    size_t cbIn = p->cbText, cbRoom = 1;
    while (cbIn && cbRoom < 8) {
        char *pchOutBefore = pchOut;
        size_t cbOut = cbRoom;
        errno = 0;
        size_t rc = iconv(cd, &pchIn, &cbIn, &pchOut, &cbOut);
        int iErr = errno;
        show(" room", rc, iErr, (size_t)(pchIn - p->pchText), (size_t)(pchOut - pchOutBefore), pchOutBefore);
        if (rc == ERR && iErr != E2BIG)
            break;
        cbRoom = pchOut == pchOutBefore ? cbRoom + 1 : 1;
    }
    iconv(cd, NULL, NULL, NULL, NULL);
}

int main(void)
{
    for (unsigned i = 0; i < sizeof(s_aPairs) / sizeof(s_aPairs[0]); i++) {
        const struct pair *p = &s_aPairs[i];
        out_str(p->pszHostFrom);
        out_str(" -> ");
        out_str(p->pszHostTo);
        out_nl();
        iconv_t cd = open_pair(p);
        if (cd == (iconv_t)-1) {
            out_str("cannot open\n");
            continue;
        }
        one_call(cd, " whole", p->pchText, p->cbText, 256);
        small_rooms(cd, p);
        for (unsigned cb = 0; cb < p->cbText; cb++)
            one_call(cd, " cut", p->pchText, cb, 256);
        iconv_close(cd);
    }
    return 0;
}
