// The exception-report module: a handler that writes a readable report of
// an exception to "<pid>_<tid>.TRP" (four and two hexadecimal digits) in
// the current directory.  The runtime asks for a report by raising
// 0x71785158 ("XQxq"), which the handler reports and resumes; fatal
// exceptions passing through are reported and passed on.
//
// The handler may run inside a host signal handler (a fault): it formats
// by hand into buffers on the stack and writes with plain system calls.
#include "os2.h"

#include <fcntl.h>
#include <link.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr ULONG kXcptReport = 0x71785158;     // "XQxq"

// Both texts belong to the whole process, so a report from any thread prints whatever was set
// last. The options are only echoed in the report; no code here acts on them.
char g_szOptions[32];
char g_szTitle[256];

// Copies at most cbDst - 1 characters and then terminates, so a 32-byte buffer keeps the first 31.
// A null source gives an empty string. cbDst must be at least 1, because the terminator is written
// unconditionally.
void copyBounded(char *pszDst, size_t cbDst, PCSZ pszSrc)
{
    size_t cch = 0;
    if (pszSrc)
        while (pszSrc[cch] && cch + 1 < cbDst) {
            pszDst[cch] = pszSrc[cch];
            cch++;
        }
    pszDst[cch] = '\0';
}

// A line buffer written to the report file whenever it fills or a line ends.
class Report {
public:
    // The descriptor is borrowed: the destructor flushes but does not close it.
    explicit Report(int fd) : m_fd(fd) {}
    ~Report() { flush(); }
    // A copy would hold the same pending text and write it a second time.
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    Report &str(const char *psz)
    {
        if (!psz)
            psz = "(null)";
        while (*psz)
            put(*psz++);
        return *this;
    }
    // Writes exactly cDigits digits, highest first, padding with zeros and dropping higher digits:
    // 0x1234 gives "34" with two digits and "001234" with six.
    Report &hex(ULONG u, unsigned cDigits)
    {
        for (int i = int(cDigits) - 1; i >= 0; i--)
            put("0123456789abcdef"[(u >> (i * 4)) & 15]);
        return *this;
    }
    Report &hex0x(ULONG u, unsigned cDigits) { return str("0x").hex(u, cDigits); }
    Report &dec(ULONG u)
    {
        // Digits are filled in from the end: 305 stores '5', '0', '3' at indexes 10, 9, 8, and the
        // string starts at 8. Testing after the first digit makes zero print as "0".
        char sz[12];
        int i = 11;
        sz[i] = '\0';
        do
            sz[--i] = char('0' + u % 10);
        while ((u /= 10) && i);
        return str(sz + i);
    }
    // Flushing at each line end means that finished lines are already in the file if a later step
    // of the report faults.
    Report &nl()
    {
        put('\n');
        flush();
        return *this;
    }

private:
    void put(char ch)
    {
        // Making room before storing keeps m_cch within the array, so text of any length can pass
        // through the 256 bytes.
        if (m_cch == sizeof(m_ach))
            flush();
        m_ach[m_cch++] = ch;
    }
    void flush()
    {
        size_t off = 0;
        while (off < m_cch) {
            // write may accept only part of the buffer, so the loop goes on from where it stopped.
            ssize_t cb = write(m_fd, m_ach + off, m_cch - off);
            if (cb <= 0)
                break;
            off += size_t(cb);
        }
        // Reset even after a failed write: the unwritten text is lost, but put can rely on having
        // room again.
        m_cch = 0;
    }

    int    m_fd;
    size_t m_cch = 0;
    char   m_ach[256];
};

