// Starting a program as a new host process.
#include "launch_impl.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace launch {

Kind classify(int fd, long *poffImage)
{
    unsigned char abHdr[10];
    if (pread(fd, abHdr, sizeof(abHdr), 0) != (ssize_t)sizeof(abHdr))
        return Kind::kNeither;
    if (!memcmp(abHdr, ELFMAG, SELFMAG))
        return Kind::kHost;
    if (abHdr[0] != 'M' || abHdr[1] != 'Z')
        return Kind::kNeither;
    unsigned cParas = abHdr[8] | (abHdr[9] << 8);
    unsigned char abRec[22];
    if (pread(fd, abRec, sizeof(abRec), off_t(cParas) * 16) != (ssize_t)sizeof(abRec)
        || memcmp(abRec, "vaq", 3) != 0)
        return Kind::kNeither;
    uint32_t off = abRec[18] | (abRec[19] << 8) | (abRec[20] << 16) | (uint32_t(abRec[21]) << 24);
    unsigned char abElf[4];
    if (pread(fd, abElf, 4, off) != 4 || memcmp(abElf, ELFMAG, SELFMAG) != 0)
        return Kind::kNeither;
    *poffImage = long(off);
    return Kind::kToolchain;
}

bool fullPath(const char *pszPath, char *pszOut, size_t cbOut)
{
    // One lookup and the kernel's name of what it found: realpath() reads
    // every component as a link, and each of those lookups takes a reference
    // on the directory it ends at, which waits behind whoever holds that
    // directory's lock (a busy /tmp being watched) where a plain walk does not.
    int fd = open(pszPath, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    char szLink[32], szName[PATH_MAX];
    snprintf(szLink, sizeof(szLink), "/proc/self/fd/%d", fd);
    ssize_t cch = readlink(szLink, szName, sizeof(szName) - 1);
    close(fd);
    static const char s_szGone[] = " (deleted)";
    const size_t cchGone = sizeof(s_szGone) - 1;
    if (cch > 0 && cch < ssize_t(sizeof(szName) - 1) && szName[0] == '/'
        && !(size_t(cch) >= cchGone && !memcmp(szName + cch - cchGone, s_szGone, cchGone)))
        szName[cch] = '\0';
    else if (!realpath(pszPath, szName))    // no /proc, or a name the kernel cannot give plainly
        return false;
    size_t cb = strlen(szName) + 1;
    if (cb > cbOut) {
        errno = ENAMETOOLONG;
        return false;
    }
    memcpy(pszOut, szName, cb);
    return true;
}

namespace {

bool writeAll(int fd, const void *pv, size_t cb)
{
    const char *pch = static_cast<const char *>(pv);
    while (cb) {
        ssize_t cbDone = write(fd, pch, cb);
        if (cbDone < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        pch += cbDone;
        cb -= size_t(cbDone);
    }
    return true;
}

// Copies the ELF image out of the executable into a memory file.
int imageFile(int fdExe, long off)
{
    int fd = memfd_create("zarvo-image", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fdExe, &st) != 0) {
        close(fd);
        return -1;
    }
    loff_t offIn = off;
    size_t cbLeft = size_t(st.st_size - off);
    while (cbLeft) {
        ssize_t cb = copy_file_range(fdExe, &offIn, fd, nullptr, cbLeft, 0);
        if (cb <= 0) {
            // Fall back to plain reads where the host cannot copy in the kernel.
            char ab[65536];
            ssize_t cbRead = pread(fdExe, ab, sizeof(ab), offIn);
            if (cbRead <= 0 || !writeAll(fd, ab, size_t(cbRead))) {
                close(fd);
                errno = EIO;
                return -1;
            }
            cb = cbRead;
            offIn += cb;
        }
        cbLeft -= size_t(cb);
    }
    return fd;
}

// The program interpreter named by the image, read from its program headers.
bool interpreter(int fd, char *pszBuf, size_t cbBuf)
{
    Elf32_Ehdr eh;
    if (pread(fd, &eh, sizeof(eh), 0) != (ssize_t)sizeof(eh) || eh.e_ident[EI_CLASS] != ELFCLASS32)
        return false;
    for (unsigned i = 0; i < eh.e_phnum; i++) {
        Elf32_Phdr ph;
        if (pread(fd, &ph, sizeof(ph), eh.e_phoff + off_t(i) * eh.e_phentsize) != (ssize_t)sizeof(ph))
            return false;
        if (ph.p_type == PT_INTERP) {
            if (ph.p_filesz == 0 || ph.p_filesz > cbBuf)
                return false;
            if (pread(fd, pszBuf, ph.p_filesz, ph.p_offset) != (ssize_t)ph.p_filesz)
                return false;
            pszBuf[ph.p_filesz - 1] = '\0';
            return true;
        }
    }
    return false;
}

// What the go-between of a detached start tells its parent.
struct StartMsg {
    int32_t pid;                        // the detached child's host pid, else 0
    int32_t err;                        // why the start failed, 0 when it did not
};

bool readMsg(int fd, StartMsg &msg)
{
    ssize_t cb;
    do
        cb = read(fd, &msg, sizeof(msg));
    while (cb < 0 && errno == EINTR);
    return cb == (ssize_t)sizeof(msg);
}


// Every signal the new process starts with at its default action.
void defaultSignals(sigset_t *pSet)
{
    sigfillset(pSet);
    sigdelset(pSet, SIGKILL);
    sigdelset(pSet, SIGSTOP);
}

// A child the caller waits for: started without copying the caller's
// address space (the host's spawn shares it until the program runs), which
// a system's large reservations make costly to copy and tear down again.
pid_t spawnAttached(const char *pszPath, char *const *papszArgv, char *const *papszEnv, const int *pafdKeep,
                    unsigned cKeep, const char *pszCwd)
{
    struct Keep {
        const int  *pafd;
        unsigned    c;
        const char *pszCwd;
    } keep = {pafdKeep, cKeep, pszCwd};
    return spawnWith(pszPath, papszArgv, papszEnv, [](posix_spawn_file_actions_t &acts, const void *pv) {
        const Keep &k = *static_cast<const Keep *>(pv);
        int rc = 0;
        // A descriptor duplicated onto itself loses FD_CLOEXEC in the child only.
        for (unsigned i = 0; i < k.c && !rc; i++)
            rc = posix_spawn_file_actions_adddup2(&acts, k.pafd[i], k.pafd[i]);
        if (!rc && k.pszCwd)
            rc = posix_spawn_file_actions_addchdir_np(&acts, k.pszCwd);
        return rc;
    }, &keep);
}

// In the go-between of a detached start: only async-signal-safe calls.
[[noreturn]] void detachedChild(int fdMsg, const char *pszPath, char *const *papszArgv, char *const *papszEnv,
                                const int *pafdKeep, unsigned cKeep, const char *pszCwd, bool fNewSession)
{
    sigset_t setDefault;
    defaultSignals(&setDefault);
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = SIG_DFL;
    for (int iSig = 1; iSig < NSIG; iSig++)
        if (sigismember(&setDefault, iSig))
            sigaction(iSig, &sa, nullptr);
    sigset_t setEmpty;
    sigemptyset(&setEmpty);
    if (fNewSession)
        setsid();
    pid_t pid = pid_t(syscall(SYS_fork));
    if (pid != 0) {
        StartMsg msg = {pid > 0 ? pid : 0, pid > 0 ? 0 : errno};
        ssize_t cbIgnored = write(fdMsg, &msg, sizeof(msg));
        (void)cbIgnored;
        _exit(0);
    }
    sigprocmask(SIG_SETMASK, &setEmpty, nullptr);
    for (unsigned i = 0; i < cKeep; i++)
        fcntl(pafdKeep[i], F_SETFD, 0);
    int err = 0;
    if (pszCwd && chdir(pszCwd) != 0)
        err = errno;
    if (!err) {
        execve(pszPath, papszArgv, papszEnv);
        err = errno;
    }
    StartMsg msg = {0, err};
    ssize_t cbIgnored = write(fdMsg, &msg, sizeof(msg));
    (void)cbIgnored;
    _exit(127);
}

// A child nobody waits for: a go-between ends at once, so that the child is
// not a host child of the caller, and reports the child's pid or why its
// start failed (the status pipe closes when the program runs).
pid_t spawnDetached(const char *pszPath, char *const *papszArgv, char *const *papszEnv, const int *pafdKeep,
                    unsigned cKeep, const char *pszCwd, bool fNewSession)
{
    int afd[2];
    if (pipe2(afd, O_CLOEXEC) != 0)
        return -errno;
    afd[0] = moveHigh(afd[0]);
    afd[1] = moveHigh(afd[1]);
    // No handler of the caller may run in the go-between.
    sigset_t setAll, setOld;
    sigfillset(&setAll);
    pthread_sigmask(SIG_SETMASK, &setAll, &setOld);
    pid_t pid = fork();
    if (pid == 0) {
        close(afd[0]);
        detachedChild(afd[1], pszPath, papszArgv, papszEnv, pafdKeep, cKeep, pszCwd, fNewSession);
    }
    int err = errno;
    pthread_sigmask(SIG_SETMASK, &setOld, nullptr);
    close(afd[1]);
    if (pid < 0) {
        close(afd[0]);
        return -err;
    }
    StartMsg msg;
    pid_t pidResult = -EIO;
    if (readMsg(afd[0], msg))
        pidResult = msg.err ? -msg.err : msg.pid;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (pidResult > 0 && readMsg(afd[0], msg))
        pidResult = -(msg.err ? msg.err : EIO);
    close(afd[0]);
    return pidResult;
}

pid_t spawn(const char *pszPath, char *const *papszArgv, char *const *papszEnv, const int *pafdKeep, unsigned cKeep,
            const char *pszCwd, bool fDetach, bool fNewSession)
{
    if (fDetach)
        return spawnDetached(pszPath, papszArgv, papszEnv, pafdKeep, cKeep, pszCwd, fNewSession);
    return spawnAttached(pszPath, papszArgv, papszEnv, pafdKeep, cKeep, pszCwd);
}

}  // namespace

pid_t spawnWith(const char *pszPath, char *const *papszArgv, char *const *papszEnv,
                int (*pfnActions)(posix_spawn_file_actions_t &acts, const void *pv), const void *pv)
{
    posix_spawn_file_actions_t acts;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&acts) != 0)
        return -ENOMEM;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&acts);
        return -ENOMEM;
    }
    int rc = pfnActions(acts, pv);
    // Every signal at its default action, none blocked.
    sigset_t setDefault, setMask;
    defaultSignals(&setDefault);
    sigemptyset(&setMask);
    if (!rc)
        rc = posix_spawnattr_setsigdefault(&attr, &setDefault);
    if (!rc)
        rc = posix_spawnattr_setsigmask(&attr, &setMask);
    if (!rc)
        rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (!rc)
        rc = posix_spawn(&pid, pszPath, &acts, &attr, papszArgv, papszEnv);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&acts);
    return rc ? -rc : pid;
}

