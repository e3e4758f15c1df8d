// Exceptions: the FS:0 chain, and host signals that become OS/2 exceptions.
//
// A host signal handler runs on the thread's signal stack only long enough
// to copy the interrupted state into an OS/2 report and context record on
// the thread's own stack, below the interrupted stack pointer; the signal
// then returns into the dispatcher, which calls the handlers there, as
// OS/2 does.  Handlers may therefore take locks, raise again, or leave by
// longjmp without any host signal state to undo.  A handler that continues
// execution has its (possibly edited) context loaded by a self-directed
// host signal, whose return restores the registers and the flags, and a
// small stub that then loads the FPU state and goes on at the context's
// address.
//
// Asynchronous exceptions (the poke of DosKillThread, console signals) are
// only dispatched where the thread runs OS/2 code, or where it sits in an
// interrupted blocking call of the layer; elsewhere in the layer (which may
// hold a lock) a one-shot timer offers them again a millisecond later.
#include "system.h"

#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <time.h>
#include <unistd.h>

namespace layer {

namespace {

constexpr size_t kFpCopyMax = 4096;         // FPU/SSE state of a host signal frame
constexpr size_t kStackReserve = 16 * 1024; // handlers need room below their records
constexpr unsigned kMaxNesting = 16;        // exceptions inside handlers, deepest

// What a signal handler leaves on the thread's stack for the dispatcher.
struct XcptFrame {
    EXCEPTIONREPORTRECORD rep;
    CONTEXTRECORD ctx;
    greg_t        agreg[NGREG];             // the interrupted registers
    sigset_t      mask;                     // the interrupted signal mask
    int           iFlag;                    // a process flag to hand to its handler, else -1
    USHORT        usFlagArg;
    bool          fSyscall;                 // a blocking call of the layer was interrupted
    uint32_t      cbFp;                     // bytes of abFp in use
    alignas(64) unsigned char abFp[kFpCopyMax];
};

// One running dispatch, innermost first: tells nested exceptions apart.
struct DispatchState {
    DispatchState *pOuter;
    PEXCEPTIONREPORTRECORD pRep;
    PEXCEPTIONREGISTRATIONRECORD pCurrent;  // whose handler is being called
};

// Host-side code: what the layer's modules occupy (they may hold a lock).
struct Range { uintptr_t uLo, uHi; };
Range g_aLayerCode[8];
unsigned g_cLayerCode;

// The fsave-format head of a host FPU frame (what the kernel restores the
// x87 state from) and where the extended state's size is recorded.
struct FsaveHead {
    uint32_t aulEnv[7];                     // cw, sw, tag, ip, cs, data offset, data selector
    FPREG    aSt[8];
    uint16_t usStatus;
    uint16_t usMagic;                       // 0 when the FXSR image follows
};
static_assert(sizeof(FsaveHead) == 112);
constexpr size_t kFxsrOff = 112;
constexpr size_t kMxcsrOff = kFxsrOff + 24;
constexpr size_t kSwBytesOff = kFxsrOff + 464;
constexpr uint32_t kFpXstateMagic1 = 0x46505853;

static_assert(offsetof(CONTEXTRECORD, ctx_env) == 4);
static_assert(offsetof(CONTEXTRECORD, ctx_stack) == 0x20);
static_assert(offsetof(CONTEXTRECORD, ctx_SegGs) == 0x70);
static_assert(offsetof(CONTEXTRECORD, ctx_RegEdi) == 0x80);
static_assert(offsetof(CONTEXTRECORD, ctx_RegEip) == 0x9c);
static_assert(offsetof(CONTEXTRECORD, ctx_SegSs) == 0xac);
static_assert(sizeof(CONTEXTRECORD) == 0xb0);
static_assert(sizeof(EXCEPTIONREPORTRECORD) == 0x50);

size_t fpFrameSize(const void *pvFp)
{
    const unsigned char *pb = static_cast<const unsigned char *>(pvFp);
    const FsaveHead *pHead = static_cast<const FsaveHead *>(pvFp);
    if (pHead->usMagic == 0xffff)
        return sizeof(FsaveHead);
    uint32_t ulMagic, cbExt;
    memcpy(&ulMagic, pb + kSwBytesOff, 4);
    memcpy(&cbExt, pb + kSwBytesOff + 4, 4);
    if (ulMagic == kFpXstateMagic1 && cbExt > kFxsrOff + 512 && cbExt <= kFpCopyMax)
        return cbExt;
    return kFxsrOff + 512;
}

bool isLayerCode(uintptr_t uPc)
{
    if (uPc >= kSystemStateBase)
        return true;                        // host libraries, the loader, the vdso
    if (uPc >= kLayerModulesBase && uPc < kModulesEnd)
        return true;                        // the layer's modules
    for (unsigned i = 0; i < g_cLayerCode; i++)
        if (uPc >= g_aLayerCode[i].uLo && uPc < g_aLayerCode[i].uHi)
            return true;
    return false;
}

int collectLayerCode(struct dl_phdr_info *pInfo, size_t, void *pvBase)
{
    const char *pszName = pInfo->dlpi_name ? pInfo->dlpi_name : "";
    bool fLayer = pInfo->dlpi_addr == reinterpret_cast<uintptr_t>(pvBase) || strstr(pszName, "EXCEPTQ.dll");
    if (!fLayer)
        return 0;
    for (unsigned i = 0; i < pInfo->dlpi_phnum && g_cLayerCode < 8; i++) {
        const ElfW(Phdr) &ph = pInfo->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X))
            g_aLayerCode[g_cLayerCode++] = {pInfo->dlpi_addr + ph.p_vaddr, pInfo->dlpi_addr + ph.p_vaddr + ph.p_memsz};
    }
    return 0;
}

// A signal that interrupted a blocking system call: the kernel made it
// return EINTR, just after the int $0x80 of the system-call entry.
bool interruptedSyscall(const greg_t *pg)
{
    if (pg[REG_EAX] != -EINTR)
        return false;
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(pg[REG_EIP]);
    return pb[-2] == 0xcd && pb[-1] == 0x80;
}

uint16_t curSeg(int i)
{
    uint16_t sel = 0;
    switch (i) {
    case REG_CS: __asm__("movw %%cs, %0" : "=r"(sel)); break;
    case REG_DS: __asm__("movw %%ds, %0" : "=r"(sel)); break;
    case REG_SS: __asm__("movw %%ss, %0" : "=r"(sel)); break;
    case REG_GS: __asm__("movw %%gs, %0" : "=r"(sel)); break;
    }
    return sel;
}