const char *exceptionName(ULONG ulNum)
{
    struct Name { ULONG ulNum; const char *psz; };
    static constexpr Name s_aNames[] = {
        {kXcptReport, "report requested"},
        {XCPT_ACCESS_VIOLATION, "access violation"},
        {XCPT_ILLEGAL_INSTRUCTION, "illegal instruction"},
        {XCPT_PRIVILEGED_INSTRUCTION, "privileged instruction"},
        {XCPT_INTEGER_DIVIDE_BY_ZERO, "integer divide by zero"},
        {XCPT_INTEGER_OVERFLOW, "integer overflow"},
        {XCPT_FLOAT_DIVIDE_BY_ZERO, "floating-point divide by zero"},
        {XCPT_FLOAT_INVALID_OPERATION, "floating-point invalid operation"},
        {XCPT_FLOAT_OVERFLOW, "floating-point overflow"},
        {XCPT_FLOAT_UNDERFLOW, "floating-point underflow"},
        {XCPT_FLOAT_STACK_CHECK, "floating-point stack check"},
        {XCPT_FLOAT_DENORMAL_OPERAND, "floating-point denormal operand"},
        {XCPT_FLOAT_INEXACT_RESULT, "floating-point inexact result"},
        {XCPT_ARRAY_BOUNDS_EXCEEDED, "array bounds exceeded"},
        {XCPT_DATATYPE_MISALIGNMENT, "data misalignment"},
        {XCPT_BREAKPOINT, "breakpoint"},
        {XCPT_SINGLE_STEP, "single step"},
        {XCPT_IN_PAGE_ERROR, "in-page error"},
        {XCPT_NONCONTINUABLE_EXCEPTION, "non-continuable exception"},
        {XCPT_INVALID_DISPOSITION, "invalid disposition"},
        {XCPT_BAD_STACK, "bad stack"},
        {XCPT_INVALID_UNWIND_TARGET, "invalid unwind target"},
        {XCPT_INVALID_LOCK_SEQUENCE, "invalid lock sequence"},
    };
    for (const Name &n : s_aNames)
        if (n.ulNum == ulNum)
            return n.psz;
    return "exception";
}

// Fatal exceptions are reported; the termination and signal notices that
// pass through every handler, and warnings, are not.
bool wantReport(ULONG ulNum)
{
    // Must come before the severity test, since the top two bits of 0x71785158 are 01, not the 11
    // of a fatal exception.
    if (ulNum == kXcptReport)
        return true;
    if ((ulNum & XCPT_SEVERITY_CODE) != XCPT_FATAL_EXCEPTION)
        return false;
    return ulNum != XCPT_UNWIND && ulNum != XCPT_PROCESS_TERMINATE && ulNum != XCPT_ASYNC_PROCESS_TERMINATE
           && ulNum != XCPT_SIGNAL;
}

// Writes "name object:offset" without ending the line; the caller does that.
void location(Report &r, ULONG uAddr)
{
    HMODULE hmod;
    ULONG iObj, off;
    char szName[64];
    if (DosQueryModFromEIP(&hmod, &iObj, sizeof(szName), szName, &off, uAddr) == NO_ERROR)
        r.str(szName).str(" ").hex(iObj, 4).str(":").hex(off, 8);
    else
        r.str("(not in a module)");
}

void registers(Report &r, const CONTEXTRECORD *pCtx)
{
    // Each register group is printed only if ContextFlags marks it as present; the other fields
    // need not hold meaningful values.
    if (pCtx->ContextFlags & CONTEXT_CONTROL)
        r.str("cs:eip=").hex(pCtx->ctx_SegCs, 4).str(":").hex(pCtx->ctx_RegEip, 8)
            .str("  ss:esp=").hex(pCtx->ctx_SegSs, 4).str(":").hex(pCtx->ctx_RegEsp, 8)
            .str("  ebp=").hex(pCtx->ctx_RegEbp, 8).str("  efl=").hex(pCtx->ctx_EFlags, 8).nl();
    if (pCtx->ContextFlags & CONTEXT_SEGMENTS)
        r.str("ds=").hex(pCtx->ctx_SegDs, 4).str("  es=").hex(pCtx->ctx_SegEs, 4)
            .str("  fs=").hex(pCtx->ctx_SegFs, 4).str("  gs=").hex(pCtx->ctx_SegGs, 4).nl();
    if (pCtx->ContextFlags & CONTEXT_INTEGER)
        r.str("eax=").hex(pCtx->ctx_RegEax, 8).str(" ebx=").hex(pCtx->ctx_RegEbx, 8)
            .str(" ecx=").hex(pCtx->ctx_RegEcx, 8).str(" edx=").hex(pCtx->ctx_RegEdx, 8)
            .str(" edi=").hex(pCtx->ctx_RegEdi, 8).str(" esi=").hex(pCtx->ctx_RegEsi, 8).nl();
}

