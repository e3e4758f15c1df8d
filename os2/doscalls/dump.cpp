// Process dumps and system control.
//
// A dump is a text file a person reads: the process, the registers of the
// dumping thread, the OS/2 threads, the modules and the memory map.  It is
// written with buffers on the stack only: the process asking for it may be
// in trouble already.
#include "system.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

using namespace layer;

namespace {

// Zero at start, so dumps are allowed until DosDumpProcess is called with DDP_DISABLEPROCDUMP.
// Only a request to perform a dump looks at it.
volatile int g_fDumpDisabled;

// Formatted lines to a descriptor.
class DumpFile {
public:
    // The descriptor stays the caller's: there is no destructor, so that writeDump can close it
    // itself and see whether the close failed.
    explicit DumpFile(int fd) : m_fd(fd) {}
    void line(const char *pszFmt, ...) __attribute__((format(printf, 2, 3)))
    {
        char sz[512];
        va_list va;
        va_start(va, pszFmt);
        // The size passed is 511, so at most 510 characters and a NUL are stored, while the return
        // value is the full length the text would have had. A text of 600 characters is therefore
        // cut to 510, the newline replaces the NUL at index 510, and 511 bytes go out. No
        // terminator is needed because raw takes a count.
        int cch = vsnprintf(sz, sizeof(sz) - 1, pszFmt, va);
        va_end(va);
        if (cch < 0)
            return;
        if (size_t(cch) > sizeof(sz) - 2)
            cch = int(sizeof(sz) - 2);
        sz[cch++] = '\n';
        raw(sz, size_t(cch));
    }
    void raw(const char *pch, size_t cch)
    {
        // A short write continues with the rest. The first real failure clears m_fOk for good, so
        // later lines are dropped without a system call and the caller need only ask ok() once at
        // the end.
        while (cch && m_fOk) {
            ssize_t cb = write(m_fd, pch, cch);
            if (cb < 0 && errno == EINTR)
                continue;
            if (cb <= 0) {
                m_fOk = false;
                break;
            }
            pch += cb;
            cch -= size_t(cb);
        }
    }
    bool ok() const { return m_fOk; }

private:
    int  m_fd;
    bool m_fOk = true;
};

struct Regs {
    uint32_t eax, ebx, ecx, edx, esi, edi, ebp, esp, eip, efl;
    uint16_t cs, ss, ds, es, fs, gs;
};

// The general and segment registers; the caller fills in its own frame.
__attribute__((noinline)) void captureRegs(Regs &r)
{
    __asm__ __volatile__("movl %%eax, %0\n\tmovl %%ebx, %1\n\tmovl %%ecx, %2\n\tmovl %%edx, %3\n\t"
                         "movl %%esi, %4\n\tmovl %%edi, %5"
                         : "=m"(r.eax), "=m"(r.ebx), "=m"(r.ecx), "=m"(r.edx), "=m"(r.esi), "=m"(r.edi));
    // EFLAGS cannot be read with a move, so it goes by way of the stack.
    __asm__ __volatile__("pushfl\n\tpopl %0" : "=r"(r.efl));
    __asm__ __volatile__("movw %%cs, %0\n\tmovw %%ss, %1\n\tmovw %%ds, %2\n\tmovw %%es, %3\n\t"
                         "movw %%fs, %4\n\tmovw %%gs, %5"
                         : "=m"(r.cs), "=m"(r.ss), "=m"(r.ds), "=m"(r.es), "=m"(r.fs), "=m"(r.gs));
}

// Copies a host file (a procfs table) into the dump, each line indented.
void copyTable(DumpFile &out, const char *pszPath, bool fFileBackedOnly)
{
    int fd = open(pszPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.line("  (%s cannot be read: %s)", pszPath, strerror(errno));
        return;
    }
    char achBuf[4096], szLine[512], szLastPath[512] = "";
    // Kept across reads, because a line may begin in one buffer and end in the next.
    size_t cchLine = 0;
    for (;;) {
        ssize_t cb = read(fd, achBuf, sizeof(achBuf));
        if (cb < 0 && errno == EINTR)
            continue;
        if (cb <= 0)
            break;
        for (ssize_t i = 0; i < cb; i++) {
            if (achBuf[i] != '\n') {
                // Characters past the 511th are dropped, which leaves room for the NUL; the line
                // itself is still handled at its newline.
                if (cchLine < sizeof(szLine) - 1)
                    szLine[cchLine++] = achBuf[i];
                continue;
            }
            szLine[cchLine] = '\0';
            cchLine = 0;
            if (!fFileBackedOnly) {
                out.line("  %s", szLine);
                continue;
            }
            // A module: the first mapping of each file, with its path.
            const char *pszPath = strchr(szLine, '/');
            // Mappings without a slash, such as anonymous memory or [heap], are no modules. Only
            // the last path printed is compared, which relies on the mappings of one file standing
            // together in the table.
            if (!pszPath || !strcmp(pszPath, szLastPath))
                continue;
            snprintf(szLastPath, sizeof(szLastPath), "%s", pszPath);
            // A line starts with "start-end" in hex, so "08048000-0804c000 r-xp ..." is cut to
            // "08048000". pszPath points further along the same buffer and stays intact.
            char *pchDash = strchr(szLine, '-');
            if (pchDash)
                *pchDash = '\0';
            HMODULE hmod;
            ULONG iObj, off;
            char szName[64];
            unsigned long uStart = strtoul(szLine, nullptr, 16);
            // A file the module lookup doesn't know is listed with "-" as its name. The 11 blanks
            // stand for "handle " and four digits, so the path column stays aligned.
            if (DosQueryModFromEIP(&hmod, &iObj, sizeof(szName), szName, &off, ULONG(uStart)) == NO_ERROR)
                out.line("  %08lx  %-10s handle %04lx  %s", uStart, szName, (unsigned long)hmod, pszPath);
            else
                out.line("  %08lx  %-10s %11s  %s", uStart, "-", "", pszPath);
        }
    }
    close(fd);
}

void threadLines(DumpFile &out)
{
    out.line("Threads (OS/2 tid, host tid, priority, must-complete, host state):");
    for (ULONG tid = 1; tid < kMaxThreads; tid++) {
        LayerThread *pThrd = threadByTid(tid);
        if (!pThrd)
            continue;
        char szPath[64], szStat[512] = "";
        snprintf(szPath, sizeof(szPath), "/proc/self/task/%d/stat", int(pThrd->linuxTid));
        // Stays '?' when the thread's stat file cannot be opened or parsed, for example because
        // the thread has just ended.
        char chState = '?';
        int fd = open(szPath, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ssize_t cb = read(fd, szStat, sizeof(szStat) - 1);
            close(fd);
            if (cb > 0) {
                szStat[cb] = '\0';
                // The command name stands in parentheses and may itself hold blanks or ')'.
                // Searching from the right finds its real end: in "123 (a) b) S 1" the state is
                // the S two characters after the last ')'.
                const char *pch = strrchr(szStat, ')');
                if (pch && pch[1] == ' ')
                    chState = pch[2];
            }
        }
        out.line("  %4lu  %6d  %04lx  %lu  %c%s", tid, int(pThrd->linuxTid), (unsigned long)pThrd->tib2.tib2_ulpri,
                 (unsigned long)pThrd->cMustComplete, chState,
                 haveSelf() && self() == pThrd ? "  (dumping)" : "");
    }
}

APIRET writeDump(ULONG ulDrive, const Regs &regs)
{
    char szName[16], szPath[1100];
    // The low 16 bits of the pid keep the name in 8.3 form: pid 0x1a gives PD001A.DMP. A later
    // dump under the same number replaces the earlier one, since the file is opened with O_TRUNC.
    snprintf(szName, sizeof(szName), "PD%04lX.DMP", (unsigned long)(g_proc.pid & 0xffff));
    // Drive 0 leaves the name relative, so the file lands in the host process's working directory.
    // Otherwise 1 is A:, 3 is C:, and the root is mapped to its host directory.
    if (ulDrive == 0)
        snprintf(szPath, sizeof(szPath), "%s", szName);
    else {
        char szOs2[8] = {char('A' + ulDrive - 1), ':', '\\', '\0'};
        char szRoot[1024];
        if (!hostPath(szOs2, szRoot, sizeof(szRoot)))
            return ERROR_INVALID_DRIVE;
        size_t cch = strlen(szRoot);
        snprintf(szPath, sizeof(szPath), "%s%s%s", szRoot, cch && szRoot[cch - 1] == '/' ? "" : "/", szName);
    }
    int fd = open(szPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
    DumpFile out(fd);
    DATETIME dt;
    out.line("Process dump");
    if (DosGetDateTime(&dt) == NO_ERROR)
        out.line("Taken %04u-%02u-%02u %02u:%02u:%02u.%02u (local time)", dt.year, dt.month, dt.day, dt.hours,
                 dt.minutes, dt.seconds, dt.hundredths);
    out.line("Process %04lx, parent %04lx, host pid %d, status %08lx", (unsigned long)g_proc.pid,
             (unsigned long)g_proc.ppid, int(g_proc.linuxPid), (unsigned long)g_proc.pib.pib_flstatus);
    out.line("Executable %s (%s)", g_proc.szExeName, g_proc.szExePath);
    out.line("%s", "");
    out.line("Registers of the dumping thread, where it asked for the dump:");
    out.line("  cs:eip=%04x:%08x  ss:esp=%04x:%08x  ebp=%08x  efl=%08x", regs.cs, regs.eip, regs.ss, regs.esp,
             regs.ebp, regs.efl);
    out.line("  ds=%04x  es=%04x  fs=%04x  gs=%04x", regs.ds, regs.es, regs.fs, regs.gs);
    out.line("  eax=%08x ebx=%08x ecx=%08x edx=%08x esi=%08x edi=%08x", regs.eax, regs.ebx, regs.ecx, regs.edx,
             regs.esi, regs.edi);
    out.line("%s", "");
    threadLines(out);
    out.line("%s", "");
    out.line("Modules (first mapping, name, OS/2 handle, file):");
    copyTable(out, "/proc/self/maps", true);
    out.line("%s", "");
    out.line("Memory map (start-end, access, offset, device, inode, file):");
    copyTable(out, "/proc/self/maps", false);
    bool fOk = out.ok();
    // The close comes first in the test so that the descriptor is released even after a failed
    // write. An error reported only at close also counts, and the partial file stays on disk.
    if (close(fd) || !fOk)
        return ERROR_WRITE_FAULT;
    return NO_ERROR;
}

// True while a debugger traces the process.
bool traced()
{
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char sz[2048];
    ssize_t cb = read(fd, sz, sizeof(sz) - 1);
    close(fd);
    if (cb <= 0)
        return false;
    sz[cb] = '\0';
    const char *pch = strstr(sz, "TracerPid:");
    // The 10 skips "TracerPid:", and strtol skips the blank space after it. The kernel gives 0
    // when nobody traces; a status file that cannot be read also counts as not traced.
    return pch && strtol(pch + 10, nullptr, 10) != 0;
}

}  // namespace

extern "C" {

APIRET APIENTRY DosDumpProcess(ULONG ulFlag, ULONG ulDrive, PID pid)
{
    Regs regs;
    captureRegs(regs);
    // Where the caller asked: its ebp, its esp and where it continues.
    const uint32_t *pFrame = static_cast<const uint32_t *>(__builtin_frame_address(0));
    // With a frame at 0x1000, the caller's ebp is saved at 0x1000 and the return address at
    // 0x1004, so esp after the return is 0x1008. These three complete what captureRegs left unset.
    regs.ebp = pFrame[0];
    regs.eip = pFrame[1];
    regs.esp = uint32_t(uintptr_t(pFrame + 2));
    // Checked before the flag, so enabling or disabling with a drive above 26 fails too and leaves
    // the switch unchanged.
    if (ulDrive > 26)
        return ERROR_INVALID_DRIVE;
    switch (ulFlag) {
    case DDP_DISABLEPROCDUMP:
        g_fDumpDisabled = 1;
        return NO_ERROR;
    case DDP_ENABLEPROCDUMP:
        g_fDumpDisabled = 0;
        return NO_ERROR;
    case DDP_PERFORMPROCDUMP:
        // Only the calling process can be dumped here.
        if (pid != 0 && pid != g_proc.pid)
            return ERROR_INVALID_PROCID;
        if (g_fDumpDisabled)
            return ERROR_PROCDUMP_DISABLED;
        return writeDump(ulDrive, regs);
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

APIRET APIENTRY DosSysCtl(ULONG ulFunction, ULONG ulParam)
{
    if (ulFunction != SYSCTL_DEBUGGER_QUERY || ulParam != 0)
        return ERROR_INVALID_PARAMETER;
    // The return code is itself the answer: NO_ERROR means no debugger is attached,
    // ERROR_INVALID_FUNCTION that one is.
    return traced() ? ERROR_INVALID_FUNCTION : NO_ERROR;
}

}  // extern "C"
