#include <string.h>
#include <stdlib.h>

/* A module that keeps data of its own. */
static char g_szLast[32];

int greet(const char *pszName)
{
    strncpy(g_szLast, pszName, sizeof(g_szLast) - 1);
    return (int)strlen(g_szLast);
}

const char *greeted(void)
{
    return g_szLast;
}
