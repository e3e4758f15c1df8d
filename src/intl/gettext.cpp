// The translation functions over __dcigettext.
#include "gettext_impl.h"
#include <locale.h>

extern "C" {

// Thin wrappers that fill in the arguments a caller left out and end in __dcigettext, which does
// the work and the locking. The plural variants pass 1 for fPlural so that n counts; the others
// pass 0 and no second text.
char *__dcgettext(const char *pszDomain, const char *pszMsgid, int iCategory)
{
    return __dcigettext(pszDomain, pszMsgid, nullptr, 0, 0, iCategory);
}

char *__dcngettext(const char *pszDomain, const char *pszMsgid1, const char *pszMsgid2, unsigned long n,
                   int iCategory)
{
    return __dcigettext(pszDomain, pszMsgid1, pszMsgid2, 1, n, iCategory);
}

char *__dgettext(const char *pszDomain, const char *pszMsgid)
{
    return __dcgettext(pszDomain, pszMsgid, LC_MESSAGES);
}

char *__dngettext(const char *pszDomain, const char *pszMsgid1, const char *pszMsgid2, unsigned long n)
{
    return __dcngettext(pszDomain, pszMsgid1, pszMsgid2, n, LC_MESSAGES);
}

// The null domain makes __dcigettext use the current default domain.
char *__gettext(const char *pszMsgid)
{
    return __dcgettext(nullptr, pszMsgid, LC_MESSAGES);
}

char *__ngettext(const char *pszMsgid1, const char *pszMsgid2, unsigned long n)
{
    return __dcngettext(nullptr, pszMsgid1, pszMsgid2, n, LC_MESSAGES);
}

}  // extern "C"
