// The fields of the current locale's ctype and collation records that the
// string primitives read: case maps, collation weights, the lead-byte
// classes and the multibyte flag.
//
// This view holds the "C" locale, a single-byte code page, so only the
// single-byte paths of case mapping and collation exist yet; the locale
// records proper take the view's place, under the same names, when
// setlocale lands.
#pragma once

#include "str_types.h"

struct StrLocaleCtypeView {
    unsigned char auchUpper[256];
    unsigned char auchLower[256];
    unsigned char au2MBCSPrefixs[64];   // two bits per byte value; class 1: a character by itself
    unsigned      mbcs;                 // non-zero for a multibyte code page
};

struct StrLocaleCollateView {
    unsigned char auchWeight[256];
    unsigned char au2MBCSPrefixs[64];
    unsigned      mbcs;
};

extern "C" __attribute__((visibility("hidden"))) const StrLocaleCtypeView __libc_GLocaleCtype;
extern "C" __attribute__((visibility("hidden"))) const StrLocaleCollateView __libc_gLocaleCollate;
