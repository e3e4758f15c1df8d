// The categories made of strings: time, numeric, monetary and messages,
// each string a locale item or a field of the locale's conventions in the
// code set of the locale.
#include "locale_impl.h"
#include "libc.h"
#include <errno.h>
#include <string.h>

namespace {

// Fills and frees the string records of four locale categories. Each fill function first releases
// what the record held, then either borrows the strings of the built-in defaults for a "C" base or
// stores allocated conversions of the locale's own. A constants flag in the record tells the two
// apart, so that borrowed strings are never freed. A fill that fails returns a negated errno and
// leaves the strings stored so far in the record, where the matching free function finds them.
constexpr unsigned kcConvertTries = 11;

// An allocated copy of UCS-2 text in the code set of uobj.  The buffer
// starts at two bytes a character and doubles while the service finds it
// full; substituted characters are kept.
int convertUcs(UconvObject uobj, const UniChar *pucs, char **ppsz)
{
    // The terminator is converted with the text. Three characters make cuc 4, so the first buffer
    // has 8 bytes and the eleventh 8192.
    size_t cuc = UniStrlen(pucs) + 1;
    size_t cb = cuc * 2;
    for (unsigned iTry = 0; iTry < kcConvertTries; iTry++, cb *= 2) {
        char *psz = (char *)_std_malloc(cb);
        if (!psz)
            return -ENOMEM;
        // The service moves these pointers and counts on, so each try starts with new ones.
        const UniChar *pucIn = pucs;
        size_t cucIn = cuc, cbOut = cb, cSubst = 0;
        void *pvOut = psz;
        int rc = UniUconvFromUcs(uobj, &pucIn, &cucIn, &pvOut, &cbOut, &cSubst);
        // Accepted only when the input is used up and the last byte written is NUL. With cb 8 and
        // cbOut 3, five bytes were written and psz[4] is tested; cbOut < cb keeps that index from
        // falling below zero.
        if (rc == UNI_SUCCESS && !cucIn && cbOut < cb && !psz[cb - cbOut - 1]) {
            *ppsz = psz;
            return 0;
        }
        _std_free(psz);
        // Only a full buffer is worth a larger one. Any other outcome, and a buffer still full
        // after the last try, ends in -EPERM.
        if (rc != UNI_BUFFER_FULL)
            break;
    }
    return -EPERM;
}

// Stores an allocated conversion of one locale item. The service's own string is freed whether or
// not the conversion worked, and *ppsz changes only on success.
int queryItem(LocaleObject lobj, UconvObject uobj, int iItem, const char **ppsz)
{
    UniChar *pucs = nullptr;
    int rc = UniQueryLocaleItem(lobj, iItem, &pucs);
    if (rc)
        return -locale::uniErrno(rc);
    char *psz = nullptr;
    rc = convertUcs(uobj, pucs, &psz);
    UniFreeMem(pucs);
    if (!rc)
        *ppsz = psz;
    return rc;
}

// A null field becomes an allocated empty string, so the record's owner can free it like the
// others.
int convertField(UconvObject uobj, const UniChar *pucs, char **ppsz)
{
    static const UniChar s_ucEmpty = 0;
    return convertUcs(uobj, pucs ? pucs : &s_ucEmpty, ppsz);
}

// The service's grouping (16-bit values ended by 0 or -1) as bytes, the end
// mark included, then a NUL.
int convertGrouping(const short *pas, char **ppsz)
{
    // {3, 3, 0} gives the bytes 3, 3, 0, 0 and {3, -1} gives 3, -1, 0; a null pointer gives two
    // zero bytes.
    size_t c = 0;
    if (pas)
        while (pas[c] != 0 && pas[c] != -1)
            c++;
    char *psz = (char *)_std_malloc(c + 2);
    if (!psz)
        return -ENOMEM;
    for (size_t i = 0; i < c; i++)
        psz[i] = (char)pas[i];
    psz[c] = pas ? (char)pas[c] : 0;
    psz[c + 1] = '\0';
    *ppsz = psz;
    return 0;
}

// 255 becomes 127, the largest signed char, which lconv uses for a value that is not available;
// other values are cut to their low byte.
char narrowNumber(short s)
{
    return (char)((unsigned short)s == 0xff ? 127 : s);
}

void freeString(const char *psz)
{
    _std_free(const_cast<char *>(psz));
}

// Returns null when memory runs out; the caller has to check.
char *dupString(const char *psz)
{
    char *pszCopy = (char *)_std_malloc(strlen(psz) + 1);
    if (pszCopy)
        strcpy(pszCopy, psz);
    return pszCopy;
}

}  // namespace