// ---------------------------------------------------------------------------
// Host state <-> OS/2 records.
// ---------------------------------------------------------------------------
void contextFromHost(PCONTEXTRECORD pCtx, const greg_t *pg, const void *pvFp)
{
    memset(pCtx, 0, sizeof(*pCtx));
    pCtx->ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS;
    if (pvFp) {
        const FsaveHead *pHead = static_cast<const FsaveHead *>(pvFp);
        memcpy(pCtx->ctx_env, pHead->aulEnv, sizeof(pCtx->ctx_env));
        memcpy(pCtx->ctx_stack, pHead->aSt, sizeof(pCtx->ctx_stack));
        pCtx->ContextFlags |= CONTEXT_FLOATING_POINT;
    }
    pCtx->ctx_SegGs = ULONG(pg[REG_GS]) & 0xffff;
    pCtx->ctx_SegFs = ULONG(pg[REG_FS]) & 0xffff;
    pCtx->ctx_SegEs = ULONG(pg[REG_ES]) & 0xffff;
    pCtx->ctx_SegDs = ULONG(pg[REG_DS]) & 0xffff;
    pCtx->ctx_RegEdi = ULONG(pg[REG_EDI]);
    pCtx->ctx_RegEsi = ULONG(pg[REG_ESI]);
    pCtx->ctx_RegEax = ULONG(pg[REG_EAX]);
    pCtx->ctx_RegEbx = ULONG(pg[REG_EBX]);
    pCtx->ctx_RegEcx = ULONG(pg[REG_ECX]);
    pCtx->ctx_RegEdx = ULONG(pg[REG_EDX]);
    pCtx->ctx_RegEbp = ULONG(pg[REG_EBP]);
    pCtx->ctx_RegEip = ULONG(pg[REG_EIP]);
    pCtx->ctx_SegCs = ULONG(pg[REG_CS]) & 0xffff;
    pCtx->ctx_EFlags = ULONG(pg[REG_EFL]);
    pCtx->ctx_RegEsp = ULONG(pg[REG_ESP]);
    pCtx->ctx_SegSs = ULONG(pg[REG_SS]) & 0xffff;
}

// Writes what a handler may change back into host registers (the FPU state
// goes back through the resume stub).  Segment registers stay as they were:
// a bad selector would make the kernel refuse the whole context.
void contextToHost(const CONTEXTRECORD &ctx, greg_t *pg)
{
    if (ctx.ContextFlags & CONTEXT_INTEGER) {
        pg[REG_EDI] = greg_t(ctx.ctx_RegEdi);
        pg[REG_ESI] = greg_t(ctx.ctx_RegEsi);
        pg[REG_EAX] = greg_t(ctx.ctx_RegEax);
        pg[REG_EBX] = greg_t(ctx.ctx_RegEbx);
        pg[REG_ECX] = greg_t(ctx.ctx_RegEcx);
        pg[REG_EDX] = greg_t(ctx.ctx_RegEdx);
    }
    if (ctx.ContextFlags & CONTEXT_CONTROL) {
        pg[REG_EBP] = greg_t(ctx.ctx_RegEbp);
        pg[REG_EIP] = greg_t(ctx.ctx_RegEip);
        pg[REG_EFL] = greg_t(ctx.ctx_EFlags);
        pg[REG_ESP] = pg[REG_UESP] = greg_t(ctx.ctx_RegEsp);
    }
}

// The exception of an x87 (#MF) or SSE (#XM) fault from the unmasked
// exception flags that are set.
ULONG floatException(unsigned fBits, bool fStackFault)
{
    if (fBits & 0x01)
        return fStackFault ? XCPT_FLOAT_STACK_CHECK : XCPT_FLOAT_INVALID_OPERATION;
    if (fBits & 0x04)
        return XCPT_FLOAT_DIVIDE_BY_ZERO;
    if (fBits & 0x02)
        return XCPT_FLOAT_DENORMAL_OPERAND;
    if (fBits & 0x08)
        return XCPT_FLOAT_OVERFLOW;
    if (fBits & 0x10)
        return XCPT_FLOAT_UNDERFLOW;
    return XCPT_FLOAT_INEXACT_RESULT;
}

// A general-protection fault is a privileged instruction or an access.
bool isPrivileged(const unsigned char *pb)
{
    for (int i = 0; i < 15; i++, pb++)
        switch (*pb) {
        case 0x26: case 0x2e: case 0x36: case 0x3e: case 0x64: case 0x65:
        case 0x66: case 0x67: case 0xf0: case 0xf2: case 0xf3:
            continue;                       // prefixes
        case 0xf4: case 0xfa: case 0xfb:    // hlt, cli, sti
        case 0x6c: case 0x6d: case 0x6e: case 0x6f:
        case 0xe4: case 0xe5: case 0xe6: case 0xe7:
        case 0xec: case 0xed: case 0xee: case 0xef:
            return true;                    // port i/o
        case 0x0f:
            switch (pb[1]) {
            case 0x06: case 0x08: case 0x09: case 0x20: case 0x21:
            case 0x22: case 0x23: case 0x30: case 0x32:
                return true;                // clts, invd, wbinvd, mov cr/dr, msr
            }
            return false;
        default:
            return false;
        }
    return false;
}

bool hasLockPrefix(const unsigned char *pb)
{
    for (int i = 0; i < 15; i++, pb++) {
        if (*pb == 0xf0)
            return true;
        if (*pb != 0x26 && *pb != 0x2e && *pb != 0x36 && *pb != 0x3e && *pb != 0x64 && *pb != 0x65
            && *pb != 0x66 && *pb != 0x67 && *pb != 0xf2 && *pb != 0xf3)
            return false;
    }
    return false;
}

