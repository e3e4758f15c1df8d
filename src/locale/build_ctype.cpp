// The character-type category: per byte its type word, its case forms and
// its UCS-2 character, the reverse maps from UCS-2 to bytes, and the
// conversion functions of the code set.
#include "locale_impl.h"
#include <string.h>

namespace {

constexpr unsigned kcRangeChars = 28;
constexpr unsigned kcRanges = 8;

// Records the byte of a UCS-2 value above 0x7f in the reverse ranges: in
// the first range that has room for it (a range grows up to its 28 values,
// or down by up to three when it has room for them), else in a new range
// while there are fewer than eight; otherwise it stays unrecorded.
void enterRange(__libc_LocaleCtype &ct, unsigned u, unsigned char b)
{
    for (unsigned i = 0; i < ct.cSBCSs; i++) {
        __libc_localeSBCS &r = ct.aSBCSs[i];
        if (r.cChars < kcRangeChars && u >= r.usStart && u - r.usStart < kcRangeChars) {
            r.auch[u - r.usStart] = b;
            if (u - r.usStart >= r.cChars)
                r.cChars = (unsigned short)(u - r.usStart + 1);
            return;
        }
        unsigned cShift = r.usStart - u;
        if (u < r.usStart && cShift <= 3 && r.cChars + cShift <= kcRangeChars) {
            memmove(r.auch + cShift, r.auch, r.cChars);
            r.auch[0] = b;
            memset(r.auch + 1, 0, cShift - 1);
            r.usStart = (unsigned short)u;
            r.cChars = (unsigned short)(r.cChars + cShift);
            return;
        }
    }
    if (ct.cSBCSs < kcRanges) {
        __libc_localeSBCS &r = ct.aSBCSs[ct.cSBCSs++];
        r.usStart = (unsigned short)u;
        r.cChars = 1;
        r.auch[0] = b;
    }
}

// The byte of a case form: the one byte the character converts back to,
// else the byte itself.
unsigned char caseByte(UconvObject uobj, UniChar uc, unsigned char b)
{
    char ach[8];
    return __libc_ucs2From(uobj, uc, ach, sizeof(ach)) == 1 ? (unsigned char)ach[0] : b;
}

void chooseFuncs(__libc_localeCTypeFuncs &funcs, unsigned short usEsid)
{
    switch (usEsid) {
    case 0x1100: case 0x2100: case 0x3100: case 0x4100: case 0x4105: case 0xf100:
        __libc_localeFuncsSBCS(&funcs);
        break;
    case 0x1200: case 0x2200: case 0x3200:
        __libc_localeFuncsDBCS(&funcs);
        break;
    case 0x1301: case 0x2300: case 0x3300:
        __libc_localeFuncsMBCS(&funcs);
        break;
    case 0x7200:
        __libc_localeFuncsUCS2(&funcs);
        break;
    case 0x7807:
        __libc_localeFuncsUTF8(&funcs);
        break;
    default:
        __libc_localeFuncsDefault(&funcs);
        break;
    }
}

}  // namespace

namespace locale {

int localeCtypeDo(__libc_LocaleCtype &ct, UconvObject uobj, LocaleObject lobj, const char *pszBase,
                  const char *pszCpName)
{
    freeObjects(ct.uobj, ct.lobj);
    if (isCBase(pszBase)) {
        ct = __libc_GLocaleCtypeDefault;
        return 0;
    }
    int rc = queryMbcs(uobj, ct.mbcs, ct.au2MBCSPrefixs);
    if (rc)
        return rc;
    size_t cch = strlen(pszCpName);
    if (cch >= sizeof(ct.szCodeSet))
        cch = sizeof(ct.szCodeSet) - 1;
    memcpy(ct.szCodeSet, pszCpName, cch);
    ct.szCodeSet[cch] = '\0';

    uconv_attribute_t attr;
    rc = UniQueryUconvObject(uobj, &attr, sizeof(attr), nullptr);
    if (rc)
        return -uniErrno(rc);
    chooseFuncs(ct.CtypeFuncs, attr.esid);

    memset(ct.auchToSBCS0To128, 0, sizeof(ct.auchToSBCS0To128));
    memset(ct.aSBCSs, 0, sizeof(ct.aSBCSs));
    ct.cSBCSs = 0;
    for (unsigned u = 0; u < 256; u++) {
        unsigned char b = (unsigned char)u;
        unsigned fType = 0;
        unsigned char bUpper = b, bLower = b;
        UniChar uc = 0xffff;
        if ((!ct.mbcs || localeByteClass(ct.au2MBCSPrefixs, b) == 1)
            && __libc_ucs2To(uobj, (const char *)&b, 1, &uc)) {
            if (const UNICTYPE *pRec = UniQueryCharType(uc))
                fType = __wctype_uni(pRec, uc);
            if (fType & __CT_LOWER)
                bUpper = caseByte(uobj, UniTransUpper(lobj, uc), b);
            if (fType & __CT_UPPER)
                bLower = caseByte(uobj, UniTransLower(lobj, uc), b);
            if (uc <= 0x7f)
                ct.auchToSBCS0To128[uc] = b;
            else
                enterRange(ct, uc, b);
        } else {
            uc = 0xffff;
        }
        ct.aufType[b] = fType;
        ct.auchUpper[b] = bUpper;
        ct.auchLower[b] = bLower;
        ct.aucUnicode[b] = uc;
    }
    ct.uobj = uobj;
    ct.lobj = ct.mbcs ? lobj : nullptr;
    return 0;
}

}  // namespace locale