// One line per module of the process: handle, name, OS/2 path.
int listModule(struct dl_phdr_info *pInfo, size_t, void *pvReport)
{
    // dl_iterate_phdr passes back its last argument unchanged, here the Report from writeReport.
    // Returning 0 keeps the iteration going, so a module that cannot be resolved is left out
    // without ending the list.
    Report &r = *static_cast<Report *>(pvReport);
    for (unsigned i = 0; i < pInfo->dlpi_phnum; i++) {
        if (pInfo->dlpi_phdr[i].p_type != PT_LOAD)
            continue;
        HMODULE hmod;
        ULONG iObj, off;
        char szName[64], szPath[512];
        // Only the first loadable segment is looked up, as one address inside the module is enough
        // to identify it. p_vaddr is relative to the load base: base 0x10000000 with p_vaddr
        // 0x1000 gives 0x10001000.
        if (DosQueryModFromEIP(&hmod, &iObj, sizeof(szName), szName, &off,
                               ULONG(pInfo->dlpi_addr + pInfo->dlpi_phdr[i].p_vaddr)) != NO_ERROR)
            return 0;
        r.str("  ").hex(hmod, 4).str(" ").str(szName);
        if (DosQueryModuleName(hmod, sizeof(szPath), szPath) == NO_ERROR)
            r.str("  ").str(szPath);
        r.nl();
        return 0;
    }
    return 0;
}

