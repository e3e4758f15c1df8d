// Stands in until the panic routine lands: writes the message to handle 2
// and ends the process with 127, recording the end as a kill.
#include "startup.h"


namespace {

// Formats the panic message with a small printf subset into a 512-byte stack buffer, writes it in
// one go and ends the process. Out drops what doesn't fit, so a long message is cut, not overrun.
struct Out {
    char     ach[512];
    unsigned cch = 0;
    void put(char ch)
    {
        if (cch < sizeof(ach))
            ach[cch++] = ch;
    }
    void puts(const char *psz)
    {
        if (!psz)
            psz = "<NULL>";
        while (*psz)
            put(*psz++);
    }
    void putu(unsigned long ul, unsigned uBase)
    {
        char achNum[12];
        unsigned c = 0;
        // Digits come out lowest first and are printed backwards: 127 is stored as "721". The loop
        // runs once even for 0, which prints "0".
        do {
            achNum[c++] = "0123456789abcdef"[ul % uBase];
            ul /= uBase;
        } while (ul);
        while (c)
            put(achNum[--c]);
    }
};

}  // namespace

extern "C" void __libc_Back_panic(unsigned fFlags, void *pvCtx, const char *pszFormat, ...)
{
    Out out;
    __builtin_va_list va;
    __builtin_va_start(va, pszFormat);
    for (const char *pch = pszFormat; *pch; pch++) {
        // A '%' at the very end is printed as it is, so the step below can't pass the terminator.
        if (*pch != '%' || !pch[1]) {
            out.put(*pch);
            continue;
        }
        switch (*++pch) {
        case 's': out.puts(__builtin_va_arg(va, const char *)); break;
        case 'd': {
            long l = __builtin_va_arg(va, int);
            if (l < 0) {
                out.put('-');
                l = -l;
            }
            out.putu((unsigned long)l, 10);
            break;
        }
        case 'u': out.putu(__builtin_va_arg(va, unsigned), 10); break;
        case 'x': out.putu(__builtin_va_arg(va, unsigned), 16); break;
        case 'p': out.puts("0x"); out.putu((unsigned long)__builtin_va_arg(va, void *), 16); break;
        // Prints the character without its '%', which makes "%%" a single '%'.
        default: out.put(*pch); break;
        }
    }
    __builtin_va_end(va);
    ULONG cbWritten;
    DosWrite(2, out.ach, out.cch, &cbWritten);
    if (!(fFlags & __LIBC_PANIC_NO_SPM_TERM))
        __libc_spmTerm(__LIBC_EXIT_REASON_KILL, 127);
    for (;;)
        DosExit(EXIT_PROCESS, 127);
}
