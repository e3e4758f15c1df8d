/* The runtime's stubs of the Unicode services: each reaches the module's
   function of its ordinal (every stub gives what the function found by
   ordinal gives), and threads racing through a stub's first call all get
   the function. */
#include "harness.h"
#include "os2/uni/unicommon.h"
#include <os2uni.h>
#include <stdlib.h>
#include <string.h>

/* Calls the Unicode services twice with equal input, once through the runtime's stubs (the Uni
   names) and once through the function tables uc and lu, and compares results, outputs and counts.
   Conversion and locale objects are made in pairs, one by each route, and each is used and freed
   by the route that made it. A race between threads runs ahead of the comparisons, since a stub
   has just one first call in a process; its threads share a start flag and two counters with the
   thread that starts them. */
static UniChar s_aucA[] = {'s', 't', 'r', 'a', 0x00DF, 'e', 0}, s_aucB[] = {'S', 't', 'r', 'a', 's', 's', 'e', 0};

static void test_uconv(void)
{
    UniChar aucName[32], aucName2[32], aucOut[16], aucOut2[16];
    UconvObject o1 = 0, o2 = 0;
    uconv_attribute_t a1, a2;
    unsigned char abFirst1[256], abFirst2[256];
    char achOut[16], achOut2[16];
    /* 0x84 is a-umlaut in code page 850, so the middle byte must become 0x00E4; the escape ends
       before the z, which is no hex digit. */
    const char *pszIn = "a\x84z";
    uni_ucs("IBM-850", aucName);
    CHECK_EQ(UniCreateUconvObject(aucName, &o1), uc.CreateUconvObject(aucName, &o2));
    CHECK(o1 != 0 && o2 != 0);
    CHECK_EQ(UniQueryUconvObject(o1, &a1, sizeof(a1), abFirst1), uc.QueryUconvObject(o2, &a2, sizeof(a2), abFirst2));
    CHECK_MEM(&a1, &a2, sizeof(a1));
    CHECK_MEM(abFirst1, abFirst2, sizeof(abFirst1));
    a1.options = a2.options = 0;
    CHECK_EQ(UniSetUconvObject(o1, &a1), uc.SetUconvObject(o2, &a2));
    {
        const void *pv1 = pszIn, *pv2 = pszIn;
        size_t cb1 = 3, cb2 = 3, cuc1 = 16, cuc2 = 16, cs1 = 9, cs2 = 9;
        UniChar *puc1 = aucOut, *puc2 = aucOut2;
        /* The conversion moves the pointers and lowers the counts it is given, so each route needs
           its own set; three bytes in give three characters out. */
        CHECK_EQ(UniUconvToUcs(o1, &pv1, &cb1, &puc1, &cuc1, &cs1), uc.UconvToUcs(o2, &pv2, &cb2, &puc2, &cuc2, &cs2));
        CHECK_EQ(cb1, cb2);
        CHECK_EQ(cuc1, cuc2);
        CHECK_EQ(cs1, cs2);
        CHECK_EQ(puc1 - aucOut, 3);
        CHECK_MEM(aucOut, aucOut2, 3 * sizeof(UniChar));
        CHECK_EQ(aucOut[1], 0x00E4);
    }
    {
        const UniChar *puc1 = aucOut, *puc2 = aucOut;
        size_t cuc1 = 3, cuc2 = 3, cb1 = 16, cb2 = 16, cs1 = 9, cs2 = 9;
        void *pv1 = achOut, *pv2 = achOut2;
        CHECK_EQ(UniUconvFromUcs(o1, &puc1, &cuc1, &pv1, &cb1, &cs1), uc.UconvFromUcs(o2, &puc2, &cuc2, &pv2, &cb2, &cs2));
        /* Three characters become three bytes, which leaves 16 - 3 = 13 of the output room. */
        CHECK_EQ(cb1, 13);
        CHECK_EQ(cb2, 13);
        CHECK_MEM(achOut, pszIn, 3);
        CHECK_MEM(achOut2, pszIn, 3);
    }
    CHECK_EQ(UniMapCpToUcsCp(1208, aucName, 32), uc.MapCpToUcsCp(1208, aucName2, 32));
    /* The lengths are compared first because the memory check takes its size from aucName alone. */
    CHECK_EQ(uni_ucslen(aucName), uni_ucslen(aucName2));
    CHECK_MEM(aucName, aucName2, (unsigned)uni_ucslen(aucName) * sizeof(UniChar));
    CHECK_EQ(UniFreeUconvObject(o1), UNI_SUCCESS);
    CHECK_EQ(uc.FreeUconvObject(o2), UNI_SUCCESS);
}

