// The catalogue of a locale name: the exact path, else the name's alias
// exploded into its parts and every more general variant.
#include "gettext_impl.h"
#include "libc.h"
#include <string.h>

namespace {

// Loads the record when not yet done and, while it has no data, its
// successors in order until one has.
void loadWithSuccessors(loaded_l10nfile *pFile, const binding *pBinding)
{
    if (!pFile->decided)
        intl::nl_load_domain(pFile, pBinding);
    if (pFile->data)
        return;
    for (loaded_l10nfile **pp = pFile->successor; *pp; pp++) {
        if (!(*pp)->decided)
            intl::nl_load_domain(*pp, pBinding);
        if ((*pp)->data)
            break;
    }
}

}  // namespace

namespace intl {

loaded_l10nfile *nl_find_domain(const char *pszDirname, char *pszLocale, const char *pszFileName,
                                const binding *pBinding)
{
    size_t cbDir = strlen(pszDirname) + 1;
    loaded_l10nfile *pFile = make_l10nflist(&gpLoadedDomains, pszDirname, cbDir, 0, pszLocale, nullptr, nullptr,
                                            nullptr, nullptr, pszFileName, 0);
    if (pFile) {
        loadWithSuccessors(pFile, pBinding);
        return pFile;
    }

    const char *pszAlias = expand_alias(pszLocale);
    size_t cbName = strlen(pszAlias ? pszAlias : pszLocale) + 1;
    char *pszName = static_cast<char *>(_std_malloc(cbName));
    if (!pszName)
        return nullptr;
    memcpy(pszName, pszAlias ? pszAlias : pszLocale, cbName);
    const char *pszLanguage, *pszModifier, *pszTerritory, *pszCodeset, *pszNormCodeset;
    int fMask = explode_name(pszName, &pszLanguage, &pszModifier, &pszTerritory, &pszCodeset, &pszNormCodeset);
    pFile = make_l10nflist(&gpLoadedDomains, pszDirname, cbDir, fMask, pszLanguage, pszTerritory, pszCodeset,
                           pszNormCodeset, pszModifier, pszFileName, 1);
    if (pFile)
        loadWithSuccessors(pFile, pBinding);
    _std_free(const_cast<char *>(pszNormCodeset));
    _std_free(pszName);
    return pFile;
}

}  // namespace intl