void writeReport(const EXCEPTIONREPORTRECORD *pRep, const CONTEXTRECORD *pCtx)
{
    PTIB ptib = nullptr;
    PPIB ppib = nullptr;
    DosGetInfoBlocks(&ptib, &ppib);
    ULONG pid = ppib ? ppib->pib_ulpid : 0;
    ULONG tid = ptib && ptib->tib_ptib2 ? ptib->tib_ptib2->tib2_ultid : 0;
    char szFile[16];
    static const char s_achHex[] = "0123456789ABCDEF";
    // Only the low 16 bits of the process id and the low 8 of the thread id are used: pid 0x1a2b,
    // thread 5 gives "1A2B_05.TRP", and pid 0x12345 starts with "2345".
    for (int i = 0; i < 4; i++)
        szFile[i] = s_achHex[(pid >> (12 - 4 * i)) & 15];
    szFile[4] = '_';
    szFile[5] = s_achHex[(tid >> 4) & 15];
    szFile[6] = s_achHex[tid & 15];
    // Five bytes, so the terminator is copied along with the extension.
    memcpy(szFile + 7, ".TRP", 5);
    // Appending keeps earlier reports under the same name; the ruled line separates them. If the
    // file cannot be opened, the report is skipped and the handler's answer stays the same.
    int fd = open(szFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    {
        // The inner scope destroys r, and so flushes it, before the descriptor is closed.
        Report r(fd);
        DATETIME dt;
        r.str("______________________________________________________________________").nl();
        r.str("Exception report");
        if (g_szTitle[0])
            r.str(": ").str(g_szTitle);
        r.nl();
        // Two-digit fields are written digit by digit because dec does not pad: month 3 becomes
        // "0" and "3".
        if (DosGetDateTime(&dt) == NO_ERROR)
            r.str("Date: ").dec(dt.year).str("-").dec(dt.month / 10).dec(dt.month % 10).str("-")
                .dec(dt.day / 10).dec(dt.day % 10).str(" ").dec(dt.hours / 10).dec(dt.hours % 10).str(":")
                .dec(dt.minutes / 10).dec(dt.minutes % 10).str(":").dec(dt.seconds / 10).dec(dt.seconds % 10).nl();
        r.str("Options: ").str(g_szOptions).nl();
        char szExe[512];
        r.str("Process ").hex0x(pid, 4).str(", thread ").hex0x(tid, 2);
        if (ppib && DosQueryModuleName(ppib->pib_hmte, sizeof(szExe), szExe) == NO_ERROR)
            r.str(", ").str(szExe);
        r.nl().nl();

        r.str("Exception ").hex0x(pRep->ExceptionNum, 8).str(" (").str(exceptionName(pRep->ExceptionNum))
            .str("), flags ").hex0x(pRep->fHandlerFlags, 8).nl();
        ULONG uAddr = ULONG(pRep->ExceptionAddress);
        // Without an address in the report record, the instruction pointer stands in, provided the
        // context holds the control registers.
        if (!uAddr && pCtx && (pCtx->ContextFlags & CONTEXT_CONTROL))
            uAddr = pCtx->ctx_RegEip;
        r.str("Address ").hex0x(uAddr, 8).str(" in ");
        location(r, uAddr);
        r.nl();
        // Clamped so that the loop stays within ExceptionInfo whatever count the record carries.
        ULONG cParams = pRep->cParameters < EXCEPTION_MAXIMUM_PARAMETERS ? pRep->cParameters : EXCEPTION_MAXIMUM_PARAMETERS;
        if (cParams) {
            r.str("Parameters:");
            for (ULONG i = 0; i < cParams; i++)
                r.str(" ").hex0x(pRep->ExceptionInfo[i], 8);
            r.nl();
        }
        if (pCtx) {
            r.nl().str("Registers:").nl();
            registers(r, pCtx);
        }
        r.nl().str("Modules:").nl();
        dl_iterate_phdr(listModule, &r);
        r.nl();
    }
    close(fd);
}

}  // namespace

extern "C" {

ULONG APIENTRY MYHANDLER(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD, PCONTEXTRECORD pCtx, PVOID)
{
    // During an unwind, handlers are called again just to clean up, which is no new exception to
    // report.
    if (!pRep || (pRep->fHandlerFlags & (EH_UNWINDING | EH_EXIT_UNWIND)))
        return XCPT_CONTINUE_SEARCH;
    if (!wantReport(pRep->ExceptionNum))
        return XCPT_CONTINUE_SEARCH;
    writeReport(pRep, pCtx);
    // A requested report resumes the code that raised it; a fatal exception goes on to the next
    // handler as if this one had not been there.
    return pRep->ExceptionNum == kXcptReport ? XCPT_CONTINUE_EXECUTION : XCPT_CONTINUE_SEARCH;
}

// Replaces both texts; a null pointer clears the one it stands for.
APIRET APIENTRY SetExceptqOptions(PCSZ pszOptions, PCSZ pszTitle)
{
    copyBounded(g_szOptions, sizeof(g_szOptions), pszOptions);
    copyBounded(g_szTitle, sizeof(g_szTitle), pszTitle);
    return NO_ERROR;
}

APIRET APIENTRY InstallExceptq(PEXCEPTIONREGISTRATIONRECORD pRegRec, PCSZ pszOptions, PCSZ pszTitle)
{
    if (!pRegRec)
        return ERROR_INVALID_PARAMETER;
    // The texts are set before registration, so that the first exception to reach the handler
    // already finds them.
    SetExceptqOptions(pszOptions, pszTitle);
    pRegRec->ExceptionHandler = MYHANDLER;
    // The record is linked into the calling thread's handler chain, not copied, so the caller must
    // keep it alive until it is unregistered. Other threads need their own call.
    return DosSetExceptionHandler(pRegRec);
}

}  // extern "C"
