// OS/2 paths and host paths.
#include "system.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace layer {

namespace {

// Appends one component to the host path, matching an existing entry
// without regard to case when the exact name does not exist.
bool appendComponent(char *pszHost, size_t cbHost, const char *pchComp, size_t cchComp)
{
    size_t cch = strlen(pszHost);
    if (cch + 1 + cchComp + 1 > cbHost)
        return false;
    if (cch == 0 || pszHost[cch - 1] != '/')
        pszHost[cch++] = '/';
    memcpy(pszHost + cch, pchComp, cchComp);
    pszHost[cch + cchComp] = '\0';
    if ((cchComp == 1 && pchComp[0] == '.') || (cchComp == 2 && pchComp[0] == '.' && pchComp[1] == '.'))
        return true;
    struct stat st;
    if (lstat(pszHost, &st) == 0)
        return true;
    pszHost[cch] = '\0';
    DIR *pDir = opendir(cch ? pszHost : "/");
    if (pDir) {
        while (struct dirent *pEnt = readdir(pDir)) {
            if (strlen(pEnt->d_name) == cchComp && !strncasecmp(pEnt->d_name, pchComp, cchComp)) {
                memcpy(pszHost + cch, pEnt->d_name, cchComp);
                break;
            }
        }
        closedir(pDir);
    }
    if (!pszHost[cch])
        memcpy(pszHost + cch, pchComp, cchComp);
    pszHost[cch + cchComp] = '\0';
    return true;
}

}  // namespace

bool hostPath(const char *pszOs2, char *pszHost, size_t cbHost)
{
    if (!pszOs2 || !*pszOs2 || cbHost < 2)
        return false;
    const char *psz = pszOs2;
    pszHost[0] = '\0';
    if (((psz[0] | 0x20) >= 'a' && (psz[0] | 0x20) <= 'z') && psz[1] == ':') {
        const char *pszRoot = knobs().aszDrive[(psz[0] | 0x20) - 'a'];
        if (!*pszRoot)
            return false;
        if (strlen(pszRoot) + 1 > cbHost)
            return false;
        strcpy(pszHost, pszRoot);
        psz += 2;
        if (*psz != '/' && *psz != '\\') {
            // A drive-relative name: relative to the current directory when
            // it lies on that drive, else to the drive's root.
            char szCwd[1024];
            if (getcwd(szCwd, sizeof(szCwd)) && !strncmp(szCwd, pszRoot, strlen(pszRoot))) {
                if (strlen(szCwd) + 1 > cbHost)
                    return false;
                strcpy(pszHost, szCwd);
            }
        }
    } else if (psz[0] == '/' || psz[0] == '\\') {
        const char *pszRoot = knobs().aszDrive[2];
        if (strlen(pszRoot) + 1 > cbHost)
            return false;
        strcpy(pszHost, *pszRoot ? pszRoot : "/");
    } else {
        if (!getcwd(pszHost, cbHost))
            return false;
    }
    while (*psz) {
        while (*psz == '/' || *psz == '\\')
            psz++;
        size_t cch = strcspn(psz, "/\\");
        if (cch && !appendComponent(pszHost, cbHost, psz, cch))
            return false;
        psz += cch;
    }
    if (!pszHost[0])
        strcpy(pszHost, "/");
    return true;
}

bool os2Path(const char *pszHost, char *pszOs2, size_t cbOs2)
{
    // The drive whose host directory is the longest prefix of the path.
    int iBest = -1;
    size_t cchBest = 0;
    for (int i = 0; i < 26; i++) {
        const char *pszRoot = knobs().aszDrive[i];
        size_t cch = strlen(pszRoot);
        while (cch > 1 && pszRoot[cch - 1] == '/')
            cch--;
        if (!cch || strncmp(pszHost, pszRoot, cch) != 0)
            continue;
        if (cch > 1 && pszHost[cch] != '/' && pszHost[cch] != '\0')
            continue;
        if (iBest < 0 || cch > cchBest) {
            iBest = i;
            cchBest = cch;
        }
    }
    if (iBest < 0)
        return false;
    const char *pszRest = pszHost + (cchBest == 1 ? 0 : cchBest);
    size_t cchRest = strlen(pszRest);
    if (3 + cchRest + 1 > cbOs2)
        return false;
    pszOs2[0] = char('A' + iBest);
    pszOs2[1] = ':';
    size_t off = 2;
    if (*pszRest != '/')
        pszOs2[off++] = '\\';
    for (; *pszRest; pszRest++)
        pszOs2[off++] = *pszRest == '/' ? '\\' : *pszRest;
    pszOs2[off] = '\0';
    return true;
}

}  // namespace layer