// The address of the memory operand of the instruction at pb, which an
// alignment-check fault reports as its data address (the host gives none):
// ModR/M forms with 32-bit addressing, absolute moves, string instructions
// and the stack's pushes and pops.  0 when it cannot be told.
uintptr_t operandAddress(const unsigned char *pb, const greg_t *pg, uintptr_t uFsBase)
{
    static constexpr int s_aiReg[8] = {REG_EAX, REG_ECX, REG_EDX, REG_EBX, REG_ESP, REG_EBP, REG_ESI, REG_EDI};
    uintptr_t uBase = 0;
    for (int i = 0; i < 15; i++, pb++) {
        if (*pb == 0x64)
            uBase = uFsBase;
        else if (*pb == 0x65 || *pb == 0x67)
            return 0;                       // the host's GS, 16-bit addressing
        else if (*pb != 0x26 && *pb != 0x2e && *pb != 0x36 && *pb != 0x3e && *pb != 0x66 && *pb != 0xf0
                 && *pb != 0xf2 && *pb != 0xf3)
            break;
    }
    const uintptr_t uEsp = uintptr_t(pg[REG_ESP]);
    unsigned char bOp = *pb++;
    bool fModRm;
    if (bOp == 0x0f) {
        bOp = *pb++;
        if (bOp == 0x38 || bOp == 0x3a)
            pb++;
        fModRm = !(bOp >= 0x80 && bOp <= 0x8f) && bOp != 0x31 && bOp != 0xa2 && !(bOp >= 0xc8 && bOp <= 0xcf);
    } else {
        switch (bOp) {
        case 0xa0: case 0xa1: case 0xa2: case 0xa3: {
            uint32_t ul;
            memcpy(&ul, pb, 4);
            return uBase + ul;
        }
        case 0xa4: case 0xa5: case 0xa6: case 0xa7: case 0xac: case 0xad:
            return uBase + uintptr_t(pg[REG_ESI]);
        case 0xaa: case 0xab: case 0xae: case 0xaf:
            return uintptr_t(pg[REG_EDI]);
        case 0x68: case 0x6a: case 0xe8:
            return uEsp - 4;
        case 0xc2: case 0xc3:
            return uEsp;
        }
        if ((bOp & 0xf0) == 0x50)
            return bOp < 0x58 ? uEsp - 4 : uEsp;
        fModRm = (bOp < 0x40 && (bOp & 7) < 4) || bOp == 0x62 || bOp == 0x63 || bOp == 0x69 || bOp == 0x6b
                 || (bOp >= 0x80 && bOp <= 0x8f) || bOp == 0xc0 || bOp == 0xc1 || (bOp >= 0xc4 && bOp <= 0xc7)
                 || (bOp >= 0xd0 && bOp <= 0xd3) || (bOp >= 0xd8 && bOp <= 0xdf) || bOp == 0xf6 || bOp == 0xf7
                 || bOp == 0xfe || bOp == 0xff;
    }
    if (!fModRm)
        return 0;
    unsigned char bModRm = *pb++;
    unsigned uMod = bModRm >> 6, uRm = bModRm & 7;
    if (uMod == 3)
        return 0;                           // a register operand
    uintptr_t uAddr = 0;
    if (uRm == 4) {
        unsigned char bSib = *pb++;
        unsigned uIndex = (bSib >> 3) & 7, uSibBase = bSib & 7;
        if (uIndex != 4)
            uAddr += uintptr_t(pg[s_aiReg[uIndex]]) << (bSib >> 6);
        if (uSibBase == 5 && uMod == 0) {
            uint32_t ul;
            memcpy(&ul, pb, 4);
            return uBase + uAddr + ul;
        }
        uAddr += uintptr_t(pg[s_aiReg[uSibBase]]);
    } else if (uRm == 5 && uMod == 0) {
        uint32_t ul;
        memcpy(&ul, pb, 4);
        return uBase + ul;
    } else
        uAddr = uintptr_t(pg[s_aiReg[uRm]]);
    if (uMod == 1)
        uAddr += uintptr_t(intptr_t(static_cast<signed char>(*pb)));
    else if (uMod == 2) {
        uint32_t ul;
        memcpy(&ul, pb, 4);
        uAddr += ul;
    }
    return uBase + uAddr;
}

void reportFromFault(int iSig, const siginfo_t *pInfo, const ucontext_t *pUc, PEXCEPTIONREPORTRECORD pRep)
{
    const greg_t *pg = pUc->uc_mcontext.gregs;
    const unsigned char *pbFp = reinterpret_cast<const unsigned char *>(pUc->uc_mcontext.fpregs);
    const unsigned char *pbIp = reinterpret_cast<const unsigned char *>(pg[REG_EIP]);
    memset(pRep, 0, sizeof(*pRep));
    pRep->ExceptionAddress = const_cast<unsigned char *>(pbIp);
    ULONG ulAddr = ULONG(reinterpret_cast<uintptr_t>(pInfo->si_addr));
    bool fFromCpu = pInfo->si_code > 0;     // not sent by kill or tgkill
    int iTrap = fFromCpu ? int(pg[REG_TRAPNO]) : -1;
    ULONG ulErr = ULONG(pg[REG_ERR]);
    switch (iTrap) {
    case 0:  pRep->ExceptionNum = XCPT_INTEGER_DIVIDE_BY_ZERO; return;
    case 1:  pRep->ExceptionNum = XCPT_SINGLE_STEP; return;
    case 3:
        // The kernel reports the address after the int3; the exception is
        // at the instruction, and continuing goes on after it.
        pRep->ExceptionNum = XCPT_BREAKPOINT;
        pRep->ExceptionAddress = const_cast<unsigned char *>(pbIp - 1);
        return;
    case 4:  pRep->ExceptionNum = XCPT_INTEGER_OVERFLOW; return;
    case 5:  pRep->ExceptionNum = XCPT_ARRAY_BOUNDS_EXCEEDED; return;
    case 6:
        pRep->ExceptionNum = hasLockPrefix(pbIp) ? XCPT_INVALID_LOCK_SEQUENCE : XCPT_ILLEGAL_INSTRUCTION;
        return;
    case 13:
        if (isPrivileged(pbIp)) {
            pRep->ExceptionNum = XCPT_PRIVILEGED_INSTRUCTION;
            return;
        }
        pRep->ExceptionNum = XCPT_ACCESS_VIOLATION;
        pRep->cParameters = 2;
        pRep->ExceptionInfo[0] = XCPT_UNKNOWN_ACCESS;
        pRep->ExceptionInfo[1] = XCPT_DATA_UNKNOWN;
        return;
    case 14:
        pRep->ExceptionNum = XCPT_ACCESS_VIOLATION;
        pRep->cParameters = 2;
        pRep->ExceptionInfo[0] = (ulErr & 0x10) ? XCPT_EXECUTE_ACCESS
                               : (ulErr & 0x02) ? XCPT_WRITE_ACCESS : XCPT_READ_ACCESS;
        pRep->ExceptionInfo[1] = ulAddr;
        return;
    case 16:
        if (pbFp) {
            const FsaveHead *pHead = reinterpret_cast<const FsaveHead *>(pbFp);
            unsigned fBits = unsigned(pHead->aulEnv[1] & ~pHead->aulEnv[0]) & 0x3f;
            pRep->ExceptionNum = floatException(fBits, pHead->aulEnv[1] & 0x40);
            return;
        }
        break;
    case 17:
        pRep->ExceptionNum = XCPT_DATATYPE_MISALIGNMENT;
        pRep->cParameters = 3;
        pRep->ExceptionInfo[0] = XCPT_UNKNOWN_ACCESS;
        pRep->ExceptionInfo[1] = 0;
        pRep->ExceptionInfo[2] = ULONG(operandAddress(pbIp, pg, haveSelf() ? uintptr_t(self()) : 0));
        return;
    case 19:
        if (pbFp && reinterpret_cast<const FsaveHead *>(pbFp)->usMagic == 0) {
            uint32_t ulMxcsr;
            memcpy(&ulMxcsr, pbFp + kMxcsrOff, 4);
            pRep->ExceptionNum = floatException(unsigned(ulMxcsr & ~(ulMxcsr >> 7)) & 0x3f, false);
            return;
        }
        break;
    }
    // Faults the trap number does not tell apart, and signals sent.
    switch (iSig) {
    case SIGFPE:
        switch (pInfo->si_code) {
        case FPE_INTDIV: pRep->ExceptionNum = XCPT_INTEGER_DIVIDE_BY_ZERO; break;
        case FPE_INTOVF: pRep->ExceptionNum = XCPT_INTEGER_OVERFLOW; break;
        case FPE_FLTDIV: pRep->ExceptionNum = XCPT_FLOAT_DIVIDE_BY_ZERO; break;
        case FPE_FLTOVF: pRep->ExceptionNum = XCPT_FLOAT_OVERFLOW; break;
        case FPE_FLTUND: pRep->ExceptionNum = XCPT_FLOAT_UNDERFLOW; break;
        case FPE_FLTRES: pRep->ExceptionNum = XCPT_FLOAT_INEXACT_RESULT; break;
        case FPE_FLTSUB: pRep->ExceptionNum = XCPT_ARRAY_BOUNDS_EXCEEDED; break;
        default:         pRep->ExceptionNum = XCPT_FLOAT_INVALID_OPERATION; break;
        }
        return;
    case SIGILL:
        pRep->ExceptionNum = XCPT_ILLEGAL_INSTRUCTION;
        return;
    case SIGTRAP:
        pRep->ExceptionNum = XCPT_BREAKPOINT;
        return;
    case SIGBUS:
        pRep->ExceptionNum = XCPT_IN_PAGE_ERROR;
        pRep->cParameters = 1;
        pRep->ExceptionInfo[0] = ulAddr;
        return;
    default:
        pRep->ExceptionNum = XCPT_ACCESS_VIOLATION;
        pRep->cParameters = 2;
        pRep->ExceptionInfo[0] = XCPT_UNKNOWN_ACCESS;
        pRep->ExceptionInfo[1] = fFromCpu ? ulAddr : XCPT_DATA_UNKNOWN;
        return;
    }
}

