// The character set of the current locale, by its canonical name.
#include "gettext_impl.h"
#include "libc.h"
#include <langinfo.h>
#include <stdio.h>
#include <string.h>

namespace {

// Pairs of NUL-terminated names, closed by an empty one; null until read.
const char *gpszCharsetAliases;

// Reads the alias file on the first call and keeps what it got: a file that cannot be opened gives
// an empty list, a failed allocation keeps the pairs gathered so far, and neither is tried again.
const char *charsetAliases()
{
    if (gpszCharsetAliases)
        return gpszCharsetAliases;
    char *pchList = nullptr;
    size_t cbList = 0;
    if (FILE *pFile = fopen("/@unixroot/usr/lib/charset.alias", "r")) {
        for (;;) {
            int ch;
            do
                ch = getc(pFile);
            while (ch == ' ' || ch == '\t' || ch == '\n');
            if (ch == EOF)
                break;
            if (ch == '#') {
                while ((ch = getc(pFile)) != EOF && ch != '\n')
                    ;
                if (ch == EOF)
                    break;
                continue;
            }
            ungetc(ch, pFile);
            // The field width of 50 in the fscanf below leaves the last byte for the terminator.
            char szAlias[51], szName[51];
            if (fscanf(pFile, "%50s %50s", szAlias, szName) < 2)
                break;
            size_t cbA = strlen(szAlias) + 1, cbN = strlen(szName) + 1;
            // The one extra byte is room for the closing empty name, which is written at cbList
            // after the loop.
            char *pchNew = static_cast<char *>(_std_realloc(pchList, cbList + cbA + cbN + 1));
            if (!pchNew)
                break;
            pchList = pchNew;
            memcpy(pchList + cbList, szAlias, cbA);
            memcpy(pchList + cbList + cbA, szName, cbN);
            cbList += cbA + cbN;
        }
        fclose(pFile);
    }
    if (pchList)
        pchList[cbList] = '\0';
    gpszCharsetAliases = pchList ? pchList : "";
    return gpszCharsetAliases;
}

}  // namespace

namespace intl {

const char *locale_charset()
{
    const char *pszCodeset = nl_langinfo(CODESET);
    if (!pszCodeset)
        pszCodeset = "";
    // Each step passes an alias and its name together. The first match wins, and since "*" matches
    // any code set, pairs after it are not reached.
    for (const char *pch = charsetAliases(); *pch; pch += strlen(pch) + 1, pch += strlen(pch) + 1)
        if (!strcmp(pszCodeset, pch) || !strcmp(pch, "*")) {
            pszCodeset = pch + strlen(pch) + 1;
            break;
        }
    // Callers get a usable name even when the locale reports none.
    return *pszCodeset ? pszCodeset : "ASCII";
}

}  // namespace intl
