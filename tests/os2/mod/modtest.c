/* A test module at its own base, with an ordinal table, code and data exports. */
#include <os2.h>

/* Exports functions and a variable under names and ordinals that differ from the C symbols, and
   counts its own initialisations so that a caller can read them. */
struct os2_export {
    unsigned short usOrdinal;
    unsigned char fData;
    const char *pszExport;
    const char *pszSymbol;
};

int modtest_value = 1234;
static int s_cInits;

int modtest_add(int a, int b)
{
    return a + b;
}

int modtest_inits(void)
{
    return s_cInits;
}

int modtest_other(void)
{
    return 77;
}

/* Ordinals jump from 3 to 10, leaving a gap. */
const struct os2_export __os2_exports[] = {
    {1, 0, "ModTestAdd", "modtest_add"},
    {2, 1, "ModTestValue", "modtest_value"},
    {3, 0, "ModTestInits", "modtest_inits"},
    {10, 0, "ModTestOther", "modtest_other"},
    {11, 0, "ModTestGone", "modtest_not_defined_anywhere"},
    {0, 0, 0, 0},
};

static void __attribute__((constructor)) modtest_init(void)
{
    s_cInits++;
    /* Reports success with 1, where MODFAIL passes 0. */
    __os2_module_result((PVOID)modtest_init, 1);
}
