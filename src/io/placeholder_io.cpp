// Stands in until the descriptors and console areas land.
#include "libc.h"

extern "C" {

// The file-handle table has no state to set up yet.
int __libc_fhInit(void)
{
    return 0;
}

// The predecessor runtime's switch-character query: no switch character is
// ever set, whatever is asked.
int __swchar(int, int)
{
    return 0xff;
}

// The drive letter of a path that starts with one, upper-cased, else 0.
char _fngetdrive(const char *pszPath)
{
    char ch = pszPath ? pszPath[0] : '\0';
    if (((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) && pszPath[1] == ':')
        return char(ch & ~0x20);
    return 0;
}

}  // extern "C"
