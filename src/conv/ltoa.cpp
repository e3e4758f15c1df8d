// ltoa, lltoa, ultoa, ulltoa: integer to text, and their digit set.
#include "conv.h"

extern "C" {

constinit const char *__digits = "0123456789abcdefghijklmnopqrstuvwxyz";

char *_std_ltoa(long lValue, char *pszBuf, int iRadix)
{
    return conv::format(lValue, pszBuf, iRadix);
}

char *_std_lltoa(long long llValue, char *pszBuf, int iRadix)
{
    return conv::format(llValue, pszBuf, iRadix);
}

char *_std_ultoa(unsigned long ulValue, char *pszBuf, int iRadix)
{
    return conv::format(ulValue, pszBuf, iRadix);
}

char *_std_ulltoa(unsigned long long ullValue, char *pszBuf, int iRadix)
{
    return conv::format(ullValue, pszBuf, iRadix);
}

}  // extern "C"
