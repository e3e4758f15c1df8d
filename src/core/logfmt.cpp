// The log's own formatter: the usual integer, character, string and pointer
// conversions, plus the current thread (%YT), the log group (%YG) and a
// hexadecimal memory dump (%Zd).  No heap, no streams, no locale: it runs
// before the streams exist, in the shared process manager and in exception
// handlers.
#include "log_impl.h"

#include <stdint.h>

namespace {

// Turns a printf-like format and its arguments into bounded, NUL-terminated text in the caller's
// buffer. __libc_logVSNPrintfInt walks the format once, parses flags, width, precision and size in
// that order, and hands the argument to a helper that writes through Out. __libc_LogVSNPrintf runs
// the same walk with an exception handler registered, and after a fault starts the buffer again
// with a marker and the format. The two Int entry points register no handler of their own. The
// instance pointer only changes what %YT and %YG print.
enum : unsigned {
    kfLeft    = 0x01,
    kfZeroPad = 0x02,
    kfSpecial = 0x04,
    kfPlus    = 0x08,
    kfBlank   = 0x10,
    kfSigned  = 0x20,
    kfUpper   = 0x40,
};

constexpr char kachLower[] = "0123456789abcdef";
constexpr char kachUpper[] = "0123456789ABCDEF";

// Pointer values this low are never valid data: print them as NULL.
constexpr uintptr_t kuMaxNull = 0xffff;

// Output cut at cchBuffer - 1 characters; the NUL is added at the end.
struct Out {
    char    *pch;
    unsigned cchMax;                        // room for characters, without the NUL
    // Never passes cchMax: put() drops what does not fit, so the closing NUL always has its place.
    unsigned cch = 0;

