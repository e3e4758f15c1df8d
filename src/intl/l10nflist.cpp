// Catalogue paths of a locale name and of its more general variants, and
// the parts of a locale name.
#include "gettext_impl.h"
#include "libc.h"
#include <ctype.h>
#include <string.h>

namespace {

// Builds a list of catalogue paths, kept sorted by name, and splits a locale name into the parts
// those paths are made of. explode_name cuts the name and returns a mask of the parts present;
// make_l10nflist turns the parts and mask into a path and finds or creates its record. A new
// record calls make_l10nflist again for each smaller mask and keeps the results as successors,
// from specific to general. The list has no lock of its own, so callers must hold the catalogues'
// lock.
unsigned popCount(int f)
{
    unsigned c = 0;
    for (; f; f &= f - 1)
        c++;
    return c;
}

// Entries of a NUL-separated directory list.
size_t dirCount(const char *pch, size_t cb)
{
    // Counts terminators, so cb must include the last one: "a\0b\0" with cb = 4 gives 2.
    size_t c = 0;
    for (size_t i = 0; i < cb; i++)
        c += !pch[i];
    return c;
}

}  // namespace

namespace intl {

constinit loaded_l10nfile *gpLoadedDomains = nullptr;

loaded_l10nfile *make_l10nflist(loaded_l10nfile **ppList, const char *pchDirlist, size_t cbDirlist, int fMask,
                                const char *pszLanguage, const char *pszTerritory, const char *pszCodeset,
                                const char *pszNormCodeset, const char *pszModifier, const char *pszFilename,
                                int fAllocate)
{
    // The path: the directories joined by ':', the name's parts the mask
    // selects, the file.
    size_t cb = cbDirlist + 1 + strlen(pszLanguage) + strlen(pszFilename) + 1 + 1;
    // Parts the mask leaves out may be null, so each is touched only after its bit is tested.
    if (fMask & kXpgTerritory)
        cb += 1 + strlen(pszTerritory);
    if (fMask & kXpgCodeset)
        cb += 1 + strlen(pszCodeset);
    if (fMask & kXpgNormCodeset)
        cb += 1 + strlen(pszNormCodeset);
    if (fMask & kXpgModifier)
        cb += 1 + strlen(pszModifier);
    char *pszPath = static_cast<char *>(_std_malloc(cb));
    if (!pszPath)
        return nullptr;
    char *pch = pszPath;
    // Stops before the final NUL; those between directories become ':'.
    for (size_t i = 0; i + 1 < cbDirlist; i++)
        *pch++ = pchDirlist[i] ? pchDirlist[i] : ':';
    *pch++ = '/';
    pch = stpcpy(pch, pszLanguage);
    if (fMask & kXpgTerritory)
        *pch++ = '_', pch = stpcpy(pch, pszTerritory);
    if (fMask & kXpgCodeset)
        *pch++ = '.', pch = stpcpy(pch, pszCodeset);
    if (fMask & kXpgNormCodeset)
        *pch++ = '.', pch = stpcpy(pch, pszNormCodeset);
    if (fMask & kXpgModifier)
        *pch++ = '@', pch = stpcpy(pch, pszModifier);
    *pch++ = '/';
    strcpy(pch, pszFilename);

    loaded_l10nfile **ppInsert = ppList, *pFound = nullptr;
    // Names descend, so the first smaller one ends the search, and ppInsert is then the link where
    // a new record belongs.
    for (loaded_l10nfile *p = *ppList; p; ppInsert = &p->next, p = p->next) {
        int iCmp = strcmp(p->filename, pszPath);
        if (!iCmp) {
            pFound = p;
            break;
        }
        if (iCmp < 0)
            break;
    }
    if (pFound || !fAllocate) {
        _std_free(pszPath);
        return pFound;
    }

    size_t cDirs = dirCount(pchDirlist, cbDirlist);
    // Each subset of the mask's bits for each directory, and the closing null: mask 5 and one
    // directory allow 4 + 1 slots.
    size_t cSucc = cDirs * (size_t(1) << popCount(fMask)) + 1;
    auto *pNew = static_cast<loaded_l10nfile *>(
        _std_malloc(offsetof(loaded_l10nfile, successor) + cSucc * sizeof(loaded_l10nfile *)));
    if (!pNew) {
        _std_free(pszPath);
        return nullptr;
    }
    pNew->filename = pszPath;
    // A record for several directories, or with both forms of the code set, names no file to load.
    // Marked as decided without data, it only leads to its successors.
    pNew->decided = cDirs != 1 || ((fMask & kXpgCodeset) && (fMask & kXpgNormCodeset));
    pNew->data = nullptr;
    // Linked in before the recursion below, which searches the list again from its head.
    pNew->next = *ppInsert;
    *ppInsert = pNew;

    size_t iSucc = 0;
    // With one directory the full mask would be this record itself, so counting starts one lower.
    // Mask 12 gives 8, 4 and 0: modifier, territory, then the language alone. Mask 0 has no
    // successors, which ends the recursion.
    for (int iCnt = cDirs == 1 ? fMask - 1 : fMask; iCnt >= 0; iCnt--) {
        if (iCnt & ~fMask)
            continue;
        for (const char *pchDir = pchDirlist; pchDir < pchDirlist + cbDirlist; pchDir += strlen(pchDir) + 1) {
            loaded_l10nfile *p = make_l10nflist(ppList, pchDir, strlen(pchDir) + 1, iCnt, pszLanguage, pszTerritory,
                                                pszCodeset, pszNormCodeset, pszModifier, pszFilename, 1);
            // A variant that could not be allocated is left out, and the list just gets shorter.
            if (p && iSucc + 1 < cSucc)
                pNew->successor[iSucc++] = p;
        }
    }
    pNew->successor[iSucc] = nullptr;
    return pNew;
}

// Cuts pszName in place, so the parts live only as long as it does; the normalized code set is
// allocated and the caller frees it. "de_AT.ISO-8859-1@euro" gives de, AT, ISO-8859-1, iso88591
// and euro, with mask 15.
int explode_name(char *pszName, const char **ppszLanguage, const char **ppszModifier, const char **ppszTerritory,
                 const char **ppszCodeset, const char **ppszNormCodeset)
{
    *ppszModifier = *ppszTerritory = *ppszCodeset = *ppszNormCodeset = nullptr;
    *ppszLanguage = pszName;
    char *pch = pszName;
    while (*pch && *pch != '_' && *pch != '@' && *pch != '.')
        pch++;
    if (pch == pszName)
        return 0;       // starts with a separator: the whole name is the language

    int fMask = 0;
    if (*pch == '_') {
        *pch++ = '\0';
        *ppszTerritory = pch;
        while (*pch && *pch != '.' && *pch != '@')
            pch++;
        fMask |= kXpgTerritory;
    }
    if (*pch == '.') {
        *pch++ = '\0';
        *ppszCodeset = pch;
        while (*pch && *pch != '@')
            pch++;
        fMask |= kXpgCodeset;
        if (*ppszCodeset != pch) {
            *ppszNormCodeset = normalize_codeset(*ppszCodeset, size_t(pch - *ppszCodeset));
            if (*ppszNormCodeset && !strcmp(*ppszCodeset, *ppszNormCodeset)) {
                _std_free(const_cast<char *>(*ppszNormCodeset));
                *ppszNormCodeset = nullptr;
            } else if (*ppszNormCodeset)
                fMask |= kXpgNormCodeset;
        }
    }
    if (*pch == '@') {
        *pch++ = '\0';
        *ppszModifier = pch;
        if (*pch)
            fMask |= kXpgModifier;
    }
    // An empty part, as in "de_.UTF-8", keeps its pointer but loses its bit, so no bare separator
    // gets into the path.
    if (*ppszTerritory && !**ppszTerritory)
        fMask &= ~kXpgTerritory;
    if (*ppszCodeset && !**ppszCodeset)
        fMask &= ~kXpgCodeset;
    return fMask;
}

// Keeps letters, in lower case, and digits. A name without letters gets "iso" in front: "8859-1"
// becomes "iso88591" in 3 + 5 + 1 bytes. The caller frees the result, which is null when memory
// runs out.
char *normalize_codeset(const char *pchCodeset, size_t cch)
{
    size_t cAlnum = 0;
    bool fOnlyDigits = true;
    for (size_t i = 0; i < cch; i++) {
        // The ctype functions take values of unsigned char; a negative char would be out of their
        // range.
        unsigned char b = (unsigned char)pchCodeset[i];
        if (isalnum(b)) {
            cAlnum++;
            if (isalpha(b))
                fOnlyDigits = false;
        }
    }
    char *psz = static_cast<char *>(_std_malloc((fOnlyDigits ? 3 : 0) + cAlnum + 1));
    if (!psz)
        return nullptr;
    char *pch = fOnlyDigits ? stpcpy(psz, "iso") : psz;
    for (size_t i = 0; i < cch; i++) {
        unsigned char b = (unsigned char)pchCodeset[i];
        if (isalpha(b))
            *pch++ = (char)tolower(b);
        else if (isdigit(b))
            *pch++ = (char)b;
    }
    *pch = '\0';
    return psz;
}

}  // namespace intl
