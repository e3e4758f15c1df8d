// The default text domain.
#include "gettext_impl.h"
#include "libc.h"
#include <string.h>

extern "C" {

// Keeps the current domain name, either the static default or a heap copy owned here, and swaps it
// under the lock. A null argument only queries.
constinit const char _nl_default_default_domain[] = "messages";
constinit const char *_nl_current_default_domain = _nl_default_default_domain;

char *__textdomain(const char *pszDomain)
{
    intl::IntlLock lock;
    const char *pszOld = _nl_current_default_domain;
    if (!pszDomain)
        return const_cast<char *>(pszOld);
    const char *pszNew;
    if (!*pszDomain || !strcmp(pszDomain, _nl_default_default_domain))
        pszNew = _nl_default_default_domain;
    else if (!strcmp(pszDomain, pszOld))
        pszNew = pszOld;
    else {
        size_t cb = strlen(pszDomain) + 1;
        char *psz = static_cast<char *>(_std_malloc(cb));
        if (!psz)
            return nullptr;
        pszNew = static_cast<char *>(memcpy(psz, pszDomain, cb));
    }
    _nl_current_default_domain = pszNew;
    __atomic_add_fetch(&_nl_msg_cat_cntr, 1, __ATOMIC_SEQ_CST);
    // Freed only after the new name is in place, and never when it is the static default. A
    // pointer returned earlier for the old name becomes invalid here.
    if (pszOld != pszNew && pszOld != _nl_default_default_domain)
        _std_free(const_cast<char *>(pszOld));
    return const_cast<char *>(pszNew);
}

}  // extern "C"
