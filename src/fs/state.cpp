// The file system's per-process state: its initialisation from the
// environment or the parent's bundles, the rules of the built-in prefixes,
// the file-creation mask and the file-system mutex.
#include "fs.h"
#include "spm.h"

#include <errno.h>
#include <string.h>

using namespace fs;

extern "C" {

constinit char      __libc_gszUnixRoot[260];
constinit unsigned  __libc_gcchUnixRoot;
constinit int       __libc_gfInUnixTree;
constinit volatile unsigned __libc_gfsUMask = 022;
constinit int       __libc_gfHaveLFS;
constinit _fmutex   __libc_gmtxFS;
constinit signed char g_achUnixEAsOverrides[26];
constinit char      __libc_gszExecPath[260];
constinit char      __libc_gszSystemDrive[3] = "C:";
constinit char      __libc_gszSystemRoot[7] = "C:/OS2";
constinit char      __libc_gszTmpDir[260] = "C:/TEMP";

}  // extern "C"

namespace {

constexpr unsigned kfRule = __LIBC_PRW_DIRECTORY | __LIBC_PRW_CASE_SENSITIVE;
constinit __LIBC_PATHREWRITE gUnixRootRewriteRule = {kfRule, "/@unixroot", 10, __libc_gszUnixRoot, 0, 0, 0, 0};
constinit __LIBC_PATHREWRITE gaMiscRewriteRules[4] = {
    {kfRule, "/@executable_path", 17, __libc_gszExecPath, 0, 0, 0, 0},
    {kfRule, "/@system_drive", 14, __libc_gszSystemDrive, 2, 0, 0, 0},
    {kfRule, "/@system_root", 13, __libc_gszSystemRoot, 6, 0, 0, 0},
    {kfRule, "/@tmpdir", 8, __libc_gszTmpDir, 7, 0, 0, 0},
};
constinit int fInited;

// The two bundles a parent leaves in the inheritance package.
struct __libc_SPMInhFS {
    unsigned fInUnixTree;
    unsigned cchUnixRoot;
    char     szUnixRoot[1];
};
struct __libc_SPMInhFS2 {
    unsigned cb;
    unsigned fUMask;
};
static_assert(__builtin_offsetof(__libc_SPMInhFS, szUnixRoot) == 8 && sizeof(__libc_SPMInhFS2) == 8);

// Whether the current directory lies inside the Unix root just read: on
// the root's drive, and the root is the drive's root or a prefix of the
// current directory that ends at a component boundary.
bool startsInUnixTree()
{
    ULONG ulDisk = 0, ulMap = 0;
    if (DosQueryCurrentDisk(&ulDisk, &ulMap) != NO_ERROR || ulDisk != ULONG(__libc_gszUnixRoot[0] - 'A' + 1))
        return false;
    unsigned cchRoot = strlen(__libc_gszUnixRoot);
    if (cchRoot == 3)
        return true;
    char szCur[260];
    ULONG cb = sizeof(szCur);
    if (DosQueryCurrentDir(0, reinterpret_cast<PBYTE>(szCur), &cb) != NO_ERROR)
        return false;
    unsigned cchCur = strlen(szCur), cchPrefix = cchRoot - 3;
    if (cchCur < cchPrefix)
        return false;
    for (unsigned i = 0; i < cchPrefix; i++) {
        char ch1 = szCur[i], ch2 = __libc_gszUnixRoot[3 + i];
        if (isSep(ch1) && isSep(ch2))
            continue;
        if (upper(ch1) != upper(ch2))
            return false;
    }
    return cchCur == cchPrefix || isSep(szCur[cchPrefix]);
}

// UNIXROOT: "X:", "X:\dir" or "X:/dir" (else ignored); -1 when too long or
// its rule cannot be added.
int initUnixRoot()
{
    const char *pszRoot = _std_getenv("UNIXROOT");
    if (!pszRoot || !isLetter(pszRoot[0]) || pszRoot[1] != ':' || (pszRoot[2] && !isSep(pszRoot[2])))
        return 0;
    unsigned cch = strlen(pszRoot);
    if (cch > 227)
        return -1;
    memcpy(__libc_gszUnixRoot, pszRoot, cch + 1);
    __libc_gszUnixRoot[0] = upper(__libc_gszUnixRoot[0]);
    if (cch == 2) {
        __libc_gszUnixRoot[cch++] = '/';
        __libc_gszUnixRoot[cch] = '\0';
    } else {
        for (unsigned i = 0; i < cch; i++)
            if (__libc_gszUnixRoot[i] == '\\')
                __libc_gszUnixRoot[i] = '/';
        while (cch > 3 && __libc_gszUnixRoot[cch - 1] == '/')
            __libc_gszUnixRoot[--cch] = '\0';
    }
    gUnixRootRewriteRule.cchTo = cch;
    if (__libc_PathRewriteAdd(&gUnixRootRewriteRule, 1) != 0)
        return -1;

    const char *pszChrooted = _std_getenv("UNIXROOT_CHROOTED");
    if (pszChrooted && *pszChrooted) {
        __libc_gcchUnixRoot = cch;
        if (!_std_getenv("UNIXROOT_OUTSIDE"))
            __libc_gfInUnixTree = startsInUnixTree();
    }
    return 0;
}

// LIBC_UNIX_EAS: entries "[!]X[:][ - Y[:]]" separated by runs of ',', ';',
// blanks and tabs; -1 when a drive letter is missing.
int initUnixEAsOverrides()
{
    const char *psz = _std_getenv("LIBC_UNIX_EAS");
    if (!psz)
        return 0;
    auto isListSep = [](char ch) { return ch == ',' || ch == ';' || ch == ' ' || ch == '\t'; };
    auto isBlank = [](char ch) { return ch == ' ' || ch == '\t'; };
    for (;;) {
        while (isListSep(*psz))
            psz++;
        if (!*psz)
            return 0;
        signed char chValue = 1;
        if (*psz == '!') {
            chValue = -1;
            psz++;
        }
        char chFirst = upper(*psz);
        if (chFirst < 'A' || chFirst > 'Z')
            return -1;
        if (*++psz == ':')
            psz++;
        char chLast = chFirst;
        const char *pszDash = psz;
        while (isBlank(*pszDash))
            pszDash++;
        if (*pszDash == '-') {
            psz = pszDash + 1;
            while (isBlank(*psz))
                psz++;
            chLast = upper(*psz);
            if (chLast < 'A' || chLast > 'Z')
                return -1;
            if (*++psz == ':')
                psz++;
        }
        if (chLast < chFirst) {
            char ch = chFirst;
            chFirst = chLast;
            chLast = ch;
        }
        for (char ch = chFirst; ch <= chLast; ch++)
            g_achUnixEAsOverrides[ch - 'A'] = chValue;
    }
}

// The executable's directory: its module name cut at the last separator
// or colon; "/" when it cannot be had.
void initExecPath()
{
    PTIB pTib;
    PPIB pPib;
    DosGetInfoBlocks(&pTib, &pPib);
    if (pPib && DosQueryModuleName(pPib->pib_hmte, sizeof(__libc_gszExecPath), __libc_gszExecPath) == NO_ERROR) {
        char *pszCut = nullptr;
        for (char *psz = __libc_gszExecPath; *psz; psz = nextChar(psz))
            if (isSep(*psz) || *psz == ':')
                pszCut = psz;
        if (pszCut)
            *pszCut = '\0';
        gaMiscRewriteRules[0].cchTo = strlen(__libc_gszExecPath);
    }
    if (!gaMiscRewriteRules[0].cchTo) {
        gaMiscRewriteRules[0].pszTo = "/";
        gaMiscRewriteRules[0].cchTo = 1;
    }
}

// TMP, else TEMP, else TMPDIR: the first that is set and fits.
void initTmpDir()
{
    const char *psz = _std_getenv("TMP");
    if (!psz || strlen(psz) > 258)
        psz = _std_getenv("TEMP");
    if (!psz || strlen(psz) > 258)
        psz = _std_getenv("TMPDIR");
    if (psz && strlen(psz) <= 259) {
        strcpy(__libc_gszTmpDir, psz);
        gaMiscRewriteRules[3].cchTo = strlen(psz);
    }
}

// Whether DOSCALLS offers all four large-file calls.
void probeLargeFileCalls()
{
    // Loaded with every program: its handle is known without a search of
    // the module path and a read of its file.
    HMODULE hmod = 0;
    bool fLoaded = false;
    if (DosQueryModuleHandle("DOSCALLS", &hmod) != NO_ERROR) {
        char szErr[32];
        if (DosLoadModule(szErr, sizeof(szErr), "DOSCALLS", &hmod) != NO_ERROR)
            _std_abort();
        fLoaded = true;
    }
    static const ULONG s_aulOrdinals[] = {981, 988, 989, 986};
    int fAll = 1;
    for (ULONG ulOrdinal : s_aulOrdinals) {
        PFN pfn = nullptr;
        if (DosQueryProcAddr(hmod, ulOrdinal, nullptr, &pfn) != NO_ERROR || !pfn) {
            fAll = 0;
            break;
        }
    }
    __libc_gfHaveLFS = fAll;
    if (fLoaded)
        DosFreeModule(hmod);
}

}  // namespace

