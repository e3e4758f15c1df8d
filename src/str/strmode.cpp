// strmode: the mode string of ls -l.
#include "str.h"

namespace {

constexpr unsigned kfTypeMask = 0xf000;
constexpr unsigned kfSetUid = 04000, kfSetGid = 02000, kfSticky = 01000;

char typeLetter(unsigned fMode)
{
    switch (fMode & kfTypeMask) {
    case 0x8000: return '-';
    case 0x4000: return 'd';
    case 0x2000: return 'c';
    case 0x6000: return 'b';
    case 0xa000: return 'l';
    case 0xc000: return 's';
    case 0x1000: return 'p';
    case 0xe000: return 'w';
    default:     return '?';
    }
}

// The execute position of a triplet: x, or the special bit's letter
// (lower case when x is set too).
char execLetter(bool fExec, bool fSpecial, char chSpecial)
{
    if (!fSpecial)
        return fExec ? 'x' : '-';
    return fExec ? chSpecial : (char)(chSpecial - 'a' + 'A');
}

}  // namespace

extern "C" void strmode(int iMode, char *pszBuf)
{
    unsigned fMode = (unsigned)iMode;
    pszBuf[0] = typeLetter(fMode);
    static constexpr struct {
        unsigned shift, fSpecial;
        char chSpecial;
    } s_aTriplets[3] = {{6, kfSetUid, 's'}, {3, kfSetGid, 's'}, {0, kfSticky, 't'}};
    char *p = pszBuf + 1;
    for (const auto &t : s_aTriplets) {
        unsigned fBits = fMode >> t.shift;
        *p++ = (fBits & 4) ? 'r' : '-';
        *p++ = (fBits & 2) ? 'w' : '-';
        *p++ = execLetter(fBits & 1, fMode & t.fSpecial, t.chSpecial);
    }
    *p++ = ' ';
    *p = '\0';
}
