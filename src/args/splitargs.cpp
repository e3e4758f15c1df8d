// Splitting a string into arguments by the quoting rules of OS/2 command
// lines, in place.
#include "args.h"

#include <errno.h>

namespace {

inline bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n';
}

}  // namespace

extern "C" {

// 2n backslashes before a double quote give n backslashes and the quote
// opens or closes a quoted part; 2n + 1 give n and a literal quote; other
// backslashes stand as they are.  The vector (malloc) points into psz.
char **_splitargs(char *psz, int *pcArgs)
{
    args::Vector vec(16);
    char *pchIn = psz;
    for (;;) {
        while (isBlank(*pchIn))
            pchIn++;
        if (!*pchIn)
            break;
        char *pszArg = pchIn;
        char *pchOut = pchIn;
        unsigned cBackslashes = 0;
        bool fInQuotes = false;
        for (;; pchIn++) {
            char ch = *pchIn;
            if (ch == '\\') {
                cBackslashes++;
                continue;
            }
            if (ch == '"') {
                for (; cBackslashes >= 2; cBackslashes -= 2)
                    *pchOut++ = '\\';
                if (cBackslashes)
                    *pchOut++ = '"';
                else
                    fInQuotes = !fInQuotes;
                cBackslashes = 0;
                continue;
            }
            for (; cBackslashes; cBackslashes--)
                *pchOut++ = '\\';
            if (!ch || (!fInQuotes && isBlank(ch)))
                break;
            *pchOut++ = ch;
        }
        while (isBlank(*pchIn))
            pchIn++;
        *pchOut = '\0';
        if (!vec.add(pszArg)) {
            vec.release();
            errno = ENOMEM;
            return nullptr;
        }
    }
    char **papsz = vec.finish();
    if (!papsz) {
        errno = ENOMEM;
        return nullptr;
    }
    if (pcArgs)
        *pcArgs = vec.count();
    return papsz;
}

}  // extern "C"
