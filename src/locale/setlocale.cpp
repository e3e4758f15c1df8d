// setlocale: every category asked for is built into a staging record on
// the caller's stack, and only when all of them are built are they put in
// place, in one step under the lock of the current locale's names; a
// failure leaves the current locale as it was.
#include "locale_impl.h"
#include "libc.h"
#include "sets.h"
#include "fork.h"
#include <errno.h>
#include <locale.h>
#include <string.h>

namespace {

using namespace locale;

constexpr int kcCategories = 6;         // LC_COLLATE to LC_MESSAGES

char g_szC[] = "C";
char g_szPOSIX[] = "POSIX";

// The names of LC_ALL and of each category, by category + 1.
constexpr const char *kapszCategory[kcCategories + 1] = {
    "LC_ALL", "LC_COLLATE", "LC_CTYPE", "LC_NUMERIC", "LC_MONETARY", "LC_TIME", "LC_MESSAGES",
};
constexpr unsigned char kacchCategory[kcCategories + 1] = {6, 10, 8, 10, 11, 7, 11};

// Names are the constants "C" and "POSIX" or allocated strings.
struct __libc_LocaleGlobal {
    char   *apszNames[kcCategories + 1];
    _smutex lock;
};

constinit __libc_LocaleGlobal gLocale = {{g_szC, g_szC, g_szC, g_szC, g_szC, g_szC, g_szC}, 0};

// 1 when LIBC_SETLOCALE_OLDSTYLE exists, 0 when not, -1 until looked at.
constinit int gfOldStyle = -1;

struct TempLocale {
    int                  afProcessed[kcCategories + 1];
    __libc_LocaleGlobal  Global;
    __libc_LocaleCollate Collate;
    __libc_LocaleCtype   Ctype;
    __libc_LocaleTime    Time;
    __libc_localeLconv   Lconv;
    __libc_localeMsg     Msg;
};

bool isConstName(const char *psz)
{
    return psz == g_szC || psz == g_szPOSIX;
}

void freeName(char *&psz)
{
    if (psz && !isConstName(psz))
        _std_free(psz);
    psz = nullptr;
}

char *dupString(const char *psz)
{
    char *pszCopy = (char *)_std_malloc(strlen(psz) + 1);
    if (pszCopy)
        strcpy(pszCopy, psz);
    return pszCopy;
}

// ---- Defaults from the environment ------------------------------------------

constexpr size_t kcbDefaultName = 64;
constexpr size_t kcucCountryName = 100;

bool oldStyle()
{
    if (gfOldStyle < 0)
        gfOldStyle = _std_getenv("LIBC_SETLOCALE_OLDSTYLE") ? 1 : 0;
    return gfOldStyle == 1;
}

// The locale of the process's country, into pszBuf; false when it cannot
// be had or does not fit.
bool countryLocale(char *pszBuf, size_t cbBuf)
{
    COUNTRYCODE cc = {0, 0};
    COUNTRYINFO ci;
    ULONG cbActual = 0;
    if (SafeDosQueryCtryInfo(sizeof(ci), &cc, &ci, &cbActual) != NO_ERROR)
        return false;
    UniChar aucName[kcucCountryName];
    if (UniMapCtryToLocale(ci.country, aucName, kcucCountryName) != UNI_SUCCESS)
        return false;
    size_t i = 0;
    for (; i < kcucCountryName && aucName[i]; i++) {
        if (i + 1 >= cbBuf)
            return false;
        pszBuf[i] = (char)aucName[i];
    }
    if (i == kcucCountryName)
        return false;
    pszBuf[i] = '\0';
    return true;
}

// LC_ALL when set and not empty (fromEnv then 0: the categories take it
// as it is); else the category's variable when set, even to "", then LANG,
// then "C" (or the country's locale in the old style).
const char *getDefaultLocale(const char *pszEnvName, char *pszBuf, int &fFromEnv)
{
    const char *psz = _std_getenv("LC_ALL");
    if (psz && *psz) {
        fFromEnv = 0;
        return psz;
    }
    fFromEnv = 1;
    if ((psz = _std_getenv(pszEnvName)) || (psz = _std_getenv("LANG")))
        return psz;
    if (oldStyle() && countryLocale(pszBuf, kcbDefaultName))
        return pszBuf;
    return "C";
}

// ---- Building ----------------------------------------------------------------

struct Parsed {
    char *pszBase;
    char *pszCodeset;
    char *pszModifier;
};

// Splits s in place: base, then "." and the code set, then "@" and the
// modifier.  A byte order behind a code set ("IBM-1200@endian=big", as the
// service names UCS-2BE) is part of the code set, so that every name
// setlocale gives back makes the same conversion object again.
Parsed localeParseLocale(char *psz)
{
    Parsed p = {psz, nullptr, nullptr};
    char *pchAt = strchr(psz, '@');
    char *pchDot = strchr(psz, '.');
    if (pchAt && pchDot && pchDot < pchAt && !strncmp(pchAt + 1, "endian=", 7))
        pchAt = strchr(pchAt + 1, '@');
    if (char *pch = pchAt) {
        *pch = '\0';
        p.pszModifier = pch + 1;
    }
    if (char *pch = strchr(psz, '.')) {
        *pch = '\0';
        p.pszCodeset = pch + 1;
    }
    return p;
}

// The staging name of a category: "C" and "POSIX" without a code set are
// the constants; otherwise base.cpname[@modifier].
int setStagingName(TempLocale &tl, int iCategory, const Parsed &p, const char *pszCpName)
{
    char *&pszName = tl.Global.apszNames[iCategory + 1];
    freeName(pszName);
    if (!p.pszCodeset && !strcmp(p.pszBase, "C")) {
        pszName = g_szC;
        return 0;
    }
    if (!p.pszCodeset && !strcmp(p.pszBase, "POSIX")) {
        pszName = g_szPOSIX;
        return 0;
    }
    size_t cchBase = strlen(p.pszBase), cchCp = strlen(pszCpName);
    size_t cchMod = p.pszModifier ? strlen(p.pszModifier) + 1 : 0;
    char *psz = (char *)_std_malloc(cchBase + 1 + cchCp + cchMod + 1);
    if (!psz)
        return -ENOMEM;
    memcpy(psz, p.pszBase, cchBase);
    psz[cchBase] = '.';
    memcpy(psz + cchBase + 1, pszCpName, cchCp);
    char *pch = psz + cchBase + 1 + cchCp;
    if (p.pszModifier) {
        *pch++ = '@';
        memcpy(pch, p.pszModifier, cchMod - 1);
        pch += cchMod - 1;
    }
    *pch = '\0';
    pszName = psz;
    return 0;
}

int buildCategory(TempLocale &tl, int iCategory, const Parsed &p, UconvObject uobj, LocaleObject lobj,
                  const char *pszCpName)
{
    switch (iCategory) {
    case LC_COLLATE:
        return localeCollateDo(tl.Collate, uobj, lobj, p.pszBase);
    case LC_CTYPE:
        return localeCtypeDo(tl.Ctype, uobj, lobj, p.pszBase, pszCpName);
    case LC_TIME:
        return localeTimeDo(tl.Time, uobj, lobj, p.pszBase);
    case LC_MESSAGES:
        return localeMessagesDo(tl.Msg, uobj, lobj, p.pszBase);
    }
    UniLconv *pUni = nullptr;
    int rc = UniQueryLocaleInfo(lobj, &pUni);
    if (rc)
        return -uniErrno(rc);
    if (iCategory == LC_NUMERIC)
        rc = localeNumericDo(tl.Lconv, uobj, pUni, p.pszBase);
    else
        rc = localeMonetaryDo(tl.Lconv, uobj, lobj, pUni, p.pszBase, p.pszModifier);
    UniFreeLocaleInfo(pUni);
    return rc;
}

int localeDoOne(TempLocale &tl, int iCategory, const Parsed &p)
{
    char szCpName[LOCALE_CB_CPNAME];
    LocaleObject lobj = nullptr;
    UconvObject uobj = nullptr;
    int rc = __libc_localeCreateObjects(p.pszBase, p.pszCodeset, szCpName, &lobj, &uobj);
    if (rc)
        return rc;
    tl.afProcessed[iCategory + 1] = 1;
    rc = buildCategory(tl, iCategory, p, uobj, lobj, szCpName);
    // Only the collation and character records keep objects.
    void *pvKeptU = nullptr, *pvKeptL = nullptr;
    if (!rc && iCategory == LC_COLLATE)
        pvKeptU = tl.Collate.uobj, pvKeptL = tl.Collate.lobj;
    else if (!rc && iCategory == LC_CTYPE)
        pvKeptU = tl.Ctype.uobj, pvKeptL = tl.Ctype.lobj;
    if (pvKeptU != uobj)
        UniFreeUconvObject(uobj);
    if (pvKeptL != lobj)
        UniFreeLocaleObject(lobj);
    if (!rc)
        rc = setStagingName(tl, iCategory, p, szCpName);
    return rc;
}

// A copy of psz, split and built as category iCategory.
int buildFromCopy(TempLocale &tl, int iCategory, const char *psz)
{
    char *pszCopy = dupString(psz);
    if (!pszCopy)
        return -ENOMEM;
    int rc = localeDoOne(tl, iCategory, localeParseLocale(pszCopy));
    _std_free(pszCopy);
    return rc;
}

int buildAll(TempLocale &tl, const Parsed &p)
{
    for (int iCategory = 0; iCategory < kcCategories; iCategory++)
        if (int rc = localeDoOne(tl, iCategory, p))
            return rc;
    return 0;
}

// A composite: "NAME=value;" segments; a segment naming no category is
// passed over.
int localeDoComposite(TempLocale &tl, char *psz)
{
    int rc = 0;
    while (psz && !rc) {
        char *pszNext = strchr(psz, ';');
        if (pszNext)
            *pszNext++ = '\0';
        for (int i = 0; i <= kcCategories; i++) {
            if (strncmp(psz, kapszCategory[i], kacchCategory[i]) || psz[kacchCategory[i]] != '=')
                continue;
            Parsed p = localeParseLocale(psz + kacchCategory[i] + 1);
            rc = i == 0 ? buildAll(tl, p) : localeDoOne(tl, i - 1, p);
            break;
        }
        psz = pszNext;
    }
    return rc;
}

int localeDo(TempLocale &tl, int iCategory, char *pszLocale, int fFromEnv)
{
    if (iCategory != LC_ALL)
        return localeDoOne(tl, iCategory, localeParseLocale(pszLocale));
    if (strchr(pszLocale, ';'))
        return localeDoComposite(tl, pszLocale);
    Parsed p = localeParseLocale(pszLocale);
    for (int i = 0; i < kcCategories; i++) {
        const char *pszEnv = fFromEnv ? _std_getenv(kapszCategory[i + 1]) : nullptr;
        int rc = pszEnv ? buildFromCopy(tl, i, pszEnv) : localeDoOne(tl, i, p);
        if (rc)
            return rc;
    }
    return 0;
}

// ---- Committing ------------------------------------------------------------------

template <typename T> void exchange(T &a, T &b)
{
    T t = a;
    a = b;
    b = t;
}

// Exchanges strings of the live and the staging records: all of them when
// either side holds the built-in constants, else those whose texts differ.
template <typename T> void commitStrings(int &fLive, int &fStaging, T *const *ppLive, T *const *ppStaging, size_t c)
{
    bool fAll = fLive || fStaging;
    exchange(fLive, fStaging);
    for (size_t i = 0; i < c; i++)
        if (fAll || strcmp(*ppLive[i], *ppStaging[i]))
            exchange(*ppLive[i], *ppStaging[i]);
}

void commitName(int iCategory, TempLocale &tl)
{
    char *&pszLive = gLocale.apszNames[iCategory + 1];
    char *&pszStaging = tl.Global.apszNames[iCategory + 1];
    if (strcmp(pszLive, pszStaging))
        exchange(pszLive, pszStaging);
}

void commitTime(__libc_LocaleTime &live, __libc_LocaleTime &staging)
{
    const char **appszLive[kcTimeStrings], **appszStaging[kcTimeStrings];
    size_t c = timeStrings(live, appszLive);
    timeStrings(staging, appszStaging);
    commitStrings(live.fConsts, staging.fConsts, appszLive, appszStaging, c);
}

void commitNumeric(__libc_localeLconv &live, __libc_localeLconv &staging)
{
    char **appszLive[] = {&live.s.decimal_point, &live.s.thousands_sep, &live.s.grouping};
    char **appszStaging[] = {&staging.s.decimal_point, &staging.s.thousands_sep, &staging.s.grouping};
    commitStrings(live.fNumericConsts, staging.fNumericConsts, appszLive, appszStaging, 3);
}

void commitMonetary(__libc_localeLconv &live, __libc_localeLconv &staging)
{
    char **appszLive[] = {&live.s.int_curr_symbol, &live.s.currency_symbol, &live.s.mon_decimal_point,
                          &live.s.mon_thousands_sep, &live.s.mon_grouping, &live.s.positive_sign,
                          &live.s.negative_sign, &live.pszCrncyStr};
    char **appszStaging[] = {&staging.s.int_curr_symbol, &staging.s.currency_symbol, &staging.s.mon_decimal_point,
                             &staging.s.mon_thousands_sep, &staging.s.mon_grouping, &staging.s.positive_sign,
                             &staging.s.negative_sign, &staging.pszCrncyStr};
    commitStrings(live.fMonetaryConsts, staging.fMonetaryConsts, appszLive, appszStaging, 8);
    char achFields[14];
    memcpy(achFields, &live.s.int_frac_digits, 14);
    memcpy(&live.s.int_frac_digits, &staging.s.int_frac_digits, 14);
    memcpy(&staging.s.int_frac_digits, achFields, 14);
}

void commitMsg(__libc_localeMsg &live, __libc_localeMsg &staging)
{
    const char **appszLive[] = {&live.pszYesExpr, &live.pszNoExpr, &live.pszYesStr, &live.pszNoStr};
    const char **appszStaging[] = {&staging.pszYesExpr, &staging.pszNoExpr, &staging.pszYesStr, &staging.pszNoStr};
    commitStrings(live.fConsts, staging.fConsts, appszLive, appszStaging, 4);
}

// The LC_ALL name the commit will give: the one name of all categories, or
// the composite of each; NULL when it cannot be allocated.  *pfKeep is set
// when it is the current LC_ALL name itself.
char *allName(const TempLocale &tl, bool *pfKeep)
{
    const char *apsz[kcCategories];
    bool fSame = true;
    size_t cb = 1;
    for (int i = 0; i < kcCategories; i++) {
        apsz[i] = tl.afProcessed[i + 1] ? tl.Global.apszNames[i + 1] : gLocale.apszNames[i + 1];
        fSame = fSame && !strcmp(apsz[i], apsz[0]);
        cb += kacchCategory[i + 1] + 1 + strlen(apsz[i]) + 1;
    }
    *pfKeep = false;
    if (fSame) {
        if (!strcmp(gLocale.apszNames[0], apsz[0])) {
            *pfKeep = true;
            return gLocale.apszNames[0];
        }
        if (!strcmp(apsz[0], g_szC))
            return g_szC;
        if (!strcmp(apsz[0], g_szPOSIX))
            return g_szPOSIX;
        return dupString(apsz[0]);
    }
    char *psz = (char *)_std_malloc(cb);
    if (!psz)
        return nullptr;
    char *pch = psz;
    for (int i = 0; i < kcCategories; i++) {
        size_t cch = strlen(apsz[i]);
        memcpy(pch, kapszCategory[i + 1], kacchCategory[i + 1]);
        pch += kacchCategory[i + 1];
        *pch++ = '=';
        memcpy(pch, apsz[i], cch);
        pch += cch;
        *pch++ = ';';
    }
    *pch = '\0';
    return psz;
}

// Puts every built category in place; the staging record receives what it
// displaces.  NULL (nothing changed) when the LC_ALL name cannot be had.
char *localeCommit(TempLocale &tl, int iCategory)
{
    SpinLockGuard guard(gLocale.lock);
    bool fKeep;
    char *pszAll = allName(tl, &fKeep);
    if (!pszAll)
        return nullptr;
    if (tl.afProcessed[LC_COLLATE + 1]) {
        exchange(__libc_gLocaleCollate, tl.Collate);
        commitName(LC_COLLATE, tl);
    }
    if (tl.afProcessed[LC_CTYPE + 1]) {
        __mb_cur_max = tl.Ctype.mbcs ? tl.Ctype.mbcs : 1;
        const char *pszName = tl.Global.apszNames[LC_CTYPE + 1];
        __libc_GLocaleWCtype.uMask = !strcmp(pszName, g_szC) || !strcmp(pszName, g_szPOSIX) ? kWCMaskC : kWCMaskOther;
        exchange(__libc_GLocaleCtype, tl.Ctype);
        commitName(LC_CTYPE, tl);
    }
    if (tl.afProcessed[LC_NUMERIC + 1]) {
        commitNumeric(__libc_gLocaleLconv, tl.Lconv);
        commitName(LC_NUMERIC, tl);
    }
    if (tl.afProcessed[LC_MONETARY + 1]) {
        commitMonetary(__libc_gLocaleLconv, tl.Lconv);
        commitName(LC_MONETARY, tl);
    }
    if (tl.afProcessed[LC_TIME + 1]) {
        commitTime(__libc_gLocaleTime, tl.Time);
        commitName(LC_TIME, tl);
    }
    if (tl.afProcessed[LC_MESSAGES + 1]) {
        commitMsg(__libc_gLocaleMsg, tl.Msg);
        commitName(LC_MESSAGES, tl);
    }
    if (!fKeep) {
        freeName(tl.Global.apszNames[0]);
        tl.Global.apszNames[0] = gLocale.apszNames[0];
        gLocale.apszNames[0] = pszAll;
    }
    // Translations cached under the old locale are looked up again.
    __atomic_add_fetch(&_nl_msg_cat_cntr, 1, __ATOMIC_RELEASE);
    return gLocale.apszNames[iCategory + 1];
}

// Releases what the staging record holds: the parts of a failed build, or
// what a commit displaced.
void localeFree(TempLocale &tl)
{
    freeObjects(tl.Collate.uobj, tl.Collate.lobj);
    freeObjects(tl.Ctype.uobj, tl.Ctype.lobj);
    if (tl.afProcessed[LC_TIME + 1])
        freeTimeStrings(tl.Time);
    if (tl.afProcessed[LC_NUMERIC + 1])
        freeNumericStrings(tl.Lconv);
    if (tl.afProcessed[LC_MONETARY + 1])
        freeMonetaryStrings(tl.Lconv);
    if (tl.afProcessed[LC_MESSAGES + 1])
        freeMsgStrings(tl.Msg);
    for (char *&psz : tl.Global.apszNames)
        freeName(psz);
}

// ---- The fork child ------------------------------------------------------------

// Makes the objects of one record again from its category's name.  A
// record that had no object of a kind drops the new one at once.
int recreateObjects(int iCategory, void *&uobj, void *&lobj)
{
    if (!uobj && !lobj)
        return 0;
    char *pszCopy = dupString(gLocale.apszNames[iCategory + 1]);
    if (!pszCopy)
        return -ENOMEM;
    Parsed p = localeParseLocale(pszCopy);
    LocaleObject lobjNew = nullptr;
    UconvObject uobjNew = nullptr;
    int rc = __libc_localeCreateObjects(p.pszBase, p.pszCodeset, nullptr, &lobjNew, &uobjNew);
    _std_free(pszCopy);
    if (rc)
        return rc;
    if (uobj)
        uobj = uobjNew;
    else
        UniFreeUconvObject(uobjNew);
    if (lobj)
        lobj = lobjNew;
    else
        UniFreeLocaleObject(lobjNew);
    return 0;
}

// Once the heaps are the child's (making the objects allocates).  One
// that cannot be made leaves no handle of the parent behind.
void recreateAll(void *, int rc, int)
{
    if (rc < 0)
        return;
    if (recreateObjects(LC_CTYPE, __libc_GLocaleCtype.uobj, __libc_GLocaleCtype.lobj))
        __libc_GLocaleCtype.uobj = __libc_GLocaleCtype.lobj = nullptr;
    if (recreateObjects(LC_COLLATE, __libc_gLocaleCollate.uobj, __libc_gLocaleCollate.lobj))
        __libc_gLocaleCollate.uobj = __libc_gLocaleCollate.lobj = nullptr;
}

// The objects' handles do not survive fork: the child makes its own and
// leaves the inherited ones alone.
int setlocalForkChild1(__libc_ForkHandle *pForkHandle, int enmOperation)
{
    if (enmOperation != __LIBC_FORK_OP_FORK_CHILD)
        return 0;
    gLocale.lock = 0;
    return pForkHandle->pfnCompletionCallback(pForkHandle, recreateAll, nullptr,
                                              __LIBC_FORK_CTX_CHILD | __LIBC_FORK_CTX_FLAGS_LAST);
}

}  // namespace