// ---------------------------------------------------------------------------
// The end of the chain: OS/2's default actions.
// ---------------------------------------------------------------------------
ULONG g_fErrorMode = FERR_ENABLEHARDERR | FERR_ENABLEEXCEPTION;

void writeReport(const EXCEPTIONREPORTRECORD &rep, const CONTEXTRECORD &ctx)
{
    if (g_fErrorMode & FERR_DISABLEEXCEPTION)
        return;
    char sz[640];
    ULONG tid = haveSelf() ? self()->tid : 0;
    int cch = snprintf(sz, sizeof(sz),
                       "Unhandled exception %08lx at %08lx in process %lu, thread %lu\n",
                       rep.ExceptionNum, (unsigned long)(uintptr_t)rep.ExceptionAddress, g_proc.pid, tid);
    for (ULONG i = 0; i < rep.cParameters && i < EXCEPTION_MAXIMUM_PARAMETERS && cch < 300; i++)
        cch += snprintf(sz + cch, sizeof(sz) - size_t(cch), "%sinfo[%lu]=%08lx%s", i ? " " : "  ", i,
                        rep.ExceptionInfo[i], i + 1 == rep.cParameters ? "\n" : "");
    snprintf(sz + cch, sizeof(sz) - size_t(cch),
             "  eax=%08lx ebx=%08lx ecx=%08lx edx=%08lx esi=%08lx edi=%08lx\n"
             "  eip=%08lx esp=%08lx ebp=%08lx efl=%08lx\n"
             "  cs=%04lx ss=%04lx ds=%04lx es=%04lx fs=%04lx gs=%04lx\n",
             ctx.ctx_RegEax, ctx.ctx_RegEbx, ctx.ctx_RegEcx, ctx.ctx_RegEdx, ctx.ctx_RegEsi, ctx.ctx_RegEdi,
             ctx.ctx_RegEip, ctx.ctx_RegEsp, ctx.ctx_RegEbp, ctx.ctx_EFlags, ctx.ctx_SegCs, ctx.ctx_SegSs,
             ctx.ctx_SegDs, ctx.ctx_SegEs, ctx.ctx_SegFs, ctx.ctx_SegGs);
    ssize_t cbIgnored = write(2, sz, strlen(sz));
    (void)cbIgnored;
}

[[noreturn]] void unhandled(const EXCEPTIONREPORTRECORD &rep, const CONTEXTRECORD &ctx, bool fSoftware)
{
    trace("unhandled exception %#lx", rep.ExceptionNum);
    switch (rep.ExceptionNum) {
    case XCPT_ASYNC_PROCESS_TERMINATE:
        DosExit(EXIT_THREAD, 0);            // the thread ends (thread 1: the process)
        break;
    case XCPT_PROCESS_TERMINATE:
    case XCPT_SIGNAL:
        endProcess(TC_KILLPROCESS, 0);
    }
    writeReport(rep, ctx);
    endProcess(fSoftware ? TC_EXCEPTION : TC_TRAP, 255);
}

// ---------------------------------------------------------------------------
// The dispatcher.
// ---------------------------------------------------------------------------
bool recordOk(const LayerThread *pThrd, PEXCEPTIONREGISTRATIONRECORD p, uintptr_t uSp)
{
    uintptr_t u = reinterpret_cast<uintptr_t>(p);
    if (!p || (u & 3) || !p->ExceptionHandler)
        return false;
    // On its own stack a thread's records lie within the stack, as OS/2
    // checks; code running on another stack (the host's start-up stack)
    // is trusted.
    uintptr_t uLo = reinterpret_cast<uintptr_t>(pThrd->tib.tib_pstack);
    uintptr_t uHi = reinterpret_cast<uintptr_t>(pThrd->tib.tib_pstacklimit);
    if (uSp >= uLo && uSp < uHi)
        return u >= uLo && u + sizeof(*p) <= uHi;
    return true;
}

// Dispatches that a longjmp left are gone: their records lie below the
// stack pointer of the code that takes the new exception.
DispatchState *liveOuter(LayerThread *pThrd, uintptr_t uSp, unsigned *pcDepth)
{
    DispatchState *p = static_cast<DispatchState *>(pThrd->pvDispatch);
    while (p && reinterpret_cast<uintptr_t>(p) < uSp)
        p = p->pOuter;
    pThrd->pvDispatch = p;
    unsigned c = 0;
    for (DispatchState *q = p; q; q = q->pOuter)
        c++;
    *pcDepth = c;
    return p;
}