    unsigned room() const { return cchMax - cch; }
    void put(char ch)
    {
        if (cch < cchMax)
            pch[cch++] = ch;
    }
    void put(const char *pchSrc, unsigned cchSrc)
    {
        while (cchSrc-- > 0)
            put(*pchSrc++);
    }
    // A count of zero or less writes nothing; callers rely on this when the text is wider than the
    // field or no width was given.
    void fill(char ch, int c)
    {
        while (c-- > 0)
            put(ch);
    }
};

// The number conversion of both sizes; fLeadBlanks distinguishes the
// 32-bit routine (which right-justifies with blanks) from the 64-bit one
// (which does not).
template <typename TUnsigned>
void numToStr(Out &out, TUnsigned uValue, unsigned uBase, int cchWidth, int cchPrec, unsigned fFlags,
              bool fLeadBlanks)
{
    if (uBase < 2 || uBase > 16)
        return;
    if (fFlags & kfLeft)
        fFlags &= ~kfZeroPad;
    const char *pachDigits = (fFlags & kfUpper) ? kachUpper : kachLower;

    char achHead[3];                        // sign and prefix
    unsigned cchHead = 0;
    if (fFlags & kfSigned) {
        // The top bit decides the sign for both sizes. Negating in unsigned arithmetic also works
        // for the smallest value: 0x80000000 stays 0x80000000 and prints as -2147483648.
        if (uValue >> (sizeof(TUnsigned) * 8 - 1)) {
            achHead[cchHead++] = '-';
            uValue = TUnsigned(0) - uValue;
        } else if (fFlags & kfPlus)
            achHead[cchHead++] = '+';
        else if (fFlags & kfBlank)
            achHead[cchHead++] = ' ';
    }
    if (fFlags & kfSpecial) {
        if (uBase == 8)
            achHead[cchHead++] = '0';
        else if (uBase == 16) {
            achHead[cchHead++] = '0';
            achHead[cchHead++] = (fFlags & kfUpper) ? 'X' : 'x';
        }
    }

    // Room for the longest case, 64 bits in base 2. Digits are stored lowest first and written out
    // backwards below.
    char achDigits[64];
    int cDigits = 0;
    do {
        achDigits[cDigits++] = pachDigits[uValue % uBase];
        uValue /= uBase;
    } while (uValue);

    cchWidth -= int(cchHead) + cDigits;
    // The head goes out first, since a sign or 0x must stand before the zeros. Each padding zero
    // also uses up one place of the precision: with '%03.4x' and 0x12 the width leaves one zero,
    // cchPrec falls to 3, the later loop adds one more and the result is 0012.
    if (fFlags & kfZeroPad) {
        out.put(achHead, cchHead);
        for (; cchWidth > 0; cchWidth--, cchPrec--)
            out.put('0');
    } else {
        if (!(fFlags & kfLeft) && fLeadBlanks) {
            out.fill(' ', cchWidth);
            cchWidth = 0;
        }
        out.put(achHead, cchHead);
    }
    for (; cchPrec > cDigits; cchPrec--)
        out.put('0');
    while (cDigits > 0)
        out.put(achDigits[--cDigits]);
    if (fFlags & kfLeft)
        out.fill(' ', cchWidth);
}

void padded(Out &out, const char *pch, int cch, int cchWidth, unsigned fFlags)
{
    if (!(fFlags & kfLeft))
        out.fill(' ', cchWidth - cch);
    out.put(pch, unsigned(cch));
    if (fFlags & kfLeft)
        out.fill(' ', cchWidth - cch);
}

// %02x of the thread, or %04x:%02x of process and thread on the console.
void putThread(Out &out, const __LIBC_LOGINST *pInst)
{
    unsigned long tid = __os2_tid();
    // A null instance counts as not the console. With process 0x1a2 and thread 3 the console gets
    // '01a2:03'; otherwise only '03' is written.
    if (pInst && zlog::toConsole(pInst)) {
        numToStr<unsigned>(out, _sys_pid, 16, 4, -1, kfZeroPad, true);
        out.put(':');
    }
    numToStr<unsigned>(out, unsigned(tid), 16, 2, -1, kfZeroPad, true);
}

void putGroup(Out &out, const __LIBC_LOGINST *pInst, unsigned uGroup)
{
    if (pInst && zlog::toConsole(pInst) && pInst->pszOrigin) {
        for (const char *psz = pInst->pszOrigin; *psz; psz++)
            out.put(*psz);
        out.put(':');
    }
    numToStr<unsigned>(out, uGroup, 16, 4, -1, kfZeroPad, true);
}

void putDump(Out &out, const unsigned char *pb, int cb)
{
    for (int i = 0; i < cb; i++) {
        // A byte goes out whole or not at all: the first needs two characters, later ones three
        // with the blank. With 7 characters of room, two bytes take 5 and the third is left out.
        if (out.room() < (i ? 3u : 2u))
            break;
        if (i)
            out.put(' ');
        out.put(kachLower[pb[i] >> 4]);
        out.put(kachLower[pb[i] & 15]);
    }
}

// Moves pszFmt past the digits it reads. Without a digit the result is 0, so '%.s' means a
// precision of 0.
int readNumber(const char *&pszFmt)
{
    int i = 0;
    while (*pszFmt >= '0' && *pszFmt <= '9')
        i = i * 10 + (*pszFmt++ - '0');
    return i;
}

}  // namespace

