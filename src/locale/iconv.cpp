// Conversion between two character sets by way of UCS-2: one conversion
// object per side, and the list of open descriptors that a fork child
// re-creates the objects of.
#include "locale_impl.h"
#include "libc.h"
#include "sets.h"
#include <errno.h>
#include <iconv.h>
#include <string.h>

struct __libc_iconv_s {
    UconvObject from;           // source set
    UconvObject to;             // target set
    UniChar *ucp_to;            // the code-page names the objects were made from
    UniChar *ucp_from;
    __libc_iconv_s *pNext;
    __libc_iconv_s *pPrev;
};

namespace {

__libc_iconv_s *gIconvHead;
_smutex gsmtxIconv;

// Input of up to this many bytes converts through a scratch buffer on the
// stack.
constexpr size_t kcucStackScratch = 1024;

// Makes the object of one side: its UCS-2 name in a block of its own and
// the object.  0 or a positive errno value.
int createSide(const char *pszCode, UniChar *&pucsName, UconvObject &uobj)
{
    size_t cuc = strlen(pszCode) + 7;
    if (cuc < 24)
        cuc = 24;
    pucsName = static_cast<UniChar *>(_std_malloc(cuc * sizeof(UniChar)));
    if (!pucsName)
        return ENOMEM;
    if (__libc_TranslateCodepageN(pszCode, pucsName, cuc) || UniCreateUconvObject(pucsName, &uobj))
        return EINVAL;
    return 0;
}

void destroy(__libc_iconv_s *pCd)
{
    if (pCd->from)
        UniFreeUconvObject(pCd->from);
    if (pCd->to)
        UniFreeUconvObject(pCd->to);
    _std_free(pCd->ucp_from);
    _std_free(pCd->ucp_to);
    _std_free(pCd);
}

// Clears bits of the source object's conversion type (bit 0: a converted
// NUL would end the call).
void clearConvertType(UconvObject uobj, unsigned long fBits)
{
    uconv_attribute_t attr;
    UniQueryUconvObject(uobj, &attr, sizeof(attr), nullptr);
    attr.converttype &= ~fBits;
    UniSetUconvObject(uobj, &attr);
}

int errnoOfUni(int rc)
{
    switch (rc) {
    case UNI_BUFFER_FULL:       return E2BIG;
    case UNI_ILLEGAL_SEQUENCE:  return EILSEQ;
    case UNI_INCOMPLETE:        return EINVAL;
    }
    return EBADF;
}

// The objects' handles do not survive fork: the child makes its own from
// the names and leaves the inherited ones alone.
int iconvForkChild1(__libc_ForkHandle *, int enmOperation)
{
    if (enmOperation != __LIBC_FORK_OP_FORK_CHILD)
        return 0;
    gsmtxIconv = 0;
    for (__libc_iconv_s *pCd = gIconvHead; pCd; pCd = pCd->pNext) {
        pCd->from = pCd->to = nullptr;
        if (UniCreateUconvObject(pCd->ucp_from, &pCd->from) || UniCreateUconvObject(pCd->ucp_to, &pCd->to))
            return -EACCES;
        clearConvertType(pCd->from, 1 | 4);
    }
    return 0;
}

}  // namespace

__LIBC_FORK_CHILD1(iconvForkChild1, 0xffff0000);

