// The collation category: the lead bytes of the code set and, in a
// single-byte code set, the weight of each byte by the locale's
// collation of its character.
#include "locale_impl.h"
#include <string.h>

namespace {

constexpr size_t kcucKey = 7;

struct CollateWeight {
    unsigned char code;         // the byte
    unsigned char len;          // units of the key used in comparisons
    UniChar       ucsWeight[kcucKey];
};

// The key of one byte's character (the byte's own value where it has no
// character); no trailing zero units.
void keyOf(UconvObject uobj, LocaleObject lobj, unsigned char b, CollateWeight &w)
{
    UniChar auc[2] = {0, 0};
    if (!__libc_ucs2To(uobj, (const char *)&b, 1, &auc[0]))
        auc[0] = b;
    UniChar aucKey[kcucKey + 1];
    size_t cuc = UniStrxfrm(lobj, aucKey, auc, kcucKey + 1);
    if (cuc > kcucKey)
        cuc = kcucKey;
    while (cuc && !aucKey[cuc - 1])
        cuc--;
    w.code = b;
    w.len = (unsigned char)cuc;
    memcpy(w.ucsWeight, aucKey, cuc * sizeof(UniChar));
}

// Bubble sort by the keys over the shorter key's length; each pass ends at
// the last exchange of the one before.
void sortKeys(CollateWeight *paW)
{
    size_t iLimit = 255;
    while (iLimit) {
        size_t iLast = 0;
        for (size_t i = 0; i < iLimit; i++) {
            size_t cuc = paW[i].len < paW[i + 1].len ? paW[i].len : paW[i + 1].len;
            if (UniStrncmp(paW[i].ucsWeight, paW[i + 1].ucsWeight, cuc) > 0) {
                CollateWeight t = paW[i];
                paW[i] = paW[i + 1];
                paW[i + 1] = t;
                iLast = i;
            }
        }
        iLimit = iLast;
    }
}

}  // namespace

namespace locale {

// The lead bytes and the longest character of a conversion object's code
// set; lengths of four bytes have no class of their own and count as the
// longest class.
int queryMbcs(UconvObject uobj, unsigned char &mbcs, unsigned char *pau2Prefixes)
{
    uconv_attribute_t attr;
    unsigned char achFirst[256];
    int rc = UniQueryUconvObject(uobj, &attr, sizeof(attr), achFirst);
    if (rc)
        return -uniErrno(rc);
    mbcs = attr.mb_max_len >= 2 ? attr.mb_max_len : 0;
    memset(pau2Prefixes, 0, 64);
    for (unsigned b = 0; b < 256; b++) {
        unsigned cb = achFirst[b];
        if (cb >= 1 && cb != UCONV_FIRST_INVALID)
            localeSetByteClass(pau2Prefixes, (unsigned char)b, cb < 3 ? cb : 3);
    }
    return 0;
}

int localeCollateDo(__libc_LocaleCollate &collate, UconvObject uobj, LocaleObject lobj, const char *pszBase)
{
    freeObjects(collate.uobj, collate.lobj);
    if (isCBase(pszBase)) {
        collate = __libc_gLocaleCollateDefault;
        return 0;
    }
    int rc = queryMbcs(uobj, collate.mbcs, collate.au2MBCSPrefixs);
    if (rc)
        return rc;
    if (collate.mbcs) {
        // Comparison goes to the services, which keep the objects.
        collate.uobj = uobj;
        collate.lobj = lobj;
        return 0;
    }
    CollateWeight aW[256];
    for (unsigned b = 0; b < 256; b++)
        keyOf(uobj, lobj, (unsigned char)b, aW[b]);
    sortKeys(aW);
    for (unsigned i = 0; i < 256; i++)
        collate.auchWeight[aW[i].code] = (unsigned char)i;
    return 0;
}

}  // namespace locale