// Moves a new descriptor of the protocol out of the program's handle range
// (close-on-exec; the start clears that flag in the child on the ones it
// passes on).
int moveHigh(int fd)
{
    if (fd < 0 || fd >= kFdBase)
        return fd;
    int fdHigh = fcntl(fd, F_DUPFD_CLOEXEC, kFdBase);
    if (fdHigh < 0)
        return fd;                      // a low descriptor limit: keep it where it is
    close(fd);
    return fdHigh;
}

int loadImage(int fdExe, long off, const char *pszModPath, Image &img)
{
    img.fdImage = moveHigh(imageFile(fdExe, off));
    if (img.fdImage < 0)
        return -errno;
    if (!interpreter(img.fdImage, img.szInterp, sizeof(img.szInterp))) {
        close(img.fdImage);
        img.fdImage = -1;
        return -ENOEXEC;
    }
    img.fModules = moduleFiles(img.fdImage, pszModPath, img.szInterp, img.szModules, sizeof(img.szModules));
    return 0;
}

void makeHeader(const Request &req, Header &hdr)
{
    memset(&hdr, 0, sizeof(hdr));
    memcpy(hdr.achMagic, kMagic, sizeof(kMagic));
    hdr.cbCmd = uint32_t(req.cbCmd);
    hdr.cbEnv = uint32_t(req.cbEnv);
    hdr.ppid = req.ppid;
    hdr.pid = req.pid;
    hdr.fdImage = -1;
    // The child knows its file by its full name, wherever it changes to.
    char szFull[PATH_MAX];
    snprintf(hdr.szExePath, sizeof(hdr.szExePath), "%.511s", fullPath(req.pszExePath, szFull, sizeof(szFull)) ? szFull : req.pszExePath);
    snprintf(hdr.szExeName, sizeof(hdr.szExeName), "%s", req.pszExeName ? req.pszExeName : req.pszExePath);
}

