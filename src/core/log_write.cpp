// Writing log lines: the serialised write path, the line prefix of each
// entry type, and the writers built on them.  Every line is formatted in a
// stack buffer; nothing is allocated.
#include "log_impl.h"
#include "../internal/thread.h"

#include <string.h>

namespace {

// Writes the bytes, turning each LF not preceded by CR into CR LF.
void writeCrLf(HFILE hFile, const char *pch, unsigned cch)
{
    char ach[256];
    unsigned cchOut = 0;
    ULONG cbWritten;
    for (unsigned i = 0; i < cch; i++) {
        // Each turn adds at most two bytes, CR and LF, so the buffer is flushed while fewer than
        // two are free: at 255 or 256 bytes used.
        if (cchOut + 2 > sizeof(ach)) {
            DosWrite(hFile, ach, cchOut, &cbWritten);
            cchOut = 0;
        }
        // The test looks back in the input, not in ach, so a CR that has just been flushed still
        // counts. Nothing is remembered between calls: an LF that opens the text gets a CR.
        if (pch[i] == '\n' && (i == 0 || pch[i - 1] != '\r'))
            ach[cchOut++] = '\r';
        ach[cchOut++] = pch[i];
    }
    if (cchOut)
        DosWrite(hFile, ach, cchOut, &cbWritten);
}

// True when the entry is to be dropped, which takes a group table, an index inside it and a
// cleared enable flag. Without a table, or with a group number past its end, the entry is written.
bool filtered(const __LIBC_LOGINST *pInst, unsigned fGroupAndFlags)
{
    // Entries with this flag pass whatever the state of their group.
    if (fGroupAndFlags & __LIBC_LOGF_ALWAYS)
        return false;
    const __LIBC_LOGGROUPS *pGroups = pInst->pGroups;
    unsigned uGroup = fGroupAndFlags & __LIBC_LOGF_GROUP_MASK;
    return pGroups && uGroup < pGroups->cGroups && !pGroups->paGroups[uGroup].fEnabled;
}

// What an entry does to the thread's nesting depth: leave it alone, go one level down, or come
// back up.
enum class Depth { kKeep, kEnter, kLeave };

// What every line of one call shares.
struct Call {
    __LIBC_PLOGINST pInst;
    unsigned        uTS;
    unsigned        uDepth;
    unsigned        uGroup;
    unsigned        uErrNo;
};

// Finds the instance and the depth to print; false when there is no log.
bool callBegin(Call &c, void *pvInstance, unsigned fGroupAndFlags, Depth enmDepth, bool fFilter)
{
    // The time is taken before the default log may have to be opened, so opening it does not shift
    // the stamp. It is also set on every path, which __libc_LogEnter relies on when it returns it
    // after a refusal.
    c.uTS = zlog::msNow();
    c.pInst = pvInstance ? (__LIBC_PLOGINST)pvInstance : __libc_logDefault();
    c.uGroup = fGroupAndFlags & __LIBC_LOGF_GROUP_MASK;
    __LIBC_PTHREAD pThrd = __libc_threadCurrentNoAuto();
    // 0xface fills the errno column when the calling thread has no thread structure.
    c.uErrNo = pThrd ? unsigned(pThrd->iErrNo) : 0xface;
    // 0xff stands for a depth that is not tracked: the caller named its own instance, or there is
    // no thread structure. The counter belongs to the default log alone.
    c.uDepth = 0xff;
    if (!pvInstance && pThrd) {
        switch (enmDepth) {
        case Depth::kEnter:
            // Entering counts up before printing and leaving counts down after it, so a matching
            // pair shows the same number: from 0, Entr prints 01 and its Leav prints 01 and puts 0
            // back.
            c.uDepth = ++pThrd->cDefLoggerDepth;
            break;
        case Depth::kLeave:
            // A leave without a matching enter prints 0xfe and keeps the counter at 0;
            // decrementing would wrap it round.
            if (pThrd->cDefLoggerDepth)
                c.uDepth = pThrd->cDefLoggerDepth--;
            else
                c.uDepth = 0xfe;
            break;
        case Depth::kKeep:
            c.uDepth = pThrd->cDefLoggerDepth;
            break;
        }
    }
    if (!c.pInst)
        return false;
    // The filter comes after the depth change, so entries of a disabled group still move the
    // counter and the depths of the enabled groups stay right.
    return !fFilter || !filtered(c.pInst, fGroupAndFlags);
}

// Prefix, then the caller's message; cut at 511 characters, ending in LF.
void lineWrite(const Call &c, unsigned fGroupAndFlags, int fStdErr, const char *pszPrefix, unsigned cchPrefix,
               const char *pszFormat, va_list args)
{
    char ach[zlog::kcchLine];
    memcpy(ach, pszPrefix, cchPrefix);
    unsigned cch = cchPrefix;
    // A null format is allowed and gives a line of the prefix alone. The message gets just the
    // room the prefix has left, including its NUL.
    if (pszFormat)
        cch += unsigned(__libc_LogVSNPrintf(c.pInst, ach + cch, sizeof(ach) - cch, pszFormat, args));
    // The LF may take the place of the terminating NUL, as the line is passed on by length. A
    // message that brings its own LF does not get a second one.
    if (!cch || ach[cch - 1] != '\n')
        ach[cch++] = '\n';
    __libc_logWrite(c.pInst, fGroupAndFlags, ach, cch, fStdErr);
}

// Formats a prefix; the buffer keeps room for the message's NUL.
template <typename... TArgs>
unsigned prefix(const Call &c, char *pach, const char *pszFormat, TArgs... args)
{
    // The four fixed arguments feed the four leading conversions, so every format passed here must
    // begin with "%08x %YT %02x %YG" in that order; the caller's arguments match what follows.
    return unsigned(__libc_LogSNPrintf(c.pInst, pach, zlog::kcchLine, pszFormat, c.uTS, 0, c.uDepth, c.uGroup,
                                       args...));
}

// The prefixes of messages and errors: with the elapsed time, without it
// (uEnterTS ~0), and the second line of an error.
struct MsgTemplates {
    // The three formats are used with one fixed argument order in msgOrError: errno, function,
    // elapsed time where shown, file, line. A changed template must keep to that order.
    const char *pszElapsed;
    const char *pszNoTs;
    const char *pszSecond;
};
constexpr MsgTemplates kMesg = {"%08x %YT %02x %YG Mesg %04x %s (%d ms): ", "%08x %YT %02x %YG Mesg %04x %s: ",
                                nullptr};
constexpr MsgTemplates kErrM = {"%08x %YT %02x %YG ErrM %04x %s (%d ms): %s(%d):\n",
                                "%08x %YT %02x %YG ErrM %04x %s: %s(%d):\n", "%08x %YT %02x %YG ErrM %04x: "};

// Common body of __libc_LogMsg and __libc_LogError; the template set decides between one line and
// two. The argument list is consumed once, by lineWrite at the end.
void msgOrError(const MsgTemplates &t, unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags,
                const char *pszFunction, const char *pszFile, unsigned uLine, const char *pszFormat, va_list args)
{
    Call c;
    if (!callBegin(c, pvInstance, fGroupAndFlags, Depth::kKeep, true))
        return;
    char achPrefix[zlog::kcchLine];
    unsigned cch;
    bool fElapsed = uEnterTS != __LIBC_LOG_NO_TS;
    // The unsigned subtraction stays right when the millisecond counter wraps: entered at
    // 0xfffffff0 and now at 0x10 gives 0x20, or 32 ms. File and line are passed for messages too,
    // whose formats end before them and ignore them.
    if (fElapsed)
        cch = prefix(c, achPrefix, t.pszElapsed, c.uErrNo, pszFunction, int(c.uTS - uEnterTS), pszFile, uLine);
    else
        cch = prefix(c, achPrefix, t.pszNoTs, c.uErrNo, pszFunction, pszFile, uLine);
    // For an error the prefix so far is a complete line with function, file and line. It is
    // written at once, and the buffer is reused for the short prefix that carries the message.
    if (t.pszSecond) {
        __libc_logWrite(c.pInst, fGroupAndFlags, achPrefix, cch, 0);
        cch = prefix(c, achPrefix, t.pszSecond, c.uErrNo);
    }
    lineWrite(c, fGroupAndFlags, 0, achPrefix, cch, pszFormat, args);
}

}  // namespace