namespace locale {

// The string fields of the time record, in one list.
size_t timeStrings(__libc_LocaleTime &t, const char **appsz[kcTimeStrings])
{
    // freeTimeStrings relies on this list: a string field left out of it would leak. appsz must
    // have room for these 14 plus the names of months and days.
    const char **appszFixed[] = {&t.date_time_fmt, &t.date_fmt, &t.time_fmt, &t.am, &t.pm, &t.ampm_fmt,
                                 &t.era, &t.era_date_fmt, &t.era_date_time_fmt, &t.era_time_fmt,
                                 &t.alt_digits, &t.datesep, &t.timesep, &t.listsep};
    size_t c = 0;
    for (const char **ppsz : appszFixed)
        appsz[c++] = ppsz;
    for (const char *&psz : t.smonths)
        appsz[c++] = &psz;
    for (const char *&psz : t.lmonths)
        appsz[c++] = &psz;
    for (const char *&psz : t.swdays)
        appsz[c++] = &psz;
    for (const char *&psz : t.lwdays)
        appsz[c++] = &psz;
    return c;
}

// Clearing the record also resets fConsts, so strings stored next count as allocated. The pointers
// must be freed before that.
void freeTimeStrings(__libc_LocaleTime &t)
{
    if (!t.fConsts) {
        const char **appsz[kcTimeStrings];
        size_t c = timeStrings(t, appsz);
        for (size_t i = 0; i < c; i++)
            freeString(*appsz[i]);
    }
    memset(&t, 0, sizeof(t));
}

// Clears its own fields one by one, because the monetary category keeps its data in the same
// record.
void freeNumericStrings(__libc_localeLconv &l)
{
    if (!l.fNumericConsts) {
        freeString(l.s.decimal_point);
        freeString(l.s.thousands_sep);
        freeString(l.s.grouping);
    }
    l.s.decimal_point = l.s.thousands_sep = l.s.grouping = nullptr;
    l.fNumericConsts = 0;
}

// The flag is cleared only after the loop, which tests it for each string. The numeric strings and
// the number fields are left alone.
void freeMonetaryStrings(__libc_localeLconv &l)
{
    char **appsz[] = {&l.s.int_curr_symbol, &l.s.currency_symbol, &l.s.mon_decimal_point,
                      &l.s.mon_thousands_sep, &l.s.mon_grouping, &l.s.positive_sign, &l.s.negative_sign,
                      &l.pszCrncyStr};
    for (char **ppsz : appsz) {
        if (!l.fMonetaryConsts)
            freeString(*ppsz);
        *ppsz = nullptr;
    }
    l.fMonetaryConsts = 0;
}

void freeMsgStrings(__libc_localeMsg &m)
{
    if (!m.fConsts) {
        freeString(m.pszYesExpr);
        freeString(m.pszNoExpr);
        freeString(m.pszYesStr);
        freeString(m.pszNoStr);
    }
    memset(&m, 0, sizeof(m));
}

// Fills the time record. Copying the defaults brings their fConsts along; on the other path it
// stays 0 from the clearing.
int localeTimeDo(__libc_LocaleTime &t, UconvObject uobj, LocaleObject lobj, const char *pszBase)
{
    freeTimeStrings(t);
    if (isCBase(pszBase)) {
        t = __libc_gLocaleTimeDefault;
        return 0;
    }
    struct Item { const char **ppsz; int iItem; };
    const Item aItems[] = {
        {&t.date_time_fmt, 1}, {&t.date_fmt, 2}, {&t.time_fmt, 3}, {&t.am, 4}, {&t.pm, 5},
        {&t.ampm_fmt, 55}, {&t.era, 56}, {&t.era_date_fmt, 57}, {&t.era_date_time_fmt, 58},
        {&t.era_time_fmt, 59}, {&t.alt_digits, 60}, {&t.datesep, 63}, {&t.timesep, 64}, {&t.listsep, 65},
    };
    // The first failure ends the fill; fields not reached are still null, which free accepts.
    for (const Item &it : aItems)
        if (int rc = queryItem(lobj, uobj, it.iItem, it.ppsz))
            return rc;
    // The names lie in consecutive items: short days 6 to 12, long days 13 to 19, short months 20
    // to 31, long months 32 to 43. So lwdays[6] is item 19.
    for (int i = 0; i < 7; i++)
        if (int rc = queryItem(lobj, uobj, 13 + i, &t.lwdays[i]))
            return rc;
    for (int i = 0; i < 7; i++)
        if (int rc = queryItem(lobj, uobj, 6 + i, &t.swdays[i]))
            return rc;
    for (int i = 0; i < 12; i++)
        if (int rc = queryItem(lobj, uobj, 32 + i, &t.lmonths[i]))
            return rc;
    for (int i = 0; i < 12; i++)
        if (int rc = queryItem(lobj, uobj, 20 + i, &t.smonths[i]))
            return rc;
    // A known slip in locale data: the minutes given as a second hour.
    static const char s_szSlip[] = "%a %e %b %H:%H:%S %Z %Y";
    // Index 13 is the H of the second "%H". Writing there is allowed because the string is this
    // record's own allocated copy.
    if (!strcmp(t.date_time_fmt, s_szSlip))
        const_cast<char *>(t.date_time_fmt)[13] = 'M';
    return 0;
}

// Only the three numeric pointers are borrowed for a "C" base, so the flag is set here by hand.
// Otherwise the first failed conversion skips the rest.
int localeNumericDo(__libc_localeLconv &l, UconvObject uobj, const UniLconv *pUni, const char *pszBase)
{
    freeNumericStrings(l);
    if (isCBase(pszBase)) {
        l.s.decimal_point = __libc_gLocaleLconvDefault.s.decimal_point;
        l.s.thousands_sep = __libc_gLocaleLconvDefault.s.thousands_sep;
        l.s.grouping = __libc_gLocaleLconvDefault.s.grouping;
        l.fNumericConsts = 1;
        return 0;
    }
    int rc = convertField(uobj, pUni->decimal_point, &l.s.decimal_point);
    if (!rc)
        rc = convertField(uobj, pUni->thousands_sep, &l.s.thousands_sep);
    if (!rc)
        rc = convertGrouping(pUni->grouping, &l.s.grouping);
    return rc;
}

int localeMonetaryDo(__libc_localeLconv &l, UconvObject uobj, LocaleObject lobj, const UniLconv *pUni,
                     const char *pszBase, const char *pszModifier)
{
    freeMonetaryStrings(l);
    const __libc_localeLconv &d = __libc_gLocaleLconvDefault;
    if (isCBase(pszBase)) {
        l.s.int_curr_symbol = d.s.int_curr_symbol;
        l.s.currency_symbol = d.s.currency_symbol;
        l.s.mon_decimal_point = d.s.mon_decimal_point;
        l.s.mon_thousands_sep = d.s.mon_thousands_sep;
        l.s.mon_grouping = d.s.mon_grouping;
        l.s.positive_sign = d.s.positive_sign;
        l.s.negative_sign = d.s.negative_sign;
        l.pszCrncyStr = d.pszCrncyStr;
        l.fMonetaryConsts = 1;
        // Copies the 14 one-byte number fields in one go, from int_frac_digits on; this depends on
        // their lying next to each other in the record.
        memcpy(&l.s.int_frac_digits, &d.s.int_frac_digits, 14);
        return 0;
    }
    int rc = 0;
    // The modifier replaces only the two currency symbols; the remaining fields still come from
    // the locale. Each symbol gets its own copy because each is freed separately.
    if (pszModifier && (!strcmp(pszModifier, "EURO") || !strcmp(pszModifier, "euro"))) {
        l.s.int_curr_symbol = dupString("EUR");
        l.s.currency_symbol = dupString("EUR");
        if (!l.s.int_curr_symbol || !l.s.currency_symbol)
            return -ENOMEM;
    } else {
        rc = convertField(uobj, pUni->int_curr_symbol, &l.s.int_curr_symbol);
        if (!rc)
            rc = convertField(uobj, pUni->currency_symbol, &l.s.currency_symbol);
    }
    if (!rc)
        rc = convertField(uobj, pUni->mon_decimal_point, &l.s.mon_decimal_point);
    if (!rc)
        rc = convertField(uobj, pUni->mon_thousands_sep, &l.s.mon_thousands_sep);
    if (!rc)
        rc = convertField(uobj, pUni->positive_sign, &l.s.positive_sign);
    if (!rc)
        rc = convertField(uobj, pUni->negative_sign, &l.s.negative_sign);
    if (rc)
        return rc;
    l.s.int_frac_digits = narrowNumber(pUni->int_frac_digits);
    l.s.frac_digits = narrowNumber(pUni->frac_digits);
    l.s.p_cs_precedes = narrowNumber(pUni->p_cs_precedes);
    l.s.p_sep_by_space = narrowNumber(pUni->p_sep_by_space);
    l.s.n_cs_precedes = narrowNumber(pUni->n_cs_precedes);
    l.s.n_sep_by_space = narrowNumber(pUni->n_sep_by_space);
    l.s.p_sign_posn = narrowNumber(pUni->p_sign_posn);
    l.s.n_sign_posn = narrowNumber(pUni->n_sign_posn);
    // The international forms take the values already narrowed above, a 127 included.
    l.s.int_p_cs_precedes = l.s.p_cs_precedes;
    l.s.int_n_cs_precedes = l.s.n_cs_precedes;
    l.s.int_p_sep_by_space = l.s.p_sep_by_space;
    l.s.int_n_sep_by_space = l.s.n_sep_by_space;
    l.s.int_p_sign_posn = l.s.p_sign_posn;
    l.s.int_n_sign_posn = l.s.n_sign_posn;
    // The cast only fits queryItem's parameter type; the string is allocated and freed with the
    // other monetary ones.
    rc = queryItem(lobj, uobj, 48, const_cast<const char **>(&l.pszCrncyStr));
    if (!rc)
        rc = convertGrouping(pUni->mon_grouping, &l.s.mon_grouping);
    return rc;
}

// Fills the four yes and no strings, stopping at the first failure. As in the time record, the
// flag comes with the copied defaults or stays 0.
int localeMessagesDo(__libc_localeMsg &m, UconvObject uobj, LocaleObject lobj, const char *pszBase)
{
    freeMsgStrings(m);
    if (isCBase(pszBase)) {
        m = __libc_gLocaleMsgDefault;
        return 0;
    }
    int rc = queryItem(lobj, uobj, 61, &m.pszYesExpr);
    if (!rc)
        rc = queryItem(lobj, uobj, 62, &m.pszNoExpr);
    if (!rc)
        rc = queryItem(lobj, uobj, 46, &m.pszYesStr);
    if (!rc)
        rc = queryItem(lobj, uobj, 47, &m.pszNoStr);
    return rc;
}

}  // namespace locale
