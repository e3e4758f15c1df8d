// Locale aliases: "locale.alias" files of the directories of the alias
// path, read one at a time when a name is not yet known.
#include "gettext_impl.h"
#include "libc.h"
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

// Resolves locale aliases by binary search in a sorted map and reads alias files only when a name
// is missing. expand_alias moves along the path, readAliasFile splits each line into two words,
// hands them to addAlias and then sorts the map. The entries point into one growing string block,
// so the map, the block and their counts must change together.
struct alias_map {
    const char *alias;
    const char *value;
};

// Offsets into the string space while a file is read, pointers after.
alias_map *gpaMap;
size_t gcMap, gcMapMax;
char *gpchStrings;
size_t gcbStrings, gcbStringsMax;
// Doubles as the cursor of expand_alias: it moves past an entry as that entry is tried, so none is
// tried twice, even one without a file.
const char *gpszAliasPath = "/@unixroot/usr/locale";

int aliasCompare(const void *pv1, const void *pv2)
{
    return stricmp(static_cast<const alias_map *>(pv1)->alias, static_cast<const alias_map *>(pv2)->alias);
}

// Adds a pair; false when memory ran out.
bool addAlias(const char *pszAlias, size_t cchAlias, const char *pszValue, size_t cchValue)
{
    if (gcMap == gcMapMax) {
        size_t cNew = gcMapMax ? 2 * gcMapMax : 100;
        auto *paNew = static_cast<alias_map *>(_std_realloc(gpaMap, cNew * sizeof(alias_map)));
        if (!paNew)
            return false;
        // Stored at once, so that a failure to grow the strings below leaves a larger but
        // consistent map, with gcMap unchanged.
        gpaMap = paNew;
        gcMapMax = cNew;
    }
    size_t cbNeed = cchAlias + 1 + cchValue + 1;
    if (gcbStrings + cbNeed > gcbStringsMax) {
        // Grows by 1024 bytes, or by the whole pair if that is larger. A first pair "german",
        // "de_DE" needs 6 + 1 + 5 + 1 = 13 bytes and gets a block of 1024.
        size_t cbNew = gcbStringsMax + (cbNeed > 1024 ? cbNeed : 1024);
        char *pchNew = static_cast<char *>(_std_realloc(gpchStrings, cbNew));
        if (!pchNew)
            return false;
        // The pointers follow the string space when it moves.
        if (pchNew != gpchStrings)
            for (size_t i = 0; i < gcMap; i++) {
                gpaMap[i].alias = pchNew + (gpaMap[i].alias - gpchStrings);
                gpaMap[i].value = pchNew + (gpaMap[i].value - gpchStrings);
            }
        gpchStrings = pchNew;
        gcbStringsMax = cbNew;
    }
    char *pchA = gpchStrings + gcbStrings;
    memcpy(pchA, pszAlias, cchAlias);
    pchA[cchAlias] = '\0';
    char *pchV = pchA + cchAlias + 1;
    memcpy(pchV, pszValue, cchValue);
    pchV[cchValue] = '\0';
    gcbStrings += cbNeed;
    gpaMap[gcMap].alias = pchA;
    gpaMap[gcMap].value = pchV;
    gcMap++;
    return true;
}

// Reads one directory's file; the number of pairs added.
size_t readAliasFile(const char *pchDir, size_t cchDir)
{
    static const char s_szFile[] = "/locale.alias";
    char *pszPath = static_cast<char *>(_std_malloc(cchDir + sizeof(s_szFile)));
    if (!pszPath)
        return 0;
    memcpy(pszPath, pchDir, cchDir);
    memcpy(pszPath + cchDir, s_szFile, sizeof(s_szFile));
    FILE *pFile = fopen(pszPath, "rc");
    _std_free(pszPath);
    if (!pFile)
        return 0;
    size_t cAdded = 0;
    char achBuf[400];
    while (fgets(achBuf, sizeof(achBuf), pFile)) {
        // The rest of an over-long line is skipped.
        bool fComplete = strchr(achBuf, '\n') != nullptr;
        char *pch = achBuf;
        while (isspace((unsigned char)*pch))
            pch++;
        if (*pch && *pch != '#') {
            char *pchAlias = pch;
            while (*pch && !isspace((unsigned char)*pch))
                pch++;
            size_t cchAlias = size_t(pch - pchAlias);
            while (isspace((unsigned char)*pch))
                pch++;
            char *pchValue = pch;
            while (*pch && !isspace((unsigned char)*pch))
                pch++;
            size_t cchValue = size_t(pch - pchValue);
            // An alias without a second word is dropped; words after the second are ignored.
            if (cchValue) {
                if (!addAlias(pchAlias, cchAlias, pchValue, cchValue))
                    break;
                cAdded++;
            }
        }
        // fgets takes at most 399 characters here, so the words of a longer line come from its
        // first piece alone.
        while (!fComplete && fgets(achBuf, sizeof(achBuf), pFile))
            fComplete = strchr(achBuf, '\n') != nullptr;
    }
    fclose(pFile);
    // The bsearch in expand_alias relies on this order. Pairs added before memory ran out are in
    // the map too, so they are sorted as well.
    if (cAdded)
        qsort(gpaMap, gcMap, sizeof(alias_map), aliasCompare);
    return cAdded;
}

}  // namespace

namespace intl {

// After a miss, reads directories until one adds pairs, then searches again; this ends because the
// path only gets shorter. The result points into the string space and holds only until a later
// addAlias moves that space.
const char *expand_alias(const char *pszName)
{
    for (;;) {
        if (gcMap) {
            alias_map key = {pszName, nullptr};
            auto *p = static_cast<alias_map *>(bsearch(&key, gpaMap, gcMap, sizeof(alias_map), aliasCompare));
            if (p)
                return p->value;
        }
        // The next directory of the path not yet read.
        size_t cAdded = 0;
        while (*gpszAliasPath && !cAdded) {
            while (*gpszAliasPath == ';')
                gpszAliasPath++;
            const char *pchStart = gpszAliasPath;
            while (*gpszAliasPath && *gpszAliasPath != ';')
                gpszAliasPath++;
            if (gpszAliasPath != pchStart)
                cAdded = readAliasFile(pchStart, size_t(gpszAliasPath - pchStart));
        }
        if (!cAdded)
            return nullptr;
    }
}

}  // namespace intl
