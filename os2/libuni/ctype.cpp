// Character types, numeric values and case maps of UCS-2.  The host's
// Unicode classification (C.UTF-8, used through its own locale object and
// never as the process locale) gives the POSIX classes and case maps; our
// tables give what it does not: numbers, symbols, marks, ideographs, kana.
#include "libuni_impl.h"

#include <locale.h>
#include <pthread.h>
#include <stdlib.h>
#include <wctype.h>

namespace libuni {

namespace {

// Both ends are inclusive, so a lone character is written with the same value twice. The scan in
// inRanges does not depend on the order of the entries.
struct Range { UniChar ucFirst, ucLast; };

// A match adds UNICT_SYMBOL to the POSIX classes and takes none away: '$' is punctuation for the
// host and a symbol here, and carries both bits.
constexpr Range kaSymbols[] = {
    {0x24, 0x24}, {0x2B, 0x2B}, {0x3C, 0x3E}, {0x5E, 0x5E}, {0x60, 0x60}, {0x7C, 0x7C}, {0x7E, 0x7E},
    {0xA2, 0xA9}, {0xAC, 0xAC}, {0xAE, 0xB1}, {0xB4, 0xB4}, {0xB8, 0xB8}, {0xD7, 0xD7}, {0xF7, 0xF7},
    {0x02C2, 0x02C5}, {0x02D2, 0x02DF}, {0x02E5, 0x02EB}, {0x02ED, 0x02ED}, {0x02EF, 0x02FF},
    {0x0384, 0x0385}, {0x03F6, 0x03F6}, {0x0482, 0x0482}, {0x058D, 0x058F}, {0x0606, 0x0608},
    {0x060B, 0x060B}, {0x060E, 0x060F}, {0x09F2, 0x09F3}, {0x0E3F, 0x0E3F}, {0x17DB, 0x17DB},
    {0x1FBD, 0x1FBD}, {0x1FBF, 0x1FC1}, {0x1FCD, 0x1FCF}, {0x1FDD, 0x1FDF}, {0x1FED, 0x1FEF},
    {0x1FFD, 0x1FFE}, {0x2044, 0x2044}, {0x2052, 0x2052}, {0x207A, 0x207C}, {0x208A, 0x208C},
    {0x20A0, 0x20C0}, {0x2100, 0x2101}, {0x2103, 0x2106}, {0x2108, 0x2109}, {0x2114, 0x2114},
    {0x2116, 0x2118}, {0x211E, 0x2123}, {0x2125, 0x2125}, {0x2127, 0x2127}, {0x2129, 0x2129},
    {0x212E, 0x212E}, {0x213A, 0x213B}, {0x2140, 0x2144}, {0x214A, 0x214D}, {0x214F, 0x214F},
    {0x218A, 0x218B}, {0x2190, 0x2307}, {0x230C, 0x2328}, {0x232B, 0x2426}, {0x2440, 0x244A},
    {0x249C, 0x24E9}, {0x2500, 0x2767}, {0x2794, 0x27C4}, {0x27C7, 0x27E5}, {0x27F0, 0x2982},
    {0x2999, 0x29D7}, {0x29DC, 0x29FB}, {0x29FE, 0x2B73}, {0x2B76, 0x2B95}, {0x2B97, 0x2BFF},
    {0x2CE5, 0x2CEA}, {0x2E80, 0x2E99}, {0x2E9B, 0x2EF3}, {0x2F00, 0x2FD5}, {0x2FF0, 0x2FFB},
    {0x3004, 0x3004}, {0x3012, 0x3013}, {0x3020, 0x3020}, {0x3036, 0x3037}, {0x303E, 0x303F},
    {0x309B, 0x309C}, {0x3190, 0x3191}, {0x3196, 0x319F}, {0x31C0, 0x31E3}, {0x3200, 0x321E},
    {0x322A, 0x3247}, {0x3250, 0x3250}, {0x3260, 0x327F}, {0x328A, 0x32B0}, {0x32C0, 0x33FF},
    {0x4DC0, 0x4DFF}, {0xA490, 0xA4C6}, {0xA700, 0xA716}, {0xA720, 0xA721}, {0xA789, 0xA78A},
    {0xFB29, 0xFB29}, {0xFDFC, 0xFDFC}, {0xFE62, 0xFE62}, {0xFE64, 0xFE66}, {0xFE69, 0xFE69},
    {0xFF04, 0xFF04}, {0xFF0B, 0xFF0B}, {0xFF1C, 0xFF1E}, {0xFF3E, 0xFF3E}, {0xFF40, 0xFF40},
    {0xFF5C, 0xFF5C}, {0xFF5E, 0xFF5E}, {0xFFE0, 0xFFE6}, {0xFFE8, 0xFFEE}, {0xFFFC, 0xFFFD},
};

constexpr Range kaMarks[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x0900, 0x0903}, {0x093A, 0x094F}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF},
    {0x3099, 0x309A}, {0xFE20, 0xFE2F},
};