// Returns the number of characters stored, without the NUL, and not the length the full text would
// have had.
extern "C" int __libc_logVSNPrintfInt(void *pvInstance, char *pszBuffer, unsigned cchBuffer,
                                      const char *pszFormat, va_list args)
{
    if (!cchBuffer)
        return 0;
    const __LIBC_LOGINST *pInst = static_cast<const __LIBC_LOGINST *>(pvInstance);
    Out out{pszBuffer, cchBuffer - 1};
    const char *psz = pszFormat;
    while (*psz) {
        if (*psz != '%') {
            out.put(*psz++);
            continue;
        }
        psz++;
        if (*psz == '%') {
            out.put(*psz++);
            continue;
        }

        unsigned fFlags = 0;
        for (;; psz++) {
            if (*psz == '-')      fFlags |= kfLeft;
            else if (*psz == '+') fFlags |= kfPlus;
            else if (*psz == ' ') fFlags |= kfBlank;
            else if (*psz == '#') fFlags |= kfSpecial;
            else if (*psz == '0') fFlags |= kfZeroPad;
            else break;
        }

        int cchWidth = -1;
        if (*psz == '*') {
            psz++;
            cchWidth = va_arg(args, int);
            if (cchWidth < 0) {
                fFlags |= kfLeft;
                cchWidth = -cchWidth;
            }
        } else if (*psz >= '0' && *psz <= '9')
            cchWidth = readNumber(psz);

        // -1 stands for no precision, so a negative argument is raised to 0 and is not mistaken
        // for that.
        int cchPrec = -1;
        if (*psz == '.') {
            psz++;
            if (*psz == '*') {
                psz++;
                cchPrec = va_arg(args, int);
            } else
                cchPrec = readNumber(psz);
            if (cchPrec < 0)
                cchPrec = 0;
        }

        // f64 decides how much va_arg takes from the list, so a wrong size would shift the later
        // arguments. The h and hh sizes are only skipped: the value is not narrowed.
        bool f64 = false;
        if (*psz == 'l' && psz[1] == 'l') {
            f64 = true;
            psz += 2;
        } else if (*psz == 'h' && psz[1] == 'h')
            psz += 2;
        else if (*psz == 'l' || *psz == 'h' || *psz == 'z' || *psz == 't')
            psz++;
        else if (*psz == 'j') {
            f64 = true;
            psz++;
        } else if (*psz == 'L') {
            // A size when a number conversion follows, else the conversion.
            char chNext = psz[1];
            // '%Lx' is a 64-bit x conversion, while an 'L' before anything else stays in place and
            // becomes the conversion itself, an unsigned 64-bit decimal.
            if (chNext == 'd' || chNext == 'i' || chNext == 'u' || chNext == 'o' || chNext == 'x'
                || chNext == 'X') {
                f64 = true;
                psz++;
            }
        }

        char chConv = *psz;
        // The format ended inside a conversion: it prints nothing, and psz must not step past the
        // NUL.
        if (!chConv)
            break;
        psz++;
        unsigned uBase = 10;
        switch (chConv) {
        case 'd':
        case 'i':
            fFlags |= kfSigned;
            goto number;
        case 'o':
            uBase = 8;
            goto number;
        case 'X':
            fFlags |= kfUpper;
            [[fallthrough]];
        case 'x':
            uBase = 16;
            [[fallthrough]];
        case 'u':
        number:
            if (f64)
                numToStr<unsigned long long>(out, va_arg(args, unsigned long long), uBase, cchWidth, cchPrec,
                                             fFlags, false);
            else
                numToStr<unsigned>(out, va_arg(args, unsigned), uBase, cchWidth, cchPrec, fFlags, true);
            break;

        case 'L':
            numToStr<unsigned long long>(out, va_arg(args, unsigned long long), 10, cchWidth, cchPrec,
                                         fFlags, false);
            break;

        case 'p':
            // 0x and eight digits make 10: 0x12345 prints as 0x00012345.
            if (cchWidth < 0)
                cchWidth = 10;
            numToStr<unsigned>(out, unsigned(uintptr_t(va_arg(args, void *))), 16, cchWidth, cchPrec,
                               fFlags | kfSpecial | kfZeroPad, true);
            break;

        case 'c': {
            char ch = char(va_arg(args, int));
            padded(out, &ch, 1, cchWidth, fFlags);
            break;
        }

        case 's': {
            const char *pszArg = va_arg(args, const char *);
            // Low values are replaced, not read. The replacement obeys width and precision like
            // any other string, so '%.3s' of a null gives '<NU'.
            if (uintptr_t(pszArg) <= kuMaxNull)
                pszArg = "<NULL>";
            int cch = 0;
            while (pszArg[cch] && (cchPrec < 0 || cch < cchPrec))
                cch++;
            padded(out, pszArg, cch, cchWidth, fFlags);
            break;
        }

        case 'Y':
            // %YT takes an int from the list and ignores it, so a caller must pass one. Letters
            // other than T and G are not consumed: '%Yx' prints 'x'.
            if (*psz == 'T') {
                psz++;
                (void)va_arg(args, int);
                putThread(out, pInst);
            } else if (*psz == 'G') {
                psz++;
                putGroup(out, pInst, va_arg(args, unsigned));
            }
            break;

        case 'Z':
            if (*psz == 'd') {
                psz++;
                const unsigned char *pb = va_arg(args, const unsigned char *);
                // The byte count comes from the precision, else the width, else it is 4: '%.8Zd'
                // and '%8Zd' both dump eight bytes.
                int cb = cchPrec > 0 ? cchPrec : cchWidth > 0 ? cchWidth : 4;
                if (uintptr_t(pb) <= kuMaxNull)
                    out.put("<NULL>", 6);
                else
                    putDump(out, pb, cb);
            }
            break;

        default:                            // unknown: no output, no argument
            break;
        }
    }
    pszBuffer[out.cch] = '\0';
    return int(out.cch);
}

