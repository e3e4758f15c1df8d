// The code pages of the module, their names, and the tables of the byte
// code sets probed once from the host converter.
#include "uconv_impl.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace uconv {

namespace {

// The position of a row is also its index in g_aTables and g_afBuilt. The last column is the ISO
// 8859 part number, by which findByName resolves names such as ISO8859-15, and 0 elsewhere. The
// last two rows have no host converter name, so no tables can be built for them.
constexpr CodePage kaPages[] = {
    {367,  "ANSI_X3.4-1968", Kind::Sbcs, Trail::None, ESID_SBCS_ASCII, 1, false, 0},
    {437,  "IBM437",         Kind::Sbcs, Trail::None, ESID_SBCS_PC,    1, true,  0},
    {850,  "IBM850",         Kind::Sbcs, Trail::None, ESID_SBCS_PC,    1, true,  0},
    {852,  "IBM852",         Kind::Sbcs, Trail::None, ESID_SBCS_PC,    1, true,  0},
    {855,  "IBM855",         Kind::Sbcs, Trail::None, ESID_SBCS_PC,    1, true,  0},
    {857,  "IBM857",         Kind::Sbcs, Trail::None, ESID_SBCS_PC,    1, true,  0},
    {858,  "IBM858",         Kind::Sbcs, Trail::None, ESID_SBCS_PC,    1, true,  0},
    {860,  "IBM860",         Kind::Sbcs, Trail::None, ESID_SBCS_PC,    1, true,  0},
    {861,  "IBM861",         Kind::Sbcs, Trail::None, ESID_SBCS_PC,    1, true,  0},
    {862,  "IBM862",         Kind::Sbcs, Trail::None, ESID_SBCS_PC,    1, true,  0},
    {863,  "IBM863",         Kind::Sbcs, Trail::None, ESID_SBCS_PC,    1, true,  0},
    {865,  "IBM865",         Kind::Sbcs, Trail::None, ESID_SBCS_PC,    1, true,  0},
    {866,  "IBM866",         Kind::Sbcs, Trail::None, ESID_SBCS_PC,    1, true,  0},
    {869,  "IBM869",         Kind::Sbcs, Trail::None, ESID_SBCS_PC,    1, true,  0},
    {819,  "ISO-8859-1",     Kind::Sbcs, Trail::None, ESID_SBCS_ISO,   1, false, 1},
    {912,  "ISO-8859-2",     Kind::Sbcs, Trail::None, ESID_SBCS_ISO,   1, false, 2},
    {913,  "ISO-8859-3",     Kind::Sbcs, Trail::None, ESID_SBCS_ISO,   1, false, 3},
    {914,  "ISO-8859-4",     Kind::Sbcs, Trail::None, ESID_SBCS_ISO,   1, false, 4},
    {915,  "ISO-8859-5",     Kind::Sbcs, Trail::None, ESID_SBCS_ISO,   1, false, 5},
    {1089, "ISO-8859-6",     Kind::Sbcs, Trail::None, ESID_SBCS_ISO,   1, false, 6},
    {813,  "ISO-8859-7",     Kind::Sbcs, Trail::None, ESID_SBCS_ISO,   1, false, 7},
    {916,  "ISO-8859-8",     Kind::Sbcs, Trail::None, ESID_SBCS_ISO,   1, false, 8},
    {920,  "ISO-8859-9",     Kind::Sbcs, Trail::None, ESID_SBCS_ISO,   1, false, 9},
    {923,  "ISO-8859-15",    Kind::Sbcs, Trail::None, ESID_SBCS_ISO,   1, false, 15},
    {1250, "CP1250",         Kind::Sbcs, Trail::None, ESID_SBCS_WIN,   1, false, 0},
    {1251, "CP1251",         Kind::Sbcs, Trail::None, ESID_SBCS_WIN,   1, false, 0},
    {1252, "CP1252",         Kind::Sbcs, Trail::None, ESID_SBCS_WIN,   1, false, 0},
    {932,  "IBM932",         Kind::Mbcs, Trail::Pc,   ESID_MBCS_PC,    2, false, 0},
    {943,  "IBM943",         Kind::Mbcs, Trail::Pc,   ESID_MBCS_PC,    2, false, 0},
    {950,  "BIG5",           Kind::Mbcs, Trail::Big5, ESID_MBCS_PC,    2, false, 0},
    {954,  "EUC-JP",         Kind::Mbcs, Trail::Euc,  ESID_MBCS_EUC,   3, false, 0},
    {970,  "EUC-KR",         Kind::Mbcs, Trail::Euc,  ESID_MBCS_EUC,   2, false, 0},
    {1383, "EUC-CN",         Kind::Mbcs, Trail::Euc,  ESID_MBCS_EUC,   2, false, 0},
    {964,  "EUC-TW",         Kind::Mbcs, Trail::EucTw, ESID_MBCS_EUC,  4, false, 0},
    {1208, nullptr,          Kind::Utf8, Trail::None, ESID_UTF8,       3, false, 0},
    {1200, nullptr,          Kind::Ucs2, Trail::None, ESID_UCS2,       2, false, 0},
};
constexpr size_t kcPages = sizeof(kaPages) / sizeof(kaPages[0]);

PageTables g_aTables[kcPages];
// Guards the building of the tables and the flags in g_afBuilt.
pthread_mutex_t g_mtxTables = PTHREAD_MUTEX_INITIALIZER;
// Set once a page's tables are complete; from then on they are not written again.
bool g_afBuilt[kcPages];

// Parses decimal digits making up the whole of psz.
bool parseNumber(const char *psz, unsigned long &ul)
{
    // An empty string is no number, so a bare "IBM-" is refused.
    if (!*psz)
        return false;
    ul = 0;
    for (; *psz; psz++) {
        // The limit is tested before each digit is added, so the value cannot pass 1000009 and
        // cannot overflow. On false, ul may hold a partial value.
        if (*psz < '0' || *psz > '9' || ul > 100000)
            return false;
        ul = ul * 10 + unsigned(*psz - '0');
    }
    return true;
}

// One conversion of the host converter; true when it took all the input.
bool hostConvert(iconv_t cd, const uint8_t *pbIn, size_t cbIn, uint8_t *pbOut, size_t &cbOut)
{
    // Puts the descriptor back into its initial state, so that an earlier failed or cut sequence
    // does not affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *pchIn = const_cast<char *>(reinterpret_cast<const char *>(pbIn));
    char *pchOut = reinterpret_cast<char *>(pbOut);
    size_t cbLeft = cbOut;
    size_t rc = iconv(cd, &pchIn, &cbIn, &pchOut, &cbLeft);
    cbOut -= cbLeft;
    return rc != size_t(-1) && !cbIn;
}

// The length of the character a byte starts by the structure of a
// multibyte page (0: no lead byte), whether or not the page assigns
// characters to all its sequences.
uint8_t leadLength(const CodePage &cp, uint8_t b)
{
    switch (cp.trail) {
    case Trail::Pc:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 0;
    case Trail::Euc:
        // The single shifts count only where the page allows three bytes or more. In EUC-JP, 8E
        // starts two bytes and 8F three; in EUC-KR and EUC-CN, both are no lead bytes.
        if (b == 0x8E || b == 0x8F)         // single shifts 2 and 3
            return cp.cbMax >= 3 ? b == 0x8E ? 2 : 3 : 0;
        return b >= 0xA1 && b <= 0xFE ? 2 : 0;
    case Trail::EucTw:
        if (b == 0x8E)                      // a plane number and two bytes follow
            return 4;
        return b >= 0xA1 && b <= 0xFE ? 2 : 0;
    case Trail::Big5:
        return b >= 0x81 && b <= 0xFE ? 2 : 0;
    case Trail::None:
        break;
    }
    return 0;
}

// Runs under g_mtxTables, called from pageTables. It tries each byte alone on the host converter
// to fill the decoding table, then inverts that table for single-byte pages. On failure the built
// flag stays false, so the next request tries again.
void buildTables(size_t iPage)
{
    const CodePage &cp = kaPages[iPage];
    PageTables &t = g_aTables[iPage];
    iconv_t cd = iconv_open("UCS-2LE", cp.pszHost);
    for (unsigned b = 0; b < 256; b++) {
        t.aucToUcs[b] = kUnmapped;
        // In a single-byte page each byte is a whole character even if unassigned; in a multibyte
        // page a byte is invalid until the loop below shows otherwise.
        t.abFirst[b] = cp.kind == Kind::Sbcs ? 1 : UCONV_FIRST_INVALID;
    }
    if (cd == iconv_t(-1))
        return;
    for (unsigned b = 0; b < 256; b++) {
        uint8_t bIn = uint8_t(b), abOut[8];
        size_t cbOut = sizeof(abOut);
        // Two bytes of output are exactly one UCS-2 unit: 0x41 yields 41 00 and is stored as
        // 0x0041. Bytes that convert alone take precedence over the lead ranges, so leadLength is
        // asked only about the rest.
        if (hostConvert(cd, &bIn, 1, abOut, cbOut) && cbOut == 2) {
            t.aucToUcs[b] = uint16_t(abOut[0] | abOut[1] << 8);
            t.abFirst[b] = 1;
        } else if (uint8_t cbLead = cp.kind == Kind::Mbcs ? leadLength(cp, bIn) : 0) {
            t.abFirst[b] = cbLead;
        }
    }
    iconv_close(cd);
    if (cp.kind == Kind::Sbcs) {
        // One byte for each of the 65536 units, and one bit for each in pfHasByte. calloc matters
        // for the latter, as a clear bit means the character has no byte.
        t.pabFromUcs = static_cast<uint8_t *>(calloc(65536, 1));
        t.pfHasByte = static_cast<uint8_t *>(calloc(65536 / 8, 1));
        if (!t.pabFromUcs || !t.pfHasByte) {
            free(t.pabFromUcs);
            free(t.pfHasByte);
            // Cleared so that no freed pointer stays in the static table; free accepts null for
            // the one that was not allocated.
            t.pabFromUcs = t.pfHasByte = nullptr;
            return;
        }
        // Where two bytes give one character, the lower byte is its code.
        for (unsigned b = 256; b-- > 0;)
            if (t.aucToUcs[b] != kUnmapped) {
                t.pabFromUcs[t.aucToUcs[b]] = uint8_t(b);
                // The unit's upper 13 bits choose the byte and its low 3 the bit: U+00E9 is bit 1
                // of byte 29. encode tests it the same way.
                t.pfHasByte[t.aucToUcs[b] >> 3] |= uint8_t(1 << (t.aucToUcs[b] & 7));
            }
    }
    // Set last, after all failure exits.
    g_afBuilt[iPage] = true;
}

}  // namespace

