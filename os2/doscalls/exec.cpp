// Starting programs: DosExecPgm.
//
// The named file is started as a new host process.  An executable of the
// toolchain goes through the launch protocol: the command line and
// environment blocks travel byte for byte, descriptors without the
// no-inherit flag (FD_CLOEXEC) are inherited at their numbers.  A host
// program (an ELF file of the host) runs as a program of another runtime:
// its argument vector is the command line split as the standard quoting of
// spawn writes it (or the pre-split area of a parent of the toolchain), its
// environment the environment block, its working directory the current
// directory of the current drive, and it inherits the same descriptors.
// Anything else is ERROR_BAD_EXE_FORMAT: the host's own handling of "#!"
// scripts never runs, so that the runtime's interpreter fallback decides.
//
// The program name is an OS/2 name (or a host path).  A name with a drive
// or a directory is taken as given, and when no such file exists and its
// last component has no extension, with ".EXE" appended.  A bare name is
// looked for in the current directory, then in each directory of the PATH
// of the environment the call passes (the caller's when it passes none;
// ';' separates entries, and ':' too between host paths), then in the
// directories of the system's modules (where the toolchain's own programs
// are installed); in each place as given, then with ".EXE".
#include "proc.h"
#include "fs.h"
#include "file_pos.h"
#include "../common/launch.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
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
constexpr char kachMarker[8] = {0x7f, 'Z', 'a', 'r', 'v', 'o', 0x7f, 0};

