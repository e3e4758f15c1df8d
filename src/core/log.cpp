// Log instances: the default log and its groups, group selection from the
// environment, creating and opening instances, and the file header.
#include "log_impl.h"

#include <errno.h>
#include <string.h>
#include <sys/smutex.h>

namespace {

// A group's position is its number, the one the file header prints in hex: FORK is entry 25 and
// shows as "FORK (19)". Inserting an entry renumbers those after it. Every group starts enabled,
// so LIBC_LOGGING is needed only to switch some off.
constinit __LIBC_LOGGROUP aDefGrps[__LIBC_LOG_GRP_COUNT] = {
    {1, "NOGROUP"},      {1, "PROCESS"},      {1, "HEAP"},         {1, "STREAM"},     {1, "IO"},
    {1, "STRING"},       {1, "LOCALE"},       {1, "REGEX"},        {1, "MATH"},       {1, "TIME"},
    {1, "BSD_DB"},       {1, "GLIBC_POSIX"},  {1, "THREAD"},       {1, "MUTEX"},      {1, "SIGNAL"},
    {1, "ENV"},          {1, "MMAN"},         {1, "future"},       {1, "BACK_THREAD"},
    {1, "BACK_PROCESS"}, {1, "BACK_SIGNAL"},  {1, "BACK_MMAN"},    {1, "BACK_LDR"},   {1, "BACK_FS"},
    {1, "BACK_SPM"},     {1, "FORK"},         {1, "BACK_IO"},      {1, "INITTERM"},   {1, "BACKEND"},
    {1, "MISC"},         {1, "BSD_GEN"},      {1, "GLIBC_MISC"},   {1, "SOCKET"},     {1, "TCPIP"},
    {1, "ICONV"},        {1, "DLFCN"},        {1, "PTHREAD"},      {1, "DOSEX"},
};
constinit __LIBC_LOGGROUPS DefGrps = {0, __LIBC_LOG_GRP_COUNT, aDefGrps};
// Static storage, so the default log needs no heap. The origin "libc" becomes the last part of its
// generated file name.
constinit __LIBC_LOGINST DefInst = {0, 0, &DefGrps, 0, "libc"};
// Stays null until DefInst is completely set up; the release store pairs with the acquire loads of
// the readers, so whoever sees the pointer also sees the filled instance.
constinit __LIBC_PLOGINST gpDefault = nullptr;
// Set after the first attempt whether it worked or not, so that a log that cannot be opened is not
// tried again at each call.
constinit bool fAlreadyTried = false;
constinit _smutex gsmtxDefault = 0;

// Since '+' and '-' separate items as well as switch them, a group whose name held one could not
// be selected.
bool isSep(char ch)
{
    return ch == '+' || ch == '-' || ch == ';' || ch == ' ' || ch == '\t';
}

// Equal names under ASCII case folding of the letters.
bool nameEq(const char *pch, unsigned cch, const char *pszName)
{
    for (unsigned i = 0; i < cch; i++) {
        char ch1 = pch[i], ch2 = pszName[i];
        // The name ended before the item did: "heapx" is not HEAP.
        if (!ch2)
            return false;
        if (ch1 >= 'A' && ch1 <= 'Z')
            ch1 = char(ch1 + 32);
        if (ch2 >= 'A' && ch2 <= 'Z')
            ch2 = char(ch2 + 32);
        if (ch1 != ch2)
            return false;
    }
    // All of the item matched, but the name must end here too; otherwise "back" would select
    // BACK_FS.
    return pszName[cch] == '\0';
}

// Writes the header straight to the file, one formatted piece at a time.
void headerPut(__LIBC_PLOGINST pInst, const char *pszFormat, ...)
{
    char ach[zlog::kcchLine];
    va_list args;
    va_start(args, pszFormat);
    int cch = __libc_LogVSNPrintf(pInst, ach, sizeof(ach), pszFormat, args);
    va_end(args);
    ULONG cbWritten;
    DosWrite(pInst->hFile, ach, ULONG(cch), &cbWritten);
}

// Writes a string of the header as it is: names and arguments are not
// bounded by the line buffer, and a cut one would lose its line end.
void headerStr(__LIBC_PLOGINST pInst, const char *psz)
{
    ULONG cbWritten;
    DosWrite(pInst->hFile, (PVOID)psz, ULONG(strlen(psz)), &cbWritten);
}

// Runs at the end of __libc_logInit, when hFile is already set. It writes without requesting the
// instance's mutex: neither __libc_logDefault nor __libc_LogInitEx has handed the instance out at
// that point. A query that fails only leaves its field empty or drops its line.
void headerWrite(__LIBC_PLOGINST pInst)
{
    PTIB pTib;
    PPIB pPib;
    DosGetInfoBlocks(&pTib, &pPib);
    DATETIME dt;
    DosGetDateTime(&dt);
    headerPut(pInst,
              "Opened log at %04d-%02d-%02d %02d:%02d:%02d.%02d (%08lx ms since boot)\n"
              "Process ID: %#x (%d) Parent PID: %#x (%d) Type: %d\n",
              dt.year, dt.month, dt.day, dt.hours, dt.minutes, dt.seconds, dt.hundredths, zlog::msNow(),
              pPib->pib_ulpid, pPib->pib_ulpid, pPib->pib_ulppid, pPib->pib_ulppid, pPib->pib_ultype);

    char szName[zlog::kcchPath];
    if (DosQueryModuleName(pPib->pib_hmte, sizeof(szName), szName))
        szName[0] = '\0';
    headerPut(pInst, "Exe hmte  : %#x (", pPib->pib_hmte);
    headerStr(pInst, szName);
    headerStr(pInst, ")\n");

    // The command line is a row of zero-terminated strings closed by an empty one. "prog", "-a b",
    // "" gives Arg 0 "prog" and Arg 1 "-a b": the program name comes first and its arguments are
    // not split further.
    if (const char *psz = pPib->pib_pchcmd)
        for (int i = 0; *psz; i++, psz += strlen(psz) + 1) {
            headerPut(pInst, "Arg %-3d   : ", i);
            headerStr(pInst, psz);
            headerStr(pInst, "\n");
        }

    ULONG uDisk, fDrives;
    if (!DosQueryCurrentDisk(&uDisk, &fDrives)) {
        ULONG cb = sizeof(szName);
        if (DosQueryCurrentDir(0, (PBYTE)szName, &cb))
            szName[0] = '\0';
        // Drives count from 1, so 3 gives 'A' + 3 - 1 = 'C'. DosQueryCurrentDir returns the path
        // without drive and leading backslash, which is why the format supplies both.
        headerPut(pInst, "Cur dir   : %c:\\", int('A' + uDisk - 1));
        headerStr(pInst, szName);
        headerStr(pInst, "\n");
    }

    HMODULE hmod = 0;
    ULONG iObj = 0, offObj = 0;
    char szMod[zlog::kcchPath];
    // Looks the module up by the address of a function in it, so the answer is the module this
    // code was linked into, be it a DLL or the executable itself.
    if (DosQueryModFromEIP(&hmod, &iObj, sizeof(szMod), szMod, &offObj, ULONG(__libc_logInit))) {
        hmod = 0;
        szMod[0] = '\0';
    }
    if (!hmod || DosQueryModuleName(hmod, sizeof(szName), szName))
        szName[0] = '\0';
    headerPut(pInst, "CRT Module: %s hmod=%#lx (", szMod, hmod);
    headerStr(pInst, szName);
    headerStr(pInst, ")\n");
    headerPut(pInst, "__libc_logInit: addr %p iObj=%ld offObj=%#lx\n", (void *)__libc_logInit, iObj, offObj);
    headerStr(pInst, "Origin        : ");
    headerStr(pInst, pInst->pszOrigin ? pInst->pszOrigin : "<not set>");
    headerStr(pInst, "\n");

    // Shows the state at the moment of opening; a selection has to be applied before
    // __libc_logInit to appear here.
    if (__LIBC_PLOGGROUPS pGroups = pInst->pGroups) {
        headerPut(pInst, "Enabled groups: ");
        bool fAny = false;
        for (unsigned i = 0; i < pGroups->cGroups; i++)
            if (pGroups->paGroups[i].fEnabled) {
                headerPut(pInst, "%s (%x) ", pGroups->paGroups[i].pszGroupName, i);
                fAny = true;
            }
        headerPut(pInst, fAny ? "\n" : "<none>\n");
    }

    if (!(pInst->fFlags & __LIBC_LOGINST_NO_LEGEND))
        headerPut(pInst,
                  "   Millsecond Timestamp.\n"
                  "   |     Thread ID.\n"
                  "   |     |  Call Nesting Level.\n"
                  "   |     |  |   Log Group (Asrt for assertions).\n"
                  "   |     |  |   |    Message Type.\n"
                  "   |     |  |   |    |    errno in hex (0xface if not available).\n"
                  "   |     |  |   |    |    |      Function Name.\n"
                  "   |     |  |   |    |    |      |       Millisconds In function (Optional).\n"
                  "   v     v  v   v    v    v      v       v\n"
                  "xxxxxxxx tt nn gggg dddd eeee function [(ms)]: message\n");
}

// The executable's base name without a final ".exe".
void exeBaseName(char *pszOut, unsigned cbOut)
{
    PTIB pTib;
    PPIB pPib;
    char szName[zlog::kcchPath];
    // Set first, so that the caller gets an empty name when the module query fails.
    pszOut[0] = '\0';
    DosGetInfoBlocks(&pTib, &pPib);
    if (DosQueryModuleName(pPib->pib_hmte, sizeof(szName), szName))
        return;
    // Moves past each separator met and so ends behind the last one; a path without any is used
    // whole.
    const char *pszBase = szName;
    for (const char *psz = szName; *psz; psz++)
        if (*psz == '/' || *psz == '\\' || *psz == ':')
            pszBase = psz + 1;
    unsigned cch = unsigned(strlen(pszBase));
    // Setting bit 0x20 folds the letters to lower case. "FOO.EXE" has length 7, the dot is at
    // index 3, and "FOO" remains.
    if (cch >= 4 && pszBase[cch - 4] == '.' && (pszBase[cch - 3] | 0x20) == 'e'
        && (pszBase[cch - 2] | 0x20) == 'x' && (pszBase[cch - 1] | 0x20) == 'e')
        cch -= 4;
    if (cch >= cbOut)
        cch = cbOut - 1;
    memcpy(pszOut, pszBase, cch);
    pszOut[cch] = '\0';
}

}  // namespace

