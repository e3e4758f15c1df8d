// getsubopt: one "name[=value]" of a list separated by commas, blanks or
// tabs, cut out in place.
#include "libc.h"
#include <stdlib.h>
#include <string.h>

extern "C" {
// Each call cuts the next item out of the caller's writable string, putting NULs over its
// delimiters and moving the caller's pointer past it, so repeated calls walk the list.
constinit char *_std_suboptarg = nullptr;
}

namespace {

bool isSeparator(char ch)
{
    return ch == ',' || ch == ' ' || ch == '\t';
}

}  // namespace

extern "C" int _std_getsubopt(char **ppszOptions, char *const *papszTokens, char **ppszValue)
{
    _std_suboptarg = nullptr;
    if (ppszValue)
        *ppszValue = nullptr;
    if (!ppszOptions || !*ppszOptions)
        return -1;
    char *pch = *ppszOptions;
    while (isSeparator(*pch))
        pch++;
    if (!*pch) {
        *ppszOptions = pch;
        return -1;
    }
    _std_suboptarg = pch;
    while (*pch && *pch != '=' && !isSeparator(*pch))
        pch++;
    if (*pch) {
        if (*pch == '=') {
            *pch++ = '\0';
            // The value runs to the next separator, so "a=b=c" gives "b=c" and "a=,b" an empty
            // string, not null.
            if (ppszValue)
                *ppszValue = pch;
            while (*pch && !isSeparator(*pch))
                pch++;
            if (*pch)
                *pch++ = '\0';
        } else
            *pch++ = '\0';
        while (isSeparator(*pch))
            pch++;
    }
    *ppszOptions = pch;
    if (papszTokens)
        for (int i = 0; papszTokens[i]; i++)
            if (!strcmp(papszTokens[i], _std_suboptarg))
                return i;
    // An unknown name is consumed too; _std_suboptarg points at it, whereas at the list's end it
    // is null.
    return -1;
}
