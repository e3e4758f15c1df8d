// The bindings of text domains to a directory and an output code set.
#include "gettext_impl.h"
#include "libc.h"
#include <string.h>

extern "C" {
// Kept in ascending strcmp order of domainname, without duplicates. set_binding_values relies on
// that order to stop its search early and to find the place for a new node.
constinit binding *_nl_domain_bindings = nullptr;
}

namespace {

char *dupString(const char *psz)
{
    // The count includes the closing 0, so "abc" takes 4 bytes. A failed allocation comes back as
    // null.
    size_t cb = strlen(psz) + 1;
    char *p = static_cast<char *>(_std_malloc(cb));
    return p ? static_cast<char *>(memcpy(p, psz, cb)) : nullptr;
}

// Sets what is given and answers the current values; a null or empty
// domain answers null for both.
void set_binding_values(const char *pszDomain, const char **ppszDirname, const char **ppszCodeset)
{
    if (!pszDomain || !*pszDomain) {
        if (ppszDirname)
            *ppszDirname = nullptr;
        if (ppszCodeset)
            *ppszCodeset = nullptr;
        return;
    }
    // Held until return, so the search, the change and the counter update form one step.
    intl::IntlLock lock;
    binding *pPrev = nullptr, *p = _nl_domain_bindings;
    int iCmp = 1;
    // Stops at the first name not less than the wanted one. With "a" and "c" bound, looking for
    // "b" ends with p at "c" and pPrev at "a", which is where a new node goes.
    for (; p; pPrev = p, p = p->next) {
        iCmp = strcmp(pszDomain, p->domainname);
        if (iCmp <= 0)
            break;
    }
    bool fChanged = false;
    if (p && !iCmp) {
        if (ppszDirname) {
            const char *pszDir = *ppszDirname;
            if (!pszDir)
                *ppszDirname = p->dirname;
            else if (strcmp(pszDir, p->dirname)) {
                // The default directory is stored as the shared pointer itself, not as a copy;
                // comparing pointers then tells whether the string is on the heap.
                char *pszNew = !strcmp(pszDir, _nl_default_dirname) ? const_cast<char *>(_nl_default_dirname)
                                                                     : dupString(pszDir);
                // The old directory stays bound when the copy fails; only the answer is null.
                if (!pszNew)
                    *ppszDirname = nullptr;
                else {
                    if (p->dirname != _nl_default_dirname)
                        _std_free(p->dirname);
                    p->dirname = pszNew;
                    fChanged = true;
                    *ppszDirname = pszNew;
                }
            } else
                *ppszDirname = p->dirname;
        }
        if (ppszCodeset) {
            const char *pszCs = *ppszCodeset;
            if (!pszCs)
                *ppszCodeset = p->codeset;
            else if (!p->codeset || strcmp(pszCs, p->codeset)) {
                char *pszNew = dupString(pszCs);
                if (!pszNew)
                    *ppszCodeset = nullptr;
                else {
                    _std_free(p->codeset);
                    p->codeset = pszNew;
                    // Moves only when the code set really changes; setting the same name again
                    // leaves it alone.
                    p->codeset_cntr++;
                    fChanged = true;
                    *ppszCodeset = pszNew;
                }
            } else
                *ppszCodeset = p->codeset;
        }
    } else if ((ppszDirname && *ppszDirname) || (ppszCodeset && *ppszCodeset)) {
        size_t cbName = strlen(pszDomain) + 1;
        // The name lives in the node's own allocation, so a single free releases both.
        auto *pNew = static_cast<binding *>(_std_malloc(offsetof(binding, domainname) + cbName));
        char *pszDir = const_cast<char *>(_nl_default_dirname), *pszCs = nullptr;
        // If the node's allocation failed, no string is copied and pszDir keeps the default, which
        // the clean-up below must not free.
        if (pNew && ppszDirname && *ppszDirname && strcmp(*ppszDirname, _nl_default_dirname))
            pszDir = dupString(*ppszDirname);
        if (pNew && pszDir && ppszCodeset && *ppszCodeset)
            pszCs = dupString(*ppszCodeset);
        // Nothing is linked yet, so a failure leaves the list as it was.
        if (!pNew || !pszDir || (ppszCodeset && *ppszCodeset && !pszCs)) {
            if (pszDir != _nl_default_dirname)
                _std_free(pszDir);
            _std_free(pNew);
            if (ppszDirname)
                *ppszDirname = nullptr;
            if (ppszCodeset)
                *ppszCodeset = nullptr;
            return;
        }
        memcpy(pNew->domainname, pszDomain, cbName);
        pNew->dirname = pszDir;
        pNew->codeset = pszCs;
        pNew->codeset_cntr = pszCs ? 1 : 0;
        pNew->next = p;
        if (pPrev)
            pPrev->next = pNew;
        else
            _nl_domain_bindings = pNew;
        fChanged = true;
        if (ppszDirname)
            *ppszDirname = pszDir;
        if (ppszCodeset)
            *ppszCodeset = pszCs;
    } else {
        // Neither bound nor given: the defaults.
        if (ppszDirname)
            *ppszDirname = _nl_default_dirname;
        if (ppszCodeset)
            *ppszCodeset = nullptr;
    }
    // One step per call, even when directory and code set both changed; plain queries don't count.
    if (fChanged)
        __atomic_add_fetch(&_nl_msg_cat_cntr, 1, __ATOMIC_SEQ_CST);
}

}  // namespace

extern "C" {

// A null directory only queries. The string returned belongs to the binding or is the shared
// default, so the caller must not free it.
char *__bindtextdomain(const char *pszDomain, const char *pszDirname)
{
    set_binding_values(pszDomain, &pszDirname, nullptr);
    return const_cast<char *>(pszDirname);
}

char *__bind_textdomain_codeset(const char *pszDomain, const char *pszCodeset)
{
    set_binding_values(pszDomain, nullptr, &pszCodeset);
    return const_cast<char *>(pszCodeset);
}

}  // extern "C"
