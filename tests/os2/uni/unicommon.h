/* Loading the Unicode service modules and resolving their entries by ordinal. */
#ifndef UNICOMMON_H
#define UNICOMMON_H

#include <os2.h>
#include <os2uni.h>
#include "harness.h"

/* Filled as a plain array of pointers by uni_resolve, so the members must stay function pointers
   and keep the order and number of s_aulUconv. Being static in a header, each source file that
   includes it has its own copy. */
static struct {
    __typeof__(UniCreateUconvObject) *CreateUconvObject;
    __typeof__(UniUconvToUcs) *UconvToUcs;
    __typeof__(UniUconvFromUcs) *UconvFromUcs;
    __typeof__(UniFreeUconvObject) *FreeUconvObject;
    __typeof__(UniQueryUconvObject) *QueryUconvObject;
    __typeof__(UniSetUconvObject) *SetUconvObject;
    __typeof__(UniMapCpToUcsCp) *MapCpToUcsCp;
} uc;

/* The same rule holds here against s_aulLibuni: 17 members for 17 ordinals, matched by position
   alone. A new entry needs its ordinal at the same place in that list. */
static struct {
    __typeof__(UniCreateLocaleObject) *CreateLocaleObject;
    __typeof__(UniFreeLocaleObject) *FreeLocaleObject;
    __typeof__(UniFreeMem) *FreeMem;
    __typeof__(UniFreeLocaleInfo) *FreeLocaleInfo;
    __typeof__(UniQueryLocaleInfo) *QueryLocaleInfo;
    __typeof__(UniQueryLocaleItem) *QueryLocaleItem;
    __typeof__(UniStrcoll) *Strcoll;
    __typeof__(UniStrlen) *Strlen;
    __typeof__(UniStrncmp) *Strncmp;
    __typeof__(UniStrxfrm) *Strxfrm;
    __typeof__(UniTransLower) *TransLower;
    __typeof__(UniTransUpper) *TransUpper;
    __typeof__(UniTolower) *Tolower;
    __typeof__(UniToupper) *Toupper;
    __typeof__(UniMapCtryToLocale) *MapCtryToLocale;
    __typeof__(UniQueryCharType) *QueryCharType;
    __typeof__(UniQueryNumericValue) *QueryNumericValue;
} lu;

/* Stores the entries in the order of the ordinals and stops at the first one missing; slots filled
   before that keep their pointers although 0 is returned. */
static int uni_resolve(HMODULE hmod, const ULONG *paulOrd, void **ppfn, unsigned c)
{
    for (unsigned i = 0; i < c; i++) {
        PFN pfn = 0;
        if (DosQueryProcAddr(hmod, paulOrd[i], NULL, &pfn) != NO_ERROR || !pfn)
            return 0;
        ppfn[i] = (void *)pfn;
    }
    return 1;
}

/* Loads UCONV and LIBUNI and fills uc and lu; 0 when that fails. */
static int uni_load(void)
{
    static const ULONG s_aulUconv[] = {1, 2, 3, 4, 7, 8, 10};
    static const ULONG s_aulLibuni[] = {0x14, 0x15, 0x16, 0x1C, 0x1D, 0x1E, 0x23, 0x28, 0x2A,
                                        0x35, 0x39, 0x3A, 0x3B, 0x3C, 0x43, 0x4C, 0x4D};
    char szFail[32];
    HMODULE hmodUconv = 0, hmodLibuni = 0;
    if (DosLoadModule(szFail, sizeof(szFail), "UCONV", &hmodUconv) != NO_ERROR
        || DosLoadModule(szFail, sizeof(szFail), "LIBUNI", &hmodLibuni) != NO_ERROR)
        return 0;
    /* The && leaves lu untouched unless all of uc was resolved. */
    return uni_resolve(hmodUconv, s_aulUconv, (void **)&uc, sizeof(s_aulUconv) / sizeof(s_aulUconv[0]))
        && uni_resolve(hmodLibuni, s_aulLibuni, (void **)&lu, sizeof(s_aulLibuni) / sizeof(s_aulLibuni[0]));
}

/* An ASCII string as UCS-2 (at most 63 characters). */
static const UniChar *uni_ucs(const char *psz, UniChar *pucBuf)
{
    /* The result is pucBuf itself, so the call can stand as an argument. The buffer must hold the
       string and its terminator, at most 64 units. */
    unsigned i = 0;
    for (; psz[i] && i < 63; i++)
        pucBuf[i] = (unsigned char)psz[i];
    pucBuf[i] = 0;
    return pucBuf;
}

/* The terminator is not counted; a caller comparing bytes adds one and doubles the sum. */
static int uni_ucslen(const UniChar *puc)
{
    int c = 0;
    while (puc[c])
        c++;
    return c;
}

/* A conversion object by ASCII name; 0 when it cannot be made. */
static UconvObject uni_open(const char *pszName)
{
    UniChar auc[64];
    UconvObject uobj = 0;
    return uc.CreateUconvObject(uni_ucs(pszName, auc), &uobj) == UNI_SUCCESS ? uobj : 0;
}

#endif
