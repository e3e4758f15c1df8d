// Start-up of a process of the system: the first code of the layer to run.
//
// The layer's module initialiser runs before any module of the toolchain
// is initialised: it makes sure the process has the address-space rules of
// the system, reads the launch record, attaches to the system, sets up the
// information segments and thread 1, and enters the process in the table.
#include "system.h"
#include "../common/launch.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/personality.h>
#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

namespace layer {

LayerProcess g_proc;

namespace {

// A process started without the address-space rules starts again with them.
void ensurePersonality()
{
    const unsigned long fWanted = ADDR_NO_RANDOMIZE | ADDR_LIMIT_3GB;
    int iPers = personality(0xffffffff);
    if (iPers != -1 && (unsigned long)(iPers & fWanted) == fWanted)
        return;
    if (getenv("ZARVO_REEXEC"))
        fatal("cannot run with randomisation off and a 3 GB address limit");
    personality((unsigned long)iPers | fWanted);
    setenv("ZARVO_REEXEC", "1", 1);
    // The original argument vector, which the host loader may have consumed.
    static char s_achCmd[65536];
    int fd = open("/proc/self/cmdline", O_RDONLY);
    ssize_t cb = fd >= 0 ? read(fd, s_achCmd, sizeof(s_achCmd) - 1) : -1;
    if (fd >= 0)
        close(fd);
    if (cb <= 0)
        fatal("cannot read the command line to start again");
    static char *s_apsz[1024];
    size_t c = 0;
    for (ssize_t off = 0; off < cb && c < 1023; off += ssize_t(strlen(s_achCmd + off)) + 1)
        s_apsz[c++] = s_achCmd + off;
    s_apsz[c] = nullptr;
    execv("/proc/self/exe", s_apsz);
    fatal("cannot start again: %s", strerror(errno));
}

void *mapFixed(uintptr_t uAddr, size_t cb, int fProt)
{
    void *pv = mmap(reinterpret_cast<void *>(uAddr), cb, fProt,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE | MAP_NORESERVE, -1, 0);
    if (pv != reinterpret_cast<void *>(uAddr))
        fatal("cannot map %#lx+%#lx: %s", (unsigned long)uAddr, (unsigned long)cb, strerror(errno));
    return pv;
}

// The command line and environment: from the launch record, or made up from
// the host's own when the process was started some other way.
void readLaunch(launch::Header &hdr, int fdLaunch)
{
    char *pchBlock = reinterpret_cast<char *>(kProcBlockBase);
    size_t cbMax = kThread1StackBase - kProcBlockBase;
    if (fdLaunch >= 0) {
        int fd = fdLaunch;
        if (pread(fd, &hdr, sizeof(hdr), 0) != (ssize_t)sizeof(hdr) || memcmp(hdr.achMagic, launch::kMagic, 8) != 0
            || size_t(hdr.cbCmd) + hdr.cbEnv > cbMax)
            fatal("bad launch record");
        if (pread(fd, pchBlock, hdr.cbCmd + hdr.cbEnv, sizeof(hdr)) != ssize_t(hdr.cbCmd + hdr.cbEnv))
            fatal("short launch record");
        close(fd);
        if (hdr.fdImage >= 0)
            close(hdr.fdImage);
        unsetenv(launch::kEnvLaunch);
    } else {
        memset(&hdr, 0, sizeof(hdr));
        ssize_t cb = readlink("/proc/self/exe", hdr.szExePath, sizeof(hdr.szExePath) - 1);
        if (cb > 0)
            hdr.szExePath[cb] = '\0';
        snprintf(hdr.szExeName, sizeof(hdr.szExeName), "%s", hdr.szExePath);
        size_t off = strlen(hdr.szExeName) + 1;
        memcpy(pchBlock, hdr.szExeName, off);
        pchBlock[off++] = '\0';
        hdr.cbCmd = uint32_t(off);
        for (char **pp = environ; *pp; pp++) {
            size_t cch = strlen(*pp) + 1;
            if (!strncmp(*pp, "ZARVO_", 6) || off + cch + 1 > cbMax)
                continue;
            memcpy(pchBlock + off, *pp, cch);
            off += cch;
        }
        pchBlock[off++] = '\0';
        hdr.cbEnv = uint32_t(off - hdr.cbCmd);
    }
    g_proc.pchCmd = pchBlock;
    g_proc.cbCmd = hdr.cbCmd;
    g_proc.pchEnv = pchBlock + hdr.cbCmd;
    g_proc.cbEnv = hdr.cbEnv;
    snprintf(g_proc.szExePath, sizeof(g_proc.szExePath), "%s", hdr.szExePath);
    snprintf(g_proc.szExeName, sizeof(g_proc.szExeName), "%s", hdr.szExeName);
    g_proc.ppid = hdr.ppid;
    g_proc.pid = hdr.pid;
}

__attribute__((constructor(101))) void layerStart()
{
    ensurePersonality();
    // The arenas first: whatever the host allocates from here on (its brk
    // heap, its own mappings) stays out of them, so every process of the
    // system has the same free ranges there whatever its start did.
    memInit();
    g_proc.linuxPid = getpid();

    // Up to the wait below nothing depends on a start's record or on the
    // parent's state at the start, and nothing enters the process anywhere
    // in the system: a child made ahead does all of it before it waits.
    // (The system directory comes from the host environment, which the
    // start that takes the child checks.)
    const char *pszSys = getenv(launch::kEnvSystem);
    char szDefault[128];
    if (!pszSys) {
        snprintf(szDefault, sizeof(szDefault), "/tmp/zarvo6-system-%u", unsigned(getuid()));
        pszSys = szDefault;
        setenv(launch::kEnvSystem, szDefault, 1);
    }
    systemAttach(pszSys);
    mapFixed(kProcBlockBase, kThread1StackBase - kProcBlockBase, PROT_READ | PROT_WRITE);
    mapFixed(kThread1StackBase, kThread1StackEnd - kThread1StackBase, PROT_READ | PROT_WRITE);
    memAddFixed(kThread1StackBase, kThread1StackEnd, PAG_READ | PAG_WRITE);
    threadMainInit();
    modPrepare();
    // The tiles before the clock's task exists: a new descriptor reaches
    // every processor the process runs on.
    xcptPrepare();
    infoSegMap();

    // A stem waits here for the start that takes it.
    int fdLaunch = -1;
    if (const char *pszStem = getenv(launch::kEnvStem))
        fdLaunch = launch::stemWait(pszStem);
    else if (const char *pszFd = getenv(launch::kEnvLaunch))
        fdLaunch = atoi(pszFd);
    launch::Header hdr;
    readLaunch(hdr, fdLaunch);

    infoSegInit();
    procInit();
    fsInit();
    semInit();
    modInit();
    xcptInit();

    g_proc.pib.pib_ulpid = g_proc.pid;
    g_proc.pib.pib_ulppid = g_proc.ppid;
    g_proc.pib.pib_hmte = g_proc.hmodExe;
    g_proc.pib.pib_pchcmd = g_proc.pchCmd;
    g_proc.pib.pib_pchenv = g_proc.pchEnv;
    g_proc.pib.pib_ultype = 2;              // a windowable text program
    LINFOSEG *pLis = lis();
    pLis->pidCurrent = uint16_t(g_proc.pid);
    pLis->pidParent = uint16_t(g_proc.ppid);
    pLis->hmod = uint16_t(g_proc.hmodExe);
}

}  // namespace

}  // namespace layer

// The executable's start-up routine calls this first: thread 1 continues on
// the stack object of the layer, below 512 MB, and never comes back here.
extern "C" __attribute__((noreturn)) void __os2_exe_start(void (*pfnEntry)(void))
{
    // A module of the program's load whose initialisation failed, or that
    // is not at its base: the program does not start.
    const char *pszFailed;
    if (layer::modProgramLoadFailed(&pszFailed)) {
        fprintf(stderr, "%s: the initialisation of module %s failed\n", layer::g_proc.szExeName,
                *pszFailed ? pszFailed : "?");
        DosExit(EXIT_PROCESS, 255);
    }
    if (layer::modProgramMisplaced(&pszFailed)) {
        fprintf(stderr, "%s: module %s could not be mapped at its base\n", layer::g_proc.szExeName, pszFailed);
        DosExit(EXIT_PROCESS, 255);
    }
    uintptr_t uTop = layer::kThread1StackEnd - 16;
    __asm__ __volatile__("movl %0, %%esp\n\t"
                         "xorl %%ebp, %%ebp\n\t"
                         "call *%1\n\t"
                         "ud2"
                         :
                         : "r"(uTop), "r"(pfnEntry)
                         : "memory");
    __builtin_unreachable();
}