extern "C" {

iconv_t _std_iconv_open(const char *pszToCode, const char *pszFromCode)
{
    if (!pszToCode || !pszFromCode) {
        errno = EINVAL;
        return iconv_t(-1);
    }
    auto *pCd = static_cast<__libc_iconv_s *>(_std_calloc(1, sizeof(__libc_iconv_s)));
    if (!pCd) {
        errno = ENOMEM;
        return iconv_t(-1);
    }
    int rc = createSide(pszFromCode, pCd->ucp_from, pCd->from);
    if (!rc)
        rc = createSide(pszToCode, pCd->ucp_to, pCd->to);
    if (rc) {
        destroy(pCd);
        errno = rc;
        return iconv_t(-1);
    }
    clearConvertType(pCd->from, 1);
    SpinLockGuard guard(gsmtxIconv);
    pCd->pNext = gIconvHead;
    if (gIconvHead)
        gIconvHead->pPrev = pCd;
    gIconvHead = pCd;
    return pCd;
}

size_t _std_iconv(iconv_t cd, char **ppchIn, size_t *pcbIn, char **ppchOut, size_t *pcbOut)
{
    if (!cd || cd == iconv_t(-1)) {
        errno = EINVAL;
        return size_t(-1);
    }
    // No input: both sides back to their initial states.  The code sets
    // the service offers have no shift sequences, so nothing is written.
    if (!ppchIn || !*ppchIn) {
        const void *pvNone = nullptr;
        size_t cbNone = 0, cucNone = 0;
        UniChar *pucNone = nullptr;
        const UniChar *pucsNone = nullptr;
        void *pvOutNone = nullptr;
        UniUconvToUcs(cd->from, &pvNone, &cbNone, &pucNone, &cucNone, nullptr);
        UniUconvFromUcs(cd->to, &pucsNone, &cucNone, &pvOutNone, &cbNone, nullptr);
        return 0;
    }
    if (!pcbIn || !ppchOut || !pcbOut) {
        errno = EINVAL;
        return size_t(-1);
    }

    size_t cbIn = *pcbIn;
    UniChar aucStack[kcucStackScratch];
    UniChar *pucsScratch = aucStack;
    if (cbIn > kcucStackScratch) {
        pucsScratch = static_cast<UniChar *>(_std_malloc(cbIn * sizeof(UniChar)));
        if (!pucsScratch) {
            errno = ENOMEM;
            return size_t(-1);
        }
    }
    // The source's state before this call, to convert the input again up
    // to where the second step stopped.
    uconv_attribute_t attrFrom;
    bool fStateKept = !UniQueryUconvObject(cd->from, &attrFrom, sizeof(attrFrom), nullptr);

    const void *pvIn = *ppchIn;
    size_t cbLeft = cbIn, cucRoom = cbIn, cSubstTo = 0, cSubstFrom = 0;
    UniChar *pucMade = pucsScratch;
    int rc = UniUconvToUcs(cd->from, &pvIn, &cbLeft, &pucMade, &cucRoom, &cSubstTo);
    size_t cucMade = size_t(pucMade - pucsScratch);

    const UniChar *pucTaken = pucsScratch;
    size_t cucLeft = cucMade;
    void *pvOut = *ppchOut;
    size_t cbOut = *pcbOut;
    int rcFrom = cucMade ? UniUconvFromUcs(cd->to, &pucTaken, &cucLeft, &pvOut, &cbOut, &cSubstFrom) : 0;
    if (cucLeft) {
        // The second step stopped early: the input is advanced only over
        // the characters whose units reached the output.
        if (fStateKept)
            UniSetUconvObject(cd->from, &attrFrom);
        pvIn = *ppchIn;
        cbLeft = cbIn;
        cucRoom = cucMade - cucLeft;
        pucMade = pucsScratch;
        UniUconvToUcs(cd->from, &pvIn, &cbLeft, &pucMade, &cucRoom, &cSubstTo);
        rc = rcFrom ? rcFrom : UNI_BUFFER_FULL;
    }
    if (pucsScratch != aucStack)
        _std_free(pucsScratch);

    *ppchIn = static_cast<char *>(const_cast<void *>(pvIn));
    *pcbIn = cbLeft;
    *ppchOut = static_cast<char *>(pvOut);
    *pcbOut = cbOut;
    if (rc) {
        errno = errnoOfUni(rc);
        return size_t(-1);
    }
    return cSubstTo + cSubstFrom;
}

int _std_iconv_close(iconv_t cd)
{
    if (!cd || cd == iconv_t(-1))
        return 0;
    {
        SpinLockGuard guard(gsmtxIconv);
        if (cd->pPrev)
            cd->pPrev->pNext = cd->pNext;
        else
            gIconvHead = cd->pNext;
        if (cd->pNext)
            cd->pNext->pPrev = cd->pPrev;
    }
    destroy(cd);
    return 0;
}

}  // extern "C"
