// Directory searches.  Searches are opened by DosFindFirst, which the file
// system of the layer provides; until a search is open no find handle is
// valid, and closing one fails as OS/2 fails it.
#include "system.h"

extern "C" APIRET APIENTRY DosFindClose(HDIR hDir)
{
    (void)hDir;
    return ERROR_INVALID_HANDLE;
}
