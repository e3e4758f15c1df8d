// Devices opened by name, and the console terminal.
//
// "NUL", "CON" and "CLOCK$", bare, below "\DEV\" or as the last
// component of a path whose directories exist, in any case and with
// either slash, are devices, never files; other names below "\DEV\" are
// files of the current drive.  NUL is the host's null device.
// CON is the console: the process's terminal, or for a process without
// one a handle over the null device that still answers as the console.
// CLOCK$ has no host counterpart: it is the null device, tagged so that
// DosQueryHType reports the clock.  The tags of a handle stay in this
// process (a child that inherits CLOCK$ sees the null device).
#include "fs.h"
#include "handle.h"
#include "system.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

namespace layer {

namespace {

enum Device { kNoDevice, kDevNul, kDevCon, kDevClock };

bool isSlash(char ch)
{
    return ch == '\\' || ch == '/';
}

// The device a name names: its last component's.  *prc: why a path in
// front of it does not reach a directory.
Device deviceOf(PCSZ pszName, APIRET *prc)
{
    *prc = NO_ERROR;
    size_t cch = strlen(pszName);
    const char *pszLast = pszName + cch;
    while (pszLast > pszName && !isSlash(pszLast[-1]) && pszLast[-1] != ':' && pszName + cch - pszLast < 7)
        pszLast--;
    if (pszLast > pszName && !isSlash(pszLast[-1]) && pszLast[-1] != ':')
        return kNoDevice;                   // longer than any device's name
    static const struct { const char *psz; Device enm; } s_aDevices[] = {
        {"NUL", kDevNul}, {"CON", kDevCon}, {"CLOCK$", kDevClock},
    };
    Device enm = kNoDevice;
    for (const auto &d : s_aDevices)
        if (!strcasecmp(pszLast, d.psz))
            enm = d.enm;
    bool fDevDir = pszLast == pszName + 5 && isSlash(pszName[0]) && !strncasecmp(pszName + 1, "DEV", 3);
    if (enm != kNoDevice && pszLast != pszName && !fDevDir) {
        fs::Name n;
        *prc = fs::resolve(pszName, n);
    }
    return enm;
}

bool isPipeName(PCSZ pszName)
{
    return isSlash(pszName[0]) && !strncasecmp(pszName + 1, "PIPE", 4) && isSlash(pszName[5]);
}

int hostAccess(ULONG fsOpenMode)
{
    switch (fsOpenMode & 7) {
    case OPEN_ACCESS_READONLY:  return O_RDONLY;
    case OPEN_ACCESS_WRITEONLY: return O_WRONLY;
    default:                    return O_RDWR;
    }
}

// The process's terminal: its controlling one, else one of its standard
// handles.  -1 when it has none.
int openTerminal(int fFlags)
{
    int fd = open("/dev/tty", fFlags | O_NOCTTY);
    if (fd >= 0)
        return fd;
    for (int fdStd = 0; fdStd < 3; fdStd++)
        if (isatty(fdStd)) {
            char sz[32];
            snprintf(sz, sizeof(sz), "/proc/self/fd/%d", fdStd);
            fd = open(sz, fFlags | O_NOCTTY);
            if (fd >= 0)
                return fd;
        }
    return -1;
}

APIRET openDevice(Device enmDev, PHFILE phf, PULONG pulAction, ULONG fsOpenFlags, ULONG fsOpenMode)
{
    if ((fsOpenMode & 7) > OPEN_ACCESS_READWRITE || (fsOpenFlags & 0x0f) > OPEN_ACTION_REPLACE_IF_EXISTS)
        return ERROR_INVALID_PARAMETER;
    if (!(fsOpenFlags & 0x0f))
        return ERROR_OPEN_FAILED;           // a device always exists
    int fFlags = hostAccess(fsOpenMode) | ((fsOpenMode & OPEN_FLAGS_NOINHERIT) ? O_CLOEXEC : 0);
    HandleKind enmKind = enmDev == kDevClock ? kHandleClock : kHandlePlain;
    int fd = enmDev == kDevCon ? openTerminal(fFlags) : -1;
    if (fd < 0) {
        if (enmDev == kDevCon)
            enmKind = kHandleConsoleNul;
        fd = open("/dev/null", fFlags);
    }
    if (fd < 0)
        return errno == EMFILE || errno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_GEN_FAILURE;
    if (!handleFits(fd)) {
        close(fd);
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    handleSetKind(HFILE(fd), enmKind);
    *phf = HFILE(fd);
    *pulAction = FILE_EXISTED;
    return NO_ERROR;
}

uint32_t g_cOpens;

}  // namespace

bool openByName(PCSZ pszName, PHFILE phf, PULONG pulAction, ULONG fsOpenFlags, ULONG fsOpenMode, APIRET *prc)
{
    if (!pszName || !phf || !pulAction)
        return false;
    // The test knob: the nth open of the process fails as if no handle were free.
    uint32_t cOpens = __atomic_add_fetch(&g_cOpens, 1, __ATOMIC_RELAXED);
    if (knobs().uFailNthOpen && cOpens == knobs().uFailNthOpen) {
        *prc = ERROR_TOO_MANY_OPEN_FILES;
        return true;
    }
    APIRET rcDir;
    Device enmDev = deviceOf(pszName, &rcDir);
    if (enmDev != kNoDevice) {
        *prc = rcDir ? rcDir : openDevice(enmDev, phf, pulAction, fsOpenFlags, fsOpenMode);
        return true;
    }
    if (isPipeName(pszName)) {
        *prc = npipeOpen(pszName, fsOpenFlags, fsOpenMode, phf, pulAction);
        return true;
    }
    return false;
}

bool devQueryHType(HFILE hFile, PULONG pType, PULONG pAttr)
{
    switch (handleKind(hFile)) {
    case kHandleClock:
        *pType = HANDTYPE_DEVICE;
        *pAttr = DEVATTR_CLOCK;
        return true;
    case kHandleConsoleNul:
        *pType = HANDTYPE_DEVICE;
        *pAttr = DEVATTR_STDIN | DEVATTR_STDOUT;
        return true;
    default:
        return false;
    }
}

int consoleFd()
{
    static pthread_once_t s_once = PTHREAD_ONCE_INIT;
    static int s_fd = -1;
    pthread_once(&s_once, [] {
        int fd = openTerminal(O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            s_fd = fcntl(fd, F_DUPFD_CLOEXEC, kLayerFdBase);
            close(fd);
        }
    });
    return s_fd;
}

}  // namespace layer

// The console terminal for the layer's console modules.
extern "C" int APIENTRY __os2_console(void)
{
    return layer::consoleFd();
}
