// Classification and case mapping of wide characters: the out-of-line
// functions and the answers for values outside the wide tables.
#include <wctype.h>

namespace {

// Values above 0xffff are no UCS-2 character (WEOF among them): they are
// never taken for the character of their low 16 bits.
inline bool inTables(wint_t wc)
{
    return (unsigned)wc <= 0xffff && !((unsigned)wc & __libc_GLocaleWCtype.uMask);
}

}  // namespace

extern "C" {

// Values the wide tables do not hold have no class and keep their case: in
// "C" and "POSIX" nothing beyond ASCII has either, and only the "C"
// character locale exists until setlocale installs others together with
// the Unicode services that answer for them.
unsigned int ___wctype(wint_t wc)
{
    return inTables(wc) ? __libc_GLocaleWCtype.aufType[wc] : 0;
}

wint_t ___towupper(wint_t wc)
{
    return inTables(wc) ? __libc_GLocaleWCtype.awcUpper[wc] : wc;
}

wint_t ___towlower(wint_t wc)
{
    return inTables(wc) ? __libc_GLocaleWCtype.awcLower[wc] : wc;
}

int iswalnum(wint_t wc) { return __iswtype(wc, __CT_ALPHA | __CT_DIGIT); }
int iswalpha(wint_t wc) { return __iswtype(wc, __CT_ALPHA); }
int iswblank(wint_t wc) { return __iswtype(wc, __CT_BLANK); }
int iswcntrl(wint_t wc) { return __iswtype(wc, __CT_CNTRL); }
int iswdigit(wint_t wc) { return __iswtype(wc, __CT_DIGIT); }
int iswgraph(wint_t wc) { return __iswtype(wc, __CT_GRAPH); }
int iswlower(wint_t wc) { return __iswtype(wc, __CT_LOWER); }
int iswprint(wint_t wc) { return __iswtype(wc, __CT_PRINT); }
int iswpunct(wint_t wc) { return __iswtype(wc, __CT_PUNCT); }
int iswspace(wint_t wc) { return __iswtype(wc, __CT_SPACE); }
int iswupper(wint_t wc) { return __iswtype(wc, __CT_UPPER); }
int iswxdigit(wint_t wc) { return __iswtype(wc, __CT_XDIGIT); }
int iswhexnumber(wint_t wc) { return __iswtype(wc, __CT_XDIGIT); }
int iswnumber(wint_t wc) { return __iswtype(wc, __CT_DIGIT); }
int iswideogram(wint_t wc) { return __iswtype(wc, __CT_IDEOGRAM); }
int iswrune(wint_t wc) { return __iswtype(wc, __CT_ANYCLASS); }
int iswascii(wint_t wc) { return (unsigned)wc <= 0x7f; }
int iswctype(wint_t wc, wctype_t desc) { return __iswtype(wc, (unsigned)desc); }
wint_t towupper(wint_t wc) { return __towupper(wc); }
wint_t towlower(wint_t wc) { return __towlower(wc); }

}  // extern "C"