// Calls the handlers newest first; true when one continued execution.
bool callChain(LayerThread *pThrd, PEXCEPTIONREPORTRECORD pRep, PCONTEXTRECORD pCtx, uintptr_t uSp)
{
    unsigned cDepth;
    DispatchState st = {liveOuter(pThrd, uSp, &cDepth), pRep, nullptr};
    if (st.pOuter && !pRep->NestedExceptionReportRecord)
        pRep->NestedExceptionReportRecord = st.pOuter->pRep;
    pThrd->pvDispatch = &st;
    bool fContinue = false, fNested = false;
    for (PEXCEPTIONREGISTRATIONRECORD p = pThrd->tib.tib_pexchain; p != END_OF_CHAIN; p = p->prev_structure) {
        if (!recordOk(pThrd, p, uSp)) {
            pRep->fHandlerFlags |= EH_STACK_INVALID;
            break;
        }
        // Handlers an outer dispatch has reached see this one as nested.
        for (DispatchState *pO = st.pOuter; pO && !fNested; pO = pO->pOuter)
            fNested = pO->pCurrent == p;
        ULONG fFlags = pRep->fHandlerFlags;
        if (fNested)
            pRep->fHandlerFlags |= EH_NESTED_CALL;
        st.pCurrent = p;
        ULONG rc = p->ExceptionHandler(pRep, p, pCtx, &st);
        pRep->fHandlerFlags = (pRep->fHandlerFlags & ~ULONG(EH_NESTED_CALL)) | (fFlags & EH_NESTED_CALL);
        if (rc == XCPT_CONTINUE_EXECUTION) {
            fContinue = true;
            break;
        }
        if (rc == XCPT_CONTINUE_STOP)
            break;
    }
    pThrd->pvDispatch = st.pOuter;
    return fContinue;
}

// The whole dispatch of one exception.  Returns NULL when execution
// continues, else the report that went unhandled (pRepNested, when a
// handler tried to continue a non-continuable exception).
PEXCEPTIONREPORTRECORD dispatch(LayerThread *pThrd, PEXCEPTIONREPORTRECORD pRep, PCONTEXTRECORD pCtx,
                                uintptr_t uSp, PEXCEPTIONREPORTRECORD pRepNested)
{
    if (!callChain(pThrd, pRep, pCtx, uSp))
        return pRep;
    if (!(pRep->fHandlerFlags & EH_NONCONTINUABLE))
        return nullptr;
    memset(pRepNested, 0, sizeof(*pRepNested));
    pRepNested->ExceptionNum = XCPT_NONCONTINUABLE_EXCEPTION;
    pRepNested->fHandlerFlags = EH_NONCONTINUABLE;
    pRepNested->NestedExceptionReportRecord = pRep;
    pRepNested->ExceptionAddress = pRep->ExceptionAddress;
    callChain(pThrd, pRepNested, pCtx, uSp);
    return pRepNested;
}

// The last step of a resume (see onResume): with every register but ESP
// and EIP in place, the FPU state from the stack, then on at the address
// that the word above it holds.
extern "C" void xcptResumeFx();
extern "C" void xcptResumeFs();
__asm__(".text\n"
        ".hidden xcptResumeFx\n"
        ".type xcptResumeFx, @function\n"
        "xcptResumeFx:\n\t"
        "fxrstor (%esp)\n\t"
        "fnclex\n"
        ".hidden xcptResumeFs\n"
        "xcptResumeFs:\n\t"
        "frstor 512(%esp)\n\t"
        "movl 620(%esp), %esp\n\t"
        "ret\n"
        ".size xcptResumeFx, .-xcptResumeFx\n");

// Loads the context of a frame through the resume signal; never returns.
// Every other signal is held back until the context is loaded: a handler
// that ran in between would have the resume signal arrive inside it, and
// the loaded context would leave that handler unfinished (a suspension
// then never stops the thread).  They arrive in the loaded context.
[[noreturn]] void resume(LayerThread *pThrd, XcptFrame *pFrame)
{
    sigset_t set;
    sigfillset(&set);
    sigdelset(&set, kSigResume);
    pthread_sigmask(SIG_SETMASK, &set, nullptr);
    pThrd->pvResume = pFrame;
    syscall(SYS_tgkill, g_proc.linuxPid, pThrd->linuxTid, kSigResume);
    fatal("the resume signal did not arrive");
}

}  // namespace

// The first code on the thread's stack after a host signal (see redirect):
// a clean FPU, then the dispatcher (or a process flag's handler) with the
// frame as its argument.  An interrupted blocking call learns that it was
// interrupted only when the thread goes on with it: handlers may make
// blocking calls of their own, and one that leaves by longjmp leaves the
// call behind.
extern "C" void xcptTrampoline();
extern "C" __attribute__((visibility("hidden"), used, noreturn)) void xcptFromSignal(XcptFrame *pFrame)
{
    LayerThread *pThrd = self();
    if (pFrame->iFlag >= 0) {
        flagDeliver(unsigned(pFrame->iFlag), pFrame->usFlagArg);
        if (pFrame->fSyscall)
            pThrd->fPoked = 1;
        resume(pThrd, pFrame);
    }
    EXCEPTIONREPORTRECORD repNested;
    PEXCEPTIONREPORTRECORD pRepEnd = dispatch(pThrd, &pFrame->rep, &pFrame->ctx,
                                              uintptr_t(pFrame->agreg[REG_ESP]), &repNested);
    // Warnings nobody handled (a guard page) go on as if continued.
    if (!pRepEnd || (pRepEnd->ExceptionNum & XCPT_SEVERITY_CODE) != XCPT_FATAL_EXCEPTION) {
        if (pFrame->fSyscall)
            pThrd->fPoked = 1;              // the blocking call returns ERROR_INTERRUPT
        resume(pThrd, pFrame);
    }
    unhandled(*pRepEnd, pFrame->ctx, false);
}
__asm__(".text\n"
        ".globl xcptTrampoline\n"
        ".hidden xcptTrampoline\n"
        ".type xcptTrampoline, @function\n"
        "xcptTrampoline:\n\t"
        "fninit\n\t"
        "cld\n\t"
        "jmp xcptFromSignal\n"
        ".size xcptTrampoline, .-xcptTrampoline\n");

