// Classification and case mapping of wide characters: the out-of-line
// functions and the answers for values outside the wide tables, which come
// from the Unicode services.
#include <wctype.h>
#include "locale_impl.h"

namespace {

// Values above 0xffff are no UCS-2 character (WEOF among them): they are
// never taken for the character of their low 16 bits.
inline bool isUcs2(wint_t wc)
{
    return (unsigned)wc <= 0xffff;
}

inline bool inTables(wint_t wc)
{
    return isUcs2(wc) && !((unsigned)wc & __libc_GLocaleWCtype.uMask);
}

// A "C" or "POSIX" character locale gives nothing beyond ASCII a class
// or a case.
inline bool beyondCLocale(wint_t wc)
{
    return __libc_GLocaleWCtype.uMask == kWCMaskC && (unsigned)wc > 0x7f;
}

// The service's classes land one byte up; bit 22 there (its mark class) is
// no class of ours.
constexpr unsigned kUniClassBits = 0x00bfff00u;

}  // namespace

extern "C" {

unsigned __wctype_uni(const UNICTYPE *pRec, UniChar wc)
{
    unsigned f = ((unsigned)pRec->itype << 8) & kUniClassBits;
    if (pRec->extend & UNIEXT_IDEOGRAPH)
        f |= __CT_IDEOGRAM;
    if (f & (__CT_DIGIT | __CT_XDIGIT)) {
        if (wc >= '0' && wc <= '9')
            f |= wc - '0';
        else if ((wc | 0x20) >= 'a' && (wc | 0x20) <= 'f')
            f |= (wc | 0x20) - 'a' + 10;
        else {
            int iValue = UniQueryNumericValue(wc);
            if (iValue >= 0 && iValue <= 255)
                f |= (unsigned)iValue;
        }
    }
    return f;
}

unsigned int ___wctype(wint_t wc)
{
    if (!isUcs2(wc))
        return 0;
    if (inTables(wc))
        return __libc_GLocaleWCtype.aufType[wc];
    if (beyondCLocale(wc))
        return 0;
    const UNICTYPE *pRec = UniQueryCharType((UniChar)wc);
    return pRec ? __wctype_uni(pRec, (UniChar)wc) : 0;
}

wint_t ___towupper(wint_t wc)
{
    if (!isUcs2(wc))
        return wc;
    if (inTables(wc))
        return __libc_GLocaleWCtype.awcUpper[wc];
    return beyondCLocale(wc) ? wc : UniToupper((UniChar)wc);
}

wint_t ___towlower(wint_t wc)
{
    if (!isUcs2(wc))
        return wc;
    if (inTables(wc))
        return __libc_GLocaleWCtype.awcLower[wc];
    return beyondCLocale(wc) ? wc : UniTolower((UniChar)wc);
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
