// The "C" locale seen through the string primitives' locale view.
#include "locale_view.h"

namespace {

constexpr StrLocaleCtypeView makeCtype()
{
    StrLocaleCtypeView v{};
    for (unsigned b = 0; b < 256; b++) {
        // Only the 26 ASCII letters change; any other byte, 0x80 and up included, maps to itself.
        v.auchUpper[b] = (unsigned char)(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
        v.auchLower[b] = (unsigned char)(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
    }
    for (auto &u : v.au2MBCSPrefixs)
        u = 0x55;   // class 1 for all four bytes
    v.mbcs = 0;
    return v;
}

constexpr StrLocaleCollateView makeCollate()
{
    StrLocaleCollateView v{};
    // Each byte weighs its own value, so _std_strcoll orders strings by unsigned byte and
    // _std_strxfrm copies the text unchanged.
    for (unsigned b = 0; b < 256; b++)
        v.auchWeight[b] = (unsigned char)b;
    for (auto &u : v.au2MBCSPrefixs)
        u = 0x55;
    // Zero keeps _std_strcoll and _std_strxfrm on their weight-table paths.
    v.mbcs = 0;
    return v;
}

}  // namespace

extern "C" __attribute__((visibility("hidden"))) constexpr StrLocaleCtypeView __libc_GLocaleCtype = makeCtype();
extern "C" __attribute__((visibility("hidden"))) constexpr StrLocaleCollateView __libc_gLocaleCollate = makeCollate();
