// National-language information: the process's code pages and the country
// information of the countries whose locales the system carries.  The
// current code page and country are the system's knobs nls.cp (850 by
// default) and nls.country (1).
#include "strict.h"
#include "system.h"

#include <string.h>

using namespace layer;

namespace {

// The code pages prepared besides the current one.
constexpr ULONG kaPrepared[] = {850, 437};
// Slot 0 is for the current code page, so with two prepared pages the list has 1 + 2 = 3 entries;
// a page added to kaPrepared enlarges it by itself.
constexpr ULONG kcCp = 1 + sizeof(kaPrepared) / sizeof(kaPrepared[0]);

struct Country {
    ULONG       ulCountry;
    ULONG       fsDateFmt;          // 0 mm/dd/yy, 1 dd/mm/yy, 2 yy/mm/dd
    const char *pszCurrency;
    const char *pszThousands, *pszDecimal, *pszDateSep, *pszTimeSep;
    UCHAR       fsCurrencyFmt;      // bit 0: symbol follows; bit 1: space between
    UCHAR       cDecimalPlace;
    UCHAR       fsTimeFmt;          // 0 12-hour, 1 24-hour
    const char *pszDataSep;
};

// Every country the locales of LIBUNI belong to.
constexpr Country kaCountries[] = {
    {1,  0, "$",   ",", ".", "-", ":", 0, 2, 0, ","},
    {33, 1, "EUR", " ", ",", "/", ":", 3, 2, 1, ";"},
    {44, 1, "GBP", ",", ".", "/", ":", 0, 2, 1, ","},
    {49, 1, "EUR", ".", ",", ".", ":", 3, 2, 1, ";"},
    {81, 2, "JPY", ",", ".", "/", ":", 0, 0, 1, ","},
};

// The current page comes first, then the prepared ones in table order. Duplicates stay: with
// nls.cp at 850 the list is 850, 850, 437.
void cpList(ULONG aulCp[kcCp])
{
    aulCp[0] = knobs().uCodePage;
    for (ULONG i = 1; i < kcCp; i++)
        aulCp[i] = kaPrepared[i - 1];
}

const Country *findCountry(ULONG ulCountry)
{
    for (const Country &c : kaCountries)
        if (c.ulCountry == ulCountry)
            return &c;
    return nullptr;
}

// Cuts a string that is too long and always terminates it; cbField must be at least 1, or cbField
// - 1 wraps around.
void copyField(char *pszField, size_t cbField, const char *psz)
{
    strncpy(pszField, psz, cbField - 1);
    pszField[cbField - 1] = '\0';
}

}  // namespace

extern "C" {

APIRET APIENTRY DosQueryCp(ULONG cb, PULONG arCP, PULONG pcCP)
{
    if (strictHigh(arCP, pcCP))
        return ERROR_INVALID_ADDRESS;
    if (!pcCP || (!arCP && cb))
        return ERROR_INVALID_PARAMETER;
    // Only whole entries count: a cb of 10 gives 2, so 8 bytes are written.
    ULONG c = cb / sizeof(ULONG);
    // Leaving here also keeps a null arCP, accepted above only with a cb of 0, away from the copy.
    if (c == 0) {
        *pcCP = 0;
        return ERROR_CPLIST_TOO_SMALL;
    }
    if (c > kcCp)
        c = kcCp;
    ULONG aulCp[kcCp];
    cpList(aulCp);
    memcpy(arCP, aulCp, c * sizeof(ULONG));
    *pcCP = c * sizeof(ULONG);
    // A short buffer still gets the entries that fit: with a cb of 8 the caller has two pages,
    // *pcCP is 8 and the error tells of the third.
    return c < kcCp ? ERROR_CPLIST_TOO_SMALL : NO_ERROR;
}

APIRET APIENTRY DosQueryCtryInfo(ULONG cb, PCOUNTRYCODE pcc, PCOUNTRYINFO pci, PULONG pcbActual)
{
    if (strictHigh(pcc, pci, pcbActual))
        return ERROR_INVALID_ADDRESS;
    if (!pcc || !pcbActual || (!pci && cb))
        return ERROR_INVALID_PARAMETER;
    // A zero country or code page stands for the current one; the values chosen go into the
    // result, while the caller's pcc stays as it was.
    ULONG ulCountry = pcc->country ? pcc->country : knobs().uCountry;
    ULONG aulCp[kcCp];
    cpList(aulCp);
    ULONG ulCp = pcc->codepage ? pcc->codepage : aulCp[0];
    // Only pages that cpList gives are accepted, and the page does not alter the country data,
    // which is the same for each.
    bool fCpKnown = false;
    for (ULONG ul : aulCp)
        fCpKnown = fCpKnown || ul == ulCp;
    const Country *pCountry = findCountry(ulCountry);
    if (!pCountry || !fCpKnown)
        return ERROR_NLS_NO_CTRY_CODE;
    const Country &c = *pCountry;
    COUNTRYINFO ci;
    memset(&ci, 0, sizeof(ci));
    ci.country = ulCountry;
    ci.codepage = ulCp;
    ci.fsDateFmt = c.fsDateFmt;
    copyField(ci.szCurrency, sizeof(ci.szCurrency), c.pszCurrency);
    copyField(ci.szThousandsSeparator, sizeof(ci.szThousandsSeparator), c.pszThousands);
    copyField(ci.szDecimal, sizeof(ci.szDecimal), c.pszDecimal);
    copyField(ci.szDateSeparator, sizeof(ci.szDateSeparator), c.pszDateSep);
    copyField(ci.szTimeSeparator, sizeof(ci.szTimeSeparator), c.pszTimeSep);
    ci.fsCurrencyFmt = c.fsCurrencyFmt;
    ci.cDecimalPlace = c.cDecimalPlace;
    ci.fsTimeFmt = c.fsTimeFmt;
    copyField(ci.szDataSeparator, sizeof(ci.szDataSeparator), c.pszDataSep);
    // The copy may end in the middle of a field; the caller gets that part, its length and
    // ERROR_NLS_TABLE_TRUNCATED.
    ULONG cbCopy = cb < sizeof(ci) ? cb : ULONG(sizeof(ci));
    memcpy(pci, &ci, cbCopy);
    *pcbActual = cbCopy;
    return cbCopy < sizeof(ci) ? ERROR_NLS_TABLE_TRUNCATED : NO_ERROR;
}

}  // extern "C"
