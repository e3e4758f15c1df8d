// The default log directory: LOGFILES\app, else UNIXROOT\var\log\app made
// level by level, else the boot drive's root.  Computed once per process.
#include "log_impl.h"

#include <string.h>
#include <sys/smutex.h>

namespace {

constinit char gszLogDir[zlog::kcchPath] = "";
constinit _smutex gsmtxLogDir = 0;

// Appends pszLevel to the directory in gszLogDir, creates it (not its
// parent) and checks that it is a directory now.
bool addLevel(unsigned &cch, const char *pszLevel)
{
    unsigned cchLevel = unsigned(strlen(pszLevel));
    if (cch + cchLevel >= sizeof(gszLogDir))
        return false;
    memcpy(gszLogDir + cch, pszLevel, cchLevel + 1);
    cch += cchLevel;
    DosCreateDir(gszLogDir, nullptr);       // an existing one is fine
    FILESTATUS3 fs;
    return !DosQueryPathInfo(gszLogDir, FIL_STANDARD, &fs, sizeof(fs)) && (fs.attrFile & FILE_DIRECTORY);
}

bool startWith(unsigned &cch, const char *pszVar)
{
    const char *pszValue = _std_getenv(pszVar);
    if (!pszValue || !*pszValue)
        return false;
    cch = unsigned(strlen(pszValue));
    if (cch >= sizeof(gszLogDir))
        return false;
    memcpy(gszLogDir, pszValue, cch + 1);
    return true;
}

void compute()
{
    unsigned cch = 0;
    bool fOk = false;
    if (startWith(cch, "LOGFILES"))
        fOk = addLevel(cch, "\\app");
    else if (startWith(cch, "UNIXROOT"))
        fOk = addLevel(cch, "\\var") && addLevel(cch, "\\log") && addLevel(cch, "\\app");
    if (!fOk) {
        ULONG ulBoot = 3;
        DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &ulBoot, sizeof(ulBoot));
        gszLogDir[0] = char('A' + ulBoot - 1);
        gszLogDir[1] = ':';
        gszLogDir[2] = '\0';
    }
}

}  // namespace

extern "C" const char *__libc_LogGetDefaultLogDir(void)
{
    _smutex_request(&gsmtxLogDir);
    if (!gszLogDir[0])
        compute();
    _smutex_release(&gsmtxLogDir);
    return gszLogDir;
}
