// The conversion set of every code set but UTF-8: one-byte characters from
// the character record's tables, everything else (lead bytes, shift
// states, characters the tables do not hold) through the record's
// conversion object.
#include "mbstate.h"
#include <errno.h>
#include <string.h>

namespace {

using locale::stateOf;
using locale::UconvState;

// The services' codes as errno values.
int mapError(int rc)
{
    switch (rc) {
    case UNI_ILLEGAL_SEQUENCE:  return EILSEQ;
    case UNI_NO_MORE_OBJECTS:   return EMFILE;
    case 0x20404:               return ENFILE;
    case UNI_NO_MEMORY:         return ENOMEM;
    case 0x2040F:               return EBADF;
    case UNI_BUFFER_FULL:       return E2BIG;
    }
    return EINVAL;
}

size_t fail(int iErrno)
{
    errno = iErrno;
    return (size_t)-1;
}

// Puts the object in the state of the conversion, substituting what has no
// character and ending at a converted NUL; false when it cannot be had.
bool setUp(UconvObject uobj, unsigned char chState, int &rc)
{
    uconv_attribute_t attr;
    rc = UniQueryUconvObject(uobj, &attr, sizeof(attr), nullptr);
    if (rc != UNI_SUCCESS)
        return false;
    attr.state = chState;
    attr.options = UCONV_OPT_SUBST_TO_UCS | UCONV_OPT_SUBST_FROM_UCS;
    attr.converttype = CVTTYPE_NUL_ENDS | CVTTYPE_CTRL7F;
    rc = UniSetUconvObject(uobj, &attr);
    return rc == UNI_SUCCESS;
}

unsigned char stateAfter(UconvObject uobj)
{
    uconv_attribute_t attr;
    return UniQueryUconvObject(uobj, &attr, sizeof(attr), nullptr) == UNI_SUCCESS ? attr.state : 0;
}

int uconvMbsinit(const mbstate_t *pState)
{
    if (!pState)
        return 1;
    const UconvState &st = stateOf<UconvState>(pState);
    return !st.chState && !st.cbPending;
}

size_t uconvMbrtowc(wchar_t *pwc, const char *pch, size_t cb, mbstate_t *pState)
{
    if (!pch) {
        pch = "";
        cb = 1;
        pwc = nullptr;
    }
    if (!cb)
        return (size_t)-2;
    const __libc_LocaleCtype &ct = __libc_GLocaleCtype;
    UconvState &st = stateOf<UconvState>(pState);
    // A state no call of this set leaves (a caller's stray bytes) is
    // refused before its count of kept bytes is trusted.
    if (st.cbPending > sizeof(st.abPending)) {
        st.chState = st.cbPending = 0;
        return fail(EINVAL);
    }
    unsigned char b = (unsigned char)*pch;
    if (!st.chState && !st.cbPending) {
        wchar_t wc = (wchar_t)ct.aucUnicode[b];
        if (wc != (wchar_t)0xffff || localeByteClass(ct.au2MBCSPrefixs, b) == 1) {
            if (pwc)
                *pwc = wc;
            return b ? 1 : 0;
        }
    }
    UconvObject uobj = (UconvObject)ct.uobj;
    if (!uobj)
        return fail(EILSEQ);

    // The bytes of a character an earlier call left incomplete come first.
    unsigned char ab[sizeof(st.abPending) + locale::kcbCharMax];
    size_t cbOld = st.cbPending;
    const void *pvIn = pch;
    size_t cbIn = cb < 0x7ffffffe ? cb : 0x7ffffffe;
    if (cbOld) {
        size_t cbTake = cbIn < locale::kcbCharMax ? cbIn : locale::kcbCharMax;
        memcpy(ab, st.abPending, cbOld);
        memcpy(ab + cbOld, pch, cbTake);
        pvIn = ab;
        cbIn = cbOld + cbTake;
    }
    size_t cbGiven = cbIn;
    int rc;
    if (!setUp(uobj, st.chState, rc)) {
        st.cbPending = 0;
        return fail(mapError(rc));
    }
    UniChar uc = 0, *puc = &uc;
    size_t cucOut = 1, cSubst = 0;
    rc = UniUconvToUcs(uobj, &pvIn, &cbIn, &puc, &cucOut, &cSubst);
    if (rc == UNI_INCOMPLETE && cucOut && cbGiven <= sizeof(st.abPending)) {
        // Every byte given is kept for the call that completes the character.
        memcpy(st.abPending, cbOld ? ab : (const unsigned char *)pch, cbGiven);
        st.cbPending = (unsigned char)cbGiven;
        return (size_t)-2;
    }
    st.cbPending = 0;
    if ((rc != UNI_SUCCESS && rc != UNI_BUFFER_FULL) || cucOut) {
        st.chState = 0;
        return fail(mapError(rc == UNI_SUCCESS ? UNI_INCOMPLETE : rc));
    }
    st.chState = stateAfter(uobj);
    wchar_t wc = (wchar_t)(uc == 0xfffd ? 0xffff : uc);
    if (pwc)
        *pwc = wc;
    return wc ? cbGiven - cbIn - cbOld : 0;
}

size_t uconvWcrtomb(char *pch, wchar_t wc, mbstate_t *pState)
{
    UconvState &st = stateOf<UconvState>(pState);
    if (!pch) {
        st.chState = 0;
        st.cbPending = 0;
        return 1;
    }
    const __libc_LocaleCtype &ct = __libc_GLocaleCtype;
    unsigned u = (unsigned short)wc;
    if (!st.chState) {
        if (u <= 0x7f) {
            unsigned char b = ct.auchToSBCS0To128[u];
            if (b || !u) {
                *pch = (char)b;
                return 1;
            }
        } else {
            for (unsigned i = ct.cSBCSs; i-- > 0;) {
                const __libc_localeSBCS &r = ct.aSBCSs[i];
                if (u >= r.usStart && u < (unsigned)r.usStart + r.cChars) {
                    if (unsigned char b = r.auch[u - r.usStart]) {
                        *pch = (char)b;
                        return 1;
                    }
                    break;
                }
            }
        }
    }
    UconvObject uobj = (UconvObject)ct.uobj;
    if (!uobj)
        return fail(EILSEQ);
    int rc;
    if (!setUp(uobj, st.chState, rc))
        return fail(mapError(rc));
    // Converted aside, so that a failure writes nothing.
    char ach[locale::kcbCharMax];
    UniChar uc = (UniChar)u;
    const UniChar *puc = &uc;
    size_t cbMax = (size_t)__mb_cur_max < sizeof(ach) ? (size_t)__mb_cur_max : sizeof(ach);
    size_t cucIn = 1, cbOut = cbMax, cSubst = 0;
    void *pvOut = ach;
    rc = UniUconvFromUcs(uobj, &puc, &cucIn, &pvOut, &cbOut, &cSubst);
    // A character the code set cannot express is an error, not the
    // substitute byte.
    if (rc != UNI_SUCCESS || cucIn || cSubst) {
        st.chState = 0;
        return fail(rc == UNI_SUCCESS ? EILSEQ : mapError(rc));
    }
    st.chState = stateAfter(uobj);
    size_t cb = cbMax - cbOut;
    memcpy(pch, ach, cb);
    return cb;
}

size_t uconvMbsnrtowcs(wchar_t *pwcDst, const char **ppszSrc, size_t cbSrc, size_t cwcDst, mbstate_t *pState)
{
    return locale::mbsnrtowcsOver(uconvMbrtowc, pwcDst, ppszSrc, cbSrc, cwcDst, pState);
}

size_t uconvWcsnrtombs(char *pchDst, const wchar_t **ppwszSrc, size_t cwcSrc, size_t cbDst, mbstate_t *pState)
{
    return locale::wcsnrtombsOver(uconvWcrtomb, pchDst, ppwszSrc, cwcSrc, cbDst, pState);
}

}  // namespace

extern "C" {

void __libc_localeFuncsDefault(__libc_localeCTypeFuncs *pFuncs)
{
    *pFuncs = {uconvMbsinit, uconvMbrtowc, uconvMbsnrtowcs, uconvWcrtomb, uconvWcsnrtombs};
}

void __libc_localeFuncsSBCS(__libc_localeCTypeFuncs *pFuncs)
{
    __libc_localeFuncsDefault(pFuncs);
}

void __libc_localeFuncsDBCS(__libc_localeCTypeFuncs *pFuncs)
{
    __libc_localeFuncsDefault(pFuncs);
}

void __libc_localeFuncsMBCS(__libc_localeCTypeFuncs *pFuncs)
{
    __libc_localeFuncsDefault(pFuncs);
}

void __libc_localeFuncsUCS2(__libc_localeCTypeFuncs *pFuncs)
{
    __libc_localeFuncsDefault(pFuncs);
}

}  // extern "C"
