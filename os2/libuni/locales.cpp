// The locales the module carries, and the countries they belong to.
#include "libuni_impl.h"

#include <string.h>

namespace libuni {

namespace {

// The terminator decides what happens beyond the listed groups: 0 repeats the last one, -1 stops.
// With a group of 3, 1234567 becomes 1,234,567 under {3, 0} and 1234,567 under {3, -1}; this
// array, with no group at all, leaves the digits together.
constexpr short kaNoGrouping[] = {-1};
constexpr short kaGroup3[] = {3, 0};
constexpr short kaGroup3Once[] = {3, -1};     // one group of three, no further grouping

// Day lists start with Sunday and month lists with January, because itemString indexes them by the
// distance from the first item number. Each list must fill its array: a missing entry would be a
// null pointer, and the query for it would report the item as not supported.
#define EN_DAYS u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"
#define EN_FULLDAYS u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"
#define EN_MONTHS u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"
#define EN_FULLMONTHS u"January", u"February", u"March", u"April", u"May", u"June", u"July", \
    u"August", u"September", u"October", u"November", u"December"

// Entries are filled by position, so their order must follow the fields of LocaleData; many
// neighbours share a type, and a swap would still compile. "C" must stay first, because cLocale
// and the POSIX alias take entry 0. No string or grouping pointer may be null, since buildLconv
// reads them without a check. Country numbers should be unique, as findCountry stops at the first
// match.
constexpr LocaleData kaLocales[] = {
    {
        "C", 0, true,
        u"%a %b %e %H:%M:%S %Y", u"%m/%d/%y", u"%H:%M:%S", u"AM", u"PM", u"%I:%M:%S %p",
        {EN_DAYS}, {EN_FULLDAYS}, {EN_MONTHS}, {EN_FULLMONTHS},
        u"", u"", u"^[yY]", u"^[nN]",
        u"", u"ISO8859-1",
        u"", u"", u"", u"", u"",
        u"/", u":", u"",
        u".", u"", kaNoGrouping,
        u"", u"", u"", u"", kaNoGrouping,
        u"", u"",
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    },
    {
        "en_US", 1, false,
        u"%a %b %e %H:%M:%S %Y", u"%m/%d/%y", u"%H:%M:%S", u"AM", u"PM", u"%I:%M:%S %p",
        {EN_DAYS}, {EN_FULLDAYS}, {EN_MONTHS}, {EN_FULLMONTHS},
        u"yes", u"no", u"^[yY]", u"^[nN]",
        u"-$", u"IBM-850",
        u"", u"", u"", u"", u"",
        u"/", u":", u",",
        u".", u",", kaGroup3,
        u"USD ", u"$", u".", u",", kaGroup3,
        u"", u"-",
        {2, 2, 1, 0, 1, 0, 1, 1},
    },
    {
        // Its date and time format carries the slip of the system's own
        // data for this country: the minutes written as a second hour.
        "en_GB", 44, false,
        u"%a %e %b %H:%H:%S %Z %Y", u"%d/%m/%y", u"%H:%M:%S", u"am", u"pm", u"%I:%M:%S %p",
        {EN_DAYS}, {EN_FULLDAYS}, {EN_MONTHS}, {EN_FULLMONTHS},
        u"yes", u"no", u"^[yY]", u"^[nN]",
        u"-\u00a3", u"IBM-850",
        u"", u"", u"", u"", u"",
        u"/", u":", u",",
        u".", u",", kaGroup3,
        u"GBP ", u"\u00a3", u".", u",", kaGroup3Once,
        u"", u"-",
        {2, 2, 1, 0, 1, 0, 1, 1},
    },
    {
        "de_DE", 49, false,
        u"%a %e %b %Y %H:%M:%S", u"%d.%m.%Y", u"%H:%M:%S", u"", u"", u"",
        {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"},
        {u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag"},
        {u"Jan", u"Feb", u"M\u00e4r", u"Apr", u"Mai", u"Jun", u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"},
        {u"Januar", u"Februar", u"M\u00e4rz", u"April", u"Mai", u"Juni", u"Juli", u"August",
         u"September", u"Oktober", u"November", u"Dezember"},
        u"ja", u"nein", u"^[jJyY]", u"^[nN]",
        u"+\u20ac", u"IBM-850",
        u"", u"", u"", u"", u"",
        u".", u":", u";",
        u",", u".", kaGroup3,
        u"EUR ", u"\u20ac", u",", u".", kaGroup3,
        u"", u"-",
        {2, 2, 0, 1, 0, 1, 1, 1},
    },
    {
        "fr_FR", 33, false,
        u"%a %e %b %Y %H:%M:%S", u"%d/%m/%Y", u"%H:%M:%S", u"", u"", u"",
        {u"dim.", u"lun.", u"mar.", u"mer.", u"jeu.", u"ven.", u"sam."},
        {u"dimanche", u"lundi", u"mardi", u"mercredi", u"jeudi", u"vendredi", u"samedi"},
        {u"janv.", u"f\u00e9vr.", u"mars", u"avr.", u"mai", u"juin", u"juil.", u"ao\u00fbt",
         u"sept.", u"oct.", u"nov.", u"d\u00e9c."},
        {u"janvier", u"f\u00e9vrier", u"mars", u"avril", u"mai", u"juin", u"juillet", u"ao\u00fbt",
         u"septembre", u"octobre", u"novembre", u"d\u00e9cembre"},
        u"oui", u"non", u"^[oOyY]", u"^[nN]",
        u"+\u20ac", u"IBM-850",
        u"", u"", u"", u"", u"",
        u"/", u":", u";",
        u",", u"\u00a0", kaGroup3,
        u"EUR ", u"\u20ac", u",", u"\u00a0", kaGroup3,
        u"", u"-",
        {2, 2, 0, 1, 0, 1, 1, 1},
    },
    {
        "ja_JP", 81, false,
        u"%Y\u5e74%m\u6708%d\u65e5 %H\u6642%M\u5206%S\u79d2", u"%Y/%m/%d", u"%H:%M:%S",
        u"\u5348\u524d", u"\u5348\u5f8c", u"%p%I\u6642%M\u5206%S\u79d2",
        {u"\u65e5", u"\u6708", u"\u706b", u"\u6c34", u"\u6728", u"\u91d1", u"\u571f"},
        {u"\u65e5\u66dc\u65e5", u"\u6708\u66dc\u65e5", u"\u706b\u66dc\u65e5", u"\u6c34\u66dc\u65e5",
         u"\u6728\u66dc\u65e5", u"\u91d1\u66dc\u65e5", u"\u571f\u66dc\u65e5"},
        {u"1\u6708", u"2\u6708", u"3\u6708", u"4\u6708", u"5\u6708", u"6\u6708", u"7\u6708",
         u"8\u6708", u"9\u6708", u"10\u6708", u"11\u6708", u"12\u6708"},
        {u"1\u6708", u"2\u6708", u"3\u6708", u"4\u6708", u"5\u6708", u"6\u6708", u"7\u6708",
         u"8\u6708", u"9\u6708", u"10\u6708", u"11\u6708", u"12\u6708"},
        u"\u306f\u3044", u"\u3044\u3044\u3048", u"^([yY\uff59\uff39]|\u306f\u3044)",
        u"^([nN\uff4e\uff2e]|\u3044\u3044\u3048)",
        u"-\uffe5", u"IBM-943",
        u"", u"", u"", u"", u"",
        u"/", u":", u",",
        u".", u",", kaGroup3,
        u"JPY ", u"\uffe5", u".", u",", kaGroup3,
        u"", u"-",
        {0, 0, 1, 0, 1, 0, 1, 4},
    },
};

}  // namespace

// Refers to constant static data, so the reference is valid for the life of the module and needs
// no lock.
const LocaleData &cLocale()
{
    return kaLocales[0];
}

// The match is exact and respects case: "de_DE" is found, "de_de" and "de_DE.850" are not. "POSIX"
// is a second name for the first entry.
const LocaleData *findLocale(const char *pszName)
{
    if (!strcmp(pszName, "POSIX"))
        return &kaLocales[0];
    for (const LocaleData &l : kaLocales)
        if (!strcmp(l.pszName, pszName))
            return &l;
    return nullptr;
}

// Called by UniCreateLocaleObject for an empty name. It returns null both when the system call
// fails and when the table has no entry for the country, and the caller reports either as not
// found; there is no fallback to "C".
const LocaleData *systemLocale()
{
    // Country 0 asks the system for the current country, and code page 0 for the current code
    // page.
    COUNTRYCODE cc = {0, 0};
    COUNTRYINFO ci;
    ULONG cb = 0;
    if (DosQueryCtryInfo(sizeof(ci), &cc, &ci, &cb) != NO_ERROR)
        return nullptr;
    // The system fills in the actual country number, for example 49, which leads to de_DE.
    return findCountry(ci.country);
}

// Serves both systemLocale and UniMapCtryToLocale, so a country maps to the same locale on both
// paths.
const LocaleData *findCountry(unsigned long ulCountry)
{
    // The test for a nonzero number keeps country 0 from matching "C", which belongs to no
    // country.
    for (const LocaleData &l : kaLocales)
        if (l.ulCountry && l.ulCountry == ulCountry)
            return &l;
    return nullptr;
}

// Counts 16-bit units without the terminator, so callers that copy add one. The pointer must not
// be null.
size_t ucsLen(const char16_t *psz)
{
    size_t cch = 0;
    while (psz[cch])
        cch++;
    return cch;
}

}  // namespace libuni