extern "C" {

int __libc_back_fsInit(void)
{
    if (fInited)
        return 0;
    fInited = 1;
    if (_fmutex_create2(&__libc_gmtxFS, 0, "LIBC SYS FS Mutex") != 0)
        return -1;

    __LIBC_PSPMINHERIT pInherit = __libc_spmInheritRequest();
    if (pInherit && pInherit->cb > 20 && pInherit->pFS2) {
        const __libc_SPMInhFS2 *pFS2 = static_cast<const __libc_SPMInhFS2 *>(pInherit->pFS2);
        if (pFS2->fUMask <= 0777)
            __libc_gfsUMask = pFS2->fUMask & 0777;
    }
    const __libc_SPMInhFS *pFS = pInherit && pInherit->cb > 8 ? static_cast<const __libc_SPMInhFS *>(pInherit->pFS)
                                                               : nullptr;
    if (pFS && pFS->cchUnixRoot && pFS->cchUnixRoot < sizeof(__libc_gszUnixRoot)) {
        // The parent is confined to its root: so is the child.
        __libc_gfNoUnix = 0;
        __libc_gfInUnixTree = pFS->fInUnixTree;
        __libc_gcchUnixRoot = pFS->cchUnixRoot;
        memcpy(__libc_gszUnixRoot, pFS->szUnixRoot, pFS->cchUnixRoot);
        __libc_gszUnixRoot[pFS->cchUnixRoot] = '\0';
        __libc_spmInheritRelease();
        gUnixRootRewriteRule.pszTo = "/";
        gUnixRootRewriteRule.cchTo = 1;
        if (__libc_PathRewriteAdd(&gUnixRootRewriteRule, 1) != 0)
            return -1;
    } else {
        if (pInherit)
            __libc_spmInheritRelease();
        if (!__libc_gfNoUnix && initUnixRoot() != 0)
            return -1;
    }

    initExecPath();

    ULONG ulBoot = 1;
    if (DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &ulBoot, sizeof(ulBoot)) != NO_ERROR || ulBoot < 1
        || ulBoot > 26)
        ulBoot = 1;
    char chBoot = char('@' + ulBoot);
    __libc_gszSystemDrive[0] = __libc_gszSystemRoot[0] = __libc_gszTmpDir[0] = chBoot;

    initTmpDir();
    if (__libc_PathRewriteAdd(gaMiscRewriteRules, 4) != 0) {
        // A temporary directory the rules refuse (empty, a trailing slash)
        // gives way to the literal one on drive C.
        strcpy(__libc_gszTmpDir, "C:/TEMP");
        gaMiscRewriteRules[3].cchTo = 7;
        if (__libc_PathRewriteAdd(gaMiscRewriteRules, 4) != 0)
            return -1;
    }

    probeLargeFileCalls();
    return initUnixEAsOverrides();
}

