/* The locale records: their layouts, their "C" contents, localeconv, the "C" conversion set and __collate_range_cmp. */
#include <stddef.h>
#include <errno.h>
#include <locale.h>
#include <string.h>
#include <HalvornLIBC/locale.h>
#include "harness.h"

/* Checks the library's locale records directly: first the offsets of their fields, then the "C"
   contents, then the conversion functions reached through the character record and the byte
   comparison for ranges. Nothing here calls setlocale, so the records are seen as the process
   starts with them; switching the locale before the content checks would break them. Long runs of
   table entries are folded into a counter, cBad, that must end at 0, while short tables are
   checked row by row. */
int __collate_range_cmp(int, int);

/* Programs compiled against older copies of the header read these
   offsets, so they are fixed. */
static void test_layouts(void)
{
    /* The numbers hold for 4-byte pointers and follow from the sizes in between. For example,
       aSBCSs starts at 2240 and holds 8 entries of 32 bytes, which puts cSBCSs at 2496; the five
       function pointers from 2500 end at 2520, where uobj starts. A field that is added, widened
       or moved shifts all that follow it in its record. */
    static const struct { const char *pszField; unsigned long off, offWant; } s_a[] = {
        {"ctype.auchLower", offsetof(__libc_LocaleCtype, auchLower), 256},
        {"ctype.aufType", offsetof(__libc_LocaleCtype, aufType), 512},
        {"ctype.au2MBCSPrefixs", offsetof(__libc_LocaleCtype, au2MBCSPrefixs), 1536},
        {"ctype.aucUnicode", offsetof(__libc_LocaleCtype, aucUnicode), 1600},
        {"ctype.auchToSBCS0To128", offsetof(__libc_LocaleCtype, auchToSBCS0To128), 2112},
        {"ctype.aSBCSs", offsetof(__libc_LocaleCtype, aSBCSs), 2240},
        {"sbcs.cChars", offsetof(__libc_localeSBCS, cChars), 2},
        {"sbcs.auch", offsetof(__libc_localeSBCS, auch), 4},
        {"sizeof sbcs", sizeof(__libc_localeSBCS), 32},
        {"ctype.cSBCSs", offsetof(__libc_LocaleCtype, cSBCSs), 2496},
        {"ctype.CtypeFuncs", offsetof(__libc_LocaleCtype, CtypeFuncs), 2500},
        {"funcs.pfnwcsnrtombs", offsetof(__libc_localeCTypeFuncs, pfnwcsnrtombs), 16},
        {"ctype.uobj", offsetof(__libc_LocaleCtype, uobj), 2520},
        {"ctype.lobj", offsetof(__libc_LocaleCtype, lobj), 2524},
        {"ctype.mbcs", offsetof(__libc_LocaleCtype, mbcs), 2528},
        {"ctype.szCodeSet", offsetof(__libc_LocaleCtype, szCodeSet), 2529},
        {"sizeof ctype", sizeof(__libc_LocaleCtype), 2564},
        {"wctype.awcLower", offsetof(__libc_localeWCType, awcLower), 512},
        {"wctype.aufType", offsetof(__libc_localeWCType, aufType), 1024},
        {"wctype.uMask", offsetof(__libc_localeWCType, uMask), 2048},
        {"collate.au2MBCSPrefixs", offsetof(__libc_LocaleCollate, au2MBCSPrefixs), 256},
        {"collate.uobj", offsetof(__libc_LocaleCollate, uobj), 320},
        {"collate.mbcs", offsetof(__libc_LocaleCollate, mbcs), 328},
        {"lconv.int_frac_digits", offsetof(struct lconv, int_frac_digits), 40},
        {"lconv.int_n_sign_posn", offsetof(struct lconv, int_n_sign_posn), 53},
        {"lconv.pszCrncyStr", offsetof(__libc_localeLconv, pszCrncyStr), 56},
        {"lconv.fNumericConsts", offsetof(__libc_localeLconv, fNumericConsts), 60},
        {"lconv.fMonetaryConsts", offsetof(__libc_localeLconv, fMonetaryConsts), 64},
        {"time.lmonths", offsetof(__libc_LocaleTime, lmonths), 48},
        {"time.swdays", offsetof(__libc_LocaleTime, swdays), 96},
        {"time.lwdays", offsetof(__libc_LocaleTime, lwdays), 124},
        {"time.date_time_fmt", offsetof(__libc_LocaleTime, date_time_fmt), 152},
        {"time.era", offsetof(__libc_LocaleTime, era), 176},
        {"time.listsep", offsetof(__libc_LocaleTime, listsep), 204},
        {"time.fConsts", offsetof(__libc_LocaleTime, fConsts), 208},
        {"msg.pszNoStr", offsetof(__libc_localeMsg, pszNoStr), 12},
        {"msg.fConsts", offsetof(__libc_localeMsg, fConsts), 16},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        if (s_a[i].off != s_a[i].offWant) {
            /* The name goes out first because CHECK_EQ, run here only for a mismatch, sees just
               the two numbers. */
            test_write(s_a[i].pszField);
            test_write(": ");
            CHECK_EQ(s_a[i].off, s_a[i].offWant);
        }
}

static void test_ctype_contents(void)
{
    const __libc_LocaleCtype *p = &__libc_GLocaleCtype;
    /* The live record starts as the built-in "C" record. */
    CHECK_MEM(p, &__libc_GLocaleCtypeDefault, sizeof(*p));
    /* Counting the wrong entries gives one check for all three tables instead of one for each
       byte. */
    unsigned cBad = 0;
    for (unsigned b = 0; b < 256; b++)
        cBad += p->aucUnicode[b] != b;
    /* Each byte packs four two-bit classes, so 64 bytes cover all 256 values. 0x55 is 01 01 01 01
       in binary: every byte is a character of length one. */
    for (unsigned b = 0; b < 64; b++)
        cBad += p->au2MBCSPrefixs[b] != 0x55;
    for (unsigned b = 0; b < 128; b++)
        cBad += p->auchToSBCS0To128[b] != b;
    CHECK_EQ(cBad, 0);

    /* The ranges cover 0x80 to 0xff without a gap. An entry has room for 28 characters, so the 128
       values split into four times 28 and a rest of 16; 0x80 + 28 is 0x9c, the next start. */
    static const struct { unsigned usStart, cChars; } s_aRanges[] = {
        {0x80, 28}, {0x9c, 28}, {0xb8, 28}, {0xd4, 28}, {0xf0, 16},
    };
    /* The loop below runs over a fixed 5 entries, so the count in the record is checked on its
       own. */
    CHECK_EQ(p->cSBCSs, 5);
    for (unsigned i = 0; i < 5; i++) {
        CHECK_EQ(p->aSBCSs[i].usStart, s_aRanges[i].usStart);
        CHECK_EQ(p->aSBCSs[i].cChars, s_aRanges[i].cChars);
        for (unsigned j = 0; j < s_aRanges[i].cChars; j++)
            CHECK_EQ(p->aSBCSs[i].auch[j], s_aRanges[i].usStart + j);
    }
    CHECK(!p->uobj && !p->lobj);
    CHECK_EQ(p->mbcs, 0);
    CHECK_STR(p->szCodeSet, "US-ASCII");
    CHECK_EQ(__mb_cur_max, 1);
}

/* The Latin-1 half of the wide tables: unused in "C" (uMask keeps every
   value above ASCII away), but the record carries it. */
static void test_wctype_contents(void)
{
    const __libc_localeWCType *p = &__libc_GLocaleWCtype;
    /* The bits are those wctype hands out: 0x10000 is alpha, 0x1000 punct, 0x40000 graph and
       0x80000 print. The rows add 0x100 for upper, 0x200 for lower and 0x200000 for symbol. */
    const unsigned fLetter = 0x10000 | 0x20000 | 0x40000 | 0x80000;
    const unsigned fPunct = 0x1000 | 0x40000 | 0x80000;
    /* A value with any bit of the mask set lies outside ASCII: 0x7f & 0xffffff80 is 0, while 0x80
       & 0xffffff80 is 0x80. */
    CHECK_EQ(p->uMask, 0xffffff80);
    /* The rows take the edges and the exceptions. 0xd7 and 0xf7 are symbols in the midst of
       letters; 0xaa, 0xb5, 0xba and 0xdf are lower case but map to themselves in both directions;
       0xff has its upper case at 0x178, outside Latin-1, so an entry must hold more than a byte. */
    static const struct { unsigned wc, fType, wcUpper, wcLower; } s_a[] = {
        {0x80, 0x2000 | 0x800000, 0x80, 0x80},
        {0x9f, 0x2000 | 0x800000, 0x9f, 0x9f},
        {0xa0, fPunct | 0x200000, 0xa0, 0xa0},
        {0xa1, fPunct, 0xa1, 0xa1},
        {0xa2, fPunct | 0x200000, 0xa2, 0xa2},
        {0xaa, 0x200 | fLetter, 0xaa, 0xaa},
        {0xab, fPunct, 0xab, 0xab},
        {0xad, fPunct, 0xad, 0xad},
        {0xb5, 0x200 | fLetter, 0xb5, 0xb5},
        {0xb7, fPunct, 0xb7, 0xb7},
        {0xba, 0x200 | fLetter, 0xba, 0xba},
        {0xbb, fPunct, 0xbb, 0xbb},
        {0xbf, fPunct, 0xbf, 0xbf},
        {0xc0, 0x100 | fLetter, 0xc0, 0xe0},
        {0xc4, 0x100 | fLetter, 0xc4, 0xe4},
        {0xd7, fPunct | 0x200000, 0xd7, 0xd7},
        {0xde, 0x100 | fLetter, 0xde, 0xfe},
        {0xdf, 0x200 | fLetter, 0xdf, 0xdf},
        {0xe4, 0x200 | fLetter, 0xc4, 0xe4},
        {0xf7, fPunct | 0x200000, 0xf7, 0xf7},
        {0xfe, 0x200 | fLetter, 0xde, 0xfe},
        {0xff, 0x200 | fLetter, 0x178, 0xff},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        unsigned wc = s_a[i].wc;
        CHECK_EQ(p->aufType[wc], s_a[i].fType);
        CHECK_EQ(p->awcUpper[wc], s_a[i].wcUpper);
        CHECK_EQ(p->awcLower[wc], s_a[i].wcLower);
    }
    /* Below 0x80 the wide tables are the byte tables. */
    unsigned cBad = 0;
    /* The tests are joined with ||, so a character counts once even when several of its entries
       differ. */
    for (unsigned wc = 0; wc < 0x80; wc++)
        cBad += p->aufType[wc] != __libc_GLocaleCtype.aufType[wc]
             || p->awcUpper[wc] != __libc_GLocaleCtype.auchUpper[wc]
             || p->awcLower[wc] != __libc_GLocaleCtype.auchLower[wc];
    CHECK_EQ(cBad, 0);
}

static void test_other_records(void)
{
    const __libc_LocaleCollate *pColl = &__libc_gLocaleCollate;
    unsigned cBad = 0;
    /* With each byte as its own weight, "C" collates in plain byte order. */
    for (unsigned b = 0; b < 256; b++)
        cBad += pColl->auchWeight[b] != b;
    for (unsigned b = 0; b < 64; b++)
        cBad += pColl->au2MBCSPrefixs[b] != 0x55;
    CHECK_EQ(cBad, 0);
    CHECK(!pColl->uobj && !pColl->lobj && !pColl->mbcs);

    struct lconv *pLconv = localeconv();
    /* localeconv must hand out the structure inside the record itself, not a copy. */
    CHECK(pLconv == &__libc_gLocaleLconv.s);
    CHECK_STR(pLconv->decimal_point, ".");
    /* pszCrncyStr stands behind the public structure, so it is read from the record and not
       through pLconv. */
    const char *apsz[] = {pLconv->thousands_sep, pLconv->grouping, pLconv->int_curr_symbol,
                          pLconv->currency_symbol, pLconv->mon_decimal_point, pLconv->mon_thousands_sep,
                          pLconv->mon_grouping, pLconv->positive_sign, pLconv->negative_sign,
                          __libc_gLocaleLconv.pszCrncyStr};
    for (unsigned i = 0; i < sizeof(apsz) / sizeof(apsz[0]); i++)
        CHECK_STR(apsz[i], "");
    /* The 14 char members from int_frac_digits to int_n_sign_posn lie side by side, at offsets 40
       to 53, and are walked as an array. 127 is CHAR_MAX for a signed char, the C standard's mark
       for a value that is not available. */
    const char *pch = &pLconv->int_frac_digits;
    for (unsigned i = 0; i < 14; i++)
        CHECK_EQ(pch[i], 127);
    CHECK(__libc_gLocaleLconv.fNumericConsts && __libc_gLocaleLconv.fMonetaryConsts);

    const __libc_LocaleTime *pTime = &__libc_gLocaleTime;
    CHECK_STR(pTime->smonths[0], "Jan");
    CHECK_STR(pTime->smonths[11], "Dec");
    CHECK_STR(pTime->lmonths[8], "September");
    CHECK_STR(pTime->swdays[0], "Sun");
    CHECK_STR(pTime->lwdays[6], "Saturday");
    /* This table cannot be static like the others, because its left column is read from the live
       record at run time. */
    const struct { const char *psz, *pszWant; } s_aTime[] = {
        {pTime->date_time_fmt, "%a %b %e %H:%M:%S %Y"}, {pTime->date_fmt, "%m/%d/%y"},
        {pTime->time_fmt, "%H:%M:%S"}, {pTime->am, "AM"}, {pTime->pm, "PM"},
        {pTime->ampm_fmt, "%I:%M:%S %p"}, {pTime->era, ""}, {pTime->era_date_fmt, ""},
        {pTime->era_date_time_fmt, ""}, {pTime->era_time_fmt, ""}, {pTime->alt_digits, ""},
        {pTime->datesep, "/"}, {pTime->timesep, ":"}, {pTime->listsep, ""},
    };
    for (unsigned i = 0; i < sizeof(s_aTime) / sizeof(s_aTime[0]); i++)
        CHECK_STR(s_aTime[i].psz, s_aTime[i].pszWant);
    CHECK(pTime->fConsts);

    CHECK_STR(__libc_gLocaleMsg.pszYesExpr, "^[yY]");
    CHECK_STR(__libc_gLocaleMsg.pszNoExpr, "^[nN]");
    CHECK_STR(__libc_gLocaleMsg.pszYesStr, "");
    CHECK_STR(__libc_gLocaleMsg.pszNoStr, "");
    CHECK(__libc_gLocaleMsg.fConsts);
}

/* The "C" conversion set: a byte is the character of the same number. */
static void test_conversion_set(void)
{
    /* The functions are called through the pointers in the record, so this also shows that each
       slot holds the function its name promises. */
    const __libc_localeCTypeFuncs *pf = &__libc_GLocaleCtype.CtypeFuncs;
    mbstate_t st;
    memset(&st, 0, sizeof(st));
    wchar_t wc = 0;
    CHECK_EQ(pf->pfnmbsinit(&st), 1);
    /* The byte must be widened as unsigned: sign extension would turn 0xe4 into a value far above
       0xff. */
    CHECK_EQ(pf->pfnmbrtowc(&wc, "\xe4", 1, &st), 1);
    CHECK_EQ(wc, 0xe4);
    CHECK_EQ(pf->pfnmbrtowc(&wc, "", 1, &st), 0);
    CHECK_EQ(wc, 0);
    /* With no bytes to look at the character counts as incomplete, which is (size_t)-2 and not an
       error. A NULL source, next, only asks about the state and gives 0; a NULL destination still
       consumes its byte. */
    CHECK_EQ(pf->pfnmbrtowc(&wc, "a", 0, &st), (size_t)-2);
    CHECK_EQ(pf->pfnmbrtowc(&wc, NULL, 1, &st), 0);
    CHECK_EQ(pf->pfnmbrtowc(NULL, "b", 1, &st), 1);

    char ach[4] = {0};
    CHECK_EQ(pf->pfnwcrtomb(ach, 0xff, &st), 1);
    CHECK_EQ((unsigned char)ach[0], 0xff);
    /* Without a buffer wcrtomb acts as if given the NUL character, so the 0x100 is ignored and the
       answer is 1. The same value with a buffer fails below. */
    CHECK_EQ(pf->pfnwcrtomb(NULL, 0x100, &st), 1);
    errno = 0;
    CHECK_EQ(pf->pfnwcrtomb(ach, 0x100, &st), (size_t)-1);
    CHECK_EQ(errno, EILSEQ);

    /* The source is three characters and a NUL. With room for 10 the NUL is reached: the result is
       3, without the NUL, and the pointer becomes NULL, written here as ~0u. With room for 2 the
       conversion stops at offset 2, and with room for 3 at offset 3, where the NUL is still
       unread. */
    static const struct { unsigned cbSrc, cwcDst; size_t cWant; unsigned offSrc; } s_aMbs[] = {
        {10, 10, 3, ~0u},   /* reached the NUL: src cleared */
        {10, 2, 2, 2},
        {2, 10, 2, 2},
        {3, 3, 3, 3},       /* stopped just before the NUL */
        {0, 10, 0, 0},
    };
    for (unsigned i = 0; i < sizeof(s_aMbs) / sizeof(s_aMbs[0]); i++) {
        /* The literal is split because c is a hexadecimal digit and would otherwise join the
           escape. */
        static const char s_sz[] = "a\xe4" "c";
        const char *psz = s_sz;
        wchar_t awc[8] = {0};
        CHECK_EQ(pf->pfnmbsnrtowcs(awc, &psz, s_aMbs[i].cbSrc, s_aMbs[i].cwcDst, &st), s_aMbs[i].cWant);
        CHECK(s_aMbs[i].offSrc == ~0u ? psz == NULL : psz == s_sz + s_aMbs[i].offSrc);
        /* awc starts as zeros, so the second element shows whether two characters were really
           stored. */
        CHECK_EQ(awc[1], s_aMbs[i].cWant >= 2 ? 0xe4 : 0);
        psz = s_sz;
        /* Without a destination the call only counts: the room of 0 is ignored, the result is the
           smaller of cbSrc and 3, and the source pointer stays where it was. */
        CHECK_EQ(pf->pfnmbsnrtowcs(NULL, &psz, s_aMbs[i].cbSrc, 0, &st),
                 s_aMbs[i].cbSrc < 3 ? s_aMbs[i].cbSrc : 3);
        CHECK(psz == s_sz);
    }

    static const wchar_t s_awcOk[] = {'a', 0xe4, 0};
    static const wchar_t s_awcBad[] = {'a', 0x100, 0};
    const wchar_t *pwc = s_awcOk;
    char achOut[8];
    /* The filling makes a missing terminator visible: the comparison of three bytes below includes
       the NUL. */
    memset(achOut, 'x', sizeof(achOut));
    CHECK_EQ(pf->pfnwcsnrtombs(achOut, &pwc, 10, sizeof(achOut), &st), 2);
    CHECK(pwc == NULL);
    CHECK_MEM(achOut, "a\xe4", 3);
    pwc = s_awcOk;
    /* Room for one byte takes the 'a' only and leaves the pointer on the character that comes
       next. */
    CHECK_EQ(pf->pfnwcsnrtombs(achOut, &pwc, 10, 1, &st), 1);
    CHECK(pwc == s_awcOk + 1);
    pwc = s_awcOk;
    CHECK_EQ(pf->pfnwcsnrtombs(NULL, &pwc, 10, 0, &st), 2);
    CHECK(pwc == s_awcOk);
    pwc = s_awcBad;
    errno = 0;
    CHECK_EQ(pf->pfnwcsnrtombs(achOut, &pwc, 10, sizeof(achOut), &st), (size_t)-1);
    CHECK_EQ(errno, EILSEQ);
    /* The 'a' before the bad character can be converted, yet the pointer is expected at the start
       of the string, not at the 0x100. */
    CHECK(pwc == s_awcBad);
    /* Counting alone must find the bad character too, since a caller may size its buffer this way. */
    errno = 0;
    CHECK_EQ(pf->pfnwcsnrtombs(NULL, &pwc, 10, 0, &st), (size_t)-1);
    CHECK_EQ(errno, EILSEQ);
}

static void test_collate_range(void)
{
    /* The arguments are taken as unsigned bytes. -28 is 0xe4 read as a signed char (256 - 28 =
       228), so the two compare equal, and 0x80 sorts after 0x7f instead of before it. */
    static const struct { int c1, c2, iSign; } s_a[] = {
        {'a', 'b', -1}, {'b', 'a', 1}, {'x', 'x', 0}, {'Z', 'a', -1}, {0xe4, 'A', 1}, {-28, 0xe4, 0},
        {0x80, 0x7f, 1},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        int iResult = __collate_range_cmp(s_a[i].c1, s_a[i].c2);
        /* Only the sign of the result is part of the contract, so it is reduced to -1, 0 or 1
           before the comparison. */
        CHECK_EQ(iResult < 0 ? -1 : iResult > 0, s_a[i].iSign);
    }
}

int main(void)
{
    test_layouts();
    test_ctype_contents();
    test_wctype_contents();
    test_other_records();
    test_conversion_set();
    test_collate_range();
    return test_done();
}
