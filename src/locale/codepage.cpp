// Character-set names as the conversion service names its code pages, and
// the two objects of a locale.
#include "locale_impl.h"
#include "libc.h"
#include <errno.h>
#include <string.h>
#include <strings.h>

namespace {

struct CpAlias {
    const char *pszAlias;
    const char *pszIBM;
};

// Compared exactly, case included.
constexpr CpAlias kaAliases[] = {
    {"SYSTEM", ""},
    {"ASCII", "IBM-367"},
    {"US-ASCII", "IBM-367"},
    {"ISO-646-US", "IBM-367"},
    {"ANSI_X3.4-1986", "IBM-367"},
    {"ISO-IR-6", "IBM-367"},
    {"ANSI_X3.4-1968", "IBM-367"},
    {"ISO_646.IRV:1991", "IBM-367"},
    {"ISO646-US", "IBM-367"},
    {"IBM367", "IBM-367"},
    {"CP367", "IBM-367"},
    {"UTF-8", "IBM-1208"},
    {"UTF8", "IBM-1208"},
    {"UCS-2", "IBM-1200"},
    {"UCS2", "IBM-1200"},
    {"UCS-2BE", "IBM-1200@endian=big"},
    {"UCS-2LE", "IBM-1200@endian=little"},
    {"EUC-JP", "IBM-954"},
    {"EUC-KR", "IBM-970"},
    {"EUC-TW", "IBM-964"},
    {"EUC-CN", "IBM-1383"},
    {"BIG5", "IBM-950"},
};

// The spellings of the two Unicode code sets, each entry closed by "!",
// in every mix of case of their letters.
constexpr char kszUtf8Names[] =
    "ibm-1208!Ibm-1208!IBm-1208!IBM-1208!IbM-1208!iBm-1208!iBM-1208!ibM-1208!"
    "utf-8!Utf-8!UTf-8!UTF-8!UtF-8!uTf-8!uTF-8!utF-8!"
    "utf8!Utf8!UTf8!UTF8!UtF8!uTf8!uTF8!utF8!";
constexpr char kszUcs2Names[] =
    "ibm-1200!Ibm-1200!IBm-1200!IBM-1200!IbM-1200!iBm-1200!iBM-1200!ibM-1200!"
    "ucs-2!Ucs-2!UCs-2!UCS-2!UcS-2!uCs-2!uCS-2!ucS-2!"
    "ucs2!Ucs2!UCs2!UCS2!UcS2!uCs2!uCS2!ucS2!";

// Whether psz occurs in the list followed by its "!".
bool listed(const char *pszList, const char *psz)
{
    const char *pch = strstr(pszList, psz);
    return pch && pch[strlen(psz)] == '!';
}

bool widen(const char *pszPrefix, const char *pszRest, UniChar *pucsOut, size_t cucOut)
{
    size_t cchPrefix = strlen(pszPrefix), cchRest = strlen(pszRest);
    if (cchPrefix + cchRest >= cucOut)
        return false;
    for (size_t i = 0; i < cchPrefix; i++)
        *pucsOut++ = (unsigned char)pszPrefix[i];
    for (size_t i = 0; i <= cchRest; i++)
        *pucsOut++ = (unsigned char)pszRest[i];
    return true;
}

// The UCS-2 name of the code page of a locale: its code set's, the "C"
// locale's, or the process's.  A code set that names the service's default
// ("SYSTEM") is the process's code page under its own name, so that the
// locale's name and its CODESET say which it is.
int getCodepage(const char *pszBase, const char *pszCodeset, UniChar *pucsName, size_t cucName)
{
    if (pszCodeset && *pszCodeset) {
        int rc = __libc_TranslateCodepageN(pszCodeset, pucsName, cucName);
        if (rc || *pucsName)
            return rc;
    } else if (locale::isCBase(pszBase))
        return widen("", "ISO8859-1", pucsName, cucName) ? 0 : -EINVAL;
    ULONG aulCp[5], cb = 0;
    if (SafeDosQueryCp(sizeof(aulCp), aulCp, &cb) != NO_ERROR || cb < sizeof(ULONG))
        return -EDOOFUS;
    int rc = UniMapCpToUcsCp(aulCp[0], pucsName, cucName);
    return rc ? -locale::uniErrno(rc) : 0;
}

}  // namespace

