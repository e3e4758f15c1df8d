/*
 * Reads a corpus of "F16 F32 F64 TEXT" lines (hexadecimal bits of the
 * nearest half, float and double) and answers "ok" for each line whose
 * TEXT strtof and strtod read as F32 and F64, else the bits they gave.
 * The argument is the x87 control word to run under.
 */
#include <stdlib.h>
#include "lines.h"

int main(int argc, char **argv)
{
    unsigned short cw = (unsigned short)lines_hex_arg(argc > 1 ? argv[1] : "037f");
    char *pszLine;
    if (!lines_read_stdin())
        return 2;
    __asm__ __volatile__("fldcw %0" : : "m"(cw));
    while ((pszLine = lines_next()) != 0) {
        char *psz = pszLine;
        unsigned long ulF32;
        unsigned long long ullF64;
        union { float f; unsigned long u; } uf;
        union { double d; unsigned long long u; } ud;
        lines_hex(&psz);
        ulF32 = (unsigned long)lines_hex(&psz);
        ullF64 = lines_hex(&psz);
        uf.f = strtof(psz, 0);
        ud.d = strtod(psz, 0);
        if (uf.u == ulF32 && ud.u == ullF64)
            out_str("ok");
        else {
            out_hex_plain(uf.u);
            out_str(" ");
            out_hex_plain(ud.u);
        }
        out_nl();
    }
    return 0;
}
