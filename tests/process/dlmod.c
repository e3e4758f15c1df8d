/* A module for the dynamic-loading tests: entry points by name and by
   ordinal. */
struct os2_export {
    unsigned short usOrdinal;
    unsigned char fData;
    const char *pszExport;
    const char *pszSymbol;
};

int dlmod_value = 4321;

int dlmod_twice(int i)
{
    return 2 * i;
}

const struct os2_export __os2_exports[] = {
    {1, 0, "DlTwice", "dlmod_twice"},
    {7, 1, "DlValue", "dlmod_value"},
    {0, 0, 0, 0},
};
