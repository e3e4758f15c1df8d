// Lower-casing of file names found on volumes that store names in upper
// case (FAT, CDFS), with a table of the drives' kinds.
#include "args.h"

#include <HalvornLIBC/pathrewrite.h>
#include <stdlib.h>
#include <string.h>

extern "C" char _fngetdrive(const char *pszPath);

namespace {

// Per drive: 0 not yet known, 'u' names are lowered, 'p' names stay.
constinit char g_achCase[26];
constinit char g_chDefaultDrive;

char defaultDrive()
{
    if (!g_chDefaultDrive) {
        int iDrive = _getdrive();
        if (iDrive > 0)
            g_chDefaultDrive = char(iDrive);
    }
    return g_chDefaultDrive;
}

// The drive a name lies on, after the rewrite rules; 0 when a rule fails.
char driveOf(const char *pszBase)
{
    if (char ch = _fngetdrive(pszBase))
        return ch;
    int cb = __libc_PathRewrite(pszBase, nullptr, 0);
    if (cb < 0)
        return 0;
    if (cb > 0) {
        char *psz = (char *)malloc(cb);
        if (!psz)
            return 0;
        char ch = 0;
        bool fOk = __libc_PathRewrite(pszBase, psz, cb) > 0;
        if (fOk)
            ch = _fngetdrive(psz);
        free(psz);
        if (!fOk)
            return 0;
        if (ch)
            return ch;
    }
    return defaultDrive();
}

}  // namespace

extern "C" {

char *_fnlwr2(char *pszName, const char *pszBase)
{
    if ((pszBase[0] == '/' || pszBase[0] == '\\') && (pszBase[1] == '/' || pszBase[1] == '\\') && pszBase[2]
        && pszBase[2] != '/' && pszBase[2] != '\\')
        return pszName;   // a network share
    char chDrive = driveOf(pszBase);
    if (chDrive < 'A' || chDrive > 'Z')
        return pszName;
    char &chCase = g_achCase[chDrive - 'A'];
    if (!chCase) {
        char szDrive[3] = {chDrive, ':', '\0'};
        char szFs[16];
        if (_filesys(szDrive, szFs, sizeof(szFs)) != 0)
            return pszName;
        chCase = !strcmp(szFs, "FAT") || !strcmp(szFs, "CDFS") ? 'u' : 'p';
    }
    if (chCase == 'u')
        strlwr(pszName);
    return pszName;
}

char *_fnlwr(char *pszName)
{
    return _fnlwr2(pszName, pszName);
}

void _rfnlwr(void)
{
    memset(g_achCase, 0, sizeof(g_achCase));
    g_chDefaultDrive = 0;
}

void _sfnlwr(const char *pszName)
{
    char ch = _fngetdrive(pszName);
    if (!ch) {
        int iDrive = _getdrive();
        ch = iDrive > 0 ? char(iDrive) : 0;
    }
    g_chDefaultDrive = ch;
}

}  // extern "C"
