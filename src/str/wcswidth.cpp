// wcswidth: display columns of a wide string by the current locale's wide
// character classes.
#include "wcs.h"
#include <wctype.h>

using namespace wcs;

extern "C" {

int _std_wcswidth(const wchar_t *pwsz, size_t cw)
{
    int cCols = 0;
    for (; cw; cw--, pwsz++) {
        uint16_t u = unit(pwsz);
        if (!u)
            break;
        int iWidth = __wcwidth(u);
        if (iWidth < 0)
            return -1;
        cCols += iWidth;
    }
    return cCols;
}

}  // extern "C"
