// nl_langinfo over the current locale's records, and the names of the
// character classes and case mappings of the wide functions.
#include "locale_impl.h"
#include <errno.h>
#include <langinfo.h>
#include <string.h>
#include <wctype.h>

namespace {

// Answers locale queries with pointers into the current global locale records, and turns class and
// mapping names into values for the wide functions. Class names resolve through a table to type
// bits; mapping names resolve to small descriptors that _std_towctrans later dispatches on. Zero
// means an unknown name in both lookups, but only the mapping side sets errno.
const char kszEmpty[] = "";

struct ClassName {
    const char *psz;
    unsigned    cch;
    unsigned    uf;
};

// cch must equal the length of psz, since the lookup compares it before the bytes; a wrong count
// makes the name unreachable.
constexpr ClassName kaProps[] = {
    {"alnum", 5, __CT_ALPHA | __CT_DIGIT}, {"alpha", 5, __CT_ALPHA},     {"blank", 5, __CT_BLANK},
    {"cntrl", 5, __CT_CNTRL},             {"digit", 5, __CT_DIGIT},     {"graph", 5, __CT_GRAPH},
    {"lower", 5, __CT_LOWER},             {"print", 5, __CT_PRINT},     {"punct", 5, __CT_PUNCT},
    {"space", 5, __CT_SPACE},             {"upper", 5, __CT_UPPER},     {"xdigit", 6, __CT_XDIGIT},
    {"ascii", 5, __CT_ASCII},             {"ideogram", 8, __CT_IDEOGRAM}, {"number", 6, __CT_NUMBER},
    {"rune", 4, __CT_ANYCLASS},           {"symbol", 6, __CT_SYMBOL},
};

// Descriptors start at 1 because _std_wctrans returns 0 for an unknown name.
constexpr wctrans_t kTransLower = 1;
constexpr wctrans_t kTransUpper = 2;

}  // namespace

extern "C" {

char *_std_nl_langinfo(nl_item item)
{
    const __libc_LocaleTime &t = __libc_gLocaleTime;
    const char *psz = kszEmpty;
    switch (item) {
    case D_T_FMT:       psz = t.date_time_fmt; break;
    case D_FMT:         psz = t.date_fmt; break;
    case T_FMT:         psz = t.time_fmt; break;
    case AM_STR:        psz = t.am; break;
    case PM_STR:        psz = t.pm; break;
    case RADIXCHAR:     psz = __libc_gLocaleLconv.s.decimal_point; break;
    case THOUSEP:       psz = __libc_gLocaleLconv.s.thousands_sep; break;
    case YESSTR:        psz = __libc_gLocaleMsg.pszYesStr; break;
    case NOSTR:         psz = __libc_gLocaleMsg.pszNoStr; break;
    case CRNCYSTR:      psz = __libc_gLocaleLconv.pszCrncyStr; break;
    case CODESET:       psz = __libc_GLocaleCtype.szCodeSet; break;
    case T_FMT_AMPM:    psz = t.ampm_fmt; break;
    case ERA:           psz = t.era; break;
    case ERA_D_FMT:     psz = t.era_date_fmt; break;
    case ERA_D_T_FMT:   psz = t.era_date_time_fmt; break;
    case ERA_T_FMT:     psz = t.era_time_fmt; break;
    case ALT_DIGITS:    psz = t.alt_digits; break;
    case YESEXPR:       psz = __libc_gLocaleMsg.pszYesExpr; break;
    case NOEXPR:        psz = __libc_gLocaleMsg.pszNoExpr; break;
    case DATESEP:       psz = t.datesep; break;
    case TIMESEP:       psz = t.timesep; break;
    case LISTSEP:       psz = t.listsep; break;
    // Day and month names are picked by offset from the first item of their range, so ABMON_1 + 2
    // reads smonths[2]. An item outside the four ranges keeps the empty string.
    default:
        if (item >= ABDAY_1 && item <= ABDAY_7)
            psz = t.swdays[item - ABDAY_1];
        else if (item >= DAY_1 && item <= DAY_7)
            psz = t.lwdays[item - DAY_1];
        else if (item >= ABMON_1 && item <= ABMON_12)
            psz = t.smonths[item - ABMON_1];
        else if (item >= MON_1 && item <= MON_12)
            psz = t.lmonths[item - MON_1];
        break;
    }
    // A null record field also yields the empty string, so the result is never null. The cast only
    // fits the return type: the string belongs to the record or is a constant, and callers must
    // neither modify nor free it.
    return const_cast<char *>(psz ? psz : kszEmpty);
}

wctype_t _std_wctype(const char *pszName)
{
    size_t cch = strlen(pszName);
    // Equal length is required first, so "digits" (6) fails against "digit" (5) without comparing
    // bytes.
    for (const ClassName &c : kaProps)
        if (c.cch == cch && !memcmp(c.psz, pszName, cch))
            return c.uf;
    return 0;
}

wctrans_t _std_wctrans(const char *pszName)
{
    if (!strcmp(pszName, "tolower"))
        return kTransLower;
    if (!strcmp(pszName, "toupper"))
        return kTransUpper;
    errno = EINVAL;
    return 0;
}

wint_t _std_towctrans(wint_t wc, wctrans_t desc)
{
    if (desc == kTransLower)
        return __towlower(wc);
    if (desc == kTransUpper)
        return __towupper(wc);
    // A descriptor of 0 from a failed _std_wctrans ends up here, and the character comes back
    // unchanged with errno set.
    errno = EINVAL;
    return wc;
}

}  // extern "C"
