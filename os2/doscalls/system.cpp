// The system's shared state file and its lock.
#include "system.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace layer {

namespace {

// Parses textual settings into a Knobs record and maps the state file that the processes of one
// system share. systemAttach must run before anything takes a SysLock or calls knobSet, because
// both go through the pointer it sets. The first process to attach fills the new file from the
// built-in defaults, then from the config file; later ones only check that its layout matches
// their own. The config file and knobSet both go through knobApply, so they accept the same names
// and values.
constexpr char kMagic[16] = "ZARVO6 SYSTEM 1";
SystemState *g_pSys;
// OS/2 20.45, a 3 GB address limit, and C: the boot drive, a JFS drive
// over the host's root.
constexpr Knobs makeDefaults()
{
    // Value-initialised, so a field not set below starts at zero and the strings filled character
    // by character are already terminated.
    Knobs k{};
    k.uOsMajor = 20;
    k.uOsMinor = 45;
    k.uVaLimitMB = 3072;
    // Boot drives count from 1 while aDrive counts from 0, so C: is 3 here and index 2 below.
    k.uBootDrive = 3;
    k.uCodePage = 850;
    k.uCountry = 1;
    // -1 marks a drive with no .eas setting; the knob itself stores only 0 or 1.
    for (DriveKnob &d : k.aDrive)
        d.iEAs = -1;
    k.aDrive[2].szDir[0] = '/';
    k.aDrive[2].szKind[0] = 'J';
    k.aDrive[2].szKind[1] = 'F';
    k.aDrive[2].szKind[2] = 'S';
    return k;
}
constexpr Knobs g_knobsDefault = makeDefaults();

// Base 0 takes decimal, 0x hexadecimal and leading-zero octal, and one suffix letter scales by
// 1024, so "64k" gives 65536. Text without digits gives 0. Only the low 32 bits are kept: "4g"
// comes out as 0.
uint32_t parseNumber(const char *psz)
{
    char *pszEnd;
    unsigned long ul = strtoul(psz, &pszEnd, 0);
    switch (*pszEnd) {
    case 'k': case 'K': ul <<= 10; break;
    case 'm': case 'M': ul <<= 20; break;
    case 'g': case 'G': ul <<= 30; break;
    }
    return uint32_t(ul);
}

// drive.x=DIR, drive.x.kind=NAME, .label, .serial, .attach, .eas=0|1.
bool driveKnobApply(Knobs &k, char chDrive, const char *pszField, const char *pszValue)
{
    // Setting bit 0x20 folds case, so 'C' and 'c' both give 2; characters below 'a' wrap to huge
    // values and fail the same single test.
    unsigned iDrive = unsigned((chDrive | 0x20) - 'a');
    if (iDrive >= 26)
        return false;
    DriveKnob &d = k.aDrive[iDrive];
    size_t cch = strlen(pszValue);
    // Counted before the field is examined, so a refused setting moves the generation too.
    k.uDriveGen++;
    if (!*pszField) {
        if (cch >= sizeof(d.szDir))
            return false;
        memcpy(d.szDir, pszValue, cch + 1);
        // Only fills in a missing kind, so drive.x and drive.x.kind may come in either order.
        if (!d.szKind[0])
            strcpy(d.szKind, "JFS");
        return true;
    }
    if (!strcmp(pszField, ".kind")) {
        if (!cch || cch >= sizeof(d.szKind))
            return false;
        // Runs through cch inclusive to copy the terminator as well.
        for (size_t i = 0; i <= cch; i++)
            d.szKind[i] = char(toupper((unsigned char)pszValue[i]));
        return true;
    }
    if (!strcmp(pszField, ".label")) {
        if (cch >= sizeof(d.szLabel))
            return false;
        memcpy(d.szLabel, pszValue, cch + 1);
        return true;
    }
    if (!strcmp(pszField, ".attach")) {
        if (cch >= sizeof(d.szAttach))
            return false;
        memcpy(d.szAttach, pszValue, cch + 1);
        return true;
    }
    if (!strcmp(pszField, ".serial")) {
        d.ulSerial = parseNumber(pszValue);
        return true;
    }
    if (!strcmp(pszField, ".eas")) {
        d.iEAs = parseNumber(pszValue) != 0;
        return true;
    }
    return false;
}

// False means either an unknown name or a value that was refused; the caller cannot tell which.
bool knobApply(Knobs &k, const char *pszName, const char *pszValue)
{
    struct Num { const char *pszName; uint32_t Knobs::*pField; };
    static const Num s_aNums[] = {
        {"os.major", &Knobs::uOsMajor},         {"os.minor", &Knobs::uOsMinor},
        {"va.limit", &Knobs::uVaLimitMB},       {"cap.lowprivate", &Knobs::cbLowPrivateCap},
        {"cap.highprivate", &Knobs::cbHighPrivateCap}, {"cap.lowshared", &Knobs::cbLowSharedCap},
        {"cap.highshared", &Knobs::cbHighSharedCap},   {"strict.highmem", &Knobs::fStrictHighMem},
        {"fail.open", &Knobs::uFailNthOpen},    {"short.write", &Knobs::uShortWrite},
        {"interrupt.read", &Knobs::fInterruptRead},
        {"fpu.control", &Knobs::uFpuControl},  {"fail.largelocks", &Knobs::fFailLargeLocks},
        {"fs.nowatch", &Knobs::fNoWatch},       {"nls.cp", &Knobs::uCodePage},
        {"nls.country", &Knobs::uCountry},     {"gis.tick", &Knobs::uGisTickMs},
    };
    for (const Num &n : s_aNums)
        if (!strcmp(pszName, n.pszName)) {
            k.*n.pField = parseNumber(pszValue);
            return true;
        }
    // The test of pszName[6] ensures there is a drive letter, so pszName + 7 is at worst the
    // terminator. "drive.d.kind" passes 'd' and ".kind".
    if (!strncmp(pszName, "drive.", 6) && pszName[6])
        return driveKnobApply(k, pszName[6], pszName + 7, pszValue);
    if (!strcmp(pszName, "boot.drive")) {
        unsigned iDrive = unsigned((pszValue[0] | 0x20) - 'a');
        // Accepts "C" or "C:" and nothing longer. An empty value already fails the range test, so
        // pszValue[1] is not read past its end.
        if (iDrive >= 26 || (pszValue[1] && (pszValue[1] != ':' || pszValue[2])))
            return false;
        k.uBootDrive = iDrive + 1;
        return true;
    }
    if (!strcmp(pszName, "absent.lfs")) {
        k.fHideLargeFiles = parseNumber(pszValue) != 0;
        return true;
    }
    if (!strcmp(pszName, "trace.write")) {
        // An overlong value is cut to fit here, whereas the drive strings refuse one.
        snprintf(k.szTraceWrite, sizeof(k.szTraceWrite), "%s", pszValue);
        return true;
    }
    if (!strcmp(pszName, "absent.modules")) {
        snprintf(k.szAbsentModules, sizeof(k.szAbsentModules), "%s", pszValue);
        return true;
    }
    return false;
}

// A missing config file is normal and leaves k as it was.
void readConfig(const char *pszDir, Knobs &k)
{
    char szPath[600];
    snprintf(szPath, sizeof(szPath), "%s/config", pszDir);
    FILE *pf = fopen(szPath, "r");
    if (!pf)
        return;
    char szLine[512];
    while (fgets(szLine, sizeof(szLine), pf)) {
        szLine[strcspn(szLine, "\r\n")] = '\0';
        char *pszEq = strchr(szLine, '=');
        // The first '=' splits the line, so a value may contain more of them. Blanks are not
        // trimmed and count as part of the name or value.
        if (!pszEq || szLine[0] == '#')
            continue;
        *pszEq = '\0';
        if (!knobApply(k, szLine, pszEq + 1))
            fatal("unknown knob '%s' in %s", szLine, szPath);
    }
    fclose(pf);
}

}  // namespace

