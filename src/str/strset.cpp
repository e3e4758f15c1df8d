// strset and strnset.
#include "str.h"

extern "C" {

char *_std_strset(char *psz, int ch)
{
    // The length excludes the terminator, so the fill leaves it in place.
    _std_memset(psz, ch, _std_strlen(psz));
    return psz;
}

char *_std_strnset(char *psz, int ch, size_t cch)
{
    _std_memset(psz, ch, __strnlen(psz, cch));
    return psz;
}

}  // extern "C"
