// Starting programs: DosExecPgm.
//
// The named file is started as a new host process through the launch
// protocol: the command line and environment blocks travel byte for byte,
// descriptors without the no-inherit flag (FD_CLOEXEC) are inherited at
// their numbers.  The program name is an OS/2 name (or a host path); it is
// taken as given, and when no such file exists and its last component has
// no extension, with ".EXE" appended.  There is no search along PATH: the
// library searches before it calls.
#include "proc.h"
#include "fs.h"
#include "../common/launch.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(launch::kFdBase == layer::kLayerFdBase);

namespace layer {

namespace {

constexpr size_t kMaxBlocks = kThread1StackBase - kProcBlockBase;   // the child's process block
constexpr size_t kMaxName = 260;

APIRET hostErrorToOs2(int err)
{
    switch (err) {
    case ENOENT:  return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case EACCES:
    case EPERM:
    case EISDIR:  return ERROR_ACCESS_DENIED;
    case ENOMEM:  return ERROR_NOT_ENOUGH_MEMORY;
    case EAGAIN:  return ERROR_NO_PROC_SLOTS;
    case EMFILE:
    case ENFILE:  return ERROR_TOO_MANY_OPEN_FILES;
    default:      return ERROR_GEN_FAILURE;
    }
}

// Does the directory that would hold the host path exist?
bool parentExists(const char *pszHost)
{
    char sz[1024];
    snprintf(sz, sizeof(sz), "%s", pszHost);
    char *pszSlash = strrchr(sz, '/');
    if (!pszSlash)
        return true;
    if (pszSlash == sz)
        pszSlash[1] = '\0';
    else
        *pszSlash = '\0';
    struct stat st;
    return stat(sz, &st) == 0 && S_ISDIR(st.st_mode);
}

bool hasExtension(const char *pszName)
{
    const char *pszBase = pszName;
    for (const char *psz = pszName; *psz; psz++)
        if (*psz == '/' || *psz == '\\' || *psz == ':')
            pszBase = psz + 1;
    return strchr(pszBase, '.') != nullptr;
}

// Finds the program file: its host path, or the OS/2 error.
APIRET findProgram(const char *pszName, char *pszHost, size_t cbHost)
{
    size_t cch = strlen(pszName);
    if (!cch)
        return ERROR_FILE_NOT_FOUND;
    if (cch >= kMaxName)
        return ERROR_FILENAME_EXCED_RANGE;
    if (!hostPath(pszName, pszHost, cbHost))
        return ERROR_PATH_NOT_FOUND;
    struct stat st;
    if (stat(pszHost, &st) == 0)
        return S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : NO_ERROR;
    if (errno == ENOTDIR || !parentExists(pszHost))
        return ERROR_PATH_NOT_FOUND;
    if (!hasExtension(pszName) && cch + 4 < kMaxName) {
        char szWithExt[kMaxName + 4];
        snprintf(szWithExt, sizeof(szWithExt), "%s.EXE", pszName);
        char szHost2[1024];
        if (hostPath(szWithExt, szHost2, sizeof(szHost2)) && stat(szHost2, &st) == 0 && !S_ISDIR(st.st_mode)) {
            snprintf(pszHost, cbHost, "%s", szHost2);
            return NO_ERROR;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

// "program\0arguments\0": up to and with the first pair of NULs (the
// pre-split argument area holds single NULs).
size_t cmdLength(const char *pch)
{
    for (size_t off = 0; off + 1 < kMaxBlocks; off++)
        if (!pch[off] && !pch[off + 1])
            return off + 2;
    return 0;
}

// "A=B\0...\0\0": the strings up to the empty one, with its NUL.
size_t envLength(const char *pch)
{
    size_t off = 0;
    while (off < kMaxBlocks && pch[off])
        off += strnlen(pch + off, kMaxBlocks - off) + 1;
    return off < kMaxBlocks ? off + 1 : 0;
}

// Where the modules are: as this process was told, else beside the layer.
const char *modulePath()
{
    if (const char *psz = getenv(launch::kEnvModPath))
        return psz;
    static char s_szDir[512];
    if (!s_szDir[0]) {
        Dl_info info;
        if (dladdr(reinterpret_cast<void *>(&modulePath), &info) && info.dli_fname) {
            snprintf(s_szDir, sizeof(s_szDir), "%s", info.dli_fname);
            char *pszSlash = strrchr(s_szDir, '/');
            if (pszSlash)
                *pszSlash = '\0';
            else
                strcpy(s_szDir, ".");
        }
    }
    return s_szDir;
}

void failName(PCHAR pObjname, LONG cbObjname, const char *pszName)
{
    if (!pObjname || cbObjname <= 0)
        return;
    size_t cch = pszName ? strlen(pszName) : 0;
    if (cch >= size_t(cbObjname))
        cch = size_t(cbObjname) - 1;
    memcpy(pObjname, pszName, cch);
    pObjname[cch] = '\0';
}

}  // namespace

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv,
                           PRESULTCODES pRes, PCSZ pName)
{
    if (!pRes || !pName)
        return ERROR_INVALID_PARAMETER;
    switch (execFlag) {
    case EXEC_SYNC:
    case EXEC_ASYNC:
    case EXEC_ASYNCRESULT:
    case EXEC_BACKGROUND:
        break;
    case EXEC_TRACE:
    case EXEC_LOAD:
        return ERROR_NOT_SUPPORTED;         // no debugging interface here
    default:
        return ERROR_INVALID_PARAMETER;
    }

    char szHost[1024];
    APIRET rc = findProgram(pName, szHost, sizeof(szHost));
    if (rc != NO_ERROR) {
        failName(pObjname, cbObjname, pName);
        return rc;
    }

    static const char s_achNoArgs[2] = {0, 0};
    const char *pchCmd = pArg ? pArg : s_achNoArgs;
    size_t cbCmd = cmdLength(pchCmd);
    // NULL: the caller's environment as it is now (the program may have
    // changed it in place).
    const char *pchEnv = pEnv ? pEnv : g_proc.pchEnv;
    size_t cbEnv = envLength(pchEnv);
    if (!cbCmd || !cbEnv || cbCmd + cbEnv > kMaxBlocks)
        return ERROR_NOT_ENOUGH_MEMORY;

    // The child's entry and pid exist before it starts, so that its pid is
    // known at once and the child enters itself under it.
    bool fResultKept = execFlag == EXEC_SYNC || execFlag == EXEC_ASYNCRESULT;
    ULONG pidChild;
    {
        SysLock lock;
        procSweepLocked();
        ProcEntry *pEntry = procAllocLocked();
        if (!pEntry) {
            failName(pObjname, cbObjname, pName);
            return ERROR_NO_PROC_SLOTS;
        }
        pEntry->ppid = g_proc.pid;
        pEntry->fResultKept = fResultKept;
        pEntry->fSync = execFlag == EXEC_SYNC;
        pEntry->linuxPid = g_proc.linuxPid;         // until the host process exists
        pEntry->ullLinuxStart = hostStartTime(g_proc.linuxPid);
        snprintf(pEntry->szName, sizeof(pEntry->szName), "%s", pName);
        pEntry->enmState = kProcStarting;
        pidChild = pEntry->pid;
        // The child starts in the caller's current directories and holds
        // the open files it inherits.
        fs::curDirInheritLocked(pidChild);
        fs::shareInheritLocked(pidChild);
    }

    launch::Request req{};
    req.pszExePath = szHost;
    req.pszExeName = pName;
    req.pchCmd = pchCmd;
    req.cbCmd = cbCmd;
    req.pchEnv = pchEnv;
    req.cbEnv = cbEnv;
    req.ppid = g_proc.pid;
    req.pid = pidChild;
    req.pszSystemDir = sys()->szDir;
    req.pszModPath = modulePath();
    req.fDetach = !fResultKept;
    req.fNewSession = execFlag == EXEC_BACKGROUND;
    pid_t pidHost = launch::start(req);

    {
        SysLock lock;
        ProcEntry *pEntry = procFind(pidChild);
        if (pidHost < 0) {
            fs::shareProcEndedLocked(pidChild);
            if (pEntry)
                procFreeLocked(pEntry);
        } else if (pEntry && pEntry->enmState == kProcStarting && pEntry->linuxPid == g_proc.linuxPid) {
            uint64_t ullStart = hostStartTime(pidHost);
            pEntry->linuxPid = pidHost;
            pEntry->ullLinuxStart = ullStart;
            if (!ullStart) {
                // Gone already (a detached child nobody reaps).
                pEntry->enmState = kProcEnded;
                pEntry->ulTermCode = TC_KILLPROCESS;
            }
        }
    }
    if (pidHost < 0) {
        failName(pObjname, cbObjname, pName);
        return hostErrorToOs2(int(-pidHost));
    }
    if (execFlag == EXEC_SYNC)
        return procWaitChild(true, false, false, pidChild, pRes, nullptr);
    pRes->codeTerminate = pidChild;
    pRes->codeResult = 0;
    return NO_ERROR;
}

}  // extern "C"