APIRET hostErrorToOs2(int err)
{
    switch (err) {
    case ENOENT:  return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENOEXEC:
    case ELIBBAD: return ERROR_BAD_EXE_FORMAT;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case E2BIG:   return ERROR_NOT_ENOUGH_MEMORY;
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

bool isBareName(const char *pszName)
{
    return !strpbrk(pszName, "/\\:");
}

bool isFile(const char *pszHost)
{
    struct stat st;
    return stat(pszHost, &st) == 0 && !S_ISDIR(st.st_mode);
}

// The program file of an OS/2 name: its host path, or the OS/2 error.
APIRET findAt(const char *pszName, char *pszHost, size_t cbHost)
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
        if (hostPath(szWithExt, szHost2, sizeof(szHost2)) && isFile(szHost2)) {
            snprintf(pszHost, cbHost, "%s", szHost2);
            return NO_ERROR;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

// A bare name in one directory (OS/2 or host form, cchDir characters).
bool findIn(const char *pszDir, size_t cchDir, const char *pszName, char *pszHost, size_t cbHost)
{
    if (!cchDir || cchDir + strlen(pszName) + 2 >= kMaxName)
        return false;
    char szPath[kMaxName + 4];
    bool fSep = pszDir[cchDir - 1] == '/' || pszDir[cchDir - 1] == '\\';
    snprintf(szPath, sizeof(szPath), "%.*s%s%s", int(cchDir), pszDir, fSep ? "" : "\\", pszName);
    return findAt(szPath, pszHost, cbHost) == NO_ERROR;
}

// The value of a variable in an environment block, NULL when unset.
const char *envValue(const char *pchEnv, const char *pszName)
{
    size_t cchName = strlen(pszName);
    for (const char *psz = pchEnv; *psz; psz += strlen(psz) + 1)
        if (!strncasecmp(psz, pszName, cchName) && psz[cchName] == '=')
            return psz + cchName + 1;
    return nullptr;
}

// Where the next PATH entry ends: at ';', or at ':' unless it is the colon
// of a drive letter.
size_t pathEntryLength(const char *psz)
{
    size_t cch = 0;
    while (psz[cch] && psz[cch] != ';') {
        if (psz[cch] == ':' && !(cch == 1 && ((psz[0] | 0x20) >= 'a' && (psz[0] | 0x20) <= 'z')))
            break;
        cch++;
    }
    return cch;
}

APIRET findProgram(const char *pszName, const char *pchEnv, char *pszHost, size_t cbHost)
{
    APIRET rc = findAt(pszName, pszHost, cbHost);
    if (rc != ERROR_FILE_NOT_FOUND || !isBareName(pszName))
        return rc;
    if (const char *psz = envValue(pchEnv, "PATH"))
        while (*psz) {
            size_t cch = pathEntryLength(psz);
            if (findIn(psz, cch, pszName, pszHost, cbHost))
                return NO_ERROR;
            psz += cch + (psz[cch] != '\0');
        }
    if (const char *psz = getenv(launch::kEnvModPath))
        while (*psz) {
            size_t cch = strcspn(psz, ":");
            if (findIn(psz, cch, pszName, pszHost, cbHost))
                return NO_ERROR;
            psz += cch + (psz[cch] == ':');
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

// The argument vector and environment of a host program, in one block of
// memory that the caller frees.
struct HostStart {
    char **papszArgv = nullptr;
    char **papszEnv = nullptr;
    void  *pvBlock = nullptr;
    ~HostStart() { free(pvBlock); }
};

// Splits an argument string the way the standard quoting of spawn writes
// it: blanks and tabs separate arguments, double quotes group (and may
// start or end inside an argument), 2n backslashes before a quote stand
// for n and leave the quote its meaning, 2n+1 stand for n and a literal
// quote, other backslashes are themselves.  Texts go to pchOut (when not
// NULL); returns the count of arguments and adds the bytes to *pcb.
unsigned splitStandard(const char *psz, char *pchOut, char **papsz, size_t *pcb)
{
    unsigned c = 0;
    for (;;) {
        while (*psz == ' ' || *psz == '\t')
            psz++;
        if (!*psz)
            return c;
        if (papsz)
            papsz[c] = pchOut + *pcb;
        bool fQuoted = false;
        auto put = [&](char ch) {
            if (pchOut)
                pchOut[*pcb] = ch;
            ++*pcb;
        };
        while (*psz && (fQuoted || (*psz != ' ' && *psz != '\t'))) {
            if (*psz == '\\') {
                size_t cBackslashes = strspn(psz, "\\");
                if (psz[cBackslashes] == '"') {
                    for (size_t i = 0; i < cBackslashes / 2; i++)
                        put('\\');
                    psz += cBackslashes;
                    if (cBackslashes & 1) {
                        put('"');
                        psz++;
                    }
                } else {
                    for (size_t i = 0; i < cBackslashes; i++)
                        put('\\');
                    psz += cBackslashes;
                }
            } else if (*psz == '"') {
                fQuoted = !fQuoted;
                psz++;
            } else
                put(*psz++);
        }
        put('\0');
        c++;
    }
}

// The pre-split area: a flag byte, the text and a NUL each, until an empty
// entry.
unsigned splitMarked(const char *psz, char *pchOut, char **papsz, size_t *pcb)
{
    unsigned c = 0;
    for (const char *p = psz; *p; c++) {
        size_t cch = strlen(p + 1);
        if (papsz)
            papsz[c] = pchOut + *pcb;
        if (pchOut)
            memcpy(pchOut + *pcb, p + 1, cch + 1);
        *pcb += cch + 1;
        p += cch + 2;
    }
    return c;
}

unsigned splitArgs(const char *pchCmd, char *pchOut, char **papsz, size_t *pcb)
{
    // argv[0] is the program name of the command line.
    size_t cch0 = strlen(pchCmd);
    if (papsz)
        papsz[0] = pchOut + *pcb;
    if (pchOut)
        memcpy(pchOut + *pcb, pchCmd, cch0 + 1);
    *pcb += cch0 + 1;
    const char *pszArgs = pchCmd + cch0 + 1;
    if (!memcmp(pszArgs, kachMarker, sizeof(kachMarker)))
        return 1 + splitMarked(pszArgs + sizeof(kachMarker), pchOut, papsz ? papsz + 1 : nullptr, pcb);
    return 1 + splitStandard(pszArgs, pchOut, papsz ? papsz + 1 : nullptr, pcb);
}

// Host programs of this system find it (a launcher they run joins it).
constexpr const char *kapszSystemVars[] = {launch::kEnvSystem, launch::kEnvModPath};

bool makeHostStart(const char *pchCmd, const char *pchEnv, HostStart &hs)
{
    size_t cbText = 0;
    unsigned cArgs = splitArgs(pchCmd, nullptr, nullptr, &cbText);
    unsigned cEnv = 0;
    for (const char *psz = pchEnv; *psz; psz += strlen(psz) + 1)
        cEnv++;
    const char *apszValues[2] = {sys()->szDir, modulePath()};
    bool afAdd[2];
    for (unsigned i = 0; i < 2; i++) {
        afAdd[i] = !envValue(pchEnv, kapszSystemVars[i]);
        if (afAdd[i])
            cbText += strlen(kapszSystemVars[i]) + strlen(apszValues[i]) + 2;
    }
    size_t cbPointers = (size_t(cArgs) + 1 + cEnv + 2 + 1) * sizeof(char *);
    hs.pvBlock = malloc(cbPointers + cbText);
    if (!hs.pvBlock)
        return false;
    hs.papszArgv = static_cast<char **>(hs.pvBlock);
    hs.papszEnv = hs.papszArgv + cArgs + 1;
    char *pchText = static_cast<char *>(hs.pvBlock) + cbPointers;
    size_t cb = 0;
    splitArgs(pchCmd, pchText, hs.papszArgv, &cb);
    hs.papszArgv[cArgs] = nullptr;
    unsigned iEnv = 0;
    for (const char *psz = pchEnv; *psz; psz += strlen(psz) + 1)
        hs.papszEnv[iEnv++] = const_cast<char *>(psz);
    for (unsigned i = 0; i < 2; i++)
        if (afAdd[i]) {
            hs.papszEnv[iEnv++] = pchText + cb;
            cb += size_t(sprintf(pchText + cb, "%s=%s", kapszSystemVars[i], apszValues[i])) + 1;
        }
    hs.papszEnv[iEnv] = nullptr;
    return true;
}

// The host directory of the current directory of the current drive.
bool currentHostDir(char *pszHost, size_t cbHost)
{
    unsigned iDrive = fs::curDrive();
    char szOs2[kMaxName + 4];
    char szDir[kMaxName];
    fs::curDirGet(iDrive, szDir, sizeof(szDir));
    snprintf(szOs2, sizeof(szOs2), "%c:\\%s", 'A' + iDrive, szDir);
    return hostPath(szOs2, pszHost, cbHost);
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

    static const char s_achNoArgs[2] = {0, 0};
    const char *pchCmd = pArg ? pArg : s_achNoArgs;
    size_t cbCmd = cmdLength(pchCmd);
    // NULL: the caller's environment as it is now (the program may have
    // changed it in place).
    const char *pchEnv = pEnv ? pEnv : g_proc.pchEnv;
    size_t cbEnv = envLength(pchEnv);
    if (!cbCmd || !cbEnv || cbCmd + cbEnv > kMaxBlocks)
        return ERROR_NOT_ENOUGH_MEMORY;

    char szHost[1024];
    APIRET rc = findProgram(pName, pchEnv, szHost, sizeof(szHost));
    if (rc != NO_ERROR) {
        failName(pObjname, cbObjname, pName);
        return rc;
    }
    // A program of the toolchain is started from the descriptor it was
    // recognised by, not opened and read again.
    int fdExe = open(szHost, O_RDONLY | O_CLOEXEC);
    if (fdExe < 0) {
        failName(pObjname, cbObjname, pName);
        return hostErrorToOs2(errno);
    }
    long offImage = 0;
    launch::Kind kind = launch::classify(fdExe, &offImage);
    if (kind != launch::Kind::kToolchain) {
        close(fdExe);
        fdExe = -1;
    }
    if (kind == launch::Kind::kNeither) {
        failName(pObjname, cbObjname, pName);
        return ERROR_BAD_EXE_FORMAT;
    }
    bool fHost = kind == launch::Kind::kHost;
    HostStart hs;
    char szCwd[1024];
    if (fHost && !makeHostStart(pchCmd, pchEnv, hs))
        return ERROR_NOT_ENOUGH_MEMORY;
    bool fCwd = fHost && currentHostDir(szCwd, sizeof(szCwd));

    // The child's entry and pid exist before it starts, so that its pid is
    // known at once and the child enters itself under it.
    bool fResultKept = execFlag == EXEC_SYNC || execFlag == EXEC_ASYNCRESULT;
    ULONG pidChild;
    {
        SysLock lock;
        procSweepLocked();
        ProcEntry *pEntry = procAllocLocked();
        if (!pEntry) {
            if (fdExe >= 0)
                close(fdExe);
            failName(pObjname, cbObjname, pName);
            return ERROR_NO_PROC_SLOTS;
        }
        pEntry->ppid = g_proc.pid;
        pEntry->fResultKept = fResultKept;
        pEntry->fSync = execFlag == EXEC_SYNC;
        pEntry->linuxPid = g_proc.linuxPid;         // until the host process exists
        pEntry->ullLinuxStart = hostStartTime(g_proc.linuxPid);
        pEntry->fForeign = fHost;
        snprintf(pEntry->szName, sizeof(pEntry->szName), "%s", pName);
        pEntry->enmState = kProcStarting;
        pidChild = pEntry->pid;
        // The child starts in the caller's current directories and holds
        // the open files it inherits.
        fs::curDirInheritLocked(pidChild);
        fs::shareInheritLocked(pidChild);
    }

    // The child may share every open file it inherits.
    PositionsShared positionsShared;
    pid_t pidHost;
    bool fDetach = !fResultKept, fNewSession = execFlag == EXEC_BACKGROUND;
    if (fHost)
        pidHost = launch::startHost(szHost, hs.papszArgv, hs.papszEnv, fCwd ? szCwd : nullptr, fDetach,
                                    fNewSession);
    else {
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
        req.fDetach = fDetach;
        req.fNewSession = fNewSession;
        req.fdExe = fdExe;
        req.offImage = offImage;
        launch::StemNote note;
        pidHost = launch::stemStart(req, note);
        if (pidHost == 0) {
            pidHost = launch::start(req);
            launch::stemAfterStart(req, note, pidHost);
        }
        close(fdExe);
    }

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
            } else if (fHost) {
                // A program of another runtime never enters itself: it is
                // alive with its one thread as soon as it runs, and takes
                // process flags as a process that left them at their
                // default (it ignores them).
                pEntry->au32Threads[0] |= 1u << 1;
                pEntry->fFlagChosen = (1u << kFlags) - 1;
                __atomic_store_n(&pEntry->enmState, kProcAlive, __ATOMIC_RELEASE);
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