namespace locale {

bool isCBase(const char *pszBase)
{
    return !strcmp(pszBase, "C") || !strcmp(pszBase, "POSIX");
}

int uniErrno(int rc)
{
    switch (rc) {
    case UNI_NO_MORE_OBJECTS:   return EMFILE;
    case 0x20404:               return ENFILE;
    case UNI_BAD_OBJECT:
    case 0x2040F:               return EBADF;
    case UNI_NOT_SUPPORTED:     return ENOSYS;
    case UNI_NO_MEMORY:         return ENOMEM;
    case 0x20413:               return ERANGE;
    }
    return EINVAL;
}

void freeObjects(void *&uobj, void *&lobj)
{
    if (uobj)
        UniFreeUconvObject((UconvObject)uobj);
    if (lobj)
        UniFreeLocaleObject((LocaleObject)lobj);
    uobj = lobj = nullptr;
}

}  // namespace locale

extern "C" {

int __libc_TranslateCodepageN(const char *pszName, UniChar *pucsOut, size_t cucOut)
{
    const char *pszPrefix = "", *pszRest = pszName;
    bool fAlias = false;
    for (const CpAlias &a : kaAliases)
        if (!strcmp(a.pszAlias, pszName)) {
            pszRest = a.pszIBM;
            fAlias = true;
            break;
        }
    if (!fAlias) {
        if ((pszName[0] == 'C' || pszName[0] == 'c') && (pszName[1] == 'P' || pszName[1] == 'p'))
            pszPrefix = "IBM-", pszRest = pszName + 2;
        else if (!strncasecmp(pszName, "ISO-", 4))
            pszPrefix = "ISO", pszRest = pszName + 4;
    }
    if (!widen(pszPrefix, pszRest, pucsOut, cucOut)) {
        if (cucOut)
            pucsOut[0] = 0;
        return -EINVAL;
    }
    return 0;
}

void __libc_TranslateCodepage(const char *pszName, UniChar *pucsOut)
{
    __libc_TranslateCodepageN(pszName, pucsOut, strlen(pszName) + 23);
}

int __libc_localeCreateObjects(const char *pszBase, const char *pszCodeset, char *pszCpNameOut,
                               LocaleObject *plobj, UconvObject *puobj)
{
    LocaleObject lobj = nullptr;
    int rc = UniCreateLocaleObject(UNI_MBS_STRING_POINTER, locale::isCBase(pszBase) ? "C" : pszBase, &lobj);
    if (rc)
        return -locale::uniErrno(rc);
    UniChar aucName[LOCALE_CB_CPNAME];
    UconvObject uobj = nullptr;
    rc = getCodepage(pszBase, pszCodeset, aucName, LOCALE_CB_CPNAME);
    if (!rc) {
        int rcUni = UniCreateUconvObject(aucName, &uobj);
        if (rcUni)
            rc = -locale::uniErrno(rcUni);
    }
    if (rc) {
        UniFreeLocaleObject(lobj);
        return rc;
    }
    if (pszCpNameOut) {
        size_t i = 0;
        for (; aucName[i]; i++)
            pszCpNameOut[i] = (char)aucName[i];
        pszCpNameOut[i] = '\0';
        if (listed(kszUtf8Names, pszCpNameOut))
            strcpy(pszCpNameOut, "UTF-8");
        else if (listed(kszUcs2Names, pszCpNameOut))
            strcpy(pszCpNameOut, "UCS-2");
    }
    *plobj = lobj;
    *puobj = uobj;
    return 0;
}

}  // extern "C"
