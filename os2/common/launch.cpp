// Starting an executable of the toolchain as a new host process.
#include "launch.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <limits.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/personality.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace launch {

long imageOffset(int fd)
{
    unsigned char abHdr[10];
    if (pread(fd, abHdr, sizeof(abHdr), 0) != (ssize_t)sizeof(abHdr) || abHdr[0] != 'M' || abHdr[1] != 'Z') {
        errno = ENOEXEC;
        return -1;
    }
    unsigned cParas = abHdr[8] | (abHdr[9] << 8);
    unsigned char abRec[22];
    if (pread(fd, abRec, sizeof(abRec), off_t(cParas) * 16) != (ssize_t)sizeof(abRec)
        || memcmp(abRec, "vaq", 3) != 0) {
        errno = ENOEXEC;
        return -1;
    }
    uint32_t off = abRec[18] | (abRec[19] << 8) | (abRec[20] << 16) | (uint32_t(abRec[21]) << 24);
    unsigned char abElf[4];
    if (pread(fd, abElf, 4, off) != 4 || memcmp(abElf, ELFMAG, SELFMAG) != 0) {
        errno = ENOEXEC;
        return -1;
    }
    return long(off);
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

// Moves a new descriptor of the protocol out of the program's handle range
// (close-on-exec; the child clears that flag on the ones it passes on).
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

// What the starting child tells its parent through the status pipe.
struct StartMsg {
    int32_t pid;                        // a detached child's final host pid, else 0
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

// In the new host process: only async-signal-safe calls from here on.
[[noreturn]] void execChild(const Request &req, int fdMsg, int fdRec, int fdImage, const char *pszInterp,
                            char **papszArgs, char **papszEnv)
{
    // A fresh process: no blocked signals, no handlers of the parent, and
    // SIGCHLD not ignored (the layer waits for children).
    sigset_t set;
    sigemptyset(&set);
    sigprocmask(SIG_SETMASK, &set, nullptr);
    signal(SIGCHLD, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    if (req.fDetach) {
        if (req.fNewSession)
            setsid();
        pid_t pid = pid_t(syscall(SYS_fork));
        if (pid != 0) {
            StartMsg msg = {pid > 0 ? pid : 0, pid > 0 ? 0 : errno};
            ssize_t cbIgnored = write(fdMsg, &msg, sizeof(msg));
            (void)cbIgnored;
            _exit(0);
        }
    }
    fcntl(fdRec, F_SETFD, 0);
    fcntl(fdImage, F_SETFD, 0);
    personality(ADDR_NO_RANDOMIZE | ADDR_LIMIT_3GB);
    execve(pszInterp, papszArgs, papszEnv);
    StartMsg msg = {0, errno};
    ssize_t cbIgnored = write(fdMsg, &msg, sizeof(msg));
    (void)cbIgnored;
    _exit(127);
}

}  // namespace

pid_t start(const Request &req)
{
    int fdExe = open(req.pszExePath, O_RDONLY | O_CLOEXEC);
    if (fdExe < 0)
        return -errno;
    long off = imageOffset(fdExe);
    if (off < 0) {
        int err = errno;
        close(fdExe);
        return -err;
    }
    int fdImage = moveHigh(imageFile(fdExe, off));
    int err = errno;
    close(fdExe);
    if (fdImage < 0)
        return -err;

    char szInterp[256];
    if (!interpreter(fdImage, szInterp, sizeof(szInterp))) {
        close(fdImage);
        return -ENOEXEC;
    }

    Header hdr;
    memset(&hdr, 0, sizeof(hdr));
    memcpy(hdr.achMagic, kMagic, sizeof(kMagic));
    hdr.cbCmd = uint32_t(req.cbCmd);
    hdr.cbEnv = uint32_t(req.cbEnv);
    hdr.ppid = req.ppid;
    hdr.pid = req.pid;
    hdr.fdImage = fdImage;
    // The child knows its file by its full name, wherever it changes to.
    char szFull[PATH_MAX];
    snprintf(hdr.szExePath, sizeof(hdr.szExePath), "%.511s", realpath(req.pszExePath, szFull) ? szFull : req.pszExePath);
    snprintf(hdr.szExeName, sizeof(hdr.szExeName), "%s", req.pszExeName ? req.pszExeName : req.pszExePath);

    int fdRec = moveHigh(memfd_create("zarvo-launch", MFD_CLOEXEC));
    if (fdRec < 0 || !writeAll(fdRec, &hdr, sizeof(hdr)) || !writeAll(fdRec, req.pchCmd, req.cbCmd)
        || !writeAll(fdRec, req.pchEnv, req.cbEnv)) {
        err = errno;
        if (fdRec >= 0)
            close(fdRec);
        close(fdImage);
        return -err;
    }

    // Everything the child needs is prepared before the fork: after it only
    // async-signal-safe calls are made.
    char szLaunch[32], szImage[32], szSystem[600], szModPath[1200], szLdPath[1200];
    snprintf(szLaunch, sizeof(szLaunch), "%s=%d", kEnvLaunch, fdRec);
    snprintf(szImage, sizeof(szImage), "/proc/self/fd/%d", fdImage);
    snprintf(szSystem, sizeof(szSystem), "%s=%s", kEnvSystem, req.pszSystemDir);
    snprintf(szModPath, sizeof(szModPath), "%s=%s", kEnvModPath, req.pszModPath);
    snprintf(szLdPath, sizeof(szLdPath), "LD_LIBRARY_PATH=%s", req.pszModPath);

    size_t cEnv = 0;
    while (environ && environ[cEnv])
        cEnv++;
    char **papszEnv = static_cast<char **>(calloc(cEnv + 5, sizeof(char *)));
    if (!papszEnv) {
        close(fdRec);
        close(fdImage);
        return -ENOMEM;
    }
    size_t iEnv = 0;
    for (size_t i = 0; i < cEnv; i++) {
        const char *psz = environ[i];
        if (!strncmp(psz, "ZARVO_LAUNCH=", 13) || !strncmp(psz, "ZARVO_SYSTEM=", 13)
            || !strncmp(psz, "ZARVO_LIBPATH=", 14) || !strncmp(psz, "ZARVO_REEXEC=", 13)
            || !strncmp(psz, "LD_LIBRARY_PATH=", 16))
            continue;
        papszEnv[iEnv++] = environ[i];
    }
    papszEnv[iEnv++] = szLaunch;
    papszEnv[iEnv++] = szSystem;
    papszEnv[iEnv++] = szModPath;
    papszEnv[iEnv++] = szLdPath;
    papszEnv[iEnv] = nullptr;

    char szArgv0[] = "zarvo";
    char szOptArgv0[] = "--argv0";
    char *apszArgs[] = {szArgv0, szOptArgv0, hdr.szExeName, szImage, nullptr};

    // A pipe that closes on a successful exec tells the parent whether the
    // exec itself worked.
    int afd[2];
    if (pipe2(afd, O_CLOEXEC) != 0) {
        err = errno;
        free(papszEnv);
        close(fdRec);
        close(fdImage);
        return -err;
    }
    afd[0] = moveHigh(afd[0]);
    afd[1] = moveHigh(afd[1]);
    pid_t pid = fork();
    if (pid == 0) {
        close(afd[0]);
        execChild(req, afd[1], fdRec, fdImage, szInterp, apszArgs, papszEnv);
    }
    err = errno;
    close(afd[1]);
    free(papszEnv);
    close(fdRec);
    close(fdImage);
    if (pid < 0) {
        close(afd[0]);
        return -err;
    }
    StartMsg msg;
    pid_t pidResult = pid;
    int errChild = 0;
    if (req.fDetach) {
        // The go-between reports the detached child's pid, then ends.
        if (!readMsg(afd[0], msg))
            errChild = EIO;
        else if (msg.err)
            errChild = msg.err;
        else
            pidResult = msg.pid;
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (!errChild && readMsg(afd[0], msg))
        errChild = msg.err ? msg.err : EIO;
    close(afd[0]);
    if (errChild) {
        if (!req.fDetach) {
            int status;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        return -errChild;
    }
    return pidResult;
}

}  // namespace launch
