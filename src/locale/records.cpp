// The locale records and their "C" contents.
#include "locale_impl.h"

namespace {

// Builds the locale records' "C" contents at compile time. The constexpr makers fill whole records
// from small classifiers shared by the byte and wide tables, and each maker runs twice: once for
// the live record, which setlocale later changes, and once for a constant default that stays as
// built. The static_asserts between makers and records pin the layout the makers fill, so a field
// added or moved stops the build.
constexpr bool inRange(unsigned u, unsigned uFirst, unsigned uLast)
{
    return u >= uFirst && u <= uLast;
}

// The class of each ASCII byte; bytes above 0x7f have none in "C".
constexpr unsigned asciiType(unsigned b)
{
    if (b > 0x7f)
        return 0;
    unsigned f = __CT_ASCII;
    // Control bytes return before the graph and print bits are added. Tab (0x09) ends up as
    // control, space and blank, while 0x0a to 0x0d are control and space but not blank.
    if (b <= 0x1f || b == 0x7f) {
        f |= __CT_CNTRL;
        if (b == 0x09)
            f |= __CT_SPACE | __CT_BLANK;
        else if (inRange(b, 0x0a, 0x0d))
            f |= __CT_SPACE;
        return f;
    }
    if (b == 0x20)
        return f | __CT_SPACE | __CT_BLANK | __CT_PRINT;
    f |= __CT_GRAPH | __CT_PRINT;
    // The low bits of the entry carry the digit's value, so '7' is stored with 7 beside its class
    // flags.
    if (inRange(b, '0', '9'))
        return f | __CT_DIGIT | __CT_XDIGIT | __CT_ALNUM | __CT_NUMBER | (b - '0');
    if (inRange(b, 'A', 'Z') || inRange(b, 'a', 'z')) {
        f |= __CT_ALPHA | __CT_ALNUM | (b <= 'Z' ? __CT_UPPER : __CT_LOWER);
        // Clearing bit 0x20 folds lower case to upper, so one range test serves both: 'c' (0x63)
        // becomes 'C' (0x43) and stores 2 + 10 = 12 as its hexadecimal value.
        unsigned bUpper = b & ~0x20u;
        if (inRange(bUpper, 'A', 'F'))
            f |= __CT_XDIGIT | (bUpper - 'A' + 10);
        return f;
    }
    f |= __CT_PUNCT;
    // Symbols keep the punctuation bit as well; the '<' to '>' range also takes in '='.
    if (b == '$' || b == '+' || inRange(b, '<', '>') || b == '^' || b == '`' || b == '|' || b == '~')
        f |= __CT_SYMBOL;
    return f;
}

constexpr unsigned char asciiUpper(unsigned b)
{
    return (unsigned char)(inRange(b, 'a', 'z') ? b - 0x20 : b);
}

constexpr unsigned char asciiLower(unsigned b)
{
    return (unsigned char)(inRange(b, 'A', 'Z') ? b + 0x20 : b);
}

constexpr __libc_LocaleCtype makeCtype()
{
    __libc_LocaleCtype r{};
    for (unsigned b = 0; b < 256; b++) {
        r.auchUpper[b] = asciiUpper(b);
        r.auchLower[b] = asciiLower(b);
        r.aufType[b] = asciiType(b);
        r.aucUnicode[b] = (unsigned short)b;
    }
    // Each entry packs four two-bit classes, 0x55 being 01 01 01 01, so the 64 entries cover all
    // 256 byte values.
    for (auto &u : r.au2MBCSPrefixs)
        u = 0x55;   // class 1, a one-byte character, for all four bytes
    for (unsigned u = 0; u < 128; u++)
        r.auchToSBCS0To128[u] = (unsigned char)u;
    // U+0080-U+00FF back to the bytes of the same number.
    unsigned uStart = 0x80;
    // A range holds at most 28 characters, so the 128 values split into runs starting at 0x80,
    // 0x9c, 0xb8, 0xd4 and 0xf0, the last with only 16. That uses five of the eight slots the
    // layout has room for.
    for (unsigned i = 0; uStart <= 0xff; i++) {
        unsigned cChars = 0x100 - uStart < 28 ? 0x100 - uStart : 28;
        r.aSBCSs[i].usStart = (unsigned short)uStart;
        r.aSBCSs[i].cChars = (unsigned short)cChars;
        for (unsigned j = 0; j < cChars; j++)
            r.aSBCSs[i].auch[j] = (unsigned char)(uStart + j);
        r.cSBCSs = i + 1;
        uStart += cChars;
    }
    r.CtypeFuncs = {__libc_localeNone_mbsinit, __libc_localeNone_mbrtowc, __libc_localeNone_mbsnrtowcs,
                    __libc_localeNone_wcrtomb, __libc_localeNone_wcsnrtombs};
    // With both objects null, recreateObjects has nothing to make again in a fork child and
    // returns at once.
    r.uobj = nullptr;
    r.lobj = nullptr;
    r.mbcs = 0;
    const char szCodeSet[] = "US-ASCII";
    // sizeof counts the terminating NUL, so the copied name is ended by the loop itself.
    for (unsigned i = 0; i < sizeof(szCodeSet); i++)
        r.szCodeSet[i] = szCodeSet[i];
    return r;
}

// The Latin-1 half of the wide tables.  "C" never reads it (its uMask keeps
// every value above ASCII away from the tables), but the record carries it
// as the built-in contents that other character locales start from.
constexpr unsigned latin1Type(unsigned wc)
{
    constexpr unsigned kLetter = __CT_ALPHA | __CT_ALNUM | __CT_GRAPH | __CT_PRINT;
    if (wc <= 0x9f)
        return __CT_CNTRL | __CT_ASCII;
    // These three are lower-case letters with no upper-case partner in this table; makeWCtype
    // leaves them mapped to themselves.
    if (wc == 0xaa || wc == 0xb5 || wc == 0xba)
        return __CT_LOWER | kLetter;
    if (wc <= 0xbf) {
        unsigned f = __CT_PUNCT | __CT_GRAPH | __CT_PRINT;
        if (wc != 0xa1 && wc != 0xab && wc != 0xad && wc != 0xb7 && wc != 0xbb && wc != 0xbf)
            f |= __CT_SYMBOL;
        return f;
    }
    if (wc == 0xd7 || wc == 0xf7)
        return __CT_SYMBOL | __CT_PUNCT | __CT_GRAPH | __CT_PRINT;
    // The multiplication and division signs have already returned, so what remains from 0xc0 up is
    // letters: upper case to 0xde, lower case from 0xdf.
    return (wc <= 0xde ? __CT_UPPER : __CT_LOWER) | kLetter;
}

constexpr __libc_localeWCType makeWCtype()
{
    __libc_localeWCType r{};
    for (unsigned wc = 0; wc < 256; wc++) {
        // Both mappings start as the character itself, which is what caseless characters keep.
        unsigned short wcUpper = (unsigned short)wc, wcLower = (unsigned short)wc;
        if (wc <= 0x7f) {
            r.aufType[wc] = asciiType(wc);
            wcUpper = asciiUpper(wc);
            wcLower = asciiLower(wc);
        } else {
            r.aufType[wc] = latin1Type(wc);
            // Case pairs lie 0x20 apart, so 0xe9 becomes 0xc9. Without the 0xf7 exception the
            // division sign would turn into the multiplication sign. 0xff has its capital outside
            // Latin-1, at U+0178.
            if (inRange(wc, 0xe0, 0xfe) && wc != 0xf7)
                wcUpper = (unsigned short)(wc - 0x20);
            else if (wc == 0xff)
                wcUpper = 0x178;
            if (inRange(wc, 0xc0, 0xde) && wc != 0xd7)
                wcLower = (unsigned short)(wc + 0x20);
        }
        r.awcUpper[wc] = wcUpper;
        r.awcLower[wc] = wcLower;
    }
    // A commit of LC_CTYPE changes only this mask in the wide record and leaves the tables alone.
    r.uMask = kWCMaskC;
    return r;
}

constexpr __libc_LocaleCollate makeCollate()
{
    __libc_LocaleCollate r{};
    // Each byte weighs its own value, so collation is plain byte order.
    for (unsigned b = 0; b < 256; b++)
        r.auchWeight[b] = (unsigned char)b;
    for (auto &u : r.au2MBCSPrefixs)
        u = 0x55;
    r.uobj = nullptr;
    r.lobj = nullptr;
    r.mbcs = 0;
    return r;
}

// struct lconv has non-const string members. The cast only fits literals to that type; they must
// still never be written to or freed.
constexpr char *constStr(const char *psz)
{
    return const_cast<char *>(psz);
}

constexpr __libc_localeLconv makeLconv()
{
    __libc_localeLconv r{};
    char *pszEmpty = constStr("");
    // The fourteen values of 127, the largest signed char, are how localeconv reports a numeric
    // field as unavailable.
    r.s = {constStr("."), pszEmpty, pszEmpty, pszEmpty, pszEmpty, pszEmpty, pszEmpty, pszEmpty, pszEmpty, pszEmpty,
           127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127};
    r.pszCrncyStr = pszEmpty;
    // The numeric and monetary halves are committed separately, so each has its own flag. While a
    // flag is set on either side, commitStrings exchanges every string of that half, so constants
    // and allocated strings never mix.
    r.fNumericConsts = 1;
    r.fMonetaryConsts = 1;
    return r;
}

constexpr __libc_LocaleTime makeTime()
{
    // The initialisers are positional, so their order must follow the record's fields; the closing
    // 1 marks the strings as constants.
    return __libc_LocaleTime{
        {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
        {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
         "November", "December"},
        {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
        {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
        "%a %b %e %H:%M:%S %Y", "%m/%d/%y", "%H:%M:%S", "AM", "PM", "%I:%M:%S %p",
        "", "", "", "", "",   // era, its three formats, alt_digits
        "/", ":", "",         // datesep, timesep, listsep
        1,
    };
}

constexpr __libc_localeMsg makeMsg()
{
    return __libc_localeMsg{"^[yY]", "^[nN]", "", "", 1};
}

// The layouts are read by code compiled into programs and by setlocale.
static_assert(offsetof(__libc_LocaleCtype, auchLower) == 256);
static_assert(offsetof(__libc_LocaleCtype, aufType) == 512);
static_assert(offsetof(__libc_LocaleCtype, au2MBCSPrefixs) == 1536);
static_assert(offsetof(__libc_LocaleCtype, aucUnicode) == 1600);
static_assert(offsetof(__libc_LocaleCtype, auchToSBCS0To128) == 2112);
static_assert(offsetof(__libc_LocaleCtype, aSBCSs) == 2240);
static_assert(sizeof(__libc_localeSBCS) == 32);
static_assert(offsetof(__libc_LocaleCtype, cSBCSs) == 2496);
static_assert(offsetof(__libc_LocaleCtype, CtypeFuncs) == 2500);
// Five function pointers in 20 bytes means these layouts hold only with four-byte pointers.
static_assert(sizeof(__libc_localeCTypeFuncs) == 20);
static_assert(offsetof(__libc_LocaleCtype, uobj) == 2520);
static_assert(offsetof(__libc_LocaleCtype, lobj) == 2524);
static_assert(offsetof(__libc_LocaleCtype, mbcs) == 2528);
static_assert(offsetof(__libc_LocaleCtype, szCodeSet) == 2529);
static_assert(sizeof(__libc_LocaleCtype) == 2564);
static_assert(offsetof(__libc_localeWCType, awcLower) == 512);
static_assert(offsetof(__libc_localeWCType, aufType) == 1024);
static_assert(offsetof(__libc_localeWCType, uMask) == 2048);
static_assert(sizeof(__libc_localeWCType) == 2052);
static_assert(offsetof(__libc_LocaleCollate, au2MBCSPrefixs) == 256);
static_assert(offsetof(__libc_LocaleCollate, uobj) == 320);
static_assert(offsetof(__libc_LocaleCollate, lobj) == 324);
static_assert(offsetof(__libc_LocaleCollate, mbcs) == 328);
static_assert(offsetof(struct lconv, int_frac_digits) == 40);
// Offsets 40 to 53 are fourteen adjacent one-byte fields, which commitMonetary exchanges as one
// block.
static_assert(offsetof(struct lconv, int_n_sign_posn) == 53);
static_assert(offsetof(__libc_localeLconv, pszCrncyStr) == 56);
static_assert(offsetof(__libc_localeLconv, fMonetaryConsts) == 64);
static_assert(offsetof(__libc_LocaleTime, lmonths) == 48);
static_assert(offsetof(__libc_LocaleTime, swdays) == 96);
static_assert(offsetof(__libc_LocaleTime, lwdays) == 124);
static_assert(offsetof(__libc_LocaleTime, date_time_fmt) == 152);
static_assert(offsetof(__libc_LocaleTime, listsep) == 204);
static_assert(offsetof(__libc_LocaleTime, fConsts) == 208);
static_assert(offsetof(__libc_localeMsg, fConsts) == 16);

}  // namespace

extern "C" {

// constinit guarantees the record is filled before any dynamic initialiser runs, so early callers
// already find a working "C" locale.
constinit __libc_LocaleCtype __libc_GLocaleCtype = makeCtype();
constinit __libc_localeWCType __libc_GLocaleWCtype = makeWCtype();
constinit __libc_LocaleCollate __libc_gLocaleCollate = makeCollate();
constinit __libc_localeLconv __libc_gLocaleLconv = makeLconv();
constinit __libc_LocaleTime __libc_gLocaleTime = makeTime();
constinit __libc_localeMsg __libc_gLocaleMsg = makeMsg();
// Agrees with the zero mbcs in the character record, which localeCommit also turns into 1.
constinit int __mb_cur_max = 1;

constexpr __libc_LocaleCtype __libc_GLocaleCtypeDefault = makeCtype();
constexpr __libc_localeWCType __libc_GLocaleWCtypeDefault = makeWCtype();
constexpr __libc_LocaleCollate __libc_gLocaleCollateDefault = makeCollate();
constexpr __libc_localeLconv __libc_gLocaleLconvDefault = makeLconv();
constexpr __libc_LocaleTime __libc_gLocaleTimeDefault = makeTime();
constexpr __libc_localeMsg __libc_gLocaleMsgDefault = makeMsg();

}  // extern "C"