namespace {

// Moves the interrupted state onto the thread's stack and makes the signal
// return into the dispatcher there.  NULL when that stack has no room.
XcptFrame *redirect(LayerThread *pThrd, ucontext_t *pUc, const EXCEPTIONREPORTRECORD &rep)
{
    greg_t *pg = pUc->uc_mcontext.gregs;
    if ((pg[REG_SS] & 0xffff) != curSeg(REG_SS))
        return nullptr;                     // a 16-bit stack
    uintptr_t uSp = uintptr_t(pg[REG_ESP]);
    uintptr_t uLo = reinterpret_cast<uintptr_t>(pThrd->tib.tib_pstack);
    uintptr_t uHi = reinterpret_cast<uintptr_t>(pThrd->tib.tib_pstacklimit);
    size_t cbNeed = sizeof(XcptFrame) + 256 + kStackReserve;
    if (uSp >= uLo && uSp < uHi && uSp - uLo < cbNeed)
        return nullptr;                     // the stack is exhausted
    if (uSp < cbNeed)
        return nullptr;
    XcptFrame *pFrame = reinterpret_cast<XcptFrame *>((uSp - 128 - sizeof(XcptFrame)) & ~uintptr_t(63));
    memcpy(pFrame->agreg, pg, sizeof(pFrame->agreg));
    pFrame->mask = pUc->uc_sigmask;
    pFrame->iFlag = -1;
    pFrame->usFlagArg = 0;
    pFrame->fSyscall = false;
    pFrame->cbFp = 0;
    void *pvFp = pUc->uc_mcontext.fpregs;
    if (pvFp) {
        pFrame->cbFp = uint32_t(fpFrameSize(pvFp));
        memcpy(pFrame->abFp, pvFp, pFrame->cbFp);
    }
    pFrame->rep = rep;
    contextFromHost(&pFrame->ctx, pg, pvFp);

    uintptr_t *puSp = reinterpret_cast<uintptr_t *>(reinterpret_cast<uintptr_t>(pFrame) - 20);
    puSp[0] = 0;                            // no return address
    puSp[1] = reinterpret_cast<uintptr_t>(pFrame);
    pg[REG_ESP] = pg[REG_UESP] = greg_t(puSp);
    pg[REG_EBP] = 0;
    pg[REG_EIP] = greg_t(reinterpret_cast<uintptr_t>(xcptTrampoline));
    pg[REG_EFL] &= ~greg_t(0x40500);        // no trap, direction or alignment-check flag
    pg[REG_CS] = curSeg(REG_CS);
    pg[REG_DS] = pg[REG_ES] = curSeg(REG_DS);
    pg[REG_GS] = curSeg(REG_GS);
    pg[REG_FS] = tibSelector();
    return pFrame;
}

// Makes sure FS addresses the calling thread's block inside a handler.
LayerThread *handlerSelf()
{
    if (!haveSelf()) {
        uint16_t sel = tibSelector();
        if (sel == uint16_t((-1 << 3) | 3))
            return nullptr;                 // no thread block exists yet
        __asm__ __volatile__("movw %0, %%fs" : : "r"(sel) : "memory");
    }
    return self();
}

void onFault(int iSig, siginfo_t *pInfo, void *pvUc)
{
    ucontext_t *pUc = static_cast<ucontext_t *>(pvUc);
    // A page the memory area only has to map or unguard is no fault of the
    // program's: given shared memory is retried at once, a guard page
    // becomes the guard-page warning.
    MemFault enmMem = MemFault::kNone;
    if (iSig == SIGSEGV && pInfo->si_code > 0) {
        enmMem = memFault(uintptr_t(pInfo->si_addr));
        if (enmMem == MemFault::kRetry)
            return;
    }
    EXCEPTIONREPORTRECORD rep;
    reportFromFault(iSig, pInfo, pUc, &rep);
    if (enmMem == MemFault::kGuard)
        rep.ExceptionNum = XCPT_GUARD_PAGE_VIOLATION;
    LayerThread *pThrd = handlerSelf();
    unsigned cDepth = kMaxNesting;
    if (pThrd)
        liveOuter(pThrd, uintptr_t(pUc->uc_mcontext.gregs[REG_ESP]), &cDepth);
    if (cDepth < kMaxNesting && redirect(pThrd, pUc, rep))
        return;
    // No stack to run handlers on: OS/2 would end the process just so.
    CONTEXTRECORD ctx;
    contextFromHost(&ctx, pUc->uc_mcontext.gregs, pUc->uc_mcontext.fpregs);
    unhandled(rep, ctx, false);
}

// An asynchronous request that found the thread where it cannot act is
// offered again shortly: soon at first (the thread is mostly just leaving
// a call of the layer), then less often while it stays there.
constexpr uint32_t kRetryFirstNs = 20000;
constexpr uint32_t kRetryMaxNs = 1000000;

void armRetry(LayerThread *pThrd)
{
    if (!pThrd->fRetryTimer)
        return;
    uint32_t ns = pThrd->nsRetry < kRetryFirstNs ? kRetryFirstNs : pThrd->nsRetry;
    pThrd->nsRetry = ns < kRetryMaxNs / 2 ? ns * 2 : kRetryMaxNs;
    struct itimerspec its;
    memset(&its, 0, sizeof(its));
    its.it_value.tv_nsec = long(ns);
    timer_settime(pThrd->hRetryTimer, 0, &its, nullptr);
}

// The poke (DosKillThread), console signals and process flags, on their
// target thread (thread 1 for the last two).
void onAsync(int, siginfo_t *, void *pvUc)
{
    if (!haveSelf())
        return;
    LayerThread *pThrd = self();
    ucontext_t *pUc = static_cast<ucontext_t *>(pvUc);
    greg_t *pg = pUc->uc_mcontext.gregs;
    if (pThrd->fPokeReq && pThrd->cMustComplete) {
        pThrd->fPokeReq = 0;                // lost, as OS/2 loses it
        trace("poke of thread %lu lost in a must-complete section", pThrd->tid);
    }
    int iFlag = pThrd->tid == 1 ? flagRaised() : -1;
    if (!pThrd->fPokeReq && !pThrd->iSignalReq && iFlag < 0) {
        pThrd->nsRetry = 0;                 // nothing left to offer: the next request starts soon again
        return;
    }
    bool fLayer = isLayerCode(uintptr_t(pg[REG_EIP]));
    bool fSyscall = fLayer && interruptedSyscall(pg);
    bool fLocked = sys() && __atomic_load_n(&sys()->mtx.__data.__owner, __ATOMIC_RELAXED) == pThrd->linuxTid;
    if ((fLayer && !fSyscall) || fLocked || pThrd->pvResume || pThrd->fState != kThreadRunning) {
        armRetry(pThrd);
        return;
    }
    EXCEPTIONREPORTRECORD rep;
    memset(&rep, 0, sizeof(rep));
    rep.ExceptionAddress = reinterpret_cast<PVOID>(pg[REG_EIP]);
    rep.cParameters = 1;
    int fSignal = 0;
    USHORT usFlagArg = 0;
    if (pThrd->fPokeReq) {
        rep.ExceptionNum = XCPT_ASYNC_PROCESS_TERMINATE;
        rep.ExceptionInfo[0] = pThrd->tidPoker;
        pThrd->fPokeReq = 0;
        iFlag = -1;
    } else if (pThrd->cMustComplete) {
        armRetry(pThrd);                    // held back until the section ends
        return;
    } else if (pThrd->iSignalReq) {
        // One kind at a time, the lowest first.
        int fReq = __atomic_load_n(&pThrd->iSignalReq, __ATOMIC_ACQUIRE);
        while (fReq && !__atomic_compare_exchange_n(&pThrd->iSignalReq, &fReq, fReq & (fReq - 1), false,
                                                    __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            ;
        fSignal = fReq & -fReq;
        rep.ExceptionNum = XCPT_SIGNAL;
        rep.ExceptionInfo[0] = ULONG(__builtin_ctz(unsigned(fReq)));
        iFlag = -1;
    } else if (uintptr_t(pg[REG_ESP]) >= kLine512MB || !flagTake(unsigned(iFlag), &usFlagArg)) {
        // A flag's handler is 16-bit code: it needs a stack with a 16-bit
        // address, which thread 1 has on its own stack.
        armRetry(pThrd);
        return;
    }
    unsigned cDepth;
    liveOuter(pThrd, uintptr_t(pg[REG_ESP]), &cDepth);
    XcptFrame *pFrame = cDepth < kMaxNesting ? redirect(pThrd, pUc, rep) : nullptr;
    if (!pFrame) {
        // Offered again shortly: nothing is lost but a poke.
        if (fSignal)
            __atomic_or_fetch(&pThrd->iSignalReq, fSignal, __ATOMIC_ACQ_REL);
        if (iFlag >= 0)
            flagGiveBack(unsigned(iFlag));
        armRetry(pThrd);
        return;
    }
    pFrame->iFlag = iFlag;
    pFrame->usFlagArg = usFlagArg;
    pFrame->fSyscall = fSyscall;
    pThrd->nsRetry = 0;
    if (pThrd->fPokeReq || pThrd->iSignalReq || (pThrd->tid == 1 && flagRaised() >= 0))
        armRetry(pThrd);
}


// Loads the context a handler continued with (see resume).
void onResume(int, siginfo_t *pInfo, void *pvUc)
{
    if (pInfo->si_code != SI_TKILL || pInfo->si_pid != g_proc.linuxPid || !haveSelf())
        return;
    LayerThread *pThrd = self();
    XcptFrame *pFrame = static_cast<XcptFrame *>(pThrd->pvResume);
    if (!pFrame)
        return;
    ucontext_t *pUc = static_cast<ucontext_t *>(pvUc);
    greg_t *pg = pUc->uc_mcontext.gregs;
    memcpy(pg, pFrame->agreg, sizeof(pFrame->agreg));
    contextToHost(pFrame->ctx, pg);
    // The FPU state is loaded by a stub in the thread itself, which then
    // goes on at the context's address: changes to this signal's FPU frame
    // were seen not to reach the thread.  The stub's data lies just below
    // the context's stack pointer (where the frame itself may lie: copy
    // first, then write).
    const FsaveHead *pHead = reinterpret_cast<const FsaveHead *>(pFrame->abFp);
    bool fFx = pFrame->cbFp >= kFxsrOff + 512 && pHead->usMagic == 0;
    alignas(16) unsigned char abFx[512];
    unsigned char abFs[108];
    if (fFx)
        memcpy(abFx, pFrame->abFp + kFxsrOff, sizeof(abFx));
    if (pFrame->ctx.ContextFlags & CONTEXT_FLOATING_POINT)
        memcpy(abFs, pFrame->ctx.ctx_env, sizeof(abFs));
    else
        memcpy(abFs, pFrame->abFp, sizeof(abFs));
    uintptr_t uSp = uintptr_t(pg[REG_ESP]), uIp = uintptr_t(pg[REG_EIP]);
    uintptr_t uBase = (uSp - 4 - 624) & ~uintptr_t(15);
    memcpy(reinterpret_cast<void *>(uBase), abFx, sizeof(abFx));
    memcpy(reinterpret_cast<void *>(uBase + 512), abFs, sizeof(abFs));
    reinterpret_cast<uintptr_t *>(uBase + 620)[0] = uSp - 4;
    reinterpret_cast<uintptr_t *>(uSp - 4)[0] = uIp;
    pg[REG_ESP] = pg[REG_UESP] = greg_t(uBase);
    pg[REG_EIP] = greg_t(reinterpret_cast<uintptr_t>(fFx ? xcptResumeFx : xcptResumeFs));
    pUc->uc_sigmask = pFrame->mask;
    pThrd->pvResume = nullptr;
}

}  // namespace

void xcptPrepare()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&xcptPrepare), &info) && info.dli_fbase)
        dl_iterate_phdr(collectLayerCode, info.dli_fbase);
    // The 16-bit tiles every start asks for, made while a child made ahead
    // waits: each new descriptor copies the whole table (~70 us).  The
    // runtime's start calls a 16-bit service on thread 1's stack.
    flagInit();
    flatToSel(kThread1StackEnd - 1);
}

