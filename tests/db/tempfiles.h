/* The temporary files of nameless databases in the current directory:
   eight characters, starting with the method's prefix. */
#ifndef ZARVO_TEST_DB_TEMPFILES_H
#define ZARVO_TEST_DB_TEMPFILES_H

#include <dirent.h>
#include <string.h>

static int count_temps(const char *pszPrefix)
{
    DIR *pd = opendir(".");
    struct dirent *pe;
    int c = 0;
    while ((pe = readdir(pd)) != NULL)
        c += strncmp(pe->d_name, pszPrefix, 2) == 0 && strlen(pe->d_name) == 8;
    closedir(pd);
    return c;
}

#endif