extern "C" {

// Applies the items from left to right, a later one overriding an earlier one: "-all +heap"
// switches everything off and then HEAP on. Names that match no group are ignored. A missing
// variable yields a positive OS error code and leaves the groups as they were.
int __libc_LogGroupInit(__LIBC_PLOGGROUPS pGroups, const char *pszEnvVar)
{
    const char *psz = pszEnvVar ? _std_getenv(pszEnvVar) : nullptr;
    if (!psz)
        return ERROR_ENVVAR_NOT_FOUND;
    if (!pGroups || !pGroups->paGroups)
        return 0;
    while (*psz) {
        // Each item starts out as "enable", so a minus covers one item only: "-heap io" disables
        // HEAP and enables IO. Of several signs before an item the last one counts, and blanks do
        // not change it.
        unsigned fEnable = 1;
        for (; isSep(*psz); psz++)
            if (*psz == '+' || *psz == ';')
                fEnable = 1;
            else if (*psz == '-')
                fEnable = 0;
        const char *pchItem = psz;
        while (*psz && !isSep(*psz))
            psz++;
        unsigned cch = unsigned(psz - pchItem);
        // Only separators were left, so psz is at the terminator and the outer loop ends.
        if (!cch)
            continue;
        if (nameEq(pchItem, cch, "all")) {
            for (unsigned i = 0; i < pGroups->cGroups; i++)
                pGroups->paGroups[i].fEnabled = fEnable;
            continue;
        }
        for (unsigned i = 0; i < pGroups->cGroups; i++) {
            const char *pszName = pGroups->paGroups[i].pszGroupName;
            // An entry without a name is passed over here, but "all" still switches it.
            if (pszName && nameEq(pchItem, cch, pszName)) {
                pGroups->paGroups[i].fEnabled = fEnable;
                break;
            }
        }
    }
    return 0;
}

// Returns 0 or a negative errno. The caller fills in flags, groups and origin beforehand; this
// sets the mutex and the file handle. Without pszEnvVar a relative name lands in the current
// directory; with it, in the default log directory unless the variable says "curdir". "stdout" and
// "stderr" add to the flags the caller gave.
int __libc_logInit(__LIBC_PLOGINST pInst, const char *pszEnvVar, const char *pszFilename)
{
    enum { kDefaultDir, kCurDir } enmDir = kCurDir;
    if (pszEnvVar) {
        enmDir = kDefaultDir;
        if (const char *pszOut = _std_getenv(pszEnvVar)) {
            if (nameEq(pszOut, unsigned(strlen(pszOut)), "curdir"))
                enmDir = kCurDir;
            else if (nameEq(pszOut, unsigned(strlen(pszOut)), "stdout"))
                pInst->fFlags |= __LIBC_LOGINST_TO_STDOUT;
            else if (nameEq(pszOut, unsigned(strlen(pszOut)), "stderr"))
                pInst->fFlags |= __LIBC_LOGINST_TO_STDERR;
        }
    }
    // Absolute means two leading slashes of either kind or a drive letter with a colon. The null
    // test comes first because the name is optional.
    bool fAbsolute = pszFilename
                  && (((pszFilename[0] == '/' || pszFilename[0] == '\\')
                       && (pszFilename[1] == '/' || pszFilename[1] == '\\'))
                      || (((pszFilename[0] | 0x20) >= 'a' && (pszFilename[0] | 0x20) <= 'z')
                          && pszFilename[1] == ':'));

    // Unnamed, private to the process and not owned at first. It is made before the console test,
    // so console instances have one too.
    APIRET rc = DosCreateMutexSem(nullptr, &pInst->hmtx, 0, FALSE);
    if (rc)
        return -int(__libc_native2errno(rc));

    // A console instance uses the standard handle directly: no file is opened and no header
    // written.
    if (zlog::toConsole(pInst)) {
        pInst->hFile = (pInst->fFlags & __LIBC_LOGINST_OUTPUT_MASK) == __LIBC_LOGINST_TO_STDOUT ? 1 : 2;
        return 0;
    }

    char szPath[zlog::kcchPath];
    unsigned cch = 0;
    szPath[0] = '\0';
    if (enmDir == kDefaultDir && !fAbsolute) {
        const char *pszDir = __libc_LogGetDefaultLogDir();
        cch = unsigned(strlen(pszDir));
        memcpy(szPath, pszDir, cch + 1);
        // An empty directory gets no backslash, which would turn the relative name into one at the
        // root of the drive.
        if (cch && szPath[cch - 1] != '\\' && cch + 1 < sizeof(szPath)) {
            szPath[cch++] = '\\';
            szPath[cch] = '\0';
        }
    }
    // The given name goes in as an argument of "%s", so percent signs in it stay as they are, and
    // the space left in szPath bounds it.
    if (pszFilename)
        __libc_LogSNPrintf(nullptr, szPath + cch, sizeof(szPath) - cch, "%s", pszFilename);
    else {
        // Time and process id tell the files of separate runs apart, which matters because the
        // open below replaces an existing file. Process 452 running foo.exe with origin "libc"
        // gets a name ending in "-01c4-foo-libc.log". _sys_pid must be set by then.
        ULONG ulSecs = 0;
        DosQuerySysInfo(QSV_TIME_LOW, QSV_TIME_LOW, &ulSecs, sizeof(ulSecs));
        char szExe[zlog::kcchPath];
        exeBaseName(szExe, sizeof(szExe));
        if (pInst->pszOrigin)
            __libc_LogSNPrintf(nullptr, szPath + cch, sizeof(szPath) - cch, "%08lx-%04x-%s-%s.log", ulSecs,
                               _sys_pid, szExe, pInst->pszOrigin);
        else
            __libc_LogSNPrintf(nullptr, szPath + cch, sizeof(szPath) - cch, "%08lx-%04x-%s.log", ulSecs,
                               _sys_pid, szExe);
    }

    HFILE hFile = 0;
    ULONG ulAction;
    // Others may read the log while it is being written but not write to it, and child processes
    // do not inherit the handle.
    rc = SafeDosOpen(szPath, &hFile, &ulAction, 0, FILE_NORMAL,
                     OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                     OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE | OPEN_FLAGS_NOINHERIT | OPEN_FLAGS_SEQUENTIAL,
                     nullptr);
    if (rc) {
        // A failed instance keeps no semaphore, so __libc_LogInitEx can simply free the memory.
        DosCloseMutexSem(pInst->hmtx);
        pInst->hmtx = 0;
        return -int(__libc_native2errno(rc));
    }

    // Keep the log off the low handle numbers that programs assume free.
    if (hFile <= 9) {
        HFILE ahDup[10];
        unsigned cDup = 0;
        // Each duplicate takes the lowest free handle, and they stay open until the end to keep
        // the low numbers occupied. The original and ten duplicates are eleven handles, too many
        // for 0 to 9, so the tenth is above 9. With 3 as the original and nothing open above it,
        // they are 4 to 13 and 13 is kept.
        while (cDup < 10) {
            // All ones asks for a new handle. It is set anew on each pass because the call
            // overwrites it, and an existing number would ask for that very handle.
            HFILE hNew = ~0UL;
            if (DosDupHandle(hFile, &hNew))
                break;
            ahDup[cDup++] = hNew;
        }
        // When duplication stopped early, the last one obtained is used; with none at all the
        // original handle stays.
        if (cDup) {
            DosClose(hFile);
            hFile = ahDup[cDup - 1];
            for (unsigned i = 0; i + 1 < cDup; i++)
                DosClose(ahDup[i]);
        }
    }
    // The handle may now be a duplicate, so no-inherit is set on it again. The access and sharing
    // bits that the query also returns are masked out before the state is set.
    ULONG fState;
    if (!DosQueryFHState(hFile, &fState))
        DosSetFHState(hFile, (fState & (OPEN_FLAGS_WRITE_THROUGH | OPEN_FLAGS_NO_CACHE | OPEN_FLAGS_FAIL_ON_ERROR))
                                 | OPEN_FLAGS_NOINHERIT);
    pInst->hFile = hFile;

    if (!(pInst->fFlags & __LIBC_LOGINST_NO_HEADER))
        headerWrite(pInst);
    return 0;
}

// Does not open the log: the result is null until __libc_logDefault has succeeded.
__LIBC_PLOGINST __libc_logDefaultIfOpen(void)
{
    return __atomic_load_n(&gpDefault, __ATOMIC_ACQUIRE);
}

__LIBC_PLOGINST __libc_logDefault(void)
{
    __LIBC_PLOGINST pInst = __atomic_load_n(&gpDefault, __ATOMIC_ACQUIRE);
    if (pInst || __atomic_load_n(&fAlreadyTried, __ATOMIC_ACQUIRE))
        return pInst;
    _smutex_request(&gsmtxDefault);
    // Looked at again under the mutex: another thread may have made the attempt while this one
    // waited.
    if (!fAlreadyTried) {
        // Comes before the open so that the header lists the groups as selected. The result is not
        // needed: without the variable the groups keep their defaults.
        __libc_LogGroupInit(&DefGrps, "LIBC_LOGGING");
        if (!__libc_logInit(&DefInst, "LIBC_LOGGING_OUTPUT", nullptr))
            __atomic_store_n(&gpDefault, &DefInst, __ATOMIC_RELEASE);
        __atomic_store_n(&fAlreadyTried, true, __ATOMIC_RELEASE);
    }
    _smutex_release(&gsmtxDefault);
    return gpDefault;
}

// Creates an instance from the heap, or returns null with errno set to EINVAL for bad arguments
// and EACCES for any failure of __libc_logInit. The origin is copied, but the groups are kept by
// pointer, so the caller must leave them in place as long as the instance is used.
void *__libc_LogInitEx(const char *pszOrigin, unsigned fFlags, __LIBC_PLOGGROUPS pGroups, const char *pszEnvVar,
                       const char *pszFilenameFormat, ...)
{
    if (fFlags > 0xffff
        || (pGroups && (!pGroups->paGroups || !pGroups->cGroups || pGroups->uBase >= 0x10000))) {
        errno = EINVAL;
        return nullptr;
    }
    unsigned cchOrigin = pszOrigin ? unsigned(strlen(pszOrigin)) : 0;
    // One block holds the instance with the origin string right behind it, so a single free
    // releases both; the extra byte is for the terminator.
    __LIBC_PLOGINST pInst = (__LIBC_PLOGINST)_hmalloc(unsigned(sizeof(*pInst)) + cchOrigin + 1);
    if (!pInst)
        return nullptr;
    pInst->hmtx = 0;
    pInst->hFile = 0;
    pInst->pGroups = pGroups;
    pInst->fFlags = fFlags;
    pInst->pszOrigin = nullptr;
    if (pszOrigin) {
        char *pszCopy = (char *)(pInst + 1);
        memcpy(pszCopy, pszOrigin, cchOrigin + 1);
        pInst->pszOrigin = pszCopy;
    }
    char szName[zlog::kcchPath];
    if (pszFilenameFormat) {
        va_list args;
        va_start(args, pszFilenameFormat);
        __libc_LogVSNPrintf(nullptr, szName, sizeof(szName), pszFilenameFormat, args);
        va_end(args);
    }
    // A null name makes __libc_logInit build one from time, process id, executable and origin.
    int rc = __libc_logInit(pInst, pszEnvVar, pszFilenameFormat ? szName : nullptr);
    if (rc) {
        _std_free(pInst);
        errno = EACCES;
        return nullptr;
    }
    return pInst;
}

// The short form: a file name is required, there is no origin, and with no environment variable a
// relative name is taken from the current directory.
void *__libc_LogInit(unsigned fFlags, __LIBC_PLOGGROUPS pGroups, const char *pszFilenameFormat, ...)
{
    if (!pszFilenameFormat) {
        errno = EINVAL;
        return nullptr;
    }
    char szName[zlog::kcchPath];
    va_list args;
    va_start(args, pszFilenameFormat);
    __libc_LogVSNPrintf(nullptr, szName, sizeof(szName), pszFilenameFormat, args);
    va_end(args);
    // Already formatted, the name passes through "%s" so that a percent sign in it is not
    // interpreted a second time.
    return __libc_LogInitEx(nullptr, fFlags, pGroups, nullptr, "%s", szName);
}

int __libc_LogIsOutputToConsole(void *pvInstance)
{
    // A null instance stands for the default log, which this call opens if that has not been tried
    // yet.
    __LIBC_PLOGINST pInst = pvInstance ? (__LIBC_PLOGINST)pvInstance : __libc_logDefault();
    return pInst && zlog::toConsole(pInst);
}

const char *__libc_LogGetOrigin(void *pvInstance)
{
    __LIBC_PLOGINST pInst = pvInstance ? (__LIBC_PLOGINST)pvInstance : __libc_logDefault();
    // Null can mean either that there is no log or that the instance was created without an
    // origin.
    return pInst ? pInst->pszOrigin : nullptr;
}

}  // extern "C"
