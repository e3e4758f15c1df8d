// Deleting a file for good.  The layer keeps no recoverable copies of
// deleted files, so this is DosDelete's deletion; read-only files, open
// files and directories are refused as there.
#include "fs.h"
#include "strict.h"

using namespace layer;

extern "C" APIRET APIENTRY DosForceDelete(PCSZ pszFile)
{
    if (strictHigh(pszFile))
        return ERROR_INVALID_ADDRESS;
    return fs::fileDelete(pszFile);
}
