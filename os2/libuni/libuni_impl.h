// Locale objects: the data of the locales the module carries, the handle
// table and the character services shared by the files of LIBUNI.
#pragma once

#include "os2.h"
#include "os2uni.h"

#include <stddef.h>
#include <stdint.h>

namespace libuni {

// The strings of one locale, all UCS-2.
struct LocaleData {
    const char     *pszName;
    unsigned long   ulCountry;
    bool            fC;                 // "C": ASCII case maps, code order
    const char16_t *pszDateTimeFmt, *pszDateFmt, *pszTimeFmt, *pszAm, *pszPm, *pszAmPmFmt;
    const char16_t *apszAbDay[7], *apszDay[7], *apszAbMon[12], *apszMon[12];
    const char16_t *pszYesStr, *pszNoStr, *pszYesExpr, *pszNoExpr;
    const char16_t *pszCrncyStr, *pszCodeSet;
    const char16_t *pszEra, *pszEraDateFmt, *pszEraDateTimeFmt, *pszEraTimeFmt, *pszAltDigits;
    const char16_t *pszDateSep, *pszTimeSep, *pszListSep;
    // Numeric and monetary conventions.
    const char16_t *pszDecimal, *pszThousands;
    const short    *pGrouping;
    const char16_t *pszIntCurr, *pszCurr, *pszMonDecimal, *pszMonThousands;
    const short    *pMonGrouping;
    const char16_t *pszPositive, *pszNegative;
    short           asNums[8];          // int_frac_digits ... n_sign_posn
};

const LocaleData *findLocale(const char *pszName);
const LocaleData *findCountry(unsigned long ulCountry);
// The locale of the system's country; null when it carries none.
const LocaleData *systemLocale();
const LocaleData &cLocale();

// The locale of a handle; "C" for a null or unknown one (for the services
// that have no way to report an error).
const LocaleData *lookup(LocaleObject lobj);
const LocaleData &lookupOrC(LocaleObject lobj);

// Simple Unicode case maps (locale-independent).
UniChar unicodeUpper(UniChar uc);
UniChar unicodeLower(UniChar uc);

size_t ucsLen(const char16_t *psz);

}  // namespace libuni