SystemState *sys()
{
    return g_pSys;
}

// Usable before the attach, when it yields the built-in defaults.
const Knobs &knobs()
{
    return g_pSys ? g_pSys->knobs : g_knobsDefault;
}

// The knobs lie in the shared mapping, so a change reaches every process of the system.
bool knobSet(const char *pszName, const char *pszValue)
{
    SysLock lock;
    return knobApply(g_pSys->knobs, pszName, pszValue);
}

SysLock::SysLock()
{
    int rc = pthread_mutex_lock(&g_pSys->mtx);
    // EOWNERDEAD still grants the lock. Without marking the mutex consistent before unlocking, it
    // would become permanently unusable for all processes.
    if (rc == EOWNERDEAD)
        pthread_mutex_consistent(&g_pSys->mtx);
    else if (rc != 0)
        fatal("system lock failed (%d)", rc);
}

SysLock::~SysLock()
{
    pthread_mutex_unlock(&g_pSys->mtx);
}

void systemAttach(const char *pszDir)
{
    if (mkdir(pszDir, 0700) != 0 && errno != EEXIST)
        fatal("cannot create the system directory %s: %s", pszDir, strerror(errno));
    char szPath[600];
    snprintf(szPath, sizeof(szPath), "%s/state", pszDir);
    int fd = open(szPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        fatal("cannot open %s: %s", szPath, strerror(errno));
    // The first process of the system builds the state under a file lock, so
    // that a second one starting at the same time waits for it.
    flock(fd, LOCK_EX);
    struct stat st;
    fstat(fd, &st);
    // An empty file means nobody has built the state yet; this holds only because the size is read
    // under the file lock.
    bool fNew = st.st_size == 0;
    if (fNew && ftruncate(fd, kSystemStateSize) != 0)
        fatal("cannot size %s: %s", szPath, strerror(errno));
    // NOREPLACE keeps the mapping from overwriting one already there. Kernels that don't know the
    // flag may pick another address, so the result is compared with the wanted base rather than
    // with MAP_FAILED.
    void *pv = mmap(reinterpret_cast<void *>(kSystemStateBase), kSystemStateSize, PROT_READ | PROT_WRITE,
                    MAP_SHARED | MAP_FIXED_NOREPLACE, fd, 0);
    if (pv != reinterpret_cast<void *>(kSystemStateBase))
        fatal("cannot map the system state at %#lx: %s", (unsigned long)kSystemStateBase, strerror(errno));
    g_pSys = static_cast<SystemState *>(pv);
    // The freshly extended file reads as zeros, so only fields with a nonzero start need setting.
    if (fNew) {
        g_pSys->cbState = sizeof(SystemState);
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&g_pSys->mtx, &attr);
        pthread_mutexattr_destroy(&attr);
        g_pSys->knobs = g_knobsDefault;
        // Read only when the state is built; later edits to the config file don't affect an
        // existing state file.
        readConfig(pszDir, g_pSys->knobs);
        snprintf(g_pSys->szDir, sizeof(g_pSys->szDir), "%s", pszDir);
        g_pSys->procs.pidNext = 2;
        g_pSys->mods.hmodNext = 0x100;
        // Comes last, so a state whose building was cut short lacks the magic and fails the check
        // below.
        memcpy(g_pSys->achMagic, kMagic, sizeof(kMagic));
    } else if (memcmp(g_pSys->achMagic, kMagic, sizeof(kMagic)) != 0 || g_pSys->cbState != sizeof(SystemState))
        fatal("%s belongs to another release of the system layer", szPath);
    flock(fd, LOCK_UN);
    // The mapping outlives the descriptor.
    close(fd);
}

}  // namespace layer
