/* A module of the fork tests, loaded with the program: its data reach a
   fork child through its own fork record. */
struct os2_export {
    unsigned short usOrdinal;
    unsigned char fData;
    const char *pszExport;
    const char *pszSymbol;
};

static int s_iValue = 1;
static char s_achBss[8192];

int forkmod_set(int i)
{
    s_achBss[5000] = (char)i;
    return s_iValue = i;
}

int forkmod_get(void)
{
    return s_iValue * 1000 + s_achBss[5000];
}

const struct os2_export __os2_exports[] = {
    {1, 0, "ForkmodSet", "forkmod_set"},
    {2, 0, "ForkmodGet", "forkmod_get"},
    {0, 0, 0, 0},
};
