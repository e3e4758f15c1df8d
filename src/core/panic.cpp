// The library's last resort: report why it cannot go on, record the end,
// and kill the process.
#include "panic.h"

using namespace panic;

namespace {

// Ends the process: __libc_Back_panicV writes a message to standard error, can have the system
// dump the process and the report module write its report, and then kills the process. The
// LIBC_PANIC environment variable chooses among these steps. Their order matters: the thread and
// process blocks are fetched first because later steps use them, the message is formatted before
// the report because its copy becomes the title, and the handler chain is cut only after the
// report. __libc_Back_panic does the same with variable arguments, and neither returns.
struct Options {
    bool fQuiet = false;
    bool fVerbose = true;
    bool fBreakpoint = false;
    bool fDump = false;
    bool fNoExceptq = false;
};

// Tried in this order at each place of LIBC_PANIC; later ones win.
struct Keyword {
    const char *psz;
    bool Options::*pf;
    bool        fValue;
};
// The words must be in upper case, as keywordAt() derives the lower-case form from them. No word
// begins another, so at most one can match at a place.
constexpr Keyword g_aKeywords[] = {
    {"QUIET", &Options::fQuiet, true},          {"NOQUIET", &Options::fQuiet, false},
    {"TERSE", &Options::fVerbose, false},       {"VERBOSE", &Options::fVerbose, true},
    {"BREAKPOINT", &Options::fBreakpoint, true}, {"NOBREAKPOINT", &Options::fBreakpoint, false},
    {"DUMP", &Options::fDump, true},            {"NODUMP", &Options::fDump, false},
    {"NOEXCEPTQ", &Options::fNoExceptq, true},
};

constexpr unsigned kcchEnvMax = 512;

// The keyword's length when it stands at psz in any mix of case, else 0.
unsigned keywordAt(const char *psz, const char *pszKeyword)
{
    unsigned i = 0;
    for (; pszKeyword[i]; i++) {
        char chUpper = pszKeyword[i];
        char chLower = chUpper >= 'A' && chUpper <= 'Z' ? char(chUpper + ('a' - 'A')) : chUpper;
        // The NUL ending psz matches no keyword character, so the comparison stops there and does
        // not read on.
        if (psz[i] != chUpper && psz[i] != chLower)
            return 0;
    }
    return i;
}

Options readOptions()
{
    Options opt;
    // Only a default: BREAKPOINT and NOBREAKPOINT in the variable override it below.
    opt.fBreakpoint = DosSysCtl(SYSCTL_DEBUGGER_QUERY, 0) == ERROR_INVALID_FUNCTION;
    const char *psz = _std_getenv("LIBC_PANIC");
    if (!psz || panicStrLen(psz) >= kcchEnvMax)
        return opt;
    for (unsigned cSteps = 0; *psz && cSteps < kcchEnvMax; cSteps++) {
        unsigned cch = 0;
        for (const Keyword &kw : g_aKeywords) {
            cch = keywordAt(psz, kw.psz);
            if (cch) {
                opt.*kw.pf = kw.fValue;
                break;
            }
        }
        // A matched word is skipped whole, so the QUIET inside NOQUIET is not seen on its own.
        // Otherwise one character is passed. Separators are not needed: 'NOQUIETDUMP' clears
        // fQuiet and sets fDump.
        psz += cch ? cch : 1;
    }
    return opt;
}

// Plain characters of the message gathered into pieces.
class Pieces {
public:
    explicit Pieces(Out &out) : m_out(out) {}
    ~Pieces() { flush(); }
    Pieces(const Pieces &) = delete;
    Pieces &operator=(const Pieces &) = delete;
    void put(char ch)
    {
        if (m_cch == sizeof(m_ach))
            flush();
        m_ach[m_cch++] = ch;
    }
    void flush()
    {
        m_out.write(m_ach, m_cch);
        m_cch = 0;
    }

private:
    Out     &m_out;
    unsigned m_cch = 0;
    char     m_ach[128];
};

void formatMessage(Out &out, const char *pszFormat, __builtin_va_list va)
{
    if (!pszFormat)
        pszFormat = "<null>";
    Pieces pieces(out);
    for (const char *pch = pszFormat; *pch; pch++) {
        char ch = *pch;
        // Carriage returns are dropped and one is added before each line feed, so '\n' and '\r\n'
        // both come out as '\r\n'.
        if (ch == '\r')
            continue;
        if (ch == '\n') {
            pieces.put('\r');
            pieces.put('\n');
            continue;
        }
        // A '%' ending the format stands for itself.
        if (ch != '%' || !pch[1]) {
            pieces.put(ch);
            continue;
        }
        ch = *++pch;
        if (ch == '%') {
            pieces.put('%');
            continue;
        }
        // The arguments go straight to out, so the text gathered before them must be written first
        // or it would follow them.
        pieces.flush();
        switch (ch) {
        // All three print in hexadecimal: '%d' of 16 gives 0x10.
        case 'd':
        case 'u':
        case 'x':
            out.str("0x");
            out.hex(__builtin_va_arg(va, unsigned), 0);
            break;
        case 'p':
            out.hex((unsigned)(unsigned long)__builtin_va_arg(va, void *), 0);
            break;
        case 's': {
            const char *psz = __builtin_va_arg(va, const char *);
            unsigned long u = (unsigned long)psz;
            // Only the address is judged, nothing is probed: pointers below 0x10000 or from
            // 0xe0000000 up are shown as a number and not followed.
            if (!psz)
                out.str("<null>");
            else if (u < 0x10000 || u >= 0xe0000000) {
                out.str("<bogus string ptr 0x");
                out.hex(unsigned(u), 0);
                out.str(">");
            } else
                out.str(psz);
            break;
        }
        // An unknown directive still takes one unsigned argument, and later directives read on
        // from the next one.
        default: {
            char szDirective[2] = {ch, '\0'};
            out.str("<Unknown format %");
            out.str(szDirective);
            out.str(" arg 0x");
            out.hex(__builtin_va_arg(va, unsigned), 0);
            out.str(">");
            break;
        }
        }
    }
}

// The labels carry the line breaks, blanks and colons, so the table's order is the layout.
// Selectors get at least 4 digits and the other registers 8: a selector of 0x53 prints as 0053.
void registers(Out &out, const CONTEXTRECORD *pCtx)
{
    struct Field {
        const char *pszLabel;
        ULONG CONTEXTRECORD::*pul;
        unsigned cMinDigits;
    };
    static constexpr Field s_aFields[] = {
        {"\r\ncs:eip=", &CONTEXTRECORD::ctx_SegCs, 4},   {":", &CONTEXTRECORD::ctx_RegEip, 8},
        {"      ss:esp=", &CONTEXTRECORD::ctx_SegSs, 4}, {":", &CONTEXTRECORD::ctx_RegEsp, 8},
        {"      ebp=", &CONTEXTRECORD::ctx_RegEbp, 8},   {"\r\n ds=", &CONTEXTRECORD::ctx_SegDs, 4},
        {"      es=", &CONTEXTRECORD::ctx_SegEs, 4},     {"      fs=", &CONTEXTRECORD::ctx_SegFs, 4},
        {"      gs=", &CONTEXTRECORD::ctx_SegGs, 4},     {"     efl=", &CONTEXTRECORD::ctx_EFlags, 8},
        {"\r\neax=", &CONTEXTRECORD::ctx_RegEax, 8},     {" ebx=", &CONTEXTRECORD::ctx_RegEbx, 8},
        {" ecx=", &CONTEXTRECORD::ctx_RegEcx, 8},        {" edx=", &CONTEXTRECORD::ctx_RegEdx, 8},
        {" edi=", &CONTEXTRECORD::ctx_RegEdi, 8},        {" esi=", &CONTEXTRECORD::ctx_RegEsi, 8},
    };
    for (const Field &f : s_aFields) {
        out.str(f.pszLabel);
        out.hex(pCtx->*f.pul, f.cMinDigits);
    }
}

// ptib, ppib and pCtx may each be null. Missing ids print as 0, so that line keeps its shape;
// without pCtx the register part is left out.
void identification(Out &out, PPIB ppib, PTIB ptib, const CONTEXTRECORD *pCtx)
{
    PTIB2 ptib2 = ptib ? ptib->tib_ptib2 : nullptr;
    const struct {
        const char *pszLabel;
        unsigned    uValue;
    } aIds[] = {
        {"pid=0x", ppib ? unsigned(ppib->pib_ulpid) : 0},
        {" ppid=0x", ppib ? unsigned(ppib->pib_ulppid) : 0},
        {" tid=0x", ptib2 ? unsigned(ptib2->tib2_ultid) : 0},
        {" slot=0x", ptib ? unsigned(ptib->tib_ordinal) : 0},
        {" pri=0x", ptib2 ? unsigned(ptib2->tib2_ulpri) : 0},
        {" mc=0x", ptib2 ? unsigned(ptib2->tib2_usMCCount) : 0},
        {" ps=0x", ppib ? unsigned(ppib->pib_flstatus) : 0},
    };
    for (const auto &id : aIds) {
        out.str(id.pszLabel);
        out.hex(id.uValue, 4);
    }
    char szName[260];
    if (ppib && DosQueryModuleName(ppib->pib_hmte, sizeof(szName), szName) == NO_ERROR) {
        out.str("\r\n");
        out.str(szName);
    }
    if (pCtx) {
        HMODULE hmod;
        ULONG iObj, off;
        char szMod[64];
        // An instruction pointer below 0x10000, as after a call through a null pointer, is not
        // looked up; the registers are still printed.
        if (pCtx->ctx_RegEip >= 0x10000
            && DosQueryModFromEIP(&hmod, &iObj, sizeof(szMod), szMod, &off, pCtx->ctx_RegEip) == NO_ERROR) {
            out.str("\r\n");
            out.str(szMod);
            out.str(" ");
            out.hex(unsigned(iObj), 0);
            out.str(":");
            out.hex(unsigned(off), 8);
        }
        registers(out, pCtx);
    }
    out.str("\r\n");
}

void dump(Out &out, PPIB ppib, bool fQuiet)
{
    // The dump is made even when quiet; only the lines about its outcome are held back.
    APIRET rc = DosDumpProcess(DDP_PERFORMPROCDUMP, 0, ppib ? ppib->pib_ulpid : 0);
    if (fQuiet)
        return;
    if (rc == NO_ERROR)
        out.str("Process has been dumped\r\n");
    else if (rc == ERROR_PROCDUMP_DISABLED || rc == ERROR_INVALID_PARAMETER)
        out.str("Process dumping was disabled, use DUMPPROC / PROCDUMP to enable it.\r\n");
    else {
        out.str("DosDumpProcess failed with rc=0x");
        out.hex(unsigned(rc), 0);
        out.str("\r\n");
    }
}

}  // namespace

