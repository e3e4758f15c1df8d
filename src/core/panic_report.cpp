// The panic's exception report: the outside report module writes it in
// the current directory, and the panic moves it into the log directory
// under a name that says when and where it was written.
#include "panic.h"
#include "log.h"

namespace panic {

namespace {

// Gets a report from the EXCEPTQ module and files it under a telling name. reportLoad must have
// succeeded before reportWrite is called, since it fills in the two entry points used there.
// reportWrite hands the module either the caller's four exception pointers or a record made here,
// with a context captured here if none was given. moveReport then rebuilds the module's file name
// from the process and thread ids and moves that file to a name with the time, the ids and the
// program.
constexpr ULONG kXcptReport = 0x71785158;       // "XQxq": a report is asked for
constexpr unsigned kcchPathMax = 260;

// The calling thread's control and segment registers, with an instruction
// pointer inside this function.
__attribute__((noinline)) void captureContext(CONTEXTRECORD &ctx)
{
    ULONG ulEip, ulEsp, ulEbp, ulEfl;
    USHORT usCs, usSs, usDs, usEs, usFs, usGs;
    // The call pushes the address of the label after it and the pop takes it off again, which
    // leaves the stack as it was.
    __asm__ __volatile__("call 1f\n1:\tpopl %0" : "=r"(ulEip));
    __asm__ __volatile__("movl %%esp, %0\n\tmovl %%ebp, %1" : "=r"(ulEsp), "=r"(ulEbp));
    __asm__ __volatile__("pushfl\n\tpopl %0" : "=r"(ulEfl));
    __asm__ __volatile__("movw %%cs, %0\n\tmovw %%ss, %1\n\tmovw %%ds, %2\n\tmovw %%es, %3\n\t"
                         "movw %%fs, %4\n\tmovw %%gs, %5"
                         : "=m"(usCs), "=m"(usSs), "=m"(usDs), "=m"(usEs), "=m"(usFs), "=m"(usGs));
    // Only these two groups are filled in, so the flags must not claim more; the general registers
    // keep the caller's zeros.
    ctx.ContextFlags = CONTEXT_CONTROL | CONTEXT_SEGMENTS;
    ctx.ctx_RegEip = ulEip;
    ctx.ctx_RegEsp = ulEsp;
    ctx.ctx_RegEbp = ulEbp;
    ctx.ctx_EFlags = ulEfl;
    ctx.ctx_SegCs = usCs;
    ctx.ctx_SegSs = usSs;
    ctx.ctx_SegDs = usDs;
    ctx.ctx_SegEs = usEs;
    ctx.ctx_SegFs = usFs;
    ctx.ctx_SegGs = usGs;
}

// A NUL-terminated name built in a fixed buffer; fails once it would not
// fit.
template <unsigned kcb>
class Name {
public:
    bool add(const char *pch, unsigned cch)
    {
        // The >= keeps one place for the NUL: with 261 bytes, 260 characters fit and 261 do not. A
        // piece that does not fit is left out whole, and m_fOk stays false even if shorter ones
        // fit later, so one ok() at the end is enough.
        if (m_cch + cch >= kcb) {
            m_fOk = false;
            return false;
        }
        for (unsigned i = 0; i < cch; i++)
            m_sz[m_cch++] = pch[i];
        m_sz[m_cch] = '\0';
        return true;
    }
    bool add(const char *psz) { return add(psz, panicStrLen(psz)); }
    bool hex(unsigned uValue, unsigned cMinDigits)
    {
        char sz[12];
        return add(sz, panicHex2(sz, uValue, cMinDigits, false));
    }
    bool ok() const { return m_fOk; }
    unsigned length() const { return m_cch; }
    const char *str() const { return m_sz; }
    char last() const { return m_cch ? m_sz[m_cch - 1] : '\0'; }

private:
    char     m_sz[kcb] = {};
    unsigned m_cch = 0;
    bool     m_fOk = true;
};

// The executable's base name without directory and a final ".exe"; empty
// when the name cannot be had.
void exeBaseName(PPIB ppib, char *pszBase, unsigned cbBase)
{
    char szExe[260];
    pszBase[0] = '\0';
    if (!ppib || DosQueryModuleName(ppib->pib_hmte, sizeof(szExe), szExe) != NO_ERROR)
        return;
    const char *pszName = szExe;
    // pszName ends up after the last separator: 'C:\APPS\FOO.EXE' gives 'FOO.EXE', and the step
    // below makes it 'FOO'.
    for (const char *pch = szExe; *pch; pch++)
        if (*pch == '/' || *pch == '\\' || *pch == ':')
            pszName = pch + 1;
    unsigned cch = panicStrLen(pszName);
    if (cch >= 4 && !panicStrICmp(pszName + cch - 4, ".exe"))
        cch -= 4;
    if (cch >= cbBase)
        cch = cbBase - 1;
    for (unsigned i = 0; i < cch; i++)
        pszBase[i] = pszName[i];
    pszBase[cch] = '\0';
}

void moveReport(PPIB ppib, PTIB ptib, bool fQuiet)
{
    unsigned uPid = ppib ? unsigned(ppib->pib_ulpid) : 0;
    unsigned uTid = ptib && ptib->tib_ptib2 ? unsigned(ptib->tib_ptib2->tib2_ultid) : 0;

    // The module's name for it: upper-case digits, as it writes them.
    char szSource[16];
    static constexpr char s_achHex[] = "0123456789ABCDEF";
    // Takes the low 16 bits of the process id and the low 8 of the thread id, highest digit first:
    // 0x12ab and 3 give '12AB_03.TRP'.
    for (unsigned i = 0; i < 4; i++)
        szSource[i] = s_achHex[(uPid >> (12 - 4 * i)) & 0xf];
    szSource[4] = '_';
    szSource[5] = s_achHex[(uTid >> 4) & 0xf];
    szSource[6] = s_achHex[uTid & 0xf];
    const char szTrp[] = ".TRP";
    for (unsigned i = 0; i < sizeof(szTrp); i++)
        szSource[7 + i] = szTrp[i];

    ULONG ulTime = 0;
    DosQuerySysInfo(QSV_TIME_LOW, QSV_TIME_LOW, &ulTime, sizeof(ulTime));
    char szBase[260];
    exeBaseName(ppib, szBase, sizeof(szBase));

    Name<kcchPathMax + 1> target;
    const char *pszOutput = _std_getenv("LIBC_LOGGING_OUTPUT");
    // With LIBC_LOGGING_OUTPUT set, or without a default directory, the target is a bare name and
    // the report stays in the current directory.
    if (!pszOutput || !*pszOutput) {
        const char *pszDir = __libc_LogGetDefaultLogDir();
        if (pszDir && *pszDir) {
            target.add(pszDir);
            if (target.last() != '\\' && target.last() != '/')
                target.add("\\");
        }
    }
    target.hex(unsigned(ulTime), 8);
    target.add("-");
    target.hex(uPid & 0xffff, 4);
    target.add("_");
    target.hex(uTid & 0xff, 2);
    if (szBase[0]) {
        target.add("-");
        target.add(szBase);
    }
    target.add("-exceptq.txt");
    // The name did not fit, so the report keeps the one the module gave it.
    if (!target.ok())
        return;

    const char *pszWhat;
    // DosMove does not work across drives, hence the copy and delete. 'Copied' means that the
    // original could not be removed and both files exist.
    if (DosMove(szSource, target.str()) == NO_ERROR)
        pszWhat = "Moved ";
    else if (DosCopy(szSource, target.str(), 0) == NO_ERROR)
        pszWhat = DosDelete(szSource) == NO_ERROR ? "Moved " : "Copied ";
    else
        pszWhat = "Failed to move ";
    if (fQuiet)
        return;
    Out out(true);
    out.str(pszWhat);
    out.str(szSource);
    out.str(" to ");
    out.str(target.str());
    out.str("\r\n");
}

}  // namespace

bool reportLoad(Report &rep)
{
    char szFail[32];
    HMODULE hmod;
    PFN pfnSetOptions, pfnHandler;
    if (DosLoadModuleEx(szFail, sizeof(szFail), "EXCEPTQ", &hmod) != NO_ERROR)
        return false;
    if (DosQueryProcAddr(hmod, 0, "SetExceptqOptions", &pfnSetOptions) != NO_ERROR
        || DosQueryProcAddr(hmod, 0, "MYHANDLER", &pfnHandler) != NO_ERROR)
        return false;
    // The module is left loaded, as these pointers lead into it.
    rep.pfnSetOptions = (PFNSETOPTIONS)(void *)pfnSetOptions;
    rep.pfnHandler = (ERR)(void *)pfnHandler;
    return true;
}

void reportWrite(const Report &rep, unsigned fFlags, void *pvCtx, const char *pszTitle, PPIB ppib, PTIB ptib,
                 bool fQuiet)
{
    rep.pfnSetOptions("D", pszTitle);
    // A pointer block is passed on as the four arguments of an exception handler. A null pvCtx
    // takes the other branch even with the flag set.
    if ((fFlags & __LIBC_PANICF_XCPT_BLOCK) && pvCtx) {
        void *const *papv = (void *const *)pvCtx;
        rep.pfnHandler((PEXCEPTIONREPORTRECORD)papv[0], (PEXCEPTIONREGISTRATIONRECORD)papv[1],
                       (PCONTEXTRECORD)papv[2], papv[3]);
    } else {
        EXCEPTIONREPORTRECORD rec = {};
        rec.ExceptionNum = kXcptReport;
        PCONTEXTRECORD pCtx = (PCONTEXTRECORD)pvCtx;
        // ctx_RegEip only means something when the context says its control part was filled in.
        if (pCtx && (pCtx->ContextFlags & CONTEXT_CONTROL))
            rec.ExceptionAddress = (PVOID)pCtx->ctx_RegEip;
        CONTEXTRECORD ctxOwn = {};
        if (!pCtx) {
            captureContext(ctxOwn);
            pCtx = &ctxOwn;
        }
        rep.pfnHandler(&rec, nullptr, pCtx, nullptr);
    }
    // Comes last, as the handler must have written the file before it can be moved.
    moveReport(ppib, ptib, fQuiet);
}

}  // namespace panic