__LIBC_FORK_CHILD1(setlocalForkChild1, 0xffffff00);

extern "C" {

char *_std_setlocale(int iCategory, const char *pszLocale)
{
    if (iCategory < LC_ALL || iCategory > LC_MESSAGES) {
        errno = EINVAL;
        return nullptr;
    }
    {
        SpinLockGuard guard(gLocale.lock);
        char *pszCurrent = gLocale.apszNames[iCategory + 1];
        if (!pszLocale || !strcmp(pszLocale, pszCurrent))
            return pszCurrent;
    }
    char szDefault[kcbDefaultName];
    int fFromEnv = 0;
    if (!*pszLocale)
        pszLocale = getDefaultLocale(kapszCategory[iCategory + 1], szDefault, fFromEnv);

    char *pszCopy = dupString(pszLocale);
    if (!pszCopy) {
        errno = ENOMEM;
        return nullptr;
    }
    TempLocale tl;
    memset(&tl, 0, sizeof(tl));
    int rc = localeDo(tl, iCategory, pszCopy, fFromEnv);
    char *pszRet = nullptr;
    if (!rc && !(pszRet = localeCommit(tl, iCategory)))
        rc = -ENOMEM;
    localeFree(tl);
    _std_free(pszCopy);
    if (rc)
        errno = -rc;
    return pszRet;
}

}  // extern "C"
