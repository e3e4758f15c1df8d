// Collation keys and string comparison.
//
// "C" orders by code unit: its key is the string itself.  The other
// locales compare on three levels: the base letters (punctuation before
// digits before letters, accents and case ignored), then the accents, then
// the case (lower before upper); controls weigh like punctuation, by
// code.  A key holds the weights of each level in turn, the levels
// separated by the unit 1, so that keys compared unit by unit order like
// the strings; only the empty string has the empty key, so that keys of
// single characters taken over the shorter length never all tie.
#include "libuni_impl.h"

#include <stdlib.h>

namespace libuni {

namespace {

constexpr UniChar kLevelSep = 0x0001;
constexpr UniChar kPlain = 0x0002;      // no accent / lower case
constexpr UniChar kUpper = 0x0003;

// Base letters of U+00C0-U+017F; '?' marks a letter of two bases (below),
// '*' a character that is no letter.
constexpr char kachBase[] =
    "AAAAAA?CEEEEIIIIDNOOOOO*OUUUUY??"      // C0-DF
    "aaaaaa?ceeeeiiiidnooooo*ouuuuy?y"      // E0-FF
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlLlLlNnNnNnnNnOoOoOo??"
    "RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(sizeof(kachBase) - 1 == 0x180 - 0xC0, "one base a character");

struct Expansion { UniChar uc; char ach[3]; };
constexpr Expansion kaExpansions[] = {
    {0x00C6, "AE"}, {0x00E6, "ae"}, {0x00DE, "TH"}, {0x00FE, "th"}, {0x00DF, "ss"},
    {0x0132, "IJ"}, {0x0133, "ij"}, {0x0152, "OE"}, {0x0153, "oe"},
};

// Sink for the units of a key: counts them and stores those that fit.
struct KeyOut {
    UniChar *puc;
    size_t cucRoom;
    size_t cuc = 0;
    void put(UniChar uc)
    {
        if (cuc < cucRoom)
            puc[cuc] = uc;
        cuc++;
    }
};

UniChar letterWeight(char ch)
{
    return UniChar(0x0120 + ((ch | 0x20) - 'a'));
}

// The weights of one character on one level.
void weigh(UniChar uc, unsigned iLevel, KeyOut &out)
{
    const char *pszBase = nullptr;
    char achOne[2] = {0, 0};
    for (const Expansion &e : kaExpansions)
        if (e.uc == uc)
            pszBase = e.ach;
    if (!pszBase) {
        char ch = 0;
        if ((uc | 0x20) >= 'a' && (uc | 0x20) <= 'z')
            ch = char(uc);
        else if (uc >= 0xC0 && uc < 0x180 && kachBase[uc - 0xC0] != '*')
            ch = kachBase[uc - 0xC0];
        else if (uc == 0xAA)
            ch = 'a';
        else if (uc == 0xBA)
            ch = 'o';
        if (ch) {
            achOne[0] = ch;
            pszBase = achOne;
        }
    }
    for (const char *pch = pszBase; pszBase && *pch; pch++) {
        if (iLevel == 0)
            out.put(letterWeight(*pch));
        else if (iLevel == 1)
            out.put(uc < 0x80 ? kPlain : uc);
        else
            out.put(*pch >= 'A' && *pch <= 'Z' ? kUpper : kPlain);
    }
    if (pszBase)
        return;
    if (iLevel == 0) {
        if (uc >= '0' && uc <= '9')
            out.put(UniChar(0x0110 + (uc - '0')));
        else if (uc < 0x100)
            out.put(UniChar(0x0010 + uc));      // controls, spaces, punctuation, symbols
        else
            out.put(uc);                        // above every Latin weight
    } else if (iLevel == 1) {
        out.put(kPlain);
    } else {
        out.put(unicodeLower(uc) != uc ? kUpper : kPlain);
    }
}

// The full key length; the units that fit are stored.
size_t makeKey(const LocaleData &l, const UniChar *pucs, UniChar *pucOut, size_t cucRoom)
{
    KeyOut out{pucOut, cucRoom};
    if (l.fC) {
        for (const UniChar *puc = pucs; *puc; puc++)
            out.put(*puc);
        return out.cuc;
    }
    for (unsigned iLevel = 0; iLevel < 3; iLevel++) {
        if (iLevel)
            out.put(kLevelSep);
        for (const UniChar *puc = pucs; *puc; puc++)
            weigh(*puc, iLevel, out);
        // The empty string: the empty key.
        if (!out.cuc)
            return 0;
    }
    return out.cuc;
}

int compareUnits(const UniChar *puc1, const UniChar *puc2, size_t cuc)
{
    for (; cuc; cuc--, puc1++, puc2++) {
        if (*puc1 != *puc2)
            return *puc1 < *puc2 ? -1 : 1;
        if (!*puc1)
            break;
    }
    return 0;
}

}  // namespace

}  // namespace libuni

using namespace libuni;

extern "C" {

size_t APIENTRY UniStrlen(const UniChar *pucs)
{
    size_t cuc = 0;
    if (pucs)
        while (pucs[cuc])
            cuc++;
    return cuc;
}

int APIENTRY UniStrncmp(const UniChar *pucs1, const UniChar *pucs2, size_t cuc)
{
    if (!pucs1 || !pucs2)
        return pucs1 == pucs2 ? 0 : pucs1 ? 1 : -1;
    return compareUnits(pucs1, pucs2, cuc);
}

size_t APIENTRY UniStrxfrm(LocaleObject lobj, UniChar *pucsOut, const UniChar *pucs, size_t cucOut)
{
    if (!pucs)
        return 0;
    if (!pucsOut)
        cucOut = 0;
    size_t cuc = makeKey(lookupOrC(lobj), pucs, pucsOut, cucOut);
    if (cuc < cucOut)
        pucsOut[cuc] = 0;
    return cuc;
}

int APIENTRY UniStrcoll(LocaleObject lobj, const UniChar *pucs1, const UniChar *pucs2)
{
    if (!pucs1 || !pucs2)
        return pucs1 == pucs2 ? 0 : pucs1 ? 1 : -1;
    const LocaleData &l = lookupOrC(lobj);
    if (l.fC)
        return compareUnits(pucs1, pucs2, size_t(-1));
    // Keys on the stack when they are short.
    UniChar auc1[256], auc2[256];
    size_t cuc1 = makeKey(l, pucs1, auc1, sizeof(auc1) / sizeof(auc1[0]));
    size_t cuc2 = makeKey(l, pucs2, auc2, sizeof(auc2) / sizeof(auc2[0]));
    UniChar *puc1 = auc1, *puc2 = auc2;
    if (cuc1 >= 256)
        puc1 = static_cast<UniChar *>(malloc((cuc1 + 1) * sizeof(UniChar)));
    if (cuc2 >= 256)
        puc2 = static_cast<UniChar *>(malloc((cuc2 + 1) * sizeof(UniChar)));
    int iRes;
    if (!puc1 || !puc2) {
        // No memory for the keys: code-unit order, still a consistent answer.
        iRes = compareUnits(pucs1, pucs2, size_t(-1));
    } else {
        if (puc1 != auc1)
            makeKey(l, pucs1, puc1, cuc1 + 1);
        if (puc2 != auc2)
            makeKey(l, pucs2, puc2, cuc2 + 1);
        puc1[cuc1] = 0;
        puc2[cuc2] = 0;
        iRes = compareUnits(puc1, puc2, size_t(-1));
    }
    if (puc1 != auc1)
        free(puc1);
    if (puc2 != auc2)
        free(puc2);
    return iRes;
}

}  // extern "C"