extern "C" int __libc_logSNPrintfInt(void *pvInstance, char *pszBuffer, unsigned cchBuffer,
                                     const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    int cch = __libc_logVSNPrintfInt(pvInstance, pszBuffer, cchBuffer, pszFormat, args);
    va_end(args);
    return cch;
}

extern "C" int __libc_LogVSNPrintf(void *pvInstance, char *pszBuffer, unsigned cchBuffer,
                                   const char *pszFormat, va_list args)
{
    if (!pszFormat) {
        if (cchBuffer)
            pszBuffer[0] = '\0';
        return 0;
    }
    // The record lives in this frame and is linked into the thread's handler chain, so both ways
    // out must unregister it before returning.
    __LIBC_XCPTREGREC XcptRec;
    XcptRec.RegRec.prev_structure = nullptr;
    XcptRec.RegRec.ExceptionHandler = __libc_logXcptHandler;
    DosSetExceptionHandler(&XcptRec.RegRec);
    // Zero on the direct call; anything else means control came back through XcptRec.jmp and the
    // formatting was abandoned.
    if (!__builtin_setjmp(XcptRec.jmp)) {
        int cch = __libc_logVSNPrintfInt(pvInstance, pszBuffer, cchBuffer, pszFormat, args);
        DosUnsetExceptionHandler(&XcptRec.RegRec);
        return cch;
    }
    DosUnsetExceptionHandler(&XcptRec.RegRec);

    // A bad argument: say so, and show the format when it can be read.
    if (!cchBuffer)
        return 0;
    static constexpr char kszMarker[] = "!!!Format Exception!!! ";
    // A fresh Out overwrites whatever the abandoned call had stored, as its count is lost. The
    // arguments are not touched again.
    Out out{pszBuffer, cchBuffer - 1};
    out.put(kszMarker, sizeof(kszMarker) - 1);
    // The check comes before the first read, since the format itself may have caused the fault.
    if (out.room() && __libc_StrictStringR(pszFormat, out.room()))
        for (const char *psz = pszFormat; *psz && out.room(); psz++)
            out.put(*psz);
    pszBuffer[out.cch] = '\0';
    return int(out.cch);
}

extern "C" int __libc_LogSNPrintf(void *pvInstance, char *pszBuffer, unsigned cchBuffer,
                                  const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    int cch = __libc_LogVSNPrintf(pvInstance, pszBuffer, cchBuffer, pszFormat, args);
    va_end(args);
    return cch;
}
