// Conversion objects: creation, handles, attributes, and the code-page
// names by number.
#include "uconv_impl.h"
#include "../common/mutex_guard.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace uconv {

namespace {

// Handles are slot numbers in disguise, so that a stale or made-up handle
// is refused instead of followed.
constexpr unsigned kcSlots = 1024;
// Slot i has the handle base + 16 * i, so slot 3 is 0x55C00030.
constexpr uintptr_t kHandleBase = 0x55C00000;
// A null entry is a free slot; g_mtxSlots guards the array.
Object *g_apSlot[kcSlots];
pthread_mutex_t g_mtxSlots = PTHREAD_MUTEX_INITIALIZER;


// Reads pCp and fBigEndian, so both must be set in the object before the call.
void defaultAttributes(Object &obj)
{
    const CodePage &cp = *obj.pCp;
    uconv_attribute_t &a = obj.attr;
    memset(&a, 0, sizeof(a));
    a.mb_min_len = cp.kind == Kind::Ucs2 ? 2 : 1;
    a.mb_max_len = cp.cbMax;
    a.usc_min_len = a.usc_max_len = 1;
    a.esid = cp.usEsid;
    a.options = UCONV_OPT_SUBST_TO_UCS | UCONV_OPT_SUBST_FROM_UCS;
    a.converttype = CVTTYPE_CTRL7F;
    if (cp.kind == Kind::Ucs2)
        a.endian = obj.fBigEndian ? UCONV_ENDIAN_BIG : UCONV_ENDIAN_LITTLE;
    a.subuni[0] = 0xFFFF;
    a.subuni_len = 1;
    if (cp.kind == Kind::Utf8) {
        // U+FFFD; never needed, as every unit has its UTF-8 form.
        memcpy(a.subchar, "\xEF\xBF\xBD", 3);
        a.subchar_len = 3;
    } else if (cp.kind == Kind::Ucs2) {
        a.subchar[0] = a.subchar[1] = 0xFF;
        a.subchar_len = 2;
    } else {
        a.subchar[0] = 0x1A;
        a.subchar_len = 1;
    }
}

// Also takes an object whose converters were opened in part or not at all, provided the unopened
// ones hold iconv_t(-1). The object must be out of the slot table, or never have been in it.
void destroy(Object *pObj)
{
    if (pObj->cdToUcs != iconv_t(-1))
        iconv_close(pObj->cdToUcs);
    if (pObj->cdFromUcs != iconv_t(-1))
        iconv_close(pObj->cdFromUcs);
    pthread_mutex_destroy(&pObj->mtx);
    free(pObj);
}

}  // namespace

Object *lookup(UconvObject uobj)
{
    uintptr_t u = reinterpret_cast<uintptr_t>(uobj);
    // The lower bound comes first so that the subtraction cannot wrap. 0x55C00008 fails the
    // remainder test, and 0x55C04000 would be slot 1024, one past the end.
    if (u < kHandleBase || (u - kHandleBase) % 16 || (u - kHandleBase) / 16 >= kcSlots)
        return nullptr;
    layer::MutexGuard lock(&g_mtxSlots);
    return g_apSlot[(u - kHandleBase) / 16];
}

}  // namespace uconv

using namespace uconv;