void xcptInit()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigfillset(&sa.sa_mask);
    sa.sa_sigaction = [](int, siginfo_t *, void *) {
        for (;;)
            pause();
    };
    sigaction(kSigPark, &sa, nullptr);

    // Faults nest (a handler may fault in turn), and the dispatcher runs
    // after the signal returned, with the interrupted mask back.
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sa.sa_sigaction = onFault;
    static const int s_aiFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
    for (int iSig : s_aiFaults)
        sigaction(iSig, &sa, nullptr);

    // Asynchronous exceptions never interleave with a suspension or a
    // resume; no SA_RESTART, so that blocking calls are interrupted.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaddset(&sa.sa_mask, kSigSuspend);
    sigaddset(&sa.sa_mask, kSigResume);
    sigaddset(&sa.sa_mask, kSigPoke);
    sa.sa_sigaction = onAsync;
    sigaction(kSigPoke, &sa, nullptr);
    consoleInit();

    sigfillset(&sa.sa_mask);
    sa.sa_sigaction = onResume;
    sigaction(kSigResume, &sa, nullptr);

    threadSignalsInit();
}

}  // namespace layer

using namespace layer;

// DosRaiseException and DosUnwindException start in assembly: the first
// records the caller's registers as the context, the second can go on at
// a target address with the caller's registers instead of returning.
extern "C" __attribute__((visibility("hidden"), used)) APIRET xcptRaise(PEXCEPTIONREPORTRECORD pRep,
                                                                         PCONTEXTRECORD pCtx)
{
    if (!pRep || pRep->cParameters > EXCEPTION_MAXIMUM_PARAMETERS || !haveSelf())
        return ERROR_INVALID_PARAMETER;
    LayerThread *pThrd = self();
    pRep->fHandlerFlags &= EH_NONCONTINUABLE;
    pRep->NestedExceptionReportRecord = nullptr;
    if (!pRep->ExceptionAddress)
        pRep->ExceptionAddress = reinterpret_cast<PVOID>(pCtx->ctx_RegEip);
    EXCEPTIONREPORTRECORD repNested;
    PEXCEPTIONREPORTRECORD pRepEnd = dispatch(pThrd, pRep, pCtx, pCtx->ctx_RegEsp, &repNested);
    if (pRepEnd)
        unhandled(*pRepEnd, *pCtx, true);
    return NO_ERROR;
}