extern "C" {

[[noreturn]] void __libc_Back_panicV(unsigned fFlags, void *pvCtx, const char *pszFormat, __builtin_va_list args)
{
    PTIB ptib = nullptr;
    PPIB ppib = nullptr;
    DosGetInfoBlocks(&ptib, &ppib);
    Report rep;
    bool fReport = reportLoad(rep);
    if (!(fFlags & __LIBC_PANICF_KEEP_EXIT))
        __libc_spmTerm(__LIBC_EXIT_REASON_KILL, 127);
    Options opt = readOptions();
    if (opt.fNoExceptq)
        fReport = false;

    const CONTEXTRECORD *pCtx = (const CONTEXTRECORD *)pvCtx;
    // With __LIBC_PANICF_XCPT_BLOCK, pvCtx is an array of pointers whose third entry is the
    // context; otherwise it is the context itself or null.
    if (pvCtx && (fFlags & __LIBC_PANICF_XCPT_BLOCK))
        pCtx = (const CONTEXTRECORD *)((void *const *)pvCtx)[2];

    // Quiet writes nothing; the copy for the report module is made anyway.
    Out out(!opt.fQuiet);
    if (!opt.fQuiet || fReport) {
        out.str((fFlags & __LIBC_PANICF_PLAIN) || !opt.fVerbose ? "\r\n" : "\r\nLIBC PANIC!!\r\n");
        // The copy gets its own heading without line breaks and collects only the message, as the
        // identification follows after collect(false).
        out.addCopy(fFlags & __LIBC_PANICF_PLAIN ? "LIBC: " : "LIBC PANIC!! ");
        out.collect(true);
        formatMessage(out, pszFormat, args);
        out.collect(false);
        if (opt.fVerbose && !opt.fQuiet)
            identification(out, ppib, ptib, pCtx);
    }
    if (opt.fDump)
        dump(out, ppib, opt.fQuiet);
    // Gets pvCtx and fFlags unchanged, not pCtx, because reportWrite() unpacks the pointer block
    // itself.
    if (fReport)
        reportWrite(rep, fFlags, pvCtx, out.copy(), ppib, ptib, opt.fQuiet);

    // Nothing may intercept what follows.
    if (ptib)
        ptib->tib_pexchain = END_OF_CHAIN;
    if (opt.fBreakpoint)
        __asm__ __volatile__("int3");
    // Without ppib there is no process id to kill by. The loop below covers that case, and a kill
    // that returns, so control never leaves this function.
    if (ppib)
        DosKillProcess(DKP_PROCESS, ppib->pib_ulpid);
    for (;;)
        DosExit(EXIT_PROCESS, 127);
}

[[noreturn]] void __libc_Back_panic(unsigned fFlags, void *pvCtx, const char *pszFormat, ...)
{
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    // No va_end follows, as the call does not return.
    __libc_Back_panicV(fFlags, pvCtx, pszFormat, va);
}

}  // extern "C"