extern "C" {

int APIENTRY UniCreateUconvObject(const UniChar *pucsName, UconvObject *puobj)
{
    if (!pucsName || !puobj)
        return UNI_INVALID_ARGUMENT;
    bool fBigEndian;
    const CodePage *pCp = findByName(pucsName, fBigEndian);
    if (!pCp)
        return UNI_NOT_FOUND;
    // Stays null for UTF-8 and UCS-2, which have codecs of their own; code that uses pTables must
    // look at the kind first.
    const PageTables *pTables = nullptr;
    if (pCp->kind == Kind::Sbcs || pCp->kind == Kind::Mbcs) {
        pTables = pageTables(*pCp);
        if (!pTables)
            return UNI_NOT_SUPPORTED;
    }
    Object *pObj = static_cast<Object *>(calloc(1, sizeof(Object)));
    if (!pObj)
        return UNI_NO_MEMORY;
    pObj->pCp = pCp;
    pObj->pTables = pTables;
    pObj->fBigEndian = fBigEndian;
    // The zeros from calloc do not mean "not open" to destroy, so the mark is set before anything
    // can fail.
    pObj->cdToUcs = pObj->cdFromUcs = iconv_t(-1);
    pthread_mutex_init(&pObj->mtx, nullptr);
    defaultAttributes(*pObj);
    if (pCp->kind == Kind::Mbcs) {
        pObj->cdToUcs = iconv_open("UCS-2LE", pCp->pszHost);
        pObj->cdFromUcs = iconv_open(pCp->pszHost, "UCS-2LE");
        // One of the two may have opened; destroy closes just that one.
        if (pObj->cdToUcs == iconv_t(-1) || pObj->cdFromUcs == iconv_t(-1)) {
            destroy(pObj);
            return UNI_NOT_SUPPORTED;
        }
    }
    // The object enters the table only when complete, as another thread can look it up as soon as
    // the lock is released.
    layer::MutexGuard lock(&g_mtxSlots);
    for (unsigned i = 0; i < kcSlots; i++)
        if (!g_apSlot[i]) {
            g_apSlot[i] = pObj;
            *puobj = reinterpret_cast<UconvObject>(kHandleBase + i * 16);
            return UNI_SUCCESS;
        }
    destroy(pObj);
    return UNI_NO_MORE_OBJECTS;
}

// Taking the pointer and clearing the slot under one lock lets only one of two calls with the same
// handle get the object; the other finds null and answers UNI_BAD_OBJECT.
int APIENTRY UniFreeUconvObject(UconvObject uobj)
{
    uintptr_t u = reinterpret_cast<uintptr_t>(uobj);
    Object *pObj = nullptr;
    {
        layer::MutexGuard lock(&g_mtxSlots);
        if (u >= kHandleBase && !((u - kHandleBase) % 16) && (u - kHandleBase) / 16 < kcSlots) {
            pObj = g_apSlot[(u - kHandleBase) / 16];
            g_apSlot[(u - kHandleBase) / 16] = nullptr;
        }
    }
    if (!pObj)
        return UNI_BAD_OBJECT;
    destroy(pObj);
    return UNI_SUCCESS;
}

int APIENTRY UniQueryUconvObject(UconvObject uobj, uconv_attribute_t *pAttr, size_t cbAttr,
                                 unsigned char *pachFirst)
{
    Object *pObj = lookup(uobj);
    if (!pObj)
        return UNI_BAD_OBJECT;
    // Copies no more than the caller's size, so a caller with a shorter record gets its leading
    // part.
    if (pAttr)
        memcpy(pAttr, &pObj->attr, cbAttr < sizeof(pObj->attr) ? cbAttr : sizeof(pObj->attr));
    if (pachFirst) {
        switch (pObj->pCp->kind) {
        case Kind::Sbcs:
        case Kind::Mbcs:
            // These two kinds always have tables, since creation fails without them.
            memcpy(pachFirst, pObj->pTables->abFirst, 256);
            break;
        case Kind::Utf8:
            // Four-byte sequences start no character UCS-2 can hold.
            for (unsigned b = 0; b < 256; b++)
                pachFirst[b] = b < 0x80 ? 1 : b < 0xC2 ? UCONV_FIRST_INVALID
                             : b < 0xE0 ? 2 : b < 0xF0 ? 3 : UCONV_FIRST_INVALID;
            break;
        case Kind::Ucs2:
            // Whatever its value, a first byte begins a unit of two bytes.
            memset(pachFirst, 2, 256);
            break;
        }
    }
    return UNI_SUCCESS;
}

int APIENTRY UniSetUconvObject(UconvObject uobj, const uconv_attribute_t *pAttr)
{
    Object *pObj = lookup(uobj);
    if (!pObj)
        return UNI_BAD_OBJECT;
    // Both substitutes need at least one element and must fit their arrays, because the
    // conversions copy by these lengths without checking them again.
    if (!pAttr || !pAttr->subchar_len || pAttr->subchar_len > sizeof(pAttr->subchar)
        || !pAttr->subuni_len || pAttr->subuni_len > sizeof(pAttr->subuni) / sizeof(UniChar))
        return UNI_INVALID_ARGUMENT;
    // Only the options, state, conversion type and substitutes are taken over. The character
    // lengths, esid and endian keep the values set at creation, whatever the caller's record says.
    uconv_attribute_t &a = pObj->attr;
    a.options = pAttr->options;
    a.state = pAttr->state;
    a.converttype = pAttr->converttype;
    a.subchar_len = pAttr->subchar_len;
    memcpy(a.subchar, pAttr->subchar, sizeof(a.subchar));
    a.subuni_len = pAttr->subuni_len;
    memcpy(a.subuni, pAttr->subuni, sizeof(a.subuni));
    return UNI_SUCCESS;
}

// Number 0 stands for the process's own page. Page 850 gives "IBM-850", 7 characters, so cucName
// must be at least 8.
int APIENTRY UniMapCpToUcsCp(unsigned long ulCp, UniChar *pucsName, size_t cucName)
{
    if (!pucsName)
        return UNI_INVALID_ARGUMENT;
    const CodePage *pCp = findByNumber(ulCp ? ulCp : processCp());
    if (!pCp)
        return UNI_NOT_FOUND;
    char szName[16];
    // usCp has 16 bits, so the longest name, "IBM-65535", takes 10 bytes with its NUL and always
    // fits szName.
    size_t cch = size_t(snprintf(szName, sizeof(szName), "IBM-%u", unsigned(pCp->usCp)));
    if (cch >= cucName)
        return UNI_BUFFER_FULL;
    // Runs through i == cch to copy the NUL as well.
    for (size_t i = 0; i <= cch; i++)
        pucsName[i] = UniChar(szName[i]);
    return UNI_SUCCESS;
}

}  // extern "C"