extern "C" {

void __libc_logWrite(__LIBC_PLOGINST pInst, unsigned fGroupAndFlags, const char *pch, unsigned cch, int fStdErr)
{
    if (pInst) {
        ULONG cNesting;
        // Holds off asynchronous signals and termination while the mutex is owned, so that the
        // thread is not stopped halfway and other writers left waiting. The result is kept because
        // only a successful enter may be paired with an exit.
        bool fMustComplete = !DosEnterMustComplete(&cNesting);
        HMTX hmtx = pInst->hmtx;
        // The wait ends after five seconds. On a timeout the line is still written, without the
        // mutex, and fOwner stays false so that nothing is released that was not obtained.
        APIRET rc = DosRequestMutexSem(hmtx, 5000);
        bool fOwner = rc == NO_ERROR;
        if (rc == ERROR_SEM_OWNER_DIED || rc == ERROR_INVALID_HANDLE) {
            // A writer died holding it, or it is gone: carry on with a new one.
            HMTX hmtxNew;
            // The new mutex is created already owned, so writers that pick it up from the instance
            // after the exchange wait until this line is out.
            if (!DosCreateMutexSem(nullptr, &hmtxNew, 0, TRUE)) {
                HMTX hmtxOld = __atomic_exchange_n(&pInst->hmtx, hmtxNew, __ATOMIC_ACQ_REL);
                if (rc == ERROR_SEM_OWNER_DIED)
                    DosReleaseMutexSem(hmtxOld);
                DosCloseMutexSem(hmtxOld);
                // The release below must go to the mutex now owned, not to the handle read at the
                // start, which has been closed.
                hmtx = hmtxNew;
                fOwner = true;
            }
        }
        // Only a console gets the CR LF conversion; a log file receives the bytes as they are, in
        // a single write.
        if (zlog::toConsole(pInst))
            writeCrLf(pInst->hFile, pch, cch);
        else {
            ULONG cbWritten;
            DosWrite(pInst->hFile, (PVOID)pch, cch, &cbWritten);
        }
        if (fGroupAndFlags & __LIBC_LOGF_FLUSH)
            DosResetBuffer(pInst->hFile);
        // Released before the must-complete section ends, so a signal held back until then does
        // not find the mutex still owned.
        if (fOwner)
            DosReleaseMutexSem(hmtx);
        if (fMustComplete)
            DosExitMustComplete(&cNesting);
    }
    // Works without an instance as well, which lets an assertion reach handle 2 when no log could
    // be opened. A console instance is left out, or the text would appear twice.
    if (fStdErr && (!pInst || !zlog::toConsole(pInst)))
        writeCrLf(2, pch, cch);
}

// Returns the time stamp to hand to __libc_LogLeave or __libc_LogErrorLeave, also when the entry
// was filtered or there is no log.
unsigned __libc_LogEnter(void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction,
                         const char *pszFormat, ...)
{
    Call c;
    if (!callBegin(c, pvInstance, fGroupAndFlags, Depth::kEnter, true))
        return c.uTS;
    char achPrefix[zlog::kcchLine];
    unsigned cch = prefix(c, achPrefix, "%08x %YT %02x %YG Entr %04x %s: ", c.uErrNo, pszFunction);
    va_list args;
    va_start(args, pszFormat);
    lineWrite(c, fGroupAndFlags, 0, achPrefix, cch, pszFormat, args);
    va_end(args);
    return c.uTS;
}

// Counterpart of __libc_LogEnter on the same thread. It must be called even if the group is
// disabled, because callBegin takes the depth back before it filters.
void __libc_LogLeave(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction,
                     const char *pszFormat, ...)
{
    Call c;
    if (!callBegin(c, pvInstance, fGroupAndFlags, Depth::kLeave, true))
        return;
    char achPrefix[zlog::kcchLine];
    unsigned cch = prefix(c, achPrefix, "%08x %YT %02x %YG Leav %04x %s (%d ms): ", c.uErrNo, pszFunction,
                          int(c.uTS - uEnterTS));
    va_list args;
    va_start(args, pszFormat);
    lineWrite(c, fGroupAndFlags, 0, achPrefix, cch, pszFormat, args);
    va_end(args);
}

// A leave and an error in one: callBegin runs once, so the depth drops by one level although two
// lines are written, and both show the same time and depth.
void __libc_LogErrorLeave(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction,
                          const char *pszFile, unsigned uLine, const char *pszFormat, ...)
{
    Call c;
    if (!callBegin(c, pvInstance, fGroupAndFlags, Depth::kLeave, true))
        return;
    char achPrefix[zlog::kcchLine];
    unsigned cch = prefix(c, achPrefix, "%08x %YT %02x %YG ErrL %04x %s (%d ms): %s(%d):\n", c.uErrNo,
                          pszFunction, int(c.uTS - uEnterTS), pszFile, uLine);
    __libc_logWrite(c.pInst, fGroupAndFlags, achPrefix, cch, 0);
    cch = prefix(c, achPrefix, "%08x %YT %02x %YG ErrL %04x: ", c.uErrNo);
    va_list args;
    va_start(args, pszFormat);
    lineWrite(c, fGroupAndFlags, 0, achPrefix, cch, pszFormat, args);
    va_end(args);
}

void __libc_LogMsg(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction,
                   const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    // Messages have no source position; the null file and zero line only fill the shared argument
    // list.
    msgOrError(kMesg, uEnterTS, pvInstance, fGroupAndFlags, pszFunction, nullptr, 0, pszFormat, args);
    va_end(args);
}

void __libc_LogError(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction,
                     const char *pszFile, unsigned uLine, const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    msgOrError(kErrM, uEnterTS, pvInstance, fGroupAndFlags, pszFunction, pszFile, uLine, pszFormat, args);
    va_end(args);
}

void __libc_LogDumpHex(unsigned uEnterTS, void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction,
                       const void *pvData, unsigned cbData, const char *pszFormat, ...)
{
    Call c;
    if (!callBegin(c, pvInstance, fGroupAndFlags, Depth::kKeep, true))
        return;
    // The dump lines start like the Dump line, up to the word "Dump": the
    // head is formatted first so that its length is known.
    char ach[zlog::kcchLine];
    // The first cchKeep characters of ach are the start of every dump row. lineWrite works on its
    // own copy, so they are still intact when the rows are built.
    unsigned cchKeep = prefix(c, ach, "%08x %YT %02x %YG Dump");
    unsigned cchHead = cchKeep;
    if (uEnterTS != __LIBC_LOG_NO_TS)
        cchHead += unsigned(__libc_LogSNPrintf(c.pInst, ach + cchHead, sizeof(ach) - cchHead, " %04x %s (%d ms): ",
                                               c.uErrNo, pszFunction, int(c.uTS - uEnterTS)));
    else
        cchHead += unsigned(__libc_LogSNPrintf(c.pInst, ach + cchHead, sizeof(ach) - cchHead, " %04x %s: ",
                                               c.uErrNo, pszFunction));
    va_list args;
    va_start(args, pszFormat);
    lineWrite(c, fGroupAndFlags, 0, ach, cchHead, pszFormat, args);
    va_end(args);

    // A long head (a long origin on the console) is cut so that the address,
    // offset, hex and character columns and the LF still fit the buffer.
    constexpr unsigned kcchColumns = sizeof(": 00000000 00000000  ") - 1 + 16 * 3 + 2 + 16 + 1;
    // The columns take 21 + 48 + 2 + 16 + 1 = 88 characters, so at most 512 - 88 = 424 of the head
    // are kept. The hex loop below has no bounds checks of its own and depends on this.
    if (cchKeep > sizeof(ach) - kcchColumns)
        cchKeep = sizeof(ach) - kcchColumns;
    const unsigned char *pb = (const unsigned char *)pvData;
    static constexpr char kachHex[] = "0123456789abcdef";
    for (unsigned off = 0; off < cbData; off += 16) {
        unsigned cch = cchKeep;
        cch += unsigned(__libc_LogSNPrintf(c.pInst, ach + cch, sizeof(ach) - cch, ": %08x %08x  ",
                                           (unsigned)(unsigned long)pvData, off));
        // The last row may be short: 20 bytes give one row of 16 and one of 4.
        unsigned cb = cbData - off < 16 ? cbData - off : 16;
        // Each row is probed before it is read, so a bad pointer or length ends the dump with a
        // note, after the readable rows have been written.
        if (!__libc_StrictMemoryR(pb + off, cb)) {
            cch += unsigned(__libc_LogSNPrintf(c.pInst, ach + cch, sizeof(ach) - cch, "<unreadable>\n"));
            __libc_logWrite(c.pInst, fGroupAndFlags, ach, cch, 0);
            break;
        }
        for (unsigned i = 0; i < 16; i++) {
            if (i < cb) {
                ach[cch++] = kachHex[pb[off + i] >> 4];
                ach[cch++] = kachHex[pb[off + i] & 15];
                ach[cch++] = i == 8 ? '-' : ' ';
            } else {
                // Blanks stand in for the missing bytes so that the character column lines up: a
                // row of 4 bytes gets 12 * 3 = 36 of them.
                ach[cch++] = ' ';
                ach[cch++] = ' ';
                ach[cch++] = ' ';
            }
        }
        ach[cch++] = ' ';
        ach[cch++] = ' ';
        for (unsigned i = 0; i < cb; i++) {
            unsigned char b = pb[off + i];
            ach[cch++] = b >= '0' && b <= 0x7f ? char(b) : '.';
        }
        ach[cch++] = '\n';
        __libc_logWrite(c.pInst, fGroupAndFlags, ach, cch, 0);
    }
}

// Writes the text with no prefix and no added LF, and straight from the caller's memory, so the
// 512-byte line limit does not apply. The thread's depth is not touched.
void __libc_LogRaw(void *pvInstance, unsigned fGroupAndFlags, const char *pszString, unsigned cchMax)
{
    __LIBC_PLOGINST pInst = pvInstance ? (__LIBC_PLOGINST)pvInstance : __libc_logDefault();
    if (!pInst || !pszString || filtered(pInst, fGroupAndFlags))
        return;
    unsigned cch = 0;
    // The length is tested before the character, so a string without a NUL is fine as long as
    // cchMax covers readable memory.
    while (cch < cchMax && pszString[cch])
        cch++;
    __libc_logWrite(pInst, fGroupAndFlags, pszString, cch, 0);
}

void __libc_LogAssert(void *pvInstance, unsigned fGroupAndFlags, const char *pszFunction, const char *pszFile,
                      unsigned uLine, const char *pszExpression, const char *pszFormat, ...)
{
    // Read once: strict checks stay on unless LIBC_STRICT_DISABLED exists.
    static constinit int s_iStrict = -1;
    // Relaxed order is enough: the flag guards no other data, and threads that get here together
    // merely look up the same variable.
    int iStrict = __atomic_load_n(&s_iStrict, __ATOMIC_RELAXED);
    if (iStrict < 0) {
        iStrict = _std_getenv("LIBC_STRICT_DISABLED") ? 0 : 1;
        __atomic_store_n(&s_iStrict, iStrict, __ATOMIC_RELAXED);
    }

    Call c;
    // Assertions skip the group filter, and the result is ignored on purpose: callBegin has filled
    // in every field even when it returns false, and __libc_logWrite accepts a null instance.
    callBegin(c, pvInstance, fGroupAndFlags, Depth::kKeep, false);
    char ach[zlog::kcchLine];
    unsigned cch = prefix(c, ach, "%08x %YT %02x %YG Asrt Assertion Failed!!!\n");
    // iStrict doubles as the flag for handle 2, so with strict checks off the assertion goes to
    // the log alone.
    __libc_logWrite(c.pInst, fGroupAndFlags, ach, cch, iStrict);
    cch = prefix(c, ach, "%08x %YT %02x %YG Asrt Function: %s\n", pszFunction);
    __libc_logWrite(c.pInst, fGroupAndFlags, ach, cch, iStrict);
    cch = prefix(c, ach, "%08x %YT %02x %YG Asrt File:     %s\n", pszFile);
    __libc_logWrite(c.pInst, fGroupAndFlags, ach, cch, iStrict);
    cch = prefix(c, ach, "%08x %YT %02x %YG Asrt Line:     %d\n", uLine);
    __libc_logWrite(c.pInst, fGroupAndFlags, ach, cch, iStrict);
    cch = prefix(c, ach, "%08x %YT %02x %YG Asrt Expr:     %s\n", pszExpression);
    __libc_logWrite(c.pInst, fGroupAndFlags, ach, cch, iStrict);
    cch = prefix(c, ach, "%08x %YT %02x %YG Asrt ");
    va_list args;
    va_start(args, pszFormat);
    lineWrite(c, fGroupAndFlags, iStrict, ach, cch, pszFormat, args);
    va_end(args);

    // Comes last, so that the whole report is out before the breakpoint stops the process. With
    // strict checks off the function just returns and the caller carries on.
    if (iStrict) {
        EXCEPTIONREPORTRECORD rep;
        memset(&rep, 0, sizeof(rep));
        rep.ExceptionNum = XCPT_BREAKPOINT;
        rep.ExceptionAddress = (PVOID)__libc_LogAssert;
        // A nonzero return means the exception could not be raised, so the breakpoint instruction
        // is executed directly.
        if (DosRaiseException(&rep))
            __asm__ __volatile__("int3");
    }
}

}  // extern "C"