int writeRecord(const Header &hdr, const Request &req)
{
    int fdRec = moveHigh(memfd_create("zarvo-launch", MFD_CLOEXEC));
    if (fdRec < 0 || !writeAll(fdRec, &hdr, sizeof(hdr)) || !writeAll(fdRec, req.pchCmd, req.cbCmd)
        || !writeAll(fdRec, req.pchEnv, req.cbEnv)) {
        int err = errno;
        if (fdRec >= 0)
            close(fdRec);
        return -err;
    }
    return fdRec;
}

char **hostEnv(const Request &req, EnvVars &vars, char *pszProto)
{
    snprintf(vars.szSystem, sizeof(vars.szSystem), "%s=%s", kEnvSystem, req.pszSystemDir);
    snprintf(vars.szModPath, sizeof(vars.szModPath), "%s=%s", kEnvModPath, req.pszModPath);
    snprintf(vars.szLdPath, sizeof(vars.szLdPath), "LD_LIBRARY_PATH=%s", req.pszModPath);
    size_t cEnv = 0;
    while (environ && environ[cEnv])
        cEnv++;
    char **papszEnv = static_cast<char **>(calloc(cEnv + 5, sizeof(char *)));
    if (!papszEnv)
        return nullptr;
    size_t iEnv = 0;
    for (size_t i = 0; i < cEnv; i++) {
        const char *psz = environ[i];
        if (!strncmp(psz, "ZARVO_LAUNCH=", 13) || !strncmp(psz, "ZARVO_SYSTEM=", 13)
            || !strncmp(psz, "ZARVO_LIBPATH=", 14) || !strncmp(psz, "ZARVO_REEXEC=", 13)
            || !strncmp(psz, "ZARVO_STEM=", 11) || !strncmp(psz, "LD_LIBRARY_PATH=", 16))
            continue;
        papszEnv[iEnv++] = environ[i];
    }
    papszEnv[iEnv++] = vars.szSystem;
    papszEnv[iEnv++] = vars.szModPath;
    papszEnv[iEnv++] = vars.szLdPath;
    papszEnv[iEnv++] = pszProto;
    papszEnv[iEnv] = nullptr;
    return papszEnv;
}

