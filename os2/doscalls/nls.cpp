// National-language information: the process's code pages and the
// country information of the one country the system is set up for.
#include "strict.h"
#include "system.h"

#include <string.h>

using namespace layer;

namespace {

constexpr ULONG kCountry = 1;
// The current code page first, then the prepared ones.
constexpr ULONG kaCp[] = {850, 850, 437};

}  // namespace

extern "C" {

APIRET APIENTRY DosQueryCp(ULONG cb, PULONG arCP, PULONG pcCP)
{
    if (strictHigh(arCP, pcCP))
        return ERROR_INVALID_ADDRESS;
    if (!pcCP || (!arCP && cb))
        return ERROR_INVALID_PARAMETER;
    ULONG c = cb / sizeof(ULONG);
    if (c == 0) {
        *pcCP = 0;
        return ERROR_CPLIST_TOO_SMALL;
    }
    if (c > sizeof(kaCp) / sizeof(kaCp[0]))
        c = sizeof(kaCp) / sizeof(kaCp[0]);
    memcpy(arCP, kaCp, c * sizeof(ULONG));
    *pcCP = c * sizeof(ULONG);
    return c < sizeof(kaCp) / sizeof(kaCp[0]) ? ERROR_CPLIST_TOO_SMALL : NO_ERROR;
}

APIRET APIENTRY DosQueryCtryInfo(ULONG cb, PCOUNTRYCODE pcc, PCOUNTRYINFO pci, PULONG pcbActual)
{
    if (strictHigh(pcc, pci, pcbActual))
        return ERROR_INVALID_ADDRESS;
    if (!pcc || !pcbActual || (!pci && cb))
        return ERROR_INVALID_PARAMETER;
    ULONG ulCountry = pcc->country ? pcc->country : kCountry;
    ULONG ulCp = pcc->codepage ? pcc->codepage : kaCp[0];
    if (ulCountry != kCountry || (ulCp != 850 && ulCp != 437))
        return ERROR_NLS_NO_CTRY_CODE;
    COUNTRYINFO ci;
    memset(&ci, 0, sizeof(ci));
    ci.country = ulCountry;
    ci.codepage = ulCp;
    ci.fsDateFmt = 0;                   // month, day, year
    strcpy(ci.szCurrency, "$");
    strcpy(ci.szThousandsSeparator, ",");
    strcpy(ci.szDecimal, ".");
    strcpy(ci.szDateSeparator, "-");
    strcpy(ci.szTimeSeparator, ":");
    ci.fsCurrencyFmt = 0;               // symbol first, no space
    ci.cDecimalPlace = 2;
    ci.fsTimeFmt = 0;                   // 12-hour clock
    strcpy(ci.szDataSeparator, ",");
    ULONG cbCopy = cb < sizeof(ci) ? cb : ULONG(sizeof(ci));
    memcpy(pci, &ci, cbCopy);
    *pcbActual = cbCopy;
    return cbCopy < sizeof(ci) ? ERROR_NLS_TABLE_TRUNCATED : NO_ERROR;
}

}  // extern "C"
