/* Every byte of IBM-850 and IBM-437 in the character record that setlocale builds, compared with the host: its character (the host's iconv), its classes and case forms (the host's UTF-8 classification of that character, the case form converted back by iconv), and the byte wcrtomb gives for the character. */
#include <ctype.h>
#include <locale.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>
#include "compare.h"

#ifdef __ZARVO__
#include <HalvornLIBC/locale.h>
#else
#include <iconv.h>
#endif

/* Both names of a row must mean the same code page. The build for the platform loads by pszLocale,
   the host build by pszHost, but main prints pszHost in both so that their lines can match. */
static const struct {
    const char *pszLocale;      /* ours */
    const char *pszHost;        /* the host's converter */
} s_aPages[] = {
    {"en_US.IBM-850", "IBM850"},
    {"de_DE.cp437", "IBM437"},
};

/* One byte's results. Either version of load fills every field for all 256 bytes, so main can
   reuse one array for each page. */
struct byte_info {
    unsigned uc;                /* 0xffff: no character */
    unsigned fClasses;
    unsigned bUpper, bLower;
    int iBack;                  /* the byte of uc, -1 when none */
};

/* The test's own bits: the two libraries' classification results need not have the same values, so
   each load translates them before they are printed. */
enum { C_UPPER = 1, C_LOWER = 2, C_DIGIT = 4, C_SPACE = 8, C_PUNCT = 16, C_CNTRL = 32, C_BLANK = 64,
       C_XDIGIT = 128, C_ALPHA = 256, C_ALNUM = 512, C_GRAPH = 1024, C_PRINT = 2048 };

#ifdef __ZARVO__
static int load(unsigned iPage, struct byte_info *pa)
{
    if (!setlocale(LC_CTYPE, s_aPages[iPage].pszLocale))
        return 0;
    for (unsigned b = 0; b < 256; b++) {
        struct byte_info *p = &pa[b];
        int c = (int)b;
        /* Taken straight from the record that setlocale has just filled, so the call above must
           come first. */
        p->uc = __libc_GLocaleCtype.aucUnicode[b];
        p->fClasses = (isupper(c) ? C_UPPER : 0) | (islower(c) ? C_LOWER : 0) | (isdigit(c) ? C_DIGIT : 0)
                    | (isspace(c) ? C_SPACE : 0) | (ispunct(c) ? C_PUNCT : 0) | (iscntrl(c) ? C_CNTRL : 0)
                    | (isblank(c) ? C_BLANK : 0) | (isxdigit(c) ? C_XDIGIT : 0) | (isalpha(c) ? C_ALPHA : 0)
                    | (isalnum(c) ? C_ALNUM : 0) | (isgraph(c) ? C_GRAPH : 0) | (isprint(c) ? C_PRINT : 0);
        p->bUpper = (unsigned)toupper(c);
        p->bLower = (unsigned)tolower(c);
        /* 0xffff marks a byte without a character and is not looked up; wctob itself gives EOF
           when the character has no single byte. */
        p->iBack = p->uc == 0xffff ? -1 : wctob(p->uc);
    }
    return 1;
}
#else
/* Converts one character to its byte in the page of cd, or gives -1. The input is laid out low
   byte first to suit UCS-2LE, so uc has to fit in 16 bits. */
static int toByte(iconv_t cd, unsigned uc)
{
    unsigned char abIn[2] = {(unsigned char)uc, (unsigned char)(uc >> 8)}, abOut[8];
    char *pchIn = (char *)abIn, *pchOut = (char *)abOut;
    size_t cbIn = 2, cbOut = sizeof(abOut);
    /* Puts the descriptor back in its initial state, so that an earlier failed conversion cannot
       affect this one. */
    iconv(cd, NULL, NULL, NULL, NULL);
    /* A conversion that succeeds but yields no byte or several is also refused. */
    if (iconv(cd, &pchIn, &cbIn, &pchOut, &cbOut) == (size_t)-1 || sizeof(abOut) - cbOut != 1)
        return -1;
    return abOut[0];
}