extern "C" __attribute__((visibility("hidden"), used)) APIRET xcptUnwind(PEXCEPTIONREGISTRATIONRECORD pTarget,
                                                                          PEXCEPTIONREPORTRECORD pRep)
{
    if (!haveSelf())
        return ERROR_INVALID_PARAMETER;
    LayerThread *pThrd = self();
    if (pTarget != END_OF_CHAIN) {
        PEXCEPTIONREGISTRATIONRECORD p = pThrd->tib.tib_pexchain;
        while (p != END_OF_CHAIN && p != pTarget && p)
            p = p->prev_structure;
        if (p != pTarget)
            return ERROR_INVALID_PARAMETER;     // not in the chain: nothing is unwound
    }
    EXCEPTIONREPORTRECORD repUnwind;
    if (!pRep) {
        memset(&repUnwind, 0, sizeof(repUnwind));
        repUnwind.ExceptionNum = XCPT_UNWIND;
        pRep = &repUnwind;
    }
    pRep->fHandlerFlags |= EH_UNWINDING | (pTarget == END_OF_CHAIN ? EH_EXIT_UNWIND : 0);
    CONTEXTRECORD ctx;
    memset(&ctx, 0, sizeof(ctx));
    uintptr_t uSp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    while (pThrd->tib.tib_pexchain != pTarget && pThrd->tib.tib_pexchain != END_OF_CHAIN) {
        PEXCEPTIONREGISTRATIONRECORD p = pThrd->tib.tib_pexchain;
        if (!recordOk(pThrd, p, uSp))
            break;
        // The record leaves the chain before its handler is called, so an
        // exception inside the handler does not come back to it.
        pThrd->tib.tib_pexchain = p->prev_structure;
        p->ExceptionHandler(pRep, p, &ctx, nullptr);
    }
    pRep->fHandlerFlags &= ~ULONG(EH_UNWINDING | EH_EXIT_UNWIND);
    return NO_ERROR;
}

__asm__(".text\n"
        ".globl DosRaiseException\n"
        ".type DosRaiseException, @function\n"
        "DosRaiseException:\n\t"
        "pushl %ebp\n\t"
        "movl %esp, %ebp\n\t"
        "subl $0xb0, %esp\n\t"
        "movl %edi, 0x80(%esp)\n\t"
        "movl %esi, 0x84(%esp)\n\t"
        "movl %eax, 0x88(%esp)\n\t"
        "movl %ebx, 0x8c(%esp)\n\t"
        "movl %ecx, 0x90(%esp)\n\t"
        "movl %edx, 0x94(%esp)\n\t"
        "movl (%ebp), %eax\n\t"
        "movl %eax, 0x98(%esp)\n\t"         // the caller's ebp
        "movl 4(%ebp), %eax\n\t"
        "movl %eax, 0x9c(%esp)\n\t"         // eip: the return address
        "leal 8(%ebp), %eax\n\t"
        "movl %eax, 0xa8(%esp)\n\t"         // esp after the return
        "pushfl\n\t"
        "popl 0xa4(%esp)\n\t"
        "xorl %eax, %eax\n\t"
        "movw %gs, %ax\n\t"
        "movl %eax, 0x70(%esp)\n\t"
        "movw %fs, %ax\n\t"
        "movl %eax, 0x74(%esp)\n\t"
        "movw %es, %ax\n\t"
        "movl %eax, 0x78(%esp)\n\t"
        "movw %ds, %ax\n\t"
        "movl %eax, 0x7c(%esp)\n\t"
        "movw %cs, %ax\n\t"
        "movl %eax, 0xa0(%esp)\n\t"
        "movw %ss, %ax\n\t"
        "movl %eax, 0xac(%esp)\n\t"
        "fnsave 4(%esp)\n\t"                // x87 environment and registers
        "frstor 4(%esp)\n\t"
        "movl $0x0f, (%esp)\n\t"            // CONTEXT_FULL
        "movl %esp, %eax\n\t"
        "pushl %eax\n\t"
        "pushl 8(%ebp)\n\t"
        "call xcptRaise\n\t"
        "leave\n\t"
        "ret\n"
        ".size DosRaiseException, .-DosRaiseException\n"

        ".globl DosUnwindException\n"
        ".type DosUnwindException, @function\n"
        "DosUnwindException:\n\t"
        "pushl %ebp\n\t"
        "movl %esp, %ebp\n\t"
        "pushl %ebx\n\t"
        "pushl %esi\n\t"
        "pushl %edi\n\t"
        "pushl 16(%ebp)\n\t"
        "pushl 8(%ebp)\n\t"
        "call xcptUnwind\n\t"
        "addl $8, %esp\n\t"
        "movl 12(%ebp), %ecx\n\t"
        "popl %edi\n\t"
        "popl %esi\n\t"
        "popl %ebx\n\t"
        "popl %ebp\n\t"
        "testl %eax, %eax\n\t"
        "jnz 1f\n\t"
        "testl %ecx, %ecx\n\t"
        "jz 1f\n\t"
        "addl $4, %esp\n\t"                 // as if the call returned to the target
        "jmp *%ecx\n"
        "1:\n\t"
        "ret\n"
        ".size DosUnwindException, .-DosUnwindException\n");

extern "C" {

APIRET APIENTRY DosSetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec)
{
    if (!pERegRec || pERegRec == END_OF_CHAIN || !haveSelf())
        return ERROR_INVALID_PARAMETER;
    LayerThread *pThrd = self();
    pERegRec->prev_structure = pThrd->tib.tib_pexchain;
    pThrd->tib.tib_pexchain = pERegRec;
    return NO_ERROR;
}

APIRET APIENTRY DosUnsetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec)
{
    if (!pERegRec || !haveSelf())
        return ERROR_INVALID_PARAMETER;
    LayerThread *pThrd = self();
    if (pThrd->tib.tib_pexchain != pERegRec)
        return ERROR_INVALID_EXCEPTION_HANDLER;
    pThrd->tib.tib_pexchain = pERegRec->prev_structure;
    return NO_ERROR;
}

APIRET APIENTRY DosError(ULONG error)
{
    if (error & ~ULONG(FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION))
        return ERROR_INVALID_PARAMETER;
    g_fErrorMode = error;
    return NO_ERROR;
}

}  // extern "C"
