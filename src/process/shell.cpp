// The default shell: the Unix root's sh, ash or bash, else the shell the
// environment names; and system() through it.
#include "spawn_impl.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

constexpr unsigned kcchShell = 260;

// Compares without regard to case, so a path from the environment may be written either way.
bool isOneOf(const char *pszBase, const char *const *papsz, unsigned c)
{
    for (unsigned i = 0; i < c; i++)
        if (!stricmp(pszBase, papsz[i]))
            return true;
    return false;
}

bool exists(const char *pszPath)
{
    struct stat st;
    return _std_stat(pszPath, &st) == 0;
}

}  // namespace

extern "C" {

// Returns 0 or a negative errno, and fills the buffers only after both sizes are checked. For a
// Unix shell poffName gets the offset of the base name, 19 for "/@unixroot/usr/bin/sh.exe"; for
// others it gets 0, which stands for the whole path.
int __libc_Back_processGetDefaultShell(char *pszShell, __SIZE_TYPE__ cbShell, __SIZE_TYPE__ *poffName, char *pszOpt,
                                       __SIZE_TYPE__ cbOpt)
{
    static const char *const s_apszCmdShells[] = {"cmd.exe", "4os2.exe", "command.com", "4dos.com"};
    static const char *const s_apszUnixShells[] = {"sh.exe", "sh", "ash.exe", "ash", "bash.exe", "bash",
                                                   "dresh.exe", "dresh"};
    const char *pszFound = nullptr;
    bool fUnix = false;
    if (!__libc_gfNoUnix) {
        static const char *const s_apszRootShells[] = {"/@unixroot/usr/bin/sh.exe", "/@unixroot/usr/bin/ash.exe",
                                                       "/@unixroot/usr/bin/bash.exe"};
        // sh.exe is tried first. The directory is looked up before the other two, so that a system
        // without it costs one failed lookup more, not two.
        if (exists(s_apszRootShells[0]))
            pszFound = s_apszRootShells[0];
        else if (exists("/@unixroot/usr/bin/"))
            for (unsigned i = 1; i < 3 && !pszFound; i++)
                if (exists(s_apszRootShells[i]))
                    pszFound = s_apszRootShells[i];
        fUnix = pszFound != nullptr;
    }
    if (!pszFound) {
        // The two orders differ only in whether SHELL or COMSPEC comes first. The first variable
        // that is set wins, and whether its file exists is not checked here.
        const char *const apszUnix[] = {"VAQSHELL", "SHELL", "COMSPEC", "OS2_SHELL"};
        const char *const apszNoUnix[] = {"VAQSHELL", "COMSPEC", "SHELL", "OS2_SHELL"};
        const char *const *papszVars = __libc_gfNoUnix ? apszNoUnix : apszUnix;
        for (unsigned i = 0; i < 4 && !pszFound; i++)
            pszFound = _std_getenv(papszVars[i]);
        if (!pszFound)
            return -ENOENT;
    }
    size_t cch = strlen(pszFound);
    if (cch + 1 > cbShell)
        return -ENAMETOOLONG;
    // The option needs three bytes, two characters and the terminator.
    if (cbOpt <= 2)
        return -EOVERFLOW;
    memcpy(pszShell, pszFound, cch + 1);
    const char *pszBase = _getname(pszShell);
    // Only the four command processors take "/c". An unknown shell gets "-c", yet keeps offset 0
    // because it is not in the Unix list either.
    bool fCmd = isOneOf(pszBase, s_apszCmdShells, 4);
    strcpy(pszOpt, fCmd ? "/c" : "-c");
    if (!fUnix)
        fUnix = !fCmd && isOneOf(pszBase, s_apszUnixShells, 8);
    *poffName = fUnix ? static_cast<__SIZE_TYPE__>(pszBase - pszShell) : 0;
    return 0;
}

int _std_system(const char *pszCommand)
{
    char szShell[kcchShell], szOpt[8];
    __SIZE_TYPE__ offName = 0;
    int rc = __libc_Back_processGetDefaultShell(szShell, sizeof(szShell), &offName, szOpt, sizeof(szOpt));
    // Asked whether there is a shell: without one the answer is no (-1
    // would say there is one).
    if (!pszCommand)
        return !rc && _std_access(szShell, 0) == 0 ? 1 : 0;
    if (rc) {
        *_errno() = -rc;
        return -1;
    }
    // An empty command starts the shell with no option at all. In both calls szShell + offName
    // becomes argv[0]: the bare name for a Unix shell, the full path otherwise.
    if (!*pszCommand)
        return _std_spawnlp(P_WAIT, szShell, szShell + offName, nullptr);
    return _std_spawnlp(P_WAIT, szShell, szShell + offName, szOpt, pszCommand, nullptr);
}

}  // extern "C"