static void test_libuni(void)
{
    LocaleObject l1 = 0, l2 = 0;
    UniLconv *plc1 = 0, *plc2 = 0;
    UniChar *puc1 = 0, *puc2 = 0, aucKey1[64], aucKey2[64], aucName1[16], aucName2[16];
    CHECK_EQ(UniCreateLocaleObject(UNI_MBS_STRING_POINTER, "de_DE", &l1),
             lu.CreateLocaleObject(UNI_MBS_STRING_POINTER, "de_DE", &l2));
    CHECK(l1 != 0 && l2 != 0);
    CHECK_EQ(UniQueryLocaleInfo(l1, &plc1), lu.QueryLocaleInfo(l2, &plc2));
    /* Agreement alone would also hold if both routes ignored the locale name; the decimal comma
       shows that the German one took effect. */
    CHECK(plc1 && plc2 && plc1->decimal_point[0] == ',' && plc2->decimal_point[0] == ',');
    CHECK_EQ(UniFreeLocaleInfo(plc1), lu.FreeLocaleInfo(plc2));
    CHECK_EQ(UniQueryLocaleItem(l1, UNI_ITEM_DAY_1, &puc1), lu.QueryLocaleItem(l2, UNI_ITEM_DAY_1, &puc2));
    CHECK(puc1 && puc2 && uni_ucslen(puc1) == uni_ucslen(puc2));
    CHECK(puc1 && puc2 && !memcmp(puc1, puc2, (unsigned)uni_ucslen(puc1) * sizeof(UniChar)));
    CHECK_EQ(UniFreeMem(puc1), lu.FreeMem(puc2));
    CHECK_EQ(UniStrcoll(l1, s_aucA, s_aucB), lu.Strcoll(l2, s_aucA, s_aucB));
    CHECK_EQ(UniStrcoll(l1, s_aucB, s_aucA), lu.Strcoll(l2, s_aucB, s_aucA));
    /* Cleared so that the check of the whole buffers does not trip over bytes behind the end of
       the keys. */
    memset(aucKey1, 0, sizeof(aucKey1));
    memset(aucKey2, 0, sizeof(aucKey2));
    CHECK_EQ(UniStrxfrm(l1, aucKey1, s_aucA, 64), lu.Strxfrm(l2, aucKey2, s_aucA, 64));
    CHECK_MEM(aucKey1, aucKey2, sizeof(aucKey1));
    CHECK_EQ(UniStrlen(s_aucA), 6);
    CHECK_EQ(lu.Strlen(s_aucA), 6);
    CHECK_EQ(UniStrncmp(s_aucA, s_aucB, 7) < 0, lu.Strncmp(s_aucA, s_aucB, 7) < 0);
    CHECK_EQ(UniStrncmp(s_aucA, s_aucB, 7) > 0, lu.Strncmp(s_aucA, s_aucB, 7) > 0);
    CHECK_EQ(UniStrncmp(s_aucB, s_aucB, 7), 0);
    CHECK_EQ(UniTransLower(l1, 0x00C4), lu.TransLower(l2, 0x00C4));
    CHECK_EQ(UniTransUpper(l1, 0x00E4), lu.TransUpper(l2, 0x00E4));
    CHECK_EQ(UniTolower('Q'), 'q');
    CHECK_EQ(UniToupper(0x00E9), lu.Toupper(0x00E9));
    CHECK_EQ(UniMapCtryToLocale(49, aucName1, 16), lu.MapCtryToLocale(49, aucName2, 16));
    CHECK_MEM(aucName1, aucName2, (unsigned)uni_ucslen(aucName2) * sizeof(UniChar));
    {
        const UNICTYPE *p1 = UniQueryCharType('7'), *p2 = lu.QueryCharType('7');
        CHECK(p1 && p2 && p1->itype == p2->itype && p1->extend == p2->extend && (p1->itype & UNICT_DIGIT));
    }
    CHECK_EQ(UniQueryNumericValue('7'), 7);
    CHECK_EQ(UniQueryNumericValue(0x2163), lu.QueryNumericValue(0x2163));
    CHECK_EQ(UniFreeLocaleObject(l1), UNI_SUCCESS);
    CHECK_EQ(lu.FreeLocaleObject(l2), UNI_SUCCESS);
}

/* Threads that all make a stub's first call at once. */
static volatile int s_fGo;
static volatile int s_cDone, s_cRight;

static void racer(void *pv)
{
    (void)pv;
    while (!s_fGo)
        DosSleep(0);
    /* Two stubs are raced, the second one only after the first gave the right result; the call
       through lu does not pass a stub. */
    if (UniStrncmp(s_aucA, s_aucA, 7) == 0 && UniFreeMem(NULL) == lu.FreeMem(NULL))
        __atomic_add_fetch(&s_cRight, 1, __ATOMIC_SEQ_CST);
    /* Counted last, so that s_cRight is final once s_cDone reaches the number of threads. */
    __atomic_add_fetch(&s_cDone, 1, __ATOMIC_SEQ_CST);
}

static void test_race(void)
{
    int i, cStarted = 0;
    for (i = 0; i < 6; i++)
        if (_beginthread(racer, NULL, 65536, NULL) > 0)
            cStarted++;
    s_fGo = 1;
    /* Waits for at most 2000 sleeps of 5 ms, about ten seconds, so a hung thread fails a check
       below instead of hanging the test; threads that did not start are not waited for. */
    for (i = 0; i < 2000 && s_cDone < cStarted; i++)
        DosSleep(5);
    CHECK_EQ(cStarted, 6);
    CHECK_EQ(s_cDone, cStarted);
    CHECK_EQ(s_cRight, cStarted);
}

int main(void)
{
    if (!CHECK(uni_load()))
        return test_done();
    /* Has to come first: test_libuni also calls UniStrncmp and UniFreeMem and would use up their
       first calls. */
    test_race();
    test_uconv();
    test_libuni();
    return test_done();
}