// Membership here is independent of having a number: U+3007 is an ideograph and also has the value
// 0 through kaRuns.
constexpr Range kaIdeographs[] = {
    {0x3006, 0x3007}, {0x3021, 0x3029}, {0x3038, 0x303A}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xF900, 0xFAFF},
};

// Other characters with a number, besides those with a value.
constexpr Range kaFractions[] = {{0x00BC, 0x00BE}, {0x2150, 0x215F}, {0x2189, 0x2189}};

// The zeros of the decimal digit sets.
constexpr UniChar kaZeros[] = {
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66,
    0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946,
    0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620, 0xA8D0, 0xA900, 0xA9D0,
    0xA9F0, 0xAA50, 0xABF0, 0xFF10, 0x2080,
};

// Runs of numbered characters: first, last, value of the first.
struct Run { UniChar ucFirst, ucLast; short sFirst; };
// Within a run the value rises by one with each code, so an entry must end where that stops.
// U+2163 gives 1 + (0x2163 - 0x2160) = 4; the run ends at U+216B with 12, because the next code is
// worth 50 and stands in kaSingles.
constexpr Run kaRuns[] = {
    {0x2070, 0x2070, 0}, {0x2074, 0x2079, 4}, {0x2160, 0x216B, 1}, {0x2170, 0x217B, 1},
    {0x2460, 0x2473, 1}, {0x2474, 0x2487, 1}, {0x2488, 0x249B, 1}, {0x24EA, 0x24EA, 0},
    {0x2776, 0x277F, 1}, {0x2780, 0x2789, 1}, {0x278A, 0x2793, 1}, {0x3021, 0x3029, 1},
    {0x3007, 0x3007, 0}, {0x00B2, 0x00B3, 2}, {0x00B9, 0x00B9, 1},
};
struct Single { UniChar uc; short sValue; };
// Values that do not follow from the neighbouring code, so each is listed by itself.
constexpr Single kaSingles[] = {
    {0x216C, 50}, {0x216D, 100}, {0x216E, 500}, {0x216F, 1000}, {0x217C, 50}, {0x217D, 100},
    {0x217E, 500}, {0x217F, 1000}, {0x4E00, 1}, {0x4E8C, 2}, {0x4E09, 3}, {0x56DB, 4},
    {0x4E94, 5}, {0x516D, 6}, {0x4E03, 7}, {0x516B, 8}, {0x4E5D, 9}, {0x5341, 10},
};

template <size_t N> bool inRanges(const Range (&a)[N], UniChar uc)
{
    for (const Range &r : a)
        if (uc >= r.ucFirst && uc <= r.ucLast)
            return true;
    return false;
}

// Tries the digit sets, then the runs, then the single characters, and returns the first hit. No
// value is -1, because 0 is a real value. It reads constant tables only, so it works before init
// and also when the host's data could not be loaded.
int numericValue(UniChar uc)
{
    // The sum is computed as int and cannot wrap at 16 bits. U+0665 lies within 0x0660 to 0x0669
    // and gives 5.
    for (UniChar ucZero : kaZeros)
        if (uc >= ucZero && uc <= ucZero + 9)
            return uc - ucZero;
    for (const Run &r : kaRuns)
        if (uc >= r.ucFirst && uc <= r.ucLast)
            return r.sFirst + (uc - r.ucFirst);
    for (const Single &s : kaSingles)
        if (uc == s.uc)
            return s.sValue;
    return -1;
}

locale_t g_locHost;
// One entry for each 16-bit code, indexed by the code itself. It is written only in buildTypes and
// never freed, so pointers into it stay valid.
UNICTYPE *g_paTypes;
pthread_once_t g_once = PTHREAD_ONCE_INIT;

uint16_t hostType(wint_t wc)
{
    locale_t l = g_locHost;
    uint16_t f = 0;
    f |= iswupper_l(wc, l) ? UNICT_UPPER : 0;
    f |= iswlower_l(wc, l) ? UNICT_LOWER : 0;
    f |= iswspace_l(wc, l) ? UNICT_SPACE : 0;
    f |= iswpunct_l(wc, l) ? UNICT_PUNCT : 0;
    f |= iswcntrl_l(wc, l) ? UNICT_CNTRL : 0;
    f |= iswblank_l(wc, l) ? UNICT_BLANK : 0;
    f |= iswxdigit_l(wc, l) ? UNICT_XDIGIT : 0;
    f |= iswalpha_l(wc, l) ? UNICT_ALPHA : 0;
    f |= iswgraph_l(wc, l) ? UNICT_GRAPH : 0;
    f |= iswprint_l(wc, l) ? UNICT_PRINT : 0;
    return f;
}