void loaderArgs(Image &img, char *pszExeName, char *pszImage, LoaderArgs &args)
{
    // The modules by full path spare the loader its probes of the module
    // folders; the folders stay its path for what the program loads later.
    unsigned iArg = 0;
    args.apsz[iArg++] = args.szArgv0;
    if (img.fModules) {
        args.apsz[iArg++] = args.szOptPreload;
        args.apsz[iArg++] = img.szModules;
    }
    args.apsz[iArg++] = args.szOptArgv0;
    args.apsz[iArg++] = pszExeName;
    args.apsz[iArg++] = pszImage;
    args.apsz[iArg] = nullptr;
}

pid_t start(const Request &req)
{
    bool fOwnFd = req.fdExe < 0;
    int fdExe = fOwnFd ? open(req.pszExePath, O_RDONLY | O_CLOEXEC) : req.fdExe;
    if (fdExe < 0)
        return -errno;
    long off = req.offImage;
    if (fOwnFd && classify(fdExe, &off) != Kind::kToolchain) {
        close(fdExe);
        return -ENOEXEC;
    }
    Image img;
    int rc = loadImage(fdExe, off, req.pszModPath, img);
    if (fOwnFd)
        close(fdExe);
    if (rc < 0)
        return rc;

    Header hdr;
    makeHeader(req, hdr);
    hdr.fdImage = img.fdImage;
    int fdRec = writeRecord(hdr, req);
    if (fdRec < 0) {
        close(img.fdImage);
        return fdRec;
    }

    char szLaunch[32], szImage[32];
    snprintf(szLaunch, sizeof(szLaunch), "%s=%d", kEnvLaunch, fdRec);
    snprintf(szImage, sizeof(szImage), "/proc/self/fd/%d", img.fdImage);
    EnvVars vars;
    char **papszEnv = hostEnv(req, vars, szLaunch);
    if (!papszEnv) {
        close(fdRec);
        close(img.fdImage);
        return -ENOMEM;
    }
    LoaderArgs args;
    loaderArgs(img, hdr.szExeName, szImage, args);
    const int afdKeep[2] = {fdRec, img.fdImage};
    pid_t pid = spawn(img.szInterp, args.apsz, papszEnv, afdKeep, 2, nullptr, req.fDetach, req.fNewSession);
    free(papszEnv);
    close(fdRec);
    close(img.fdImage);
    return pid;
}

pid_t startHost(const char *pszPath, char *const *papszArgv, char *const *papszEnv, const char *pszCwd,
                bool fDetach, bool fNewSession)
{
    return spawn(pszPath, papszArgv, papszEnv, nullptr, 0, pszCwd, fDetach, fNewSession);
}

}  // namespace launch