int __libc_back_fsMutexRequest(void)
{
    unsigned rc = _fmutex_request(&__libc_gmtxFS, 0);
    return rc ? -int(__libc_native2errno(rc)) : 0;
}

void __libc_back_fsMutexRelease(void)
{
    _fmutex_release(&__libc_gmtxFS);
}

int __libc_back_fsInheritPack(void **ppvFS, unsigned *pcbFS, void **ppvFS2, unsigned *pcbFS2)
{
    *ppvFS = nullptr;
    *pcbFS = 0;
    *ppvFS2 = nullptr;
    *pcbFS2 = 0;
    FsMutexGuard guard;
    if (guard.rc)
        return -1;
    if (__libc_gcchUnixRoot) {
        unsigned cb = __libc_gcchUnixRoot + 12;
        auto *pFS = static_cast<__libc_SPMInhFS *>(_std_malloc(cb));
        if (!pFS)
            return -1;
        pFS->fInUnixTree = __libc_gfInUnixTree ? 1 : 0;
        pFS->cchUnixRoot = __libc_gcchUnixRoot;
        memcpy(pFS->szUnixRoot, __libc_gszUnixRoot, __libc_gcchUnixRoot);
        pFS->szUnixRoot[__libc_gcchUnixRoot] = '\0';
        *ppvFS = pFS;
        *pcbFS = cb;
    }
    auto *pFS2 = static_cast<__libc_SPMInhFS2 *>(_std_malloc(sizeof(__libc_SPMInhFS2)));
    if (!pFS2)
        return -1;
    pFS2->cb = sizeof(__libc_SPMInhFS2);
    pFS2->fUMask = __libc_gfsUMask;
    *ppvFS2 = pFS2;
    *pcbFS2 = sizeof(__libc_SPMInhFS2);
    return 0;
}

unsigned _std_umask(unsigned fMask)
{
    return __atomic_exchange_n(&__libc_gfsUMask, fMask & 0777, __ATOMIC_SEQ_CST);
}

}  // extern "C"