// Runs once, under g_once, and a failure is not tried again. The locale comes first because
// hostType needs it. If only the table cannot be allocated, the locale stays set: the case maps
// still work while UniQueryCharType returns null.
void buildTypes()
{
    // Without the host's Unicode data there are no types and no case maps.
    g_locHost = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (!g_locHost)
        return;
    g_paTypes = static_cast<UNICTYPE *>(malloc(65536 * sizeof(UNICTYPE)));
    if (!g_paTypes)
        return;
    // The counter is wider than UniChar, which would wrap from 0xFFFF to 0 and never end the loop.
    for (unsigned u = 0; u < 65536; u++) {
        UniChar uc = UniChar(u);
        uint16_t f = hostType(u);
        // Only the ASCII digits get UNICT_DIGIT; U+0665 gets UNICT_NUMBER below. This must come
        // before the UNICT_ALNUM test, which reads the bit.
        if (uc >= '0' && uc <= '9')
            f |= UNICT_DIGIT;
        if (f & (UNICT_ALPHA | UNICT_DIGIT))
            f |= UNICT_ALNUM;
        // The test is >= 0 so that zeros count. Fractions have no whole value: U+00BD is marked as
        // a number, yet numericValue gives -1 for it.
        if (numericValue(uc) >= 0 || inRanges(kaFractions, uc))
            f |= UNICT_NUMBER;
        if (inRanges(kaSymbols, uc))
            f |= UNICT_SYMBOL;
        if (inRanges(kaMarks, uc))
            f |= UNICT_MARK;
        if (uc < 0x80)
            f |= UNICT_ASCII;
        uint16_t fExt = 0;
        if (inRanges(kaIdeographs, uc))
            fExt |= UNIEXT_IDEOGRAPH;
        // The extended bits come on top of the others: U+3099 is both a mark and hiragana.
        if (uc >= 0x3041 && uc <= 0x309F)
            fExt |= UNIEXT_HIRAGANA;
        // Besides the main block these are the phonetic extensions and the halfwidth forms, which
        // the fullwidth test below leaves out.
        if ((uc >= 0x30A0 && uc <= 0x30FF) || (uc >= 0x31F0 && uc <= 0x31FF) || (uc >= 0xFF66 && uc <= 0xFF9F))
            fExt |= UNIEXT_KATAKANA;
        if ((uc >= 0xFF01 && uc <= 0xFF60) || (uc >= 0xFFE0 && uc <= 0xFFE6))
            fExt |= UNIEXT_FULLWIDTH;
        g_paTypes[u].itype = f;
        g_paTypes[u].extend = fExt;
    }
}

void init()
{
    pthread_once(&g_once, buildTypes);
}

}  // namespace

// Without the host locale the character comes back unchanged. The init call must come before
// g_locHost is read, since the first caller builds it.
UniChar unicodeUpper(UniChar uc)
{
    init();
    if (!g_locHost)
        return uc;
    wint_t wc = towupper_l(uc, g_locHost);
    // A mapping beyond 16 bits would be cut to an unrelated character, so the original is kept
    // instead.
    return wc <= 0xFFFF ? UniChar(wc) : uc;
}

UniChar unicodeLower(UniChar uc)
{
    init();
    if (!g_locHost)
        return uc;
    wint_t wc = towlower_l(uc, g_locHost);
    return wc <= 0xFFFF ? UniChar(wc) : uc;
}

}  // namespace libuni

using namespace libuni;

extern "C" {

// The result points into the shared table, so the caller must not free it. Null means no type,
// either for the code or because the table could not be built.
const UNICTYPE *APIENTRY UniQueryCharType(UniChar uc)
{
    init();
    // U+FFFE and U+FFFF are no characters.
    if (!g_paTypes || uc >= 0xFFFE)
        return nullptr;
    return &g_paTypes[uc];
}

int APIENTRY UniQueryNumericValue(UniChar uc)
{
    return numericValue(uc);
}

UniChar APIENTRY UniToupper(UniChar uc)
{
    return unicodeUpper(uc);
}

UniChar APIENTRY UniTolower(UniChar uc)
{
    return unicodeLower(uc);
}

// The "C" locale maps ASCII letters only.
UniChar APIENTRY UniTransUpper(LocaleObject lobj, UniChar uc)
{
    // U+00E9 stays as it is here, while the other locales turn it into U+00C9. 'a' (0x61) becomes
    // 0x41.
    if (lookupOrC(lobj).fC)
        return uc >= 'a' && uc <= 'z' ? UniChar(uc - 0x20) : uc;
    return unicodeUpper(uc);
}

UniChar APIENTRY UniTransLower(LocaleObject lobj, UniChar uc)
{
    if (lookupOrC(lobj).fC)
        return uc >= 'A' && uc <= 'Z' ? UniChar(uc + 0x20) : uc;
    return unicodeLower(uc);
}

}  // extern "C"