static int load(unsigned iPage, struct byte_info *pa)
{
    iconv_t cdTo = iconv_open("UCS-2LE", s_aPages[iPage].pszHost);
    iconv_t cdFrom = iconv_open(s_aPages[iPage].pszHost, "UCS-2LE");
    /* The UTF-8 locale makes the isw functions classify the character itself, independent of the
       page it came from. */
    if (cdTo == (iconv_t)-1 || cdFrom == (iconv_t)-1 || !setlocale(LC_CTYPE, "C.UTF-8"))
        return 0;
    for (unsigned b = 0; b < 256; b++) {
        struct byte_info *p = &pa[b];
        unsigned char bIn = (unsigned char)b, abOut[4];
        char *pchIn = (char *)&bIn, *pchOut = (char *)abOut;
        size_t cbIn = 1, cbOut = sizeof(abOut);
        iconv(cdTo, NULL, NULL, NULL, NULL);
        /* cbOut starts at 4, so 2 left means exactly one 16-bit unit was written. The bytes C7 00
           give 0xc7; anything else counts as no character. */
        p->uc = iconv(cdTo, &pchIn, &cbIn, &pchOut, &cbOut) != (size_t)-1 && cbOut == 2
              ? (unsigned)(abOut[0] | abOut[1] << 8) : 0xffff;
        wint_t wc = p->uc;
        p->fClasses = 0;
        /* These defaults stand for a byte without a character, and for a letter whose case form is
           missing from the page. */
        p->bUpper = p->bLower = b;
        p->iBack = -1;
        if (p->uc == 0xffff)
            continue;
        p->fClasses = (iswupper(wc) ? C_UPPER : 0) | (iswlower(wc) ? C_LOWER : 0) | (iswdigit(wc) ? C_DIGIT : 0)
                    | (iswspace(wc) ? C_SPACE : 0) | (iswpunct(wc) ? C_PUNCT : 0) | (iswcntrl(wc) ? C_CNTRL : 0)
                    | (iswblank(wc) ? C_BLANK : 0) | (iswxdigit(wc) ? C_XDIGIT : 0) | (iswalpha(wc) ? C_ALPHA : 0)
                    | (iswalnum(wc) ? C_ALNUM : 0) | (iswgraph(wc) ? C_GRAPH : 0) | (iswprint(wc) ? C_PRINT : 0);
        int iCase;
        /* The case form counts only if the page contains it: in IBM437 the byte 0x98 is U+00FF,
           whose upper case U+0178 has no byte there, so bUpper stays 0x98. */
        if (iswlower(wc) && (iCase = toByte(cdFrom, towupper(wc))) >= 0)
            p->bUpper = (unsigned)iCase;
        if (iswupper(wc) && (iCase = toByte(cdFrom, towlower(wc))) >= 0)
            p->bLower = (unsigned)iCase;
        /* Converted back rather than assumed to be b, so a character that returns as a different
           byte shows in the output. */
        p->iBack = toByte(cdFrom, p->uc);
    }
    iconv_close(cdTo);
    iconv_close(cdFrom);
    return 1;
}
#endif

int main(void)
{
    static struct byte_info s_a[256];
    for (unsigned iPage = 0; iPage < sizeof(s_aPages) / sizeof(s_aPages[0]); iPage++) {
        /* A page that cannot be loaded ends the run with 1, so incomplete output is not mistaken
           for a full result. */
        if (!load(iPage, s_a)) {
            out_str("cannot load ");
            out_str(s_aPages[iPage].pszHost);
            out_nl();
            return 1;
        }
        for (unsigned b = 0; b < 256; b++) {
            out_str(s_aPages[iPage].pszHost);
            out_str(" ");
            out_hex(b);
            out_str(" U+");
            out_hex(s_a[b].uc);
            out_str(" classes ");
            out_hex(s_a[b].fClasses);
            out_str(" upper ");
            out_hex(s_a[b].bUpper);
            out_str(" lower ");
            out_hex(s_a[b].bLower);
            out_str(" back ");
            /* Printed as a signed number because -1 is a regular value here. */
            out_int(s_a[b].iBack);
            out_nl();
        }
    }
    return 0;
}