// The first entry of the list is the current code page of the process. A list too long for the
// array is accepted, since only that entry is used; any other failure gives 850.
unsigned long processCp()
{
    ULONG aulCp[4], cb = 0;
    APIRET rc = DosQueryCp(sizeof(aulCp), aulCp, &cb);
    return (rc == NO_ERROR || rc == ERROR_CPLIST_TOO_SMALL) && cb >= sizeof(ULONG) ? aulCp[0] : 850;
}

// Null for a number that has no row; the caller must check.
const CodePage *findByNumber(unsigned long ulCp)
{
    for (const CodePage &cp : kaPages)
        if (cp.usCp == ulCp)
            return &cp;
    return nullptr;
}

// Resolves a name of the form "base@modifier", without regard to case. "IBM-850" goes by code page
// number, "ISO8859-1" by part number to row 819. An empty name means the process code page.
const CodePage *findByName(const UniChar *pucsName, bool &fBigEndian)
{
    char szName[64];
    size_t cch = 0;
    for (; pucsName[cch]; cch++) {
        // Names over 63 characters or with units above 0x7E cannot match and give null.
        if (cch + 1 >= sizeof(szName) || pucsName[cch] > 0x7E)
            return nullptr;
        szName[cch] = char(pucsName[cch]);
    }
    szName[cch] = '\0';
    fBigEndian = false;

    const char *pszModifier = nullptr;
    // Cuts the string at the '@', so the comparisons below see only the base name.
    if (char *pchAt = strchr(szName, '@')) {
        *pchAt = '\0';
        pszModifier = pchAt + 1;
    }
    const CodePage *pCp = nullptr;
    unsigned long ul;
    // The modifier is tested too, so "@endian=big" without a base name is refused instead of taken
    // for the process code page.
    if (!szName[0] && !pszModifier)
        pCp = findByNumber(processCp());
    else if (!strcasecmp(szName, "UTF-8") || !strcasecmp(szName, "UTF8"))
        pCp = findByNumber(1208);
    else if (!strcasecmp(szName, "UCS-2") || !strcasecmp(szName, "UCS2"))
        pCp = findByNumber(1200);
    else if (!strncasecmp(szName, "IBM-", 4) && parseNumber(szName + 4, ul))
        pCp = findByNumber(ul);
    else if (!strncasecmp(szName, "ISO8859-", 8) && parseNumber(szName + 8, ul))
        for (const CodePage &cp : kaPages)
            if (cp.usIso && cp.usIso == ul)
                pCp = &cp;
    if (!pCp || !pszModifier)
        return pCp;
    // The one modifier: the byte order of UCS-2.
    if (pCp->kind != Kind::Ucs2)
        return nullptr;
    // "endian=little" is accepted and leaves the default set above.
    if (!strcasecmp(pszModifier, "endian=big"))
        fBigEndian = true;
    else if (strcasecmp(pszModifier, "endian=little"))
        return nullptr;
    return pCp;
}

// Builds the tables at the first request and returns the same ones afterwards; null when the build
// failed.
const PageTables *pageTables(const CodePage &cp)
{
    // The index comes from the address, so cp must be a row of kaPages itself, as the find
    // functions return it, and not a copy.
    size_t iPage = size_t(&cp - kaPages);
    // The lock covers the whole build, so a second thread asking for the page waits for finished
    // tables.
    pthread_mutex_lock(&g_mtxTables);
    if (!g_afBuilt[iPage])
        buildTables(iPage);
    bool fBuilt = g_afBuilt[iPage];
    pthread_mutex_unlock(&g_mtxTables);
    return fBuilt ? &g_aTables[iPage] : nullptr;
}

}  // namespace uconv
