// localeconv and the collation of single characters for bracket ranges.
#include <string.h>
#include "locale_impl.h"

extern "C" {

struct lconv *localeconv(void)
{
    return &__libc_gLocaleLconv.s;
}

// Compares two bytes as one-character strings by the current collation.
// The strings are static, so the function is not reentrant.
int __collate_range_cmp(int c1, int c2)
{
    static char s_sz1[2], s_sz2[2];
    s_sz1[0] = (char)c1;
    s_sz2[0] = (char)c2;
    return strcoll(s_sz1, s_sz2);
}

}  // extern "C"
