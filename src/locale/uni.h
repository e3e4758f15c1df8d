// Private header of the library's use of the Unicode services: the calls
// into the UCONV and LIBUNI modules and the one-character and whole-string
// conversions between the code set of a conversion object and UCS-2.
#pragma once

#include <os2uni.h>

extern "C" {

// Converts bytes at pch (at most cb) to exactly one UCS-2 unit in *puc;
// the result is the number of bytes the unit took, 0 when the bytes hold
// no whole character the object can convert without substitution.
size_t __libc_ucs2To(UconvObject uobj, const char *pch, size_t cb, UniChar *puc);

// Converts the unit uc into at most cb bytes at pch; the result is the
// number of bytes written, 0 when uc cannot be expressed in that room.
size_t __libc_ucs2From(UconvObject uobj, UniChar uc, char *pch, size_t cb);

// Converts the string psz (terminator included) to UCS-2 and hands it to
// pfn; when pfn returns non-zero the UCS-2 text, changed or not, is
// converted back over psz.  Nothing happens when psz cannot be converted
// or memory is short; psz is left as it was when the text coming back would
// not fit in the string's own bytes.
typedef int __libc_FNUCS2DO(UniChar *pucs, void *pvUser);
void __libc_ucs2Do(UconvObject uobj, char *psz, void *pvUser, __libc_FNUCS2DO *pfn);

}  // extern "C"
